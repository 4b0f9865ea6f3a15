// The terminal device the pages are shown on: the controlling terminal, or
// where the process has none (started through setsid, or by su without a
// session of its own), the terminal its standard output or error is.
#pragma once

namespace posix {

// Before the console binding closes standard output: where /dev/tty cannot
// be opened, keeps a duplicate of standard output, or else standard error,
// when it is a terminal.
void keep_stand_in_terminal();

// Opens the terminal with `flags` (O_RDONLY or O_WRONLY) on the lowest free
// descriptor: /dev/tty, or the kept stand-in where that cannot be opened.
// Gives -1 with errno as /dev/tty's open left it.
int open_terminal(int flags);

}  // namespace posix
