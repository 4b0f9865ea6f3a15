// The BIOS video services of system/bios.hpp as real INT 10h calls.
#include "system/bios.hpp"

#include "system/pc/software_interrupt.hpp"

namespace bios {

namespace {

using pc::Changes;
using pc::high_byte;
using pc::low_byte;
using pc::word;

inline constexpr uint8_t VIDEO_SERVICES = 0x10;

template <Changes changes = Changes::Nothing>
[[gnu::always_inline]] inline pc::Registers call(const pc::Request& request) {
  return pc::software_interrupt<VIDEO_SERVICES, changes>(request);
}

}  // namespace

VideoMode get_video_mode() {
  const pc::Registers answer = call<Changes::BxCx>({.ah = 0x0F});
  return {low_byte(answer.ax), high_byte(answer.ax), high_byte(answer.bx)};
}

// Read from the BIOS data area, with no interrupt: EGA and later BIOSes
// keep the rows less one in the byte at 0040:0084; MDA and CGA BIOSes,
// whose text modes all have 25, leave it 0.
uint8_t screen_rows() {
  uint8_t rows_less_one;
  asm("pushw $0x40\n\t"
      "popw %%fs\n\t"
      "movb %%fs:0x84, %0"
      : "=a"(rows_less_one));
  const uint8_t rows = static_cast<uint8_t>(rows_less_one + 1);  // FFh gives 0
  return rows < 25 ? 25 : rows;
}

// A constant too: the check after each pause folds away at link time.
bool screen_resized() {
  return false;
}

void set_cursor(uint8_t page, uint8_t row, uint8_t column) {
  call({.ah = 0x02, .bh = page, .dx = word(row, column)});
}

void write_char_attr(uint8_t page, uint8_t character, uint8_t attribute, uint16_t count) {
  call({.ah = 0x09, .al = character, .bx = word(page, attribute), .cx = count});
}

// BL, the colour in graphics modes, is not read in the text modes.
void write_char(uint8_t page, uint8_t character, uint16_t count) {
  call({.ah = 0x0A, .al = character, .bh = page, .cx = count});
}

void write_char_run(uint8_t page, uint8_t row, uint8_t column, const char* characters,
                    uint8_t count) {
  for (uint8_t i = 0; i < count; ++i) {
    write_char(page, static_cast<uint8_t>(characters[i]), 1);
    set_cursor(page, row, static_cast<uint8_t>(column + i + 1));
  }
}

}  // namespace bios
