// Where the terminal's cursor is, as the terminal itself reports it.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace posix {

// Reads the answer to DSR 6 (sent by the caller), "ESC [ row ; column R",
// from the terminal in the key-wait mode, for a short while at most. Gives
// the column counted from 0, or UNKNOWN when no answer came. A key pressed
// meanwhile is no part of the answer: the first one is left in `key`
// (otherwise -1), and the wait for the answer ends there.
int read_cursor_report(int& key);

// What the bytes after an ESC are as far as they go: the start of a report
// ("[ row ; column R"), a whole one, or none.
enum class ReportShape : uint8_t { Begun, Whole, NoReport };
ReportShape report_shape(const uint8_t* rest, size_t length);

// A key read that began with ESC and went on with `rest`: says whether it
// was in fact the late answer to a request that gave up waiting, which is
// then no longer owed. Such an answer is never a key.
bool take_late_cursor_report(const uint8_t* rest, size_t length);

}  // namespace posix
