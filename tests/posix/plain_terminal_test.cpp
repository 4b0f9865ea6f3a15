// bramtok on a terminal of no known type (TERM unset, empty or "dumb"): not
// one escape sequence is sent; each banner is a line of text of its own,
// which the key ends, and the next page follows below it.
#include <signal.h>

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/posix/expected_rows.hpp"
#include "tests/posix/pty_session.hpp"
#include "tests/posix/terminal_settings.hpp"
#include "tests/table_rows.hpp"

namespace {

using table_rows::PrintTo;

// The terminal's output as lines: the carriage returns, which the terminal's
// own LF to CR LF mapping doubles, left out.
std::string as_lines(const std::string& output) {
  std::string lines;
  for (const char byte : output)
    if (byte != '\r') lines += byte;
  return lines;
}

// The cut applies only where the row is shorter than the banner. The banner leaves the cursor at
// column 78 in a test below, so a width of 80 keeps it whole, while 40 keeps its first 40 bytes.
std::string banner_line(int width = 80) {
  return std::string(BANNER).substr(0, static_cast<size_t>(width)) + "\n";
}

SessionOptions dumb() {
  return SessionOptions().of_type("dumb");
}

struct PlainText {
  const char* name;
  SessionOptions options;
  std::string expected;  // the whole output, as_lines
};

class PlainOutput : public testing::TestWithParam<PlainText> {};

TEST_P(PlainOutput, IsTextAndLinesOnly) {
  const PlainText& test = GetParam();
  PtySession terminal(test.options);
  ASSERT_TRUE(terminal.answer_key_waits(" "));
  const Ending ending = terminal.finish();
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.status, 0);
  // The comparison below would fail on an escape byte too; checked on its own, the failure names
  // its cause.
  EXPECT_EQ(terminal.output().find('\x1b'), std::string::npos) << terminal.output();
  EXPECT_EQ(as_lines(terminal.output()), test.expected);
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

// Sixty lines at 24 a page make 24 + 24 + 12: two banners, and none after the short last page,
// where the input ends.
const std::string THREE_PAGES = numbered_lines(1, 24) + banner_line() + numbered_lines(25, 48) +
                                banner_line() + numbered_lines(49, 60);

INSTANTIATE_TEST_SUITE_P(
    Terminals, PlainOutput,
    testing::Values(PlainText{"term_unset",
                              SessionOptions().of_type(std::nullopt).paging(numbered_lines(1, 60)),
                              THREE_PAGES},
                    PlainText{"term_empty",
                              SessionOptions().of_type("").paging(numbered_lines(1, 60)),
                              THREE_PAGES},
                    PlainText{"term_dumb", dumb().paging(numbered_lines(1, 60)), THREE_PAGES},
                    // The page is filled by the 80th byte of a line, which is shown again
                    // on the next page: the banner takes a fresh row first.
                    PlainText{"page_filled_mid_row",
                              dumb().paging(numbered_lines(1, 23) + std::string(100, 'w')),
                              numbered_lines(1, 23) + std::string(80, 'w') + "\n" + banner_line() +
                                  std::string(21, 'w')},
                    PlainText{"banner_cut_at_40_columns",
                              dumb().size(25, 40).paging(numbered_lines(1, 30)),
                              numbered_lines(1, 24) + banner_line(40) + numbered_lines(25, 30)}),
    table_rows::by_name);

// On a terminal of 40 rows the first banner is still in view at the second.
TEST(PlainTerminal, EachBannerIsARowOfTextAboveTheNextPage) {
  PtySession terminal(dumb().size(40, 80).paging(numbered_lines(1, 60)));
  ASSERT_TRUE(terminal.wait_for_pause(1));
  for (int row = 0; row < 24; ++row)
    EXPECT_EQ(terminal.row(row), padded("line " + std::to_string(row + 1), 80));
  EXPECT_EQ(terminal.row(24), padded(BANNER, 80));
  // The line feed comes only with the key, so the cursor waits right behind the banner's text.
  EXPECT_EQ(terminal.cursor_row(), 24);
  EXPECT_EQ(terminal.cursor_column(), 78);
  terminal.type(" ");
  ASSERT_TRUE(terminal.wait_for_pause(2));
  EXPECT_EQ(terminal.row(13), padded("line 24", 80));
  EXPECT_EQ(terminal.row(14), padded(BANNER, 80));
  EXPECT_EQ(terminal.row(15), padded("line 25", 80));
  EXPECT_EQ(terminal.row(38), padded("line 48", 80));
  EXPECT_EQ(terminal.row(39), padded(BANNER, 80));
  for (int row = 0; row < 40; ++row)
    EXPECT_EQ(terminal.row_attributes(row).find("70"), std::string::npos) << "row " << row;
  terminal.type(" ");
  EXPECT_EQ(terminal.finish().status, 0);
}

TEST(PlainTerminal, TheKeyEndsTheBannerLineBeforeTheNextReadWaits) {
  PtySession terminal(dumb().reading(Input::Pipe));
  terminal.feed(numbered_lines(1, 24));
  ASSERT_TRUE(terminal.wait_for_pause(1));
  // Taken before the key is typed, so that the wait below can be measured from this point. The
  // pipe is still open but empty, which leaves the next read nothing to return.
  const long reads = terminal.reads_done();
  terminal.type(" ");
  ASSERT_TRUE(terminal.wait_until_blocked(reads));
  EXPECT_EQ(as_lines(terminal.output()), numbered_lines(1, 24) + banner_line());
  // The banner stood on the bottom row: its line feed scrolls the screen, and the cursor stays on
  // row 24, now at column 0.
  EXPECT_EQ(terminal.cursor_row(), 24);
  EXPECT_EQ(terminal.cursor_column(), 0);
  terminal.close_data();
  EXPECT_EQ(terminal.finish().status, 0);
}

TEST(PlainTerminal, CtrlCAtTheBannerEndsOnAFreshLineWithoutASequence) {
  PtySession terminal(dumb().paging(numbered_lines(1, 60)));
  ASSERT_TRUE(terminal.wait_for_pause(1));
  terminal.type("\x03");
  const Ending ending = terminal.finish();
  // Ended by the signal itself and not by an exit code, so the status holds the signal's number.
  EXPECT_FALSE(ending.exited);
  EXPECT_EQ(ending.status, SIGINT);
  EXPECT_EQ(as_lines(terminal.output()), numbered_lines(1, 24) + banner_line());
  EXPECT_EQ(terminal.cursor_row(), 24);
  EXPECT_EQ(terminal.cursor_column(), 0);
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

TEST(PlainTerminal, AfterAStopTheBannerIsWrittenAgainAsALine) {
  PtySession terminal(dumb().paging(numbered_lines(1, 60)));
  ASSERT_TRUE(terminal.wait_for_pause(1));
  terminal.type("\x1a");  // Ctrl-Z
  ASSERT_TRUE(terminal.wait_for_stop());
  expect_same_settings(terminal.found_settings(), terminal.settings());
  terminal.signal(SIGCONT);
  ASSERT_TRUE(terminal.wait_for_pause(2));
  ASSERT_TRUE(terminal.answer_key_waits(" "));
  EXPECT_EQ(terminal.finish().status, 0);
  // The first two banners stand on separate lines: the stop ends the first with a line feed, and
  // no text of the next page comes between them, since no key has been taken yet.
  EXPECT_EQ(as_lines(terminal.output()), numbered_lines(1, 24) + banner_line() + banner_line() +
                                             numbered_lines(25, 48) + banner_line() +
                                             numbered_lines(49, 60));
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

}  // namespace
