// The conventions bramtok keeps as a POSIX pager: LINES and COLUMNS for the
// page's size, and its input copied through unchanged when standard output
// is not a terminal.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/posix/expected_rows.hpp"
#include "tests/posix/pty_session.hpp"

namespace {

std::string trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// ---------------------------------------------------------------------------
// LINES and COLUMNS, when positive decimal numbers, stand for the terminal's
// rows and columns; the banner stays on the terminal's own bottom row.

struct Lines {
  const char* name;
  std::vector<std::string> environment;
  int lines_per_page;
};

void PrintTo(const Lines& test, std::ostream* out) {
  *out << test.name;
}

class PageLength : public testing::TestWithParam<Lines> {};

TEST_P(PageLength, IsOneLessThanLinesWhenItIsAPositiveNumber) {
  const Lines& test = GetParam();
  constexpr int PAGES = 2;
  PtySession terminal(
      SessionOptions().paging(numbered_lines(1, 60)).with_environment(test.environment));
  for (int page = 1; page <= PAGES; ++page) {
    ASSERT_TRUE(terminal.wait_for_pause(page));
    const int first = (page - 1) * test.lines_per_page + 1;
    const int last = page * test.lines_per_page;
    // The first page starts at the top, the later ones on the bottom row.
    const int first_row = page == 1 ? 0 : 24 - test.lines_per_page;
    EXPECT_EQ(trimmed(terminal.row(first_row)), "line " + std::to_string(first)) << page;
    EXPECT_EQ(trimmed(terminal.row(first_row + test.lines_per_page - 1)),
              "line " + std::to_string(last))
        << "page " << page << "\n"
        << terminal.dump();
    EXPECT_EQ(terminal.row(24), banner_row(80)) << "page " << page;
    terminal.type(" ");
  }
  ASSERT_TRUE(terminal.answer_key_waits(" "));
  EXPECT_EQ(terminal.finish().status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Environment, PageLength,
    testing::Values(Lines{"lines_15", {"LINES=15", "COLUMNS=80"}, 14},
                    Lines{"lines_2", {"LINES=2"}, 1}, Lines{"unset", {"LINES"}, 24},
                    Lines{"empty", {"LINES="}, 24}, Lines{"zero", {"LINES=0"}, 24},
                    Lines{"negative", {"LINES=-15"}, 24}, Lines{"not_a_number", {"LINES=15x"}, 24},
                    Lines{"spaced", {"LINES= 15"}, 24}),
    [](const testing::TestParamInfo<Lines>& info) { return std::string(info.param.name); });

TEST(PageWidth, ColumnsNarrowerThanTheTerminalCloseLinesThereAndCutTheBanner) {
  // 30 rows of 60 letters: at 40 columns each is two lines.
  std::string text;
  for (int n = 0; n < 30; ++n) text += std::string(60, static_cast<char>('a' + n % 26)) + "\n";
  PtySession terminal(SessionOptions().paging(text).with_environment({"COLUMNS=40"}));
  ASSERT_TRUE(terminal.wait_for_pause(1));
  EXPECT_EQ(trimmed(terminal.row(11)), std::string(60, 'l'));  // 12 rows hold 24 lines
  EXPECT_EQ(trimmed(terminal.row(12)), "");
  EXPECT_EQ(terminal.row(24), padded(std::string(BANNER).substr(0, 40), 80));
  EXPECT_EQ(terminal.row_attributes(24).substr(40 * 3 - 1).find("70"), std::string::npos)
      << terminal.row_attributes(24);
  EXPECT_LE(terminal.cursor_column(), 39);

  // Wider, the terminal still draws no more than COLUMNS.
  terminal.resize(25, 100);
  ASSERT_TRUE(terminal.wait_until_blocked(-1));
  EXPECT_EQ(terminal.row(24), padded(std::string(BANNER).substr(0, 40), 100));
  terminal.type(" ");
  ASSERT_TRUE(terminal.answer_key_waits(" "));
  EXPECT_EQ(terminal.finish().status, 0);
}

}  // namespace
