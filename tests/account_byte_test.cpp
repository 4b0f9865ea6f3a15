// The line and column count, byte by byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pager/pager_state.hpp"

namespace {

using pager::ByteVerdict;

struct Case {
  const char* what;
  uint8_t width;
  uint8_t column;
  uint8_t byte;
  uint8_t column_after;
  uint8_t lines_advanced;
  ByteVerdict verdict;
};

// Printed as its words: the bytes of a row hold a pointer, and would give
// the test a name that changes from build to build.
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.what;
}

constexpr ByteVerdict W = ByteVerdict::Write;
constexpr ByteVerdict D = ByteVerdict::Drop;

const Case CASES[] = {
    {"printable advances", 80, 0, 'A', 1, 0, W},
    {"79th printable keeps the line open", 80, 78, 'A', 79, 0, W},
    {"80th printable closes the line", 80, 79, 'A', 0, 1, W},
    {"40th printable closes at width 40", 40, 39, 'A', 0, 1, W},
    {"39th printable open at width 40", 40, 38, 'A', 39, 0, W},
    {"DEL is printable", 80, 5, 0x7F, 6, 0, W},
    {"high byte is printable", 80, 5, 0xFF, 6, 0, W},
    {"column past the width closes on next printable", 80, 81, 'A', 0, 1, W},
    {"column wraps modulo 256 and stays open", 80, 255, 'A', 0, 0, W},
    {"BEL changes nothing", 80, 7, 0x07, 7, 0, W},
    {"BS at 0 dropped", 80, 0, 0x08, 0, 0, D},
    {"BS at 1 dropped", 80, 1, 0x08, 1, 0, D},
    {"BS at 2 written, column kept", 80, 2, 0x08, 2, 0, W},
    {"BS at 127 written", 80, 127, 0x08, 127, 0, W},
    {"BS at 128 reads negative: dropped", 80, 128, 0x08, 128, 0, D},
    {"BS at 200 dropped", 80, 200, 0x08, 200, 0, D},
    // The console's own stops, at 8k, in 8 bits.
    {"TAB at 0 gives 8", 80, 0, 0x09, 8, 0, W},
    {"TAB at 7 gives 8", 80, 7, 0x09, 8, 0, W},
    {"TAB at 8 gives 16", 80, 8, 0x09, 16, 0, W},
    {"TAB at 15 gives 16", 80, 15, 0x09, 16, 0, W},
    {"TAB at 73 reaches the width", 80, 73, 0x09, 80, 0, W},
    {"TAB at 79 never closes the line", 80, 79, 0x09, 80, 0, W},
    {"TAB at 247 gives 248", 80, 247, 0x09, 248, 0, W},
    {"TAB at 248 wraps to 0", 80, 248, 0x09, 0, 0, W},
    {"TAB at 255 wraps to 0", 80, 255, 0x09, 0, 0, W},
    {"LF advances a line and keeps the column", 80, 12, 0x0A, 12, 1, W},
    {"CR returns to 0", 80, 12, 0x0D, 0, 0, W},
    {"FF returns to 0", 80, 12, 0x0C, 0, 0, W},
    // The other control codes are glyphs on the console: printable.
    {"NUL counts a column", 80, 12, 0x00, 13, 0, W},
    {"06h counts a column", 80, 12, 0x06, 13, 0, W},
    {"VT counts a column", 80, 12, 0x0B, 13, 0, W},
    {"0Eh counts a column", 80, 12, 0x0E, 13, 0, W},
    {"19h counts a column", 80, 12, 0x19, 13, 0, W},
    {"ESC counts a column", 80, 12, 0x1B, 13, 0, W},
    {"1Fh closes the line at the width", 80, 79, 0x1F, 0, 1, W},
    {"10h closes the line at width 40", 40, 39, 0x10, 0, 1, W},
    // The loop tests for Ctrl-Z only after a Write, so it must stay one.
    {"Ctrl_Z is left to the loop", 80, 12, 0x1A, 12, 0, W},
};

class AccountByte : public testing::TestWithParam<Case> {};

TEST_P(AccountByte, FollowsTheCountingRules) {
  const Case& c = GetParam();
  pager::pager_state.screen_width = c.width;
  pager::pager_state.column = c.column;
  pager::pager_state.line_count = 3;
  EXPECT_EQ(pager::account_byte(c.byte), c.verdict);
  EXPECT_EQ(pager::pager_state.column, c.column_after);
  EXPECT_EQ(pager::pager_state.line_count, 3 + c.lines_advanced);
}

INSTANTIATE_TEST_SUITE_P(Table, AccountByte, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p) {
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           }
                           return name;
                         });

// Whole lines, as the rules describe them.
uint8_t line_advances(const std::string& text, uint8_t width) {
  pager::pager_state.screen_width = width;
  pager::pager_state.column = 0;
  pager::pager_state.line_count = 1;
  for (unsigned char byte : text) pager::account_byte(byte);
  return static_cast<uint8_t>(pager::pager_state.line_count - 1);
}

// `start`, then `count` times `filler`, and CR LF. Appended in place: GCC 12
// takes a literal added to a string for an overlapping copy in Release builds.
std::string line_after(const char* start, size_t count, char filler) {
  std::string line = start;
  line.append(count, filler);
  return line.append("\r\n");
}

TEST(AccountByteLines, ExactWidthLineCountsTwice) {
  EXPECT_EQ(line_advances(std::string(79, 'x') + "\r\n", 80), 1);
  EXPECT_EQ(line_advances(std::string(80, 'x') + "\r\n", 80), 2);
  EXPECT_EQ(line_advances(std::string(40, 'x') + "\r\n", 40), 2);
}

TEST(AccountByteLines, TabStopsAndPrintablesTogether) {
  pager::pager_state.screen_width = 80;
  pager::pager_state.column = 0;
  pager::account_byte('\t');
  EXPECT_EQ(pager::pager_state.column, 8);
  for (int i = 0; i < 7; ++i) pager::account_byte('a');
  EXPECT_EQ(pager::pager_state.column, 15);
  pager::account_byte('\t');
  EXPECT_EQ(pager::pager_state.column, 16);
}

// What the console wraps, the count closes: a tab and 72 characters fill
// an 80-column row, and so do three tabs and 56.
TEST(AccountByteLines, TabIndentedLineThatFillsTheRowCountsTwice) {
  EXPECT_EQ(line_advances(line_after("\t", 72, 'x'), 80), 2);
  EXPECT_EQ(line_advances(line_after("\t", 71, 'x'), 80), 1);
  EXPECT_EQ(line_advances(line_after("\t\t\t", 56, 'x'), 80), 2);
  EXPECT_EQ(line_advances(line_after("\t\t\t\t", 8, 'x'), 40), 2);
}

TEST(AccountByteLines, GlyphBytesFillTheRowAsTheConsoleDoes) {
  EXPECT_EQ(line_advances(std::string(76, '\0') + "abcd\r\n", 80), 2);
  EXPECT_EQ(line_advances(std::string(8, '\x10') + std::string(72, 'x') + "\r\n", 80), 2);
  EXPECT_EQ(line_advances(std::string(8, '\x10') + std::string(71, 'x') + "\r\n", 80), 1);
  // Every byte of a colour sequence, the ESC too, takes a column.
  EXPECT_EQ(line_advances(line_after("\x1b", 79, 'x'), 80), 2);
  EXPECT_EQ(line_advances(line_after("\a\a", 79, 'x'), 80), 1);
}

// The bytes handed to the display in one call: printable ones and ESCs,
// never one that closes the line, and the byte after them left as it was.
TEST(PrintableRun, GoesOnThroughEscapesUpToAnyOtherControlOrTheWidth) {
  struct RunCase {
    const char* text;
    uint8_t column;
    uint_fast16_t run;
  };
  const RunCase cases[] = {
      {"ab\x1b[1mcd\n", 0, 8}, {"\x1b\x1b[m", 0, 4}, {"ab\1cd", 0, 2},
      {"ab\acd", 0, 2},        {"ab\x1a", 0, 2},     {"\rab", 0, 0},
      {"abcdefgh", 75, 4},     {"a\x1b[0m", 76, 3},  {"abc", 79, 0},
  };
  pager::PagerState& state = pager::pager_state;
  for (const RunCase& c : cases) {
    const std::string text = c.text;
    state.screen_width = 80;
    state.column = c.column;
    memcpy(state.input_buffer, text.data(), text.size());
    const uint_fast16_t run = pager::printable_run(0, text.size());
    EXPECT_EQ(run, c.run) << c.text;
    EXPECT_EQ(state.column, c.column + c.run) << c.text;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(state.input_buffer), text.size()), text);
  }
}

}  // namespace
