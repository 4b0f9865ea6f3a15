// The console the pages are shown on, and what the program found there so
// that it leaves the console as it was.
#pragma once

#include <windows.h>

namespace win32 {

struct Console {
  HANDLE input = INVALID_HANDLE_VALUE;   // CONIN$: the keys
  HANDLE output = INVALID_HANDLE_VALUE;  // CONOUT$: the pages and the banner
  WORD found_attribute = 0x07;           // the attribute of the next text, as found
  bool reads_escapes = false;            // ENABLE_VIRTUAL_TERMINAL_PROCESSING was on
  bool returns_at_lf = true;             // DISABLE_NEWLINE_AUTO_RETURN was off
};

extern Console console;

// Whether standard output is a console, where there is something to page on.
bool standard_output_is_console();

// Opens CONIN$ or CONOUT$; the first open of CONOUT$ takes what is found there.
HANDLE open_console_input();
HANDLE open_console_output();

// Gives the next text the attribute it would have had had the program not
// run: text the console read escape sequences in may have changed it.
void restore_console();

}  // namespace win32
