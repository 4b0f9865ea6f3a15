// A row of a libvterm screen as a person reads it.
#pragma once

#include <string>

struct VTerm;

// The row's cells as UTF-8, blanks as spaces, the right half of a wide
// character left out.
std::string vterm_row_text(VTerm* vterm, int row, int columns);
