// A row of a libvterm screen as a person reads it.
#pragma once

#include <string>

struct VTerm;

// The row's cells as UTF-8, blanks as spaces, the right half of a wide
// character left out.
std::string vterm_row_text(VTerm* vterm, int row, int columns);

// The terminal answers what programs ask it (a cursor position report, for
// one) by writing to `*master`, as a real terminal types its answers.
void answer_through(VTerm* vterm, const int* master);
