// Text for a console that reads escape sequences in it: every byte of the
// pager's text passes the text filter on its way to the console, so that
// only what the allow-list lets through (the rendition, erasures and moves
// within the row, hyperlinks) reaches it, and nothing of a sequence before
// the whole of it is known.
#pragma once

#include <stdint.h>

namespace win32 {

// Once the console is open: how the text's bytes are read, from its output
// code page.
void read_escape_text_in_code_page(uint32_t code_page);

// The pager's text, through the filter.
void show_text_bytes(const uint8_t* bytes, uint32_t count);

// Before the banner's cells: a sequence held is cut, never sent, and an open
// hyperlink is closed, to be opened again with the next text.
void pause_escape_text();

// At the end: a sequence held is dropped, an open hyperlink closed and the
// default rendition selected.
void finish_escape_text();

}  // namespace win32
