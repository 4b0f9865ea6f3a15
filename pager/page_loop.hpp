// The pager's entry and its loop; neither returns.
#pragma once

#include <stdint.h>

namespace pager {

// The program's entry: version test, console binding, page length and
// screen width, then page_loop.
[[noreturn]] void start_up();

// Moves the input to the console byte by byte, pausing at each full page;
// ends the program at the end of the input or at the first Ctrl-Z.
[[noreturn]] void page_loop();

// Ends the program with `status`, the DOS 1 way if the system lacks 4Ch.
[[noreturn]] void terminate(uint8_t status);

// Writes `length` bytes of `message` to standard error and ends with status 1.
[[noreturn]] void fail(const char* message, uint16_t length);

}  // namespace pager
