// The conventions bramtok keeps as a POSIX pager: LINES and COLUMNS for the
// page's size, and its input copied through unchanged when standard output
// is not a terminal.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/posix/expected_rows.hpp"
#include "tests/posix/pty_session.hpp"
#include "tests/posix/scratch_folder.hpp"
#include "tests/posix/terminal_settings.hpp"
#include "tests/table_rows.hpp"

namespace {

using table_rows::PrintTo;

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
    table_rows::by_name);

// A terminal that reports no size (0 by 0): LINES and COLUMNS where set,
// else 80 by 24, so that on the commonest terminal no line scrolls away.
struct UnknownSize {
  const char* name;
  std::vector<std::string> environment;
  int rows;  // the terminal's, which it does not report
  int columns;
  int lines_per_page;
};

class TerminalOfUnknownSize : public testing::TestWithParam<UnknownSize> {};

TEST_P(TerminalOfUnknownSize, TakesTheEnvironmentOr80By24) {
  const UnknownSize& test = GetParam();
  PtySession terminal(SessionOptions()
                          .size(test.rows, test.columns)
                          .of_unknown_size()
                          .paging(numbered_lines(1, 60))
                          .with_environment(test.environment));
  for (int page = 1; page <= 2; ++page) {
    ASSERT_TRUE(terminal.wait_for_pause(page));
    const int first = (page - 1) * test.lines_per_page + 1;
    const int first_row = page == 1 ? 0 : test.rows - 1 - test.lines_per_page;
    EXPECT_EQ(trimmed(terminal.row(first_row)), "line " + std::to_string(first))
        << "page " << page << "\n"
        << terminal.dump();
    EXPECT_EQ(terminal.row(test.rows - 1), banner_row(test.columns)) << "page " << page;
    terminal.type(" ");
  }
  ASSERT_TRUE(terminal.answer_key_waits(" "));
  EXPECT_EQ(terminal.finish().status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, TerminalOfUnknownSize,
    testing::Values(UnknownSize{"none_set", {"LINES", "COLUMNS"}, 24, 80, 23},
                    UnknownSize{"lines_and_columns", {"LINES=20", "COLUMNS=100"}, 20, 100, 19},
                    UnknownSize{"lines_not_a_number", {"LINES=x", "COLUMNS"}, 24, 80, 23}),
    table_rows::by_name);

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

// ---------------------------------------------------------------------------
// Standard output not a terminal: the text copied through, byte for byte, as
// cat copies it, and the terminal untouched.

// Every byte value, line ends of both kinds, Ctrl-Z bytes with text after
// them, and enough of it to take more than one read.
std::string awkward_text() {
  std::string text = "one\r\ntwo\nthree\x1a after the Ctrl-Z\n\x1b[31mred\x1b[0m\n";
  for (int i = 0; i < 300000; ++i) text += static_cast<char>(i * 7 % 256);
  return text;
}

void expect_copied(PtySession& terminal, const std::string& text) {
  const Ending ending = terminal.finish();
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.status, 0);
  EXPECT_EQ(terminal.error_output(), "");
  EXPECT_TRUE(terminal.stdout_file() == text)
      << "copied " << terminal.stdout_file().size() << " bytes of " << text.size();
  EXPECT_EQ(terminal.output(), "");  // not a byte to the terminal
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

TEST(OutputNotATerminal, StandardInputIsCopiedThrough) {
  const std::string text = awkward_text();
  PtySession terminal(SessionOptions().paging(text).stdout_in_file());
  expect_copied(terminal, text);
}

TEST(OutputNotATerminal, TheFilesAreCopiedOneAfterTheOther) {
  ScratchFolder folder;
  const std::string first = awkward_text();
  const std::string standard_input = "from standard input\x1a\n";
  const std::string last = "the last file, no line end";
  PtySession terminal(SessionOptions()
                          .paging(standard_input)
                          .stdout_in_file()
                          .with_arguments({folder.file("first", first), "-",
                                           folder.file("empty", ""), folder.file("last", last)}));
  expect_copied(terminal, first + standard_input + last);
}

TEST(OutputNotATerminal, WithNoTerminalAtAllTheTextIsCopiedToo) {
  ScratchFolder folder;
  const std::string text = awkward_text();
  const PlainRun copied = run_plain({folder.file("text", text), folder.file("more", "more\n")});
  EXPECT_EQ(copied.status, 0);
  EXPECT_TRUE(copied.out == text + "more\n") << copied.out.size();
  EXPECT_EQ(copied.err, "");

  // A name that cannot be read still ends it before anything is copied.
  const PlainRun missing = run_plain({folder.file("text", text), "no-such-file"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "bramtok: no-such-file: No such file or directory\n");
}

}  // namespace
