#include "fuzz/paging_reference.hpp"

namespace fuzz {

namespace {

constexpr unsigned LINES_PER_PAGE = 24;  // line advances before the banner
constexpr unsigned char END_MARK = 0x1A;

struct Counters {
  unsigned lines = 0;   // line advances on this page
  unsigned column = 0;  // 0..255, the pager's own count
};

// Applies one byte to the counters; false when the byte is not shown.
bool count(Counters& counters, unsigned char byte, unsigned width) {
  unsigned& column = counters.column;
  switch (byte) {
    case 0x07: return true;                                       // BEL counts nothing
    case 0x08: return column >= 2 && column <= 127;               // 128..255 are negative
    case 0x09: column = (column / 8 + 1) * 8 % 256; return true;  // the console's stops
    case 0x0A: ++counters.lines; return true;
    case 0x0C:
    case 0x0D: column = 0; return true;
    default:  // printable, and the other control codes, which show as glyphs
      column = (column + 1) % 256;
      if (column >= width) {
        ++counters.lines;
        column = 0;
      }
      return true;
  }
}

}  // namespace

ExpectedDisplay expected_display(const std::string& input, unsigned width) {
  ExpectedDisplay expected;
  Counters counters;
  for (size_t i = 0; i < input.size(); ++i) {
    const auto byte = static_cast<unsigned char>(input[i]);
    if (byte == END_MARK) {
      expected.reaches_end_mark = true;
      break;
    }
    if (!count(counters, byte, width)) continue;
    expected.bytes.push_back(static_cast<char>(byte));
    if (counters.lines < LINES_PER_PAGE) continue;
    expected.pause_after.push_back(expected.bytes.size());
    counters = Counters{};
    // A byte that filled the page by closing a line starts the next one.
    if (byte != 0x0A) --i;
  }
  return expected;
}

}  // namespace fuzz
