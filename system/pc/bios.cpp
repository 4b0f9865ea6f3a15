// The BIOS video services of system/bios.hpp as real INT 10h calls.
#include "system/bios.hpp"

#include "system/pc/software_interrupt.hpp"

namespace bios {

namespace {

using pc::high_byte;
using pc::low_byte;
using pc::word;

inline constexpr uint8_t VIDEO_SERVICES = 0x10;

[[gnu::always_inline]] inline pc::Registers call(const pc::Request& request) {
  return pc::software_interrupt<VIDEO_SERVICES>(request);
}

}  // namespace

VideoMode get_video_mode() {
  const pc::Registers answer = call({.ax = word(0x0F, 0)});
  return {low_byte(answer.ax), high_byte(answer.ax), high_byte(answer.bx)};
}

void set_cursor(uint8_t page, uint8_t row, uint8_t column) {
  call({.ax = word(0x02, 0), .bx = word(page, 0), .dx = word(row, column)});
}

void write_char_attr(uint8_t page, uint8_t character, uint8_t attribute, uint16_t count) {
  call({.ax = word(0x09, character), .bx = word(page, attribute), .cx = count});
}

void write_char(uint8_t page, uint8_t character, uint16_t count) {
  call({.ax = word(0x0A, character), .bx = word(page, 0), .cx = count});
}

}  // namespace bios
