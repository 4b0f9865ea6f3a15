// The operands of the command tail: file names, and the one switch, /?.
#pragma once

namespace pager {

// Splits the command tail into its operands on spaces, tabs and the other
// control bytes, leaving each name ended by a zero byte where it stands.
// /? alone shows the usage and ends the program; any other switch, or /?
// among other operands, ends it with status 1. Either way before any file
// is opened.
void take_operands();

// Opens every file named for reading, before anything is paged; the first
// that does not open ends the program with status 1. The first becomes the
// data.
void open_files();

}  // namespace pager
