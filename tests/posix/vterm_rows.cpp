/*
 * Reads a libvterm screen cell by cell into UTF-8 text, and carries the bytes libvterm produces in
 * reply to a file descriptor.
 */
#include "tests/posix/vterm_rows.hpp"

#include <stdint.h>
#include <unistd.h>
#include <vterm.h>

namespace {

// The first byte's high bits give the length, each later byte carries six bits: E9h becomes C3h
// (C0h | 3) and A9h (80h | 29h).
void append_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string vterm_row_text(VTerm* vterm, int row, int columns) {
  std::string text;
  VTermScreen* screen = vterm_obtain_screen(vterm);
  for (int column = 0; column < columns; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
    // Without the skip, the marker would be encoded as a four-byte character.
    if (cell.chars[0] == static_cast<uint32_t>(-1)) continue;  // right half of a wide one
    append_utf8(text, cell.chars[0] == 0 ? ' ' : cell.chars[0]);
    // The marks combined with it.
    for (int i = 1; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
      append_utf8(text, cell.chars[i]);
  }
  return text;
}

void answer_through(VTerm* vterm, const int* master) {
  // libvterm keeps the pointer, and the descriptor is read through it at each answer, so `*master`
  // must outlive these callbacks.
  vterm_output_set_callback(
      vterm,
      [](const char* bytes, size_t length, void* fd) {
        while (length > 0) {
          const ssize_t written = write(*static_cast<const int*>(fd), bytes, length);
          if (written <= 0) return;
          // A write may take only part of the bytes; the next turn sends the rest.
          bytes += written;
          length -= static_cast<size_t>(written);
        }
      },
      const_cast<int*>(master));
}
