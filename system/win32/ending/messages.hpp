// The program's lines of its own: the usage on standard output and the one
// line on standard error for each failure, each ended by CR LF.
#pragma once

#include <windows.h>

namespace win32 {

// Writes the parts as one line to `target`: through WriteConsoleW on a
// console, so that any name shows, else as UTF-8. False if it does not get
// there whole.
bool write_line(HANDLE target, const wchar_t* const* parts, int count);

// "BRAMTOK: " and the parts, on standard error.
void write_error_line(const wchar_t* const* parts, int count);

// The system's text for `error`, without its line end; empty if it has none.
const wchar_t* system_error_text(DWORD error);

}  // namespace win32
