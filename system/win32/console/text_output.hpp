// The text on its way to the console: gathered in a buffer and written in
// one call when it is full, before the next read of the data, before the
// banner, before a key wait and at the end. The Ctrl-C handler runs on a thread of its own: it
// takes the console from the text, so that nothing is written after it restored the console.
#pragma once

#include <stdint.h>

namespace win32 {

// The pager's text: through show_text_bytes where the console reads escape
// sequences, else straight to the console.
void show_text(const uint8_t* bytes, uint32_t count);

// Adds bytes to the console's text as they are, to be shown in the
// console's output code page.
void put_console_bytes(const uint8_t* bytes, uint32_t count);

// Writes what is gathered. A write that fails ends the program with a line
// on standard error and status 1.
void flush_console_text();

// Before the cells of a pause: the text's sequence held is cut and an open
// hyperlink closed, then what is gathered is written.
void flush_text_before_cells();

// At the end: what the text left open is closed, then what is gathered is
// written.
void finish_console_text();

// For the Ctrl-C handler: waits for a write under way, then keeps the text
// from the console for good.
void stop_console_text();

}  // namespace win32
