// A pager whose standard output is not a terminal pages nothing: it copies
// the data through unchanged, as cat does, and leaves the terminal alone.
#pragma once

namespace posix {

// Every byte of the data (standard input, or the files one after the other),
// Ctrl-Z bytes too, to standard output. Gives the exit status: 0, or 1 after
// one line naming a failed read or write.
int copy_through();

}  // namespace posix
