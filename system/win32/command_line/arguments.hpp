// The command line as Windows programs split it (GetCommandLineW), without
// the C runtime that does it elsewhere.
#pragma once

namespace win32 {

struct Arguments {
  wchar_t** operands;  // the operands, the program's name left out
  int count;
};

// Splits a copy of the command line: spaces and tabs part the operands,
// double quotes hold them together, 2n backslashes before a quote stand for
// n and the quote, 2n+1 for n and a quote of the text's own.
Arguments read_arguments();

}  // namespace win32
