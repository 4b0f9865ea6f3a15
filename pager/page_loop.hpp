// The pager's entry and its loop; neither returns.
#pragma once

#include <stdint.h>

namespace pager {

// The program's entry: version test, operands, console binding, the files
// named, page length and screen width, then page_loop.
[[noreturn]] void start_up();

// Moves the input to the console byte by byte, pausing at each full page;
// ends the program at the end of the input, the last file's, or at the
// first Ctrl-Z.
[[noreturn]] void page_loop();

// Ends the program with `status`. Past the version test only: the system
// is DOS 2.0 or later, whose 4Ch does not return.
[[noreturn]] void terminate(uint8_t status);

// Writes `length` bytes of `message` to standard error and ends with status 1.
[[noreturn]] void fail(const char* message, uint16_t length);

}  // namespace pager
