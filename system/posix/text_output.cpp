#include "system/posix/text_output.hpp"

namespace posix {

namespace {

constexpr uint8_t VT = 0x0B;
constexpr uint8_t FF = 0x0C;
constexpr uint8_t CR = 0x0D;

}  // namespace

void show_other_text_byte(uint8_t byte) {
  // Terminals move down a row for both, the count for neither: a form feed
  // only returns to column 0 there, and a vertical tab changes nothing.
  if (byte == VT) return;
  if (byte == FF) byte = CR;
  output_byte(byte);
  follow_output_byte(byte);
}

}  // namespace posix
