// Text the terminal would never show: a page longer than a short terminal,
// control codes the terminal moves on and the count does not, a character
// cut by a pause, text that would move the cursor, and C1 controls.
// (Strings the text leaves open are tried in tmux: tmux_open_strings.sh.)
#include <cstdio>
#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/posix/expected_rows.hpp"
#include "tests/posix/pty_session.hpp"

namespace {

// "L0001" and so on: as short as the narrowest terminal of the tables.
std::string numbered(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "L%04d", n);
  return text;
}

std::string short_numbered_lines(int first, int last) {
  std::string text;
  for (int n = first; n <= last; ++n) text += numbered(n) + "\n";
  return text;
}

std::string repeated(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

std::string trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

// ---------------------------------------------------------------------------
// A page fits the terminal: on one lower than 25 rows, one line less than
// its rows, so that the first line of every page is in view at the banner.

struct Height {
  int rows;
  int lines_per_page;
};

void PrintTo(const Height& test, std::ostream* out) {
  *out << test.rows << " rows";
}

class PageFitsTheTerminal : public testing::TestWithParam<Height> {};

TEST_P(PageFitsTheTerminal, EveryLineOfEveryPageIsInViewAtItsBanner) {
  const Height& test = GetParam();
  constexpr int PAGES = 3;
  const int lines = PAGES * test.lines_per_page;
  // The last line has no line feed: on a page of one line it would fill one.
  PtySession terminal(SessionOptions()
                          .size(test.rows, 40)
                          .paging(short_numbered_lines(1, lines) + numbered(lines + 1)));
  for (int page = 1; page <= PAGES; ++page) {
    ASSERT_TRUE(terminal.wait_for_pause(page));
    const int first = (page - 1) * test.lines_per_page + 1;
    const int last = page * test.lines_per_page;
    // The first page starts at the top of the screen, the later ones on the
    // bottom row.
    const int first_row = page == 1 ? 0 : test.rows - 1 - test.lines_per_page;
    EXPECT_EQ(terminal.row(first_row), padded(numbered(first), 40)) << "page " << page;
    EXPECT_EQ(terminal.row(first_row + test.lines_per_page - 1), padded(numbered(last), 40))
        << "page " << page;
    EXPECT_EQ(terminal.row(test.rows - 1), banner_row(40)) << "page " << page;
    terminal.type(" ");
  }
  EXPECT_EQ(terminal.finish().status, 0);
  EXPECT_EQ(terminal.pauses_seen(), PAGES);
  EXPECT_EQ(terminal.row(test.rows - 1), padded(numbered(lines + 1), 40));
}

INSTANTIATE_TEST_SUITE_P(Rows, PageFitsTheTerminal,
                         testing::Values(Height{24, 23}, Height{15, 14}, Height{3, 2}, Height{2, 1},
                                         Height{25, 24}, Height{30, 24}),
                         [](const testing::TestParamInfo<Height>& info) {
                           return std::to_string(info.param.rows) + "_rows";
                         });

// ---------------------------------------------------------------------------
// Form feeds and vertical tabs: terminals move down a row for both, the
// count for neither.

TEST(ControlCodes, AFormFeedReturnsTheCarriageAndAVerticalTabMovesNothing) {
  std::string text;
  for (int n = 1; n <= 30; ++n) {
    if (n == 5) text += "\f\n";  // a page mark on a line of its own
    text += n == 10 ? "ab\fcd\n" : n == 11 ? "ef\vgh\n" : numbered(n) + "\n";
  }
  PtySession terminal(SessionOptions().paging(text));
  ASSERT_TRUE(terminal.wait_for_pause(1));
  EXPECT_EQ(terminal.row(0), padded(numbered(1), 80));
  EXPECT_EQ(terminal.row(4), padded("", 80));
  EXPECT_EQ(terminal.row(10), padded("cd", 80));
  EXPECT_EQ(terminal.row(11), padded("efgh", 80));
  EXPECT_EQ(terminal.row(23), padded(numbered(23), 80));
  EXPECT_EQ(terminal.row(24), banner_row(80));
  terminal.type(" ");
  EXPECT_EQ(terminal.finish().status, 0);
}

// ---------------------------------------------------------------------------
// A pause inside a multi-byte character: the whole character starts the new
// page, and nothing of it is cut on the old one.

struct CutCharacter {
  const char* name;
  std::string line;      // the 24th line: its 80th byte fills the page
  std::string old_page;  // that row at the banner
  std::string new_page;  // the first row of the next page
};

void PrintTo(const CutCharacter& test, std::ostream* out) {
  *out << test.name;
}

class PauseInACharacter : public testing::TestWithParam<CutCharacter> {};

TEST_P(PauseInACharacter, StartsTheNextPageWhole) {
  const CutCharacter& test = GetParam();
  PtySession terminal(
      SessionOptions().paging(short_numbered_lines(1, 23) + test.line + "\nnext page\n"));
  ASSERT_TRUE(terminal.wait_for_pause(1));
  EXPECT_EQ(trimmed(terminal.row(22)), numbered(23));
  EXPECT_EQ(trimmed(terminal.row(23)), test.old_page);
  EXPECT_EQ(terminal.row(24), banner_row(80));
  terminal.type(" ");
  EXPECT_EQ(terminal.finish().status, 0);
  EXPECT_EQ(trimmed(terminal.row(21)), test.old_page);
  EXPECT_EQ(trimmed(terminal.row(22)), test.new_page);
  EXPECT_EQ(trimmed(terminal.row(23)), "next page");
}

const std::string HAN = "\xe6\xbc\xa2";              // three bytes, two columns
const std::string SEVEN = "\xe4\xb8\x83";            // likewise
const std::string E_ACUTE = "\xc3\xa9";              // two bytes, one column
const std::string ACUTE = "\xcc\x81";                // a combining mark: no column of its own
const std::string THUMB = "\xf0\x9f\x91\x8d";        // an emoji, two columns
const std::string MEDIUM_TONE = "\xf0\x9f\x8f\xbd";  // its skin tone, drawn on it

INSTANTIATE_TEST_SUITE_P(
    Characters, PauseInACharacter,
    testing::Values(
        // Bytes 79 and 80 are the first two of SEVEN.
        CutCharacter{"after_its_second_byte", repeated(HAN, 26) + SEVEN + repeated(HAN, 13),
                     repeated(HAN, 26), SEVEN + repeated(HAN, 13)},
        CutCharacter{"after_its_first_byte", std::string(79, 'a') + E_ACUTE + "bc",
                     std::string(79, 'a'), E_ACUTE + "bc"},
        // Complete on the old page; the byte taken again alone would be no
        // character on the new one.
        CutCharacter{"by_its_last_byte", "ab" + repeated(HAN, 26) + "cd", "ab" + repeated(HAN, 26),
                     HAN + "cd"},
        // Complete before the byte that fills the page: nothing of it comes
        // again.
        CutCharacter{"by_the_byte_after_it", std::string(77, 'a') + E_ACUTE + "bc",
                     std::string(77, 'a') + E_ACUTE + "b", "bc"},
        // A mark cut by the pause starts the new page with the character it
        // joins, which the old page shows without it.
        CutCharacter{"combining_mark_after_its_first_byte",
                     std::string(74, 'x') + " cafe" + ACUTE + " next",
                     std::string(74, 'x') + " cafe", "e" + ACUTE + " next"},
        CutCharacter{"combining_mark_by_its_last_byte",
                     std::string(73, 'x') + " cafe" + ACUTE + " next",
                     std::string(73, 'x') + " cafe" + ACUTE, "e" + ACUTE + " next"},
        // A colour between them is no character to send again.
        CutCharacter{"combining_mark_after_a_colour",
                     std::string(69, 'x') + " cafe\x1b[31m" + ACUTE + " next",
                     std::string(69, 'x') + " cafe", "e" + ACUTE + " next"},
        CutCharacter{"second_mark_of_two", std::string(73, 'x') + " ca" + "o" + ACUTE + ACUTE,
                     std::string(73, 'x') + " cao" + ACUTE, "o" + ACUTE + ACUTE},
        CutCharacter{"skin_tone_of_an_emoji", std::string(75, 'x') + THUMB + MEDIUM_TONE + "!",
                     std::string(75, 'x') + THUMB, THUMB + MEDIUM_TONE + "!"}),
    [](const testing::TestParamInfo<CutCharacter>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Text that moves the cursor: after it the place is unknown, and a fresh row
// is taken before the banner. Colours and erasures move nothing.

struct LastLine {
  const char* name;
  std::string bytes;  // the last line of the second page, up to its line feed
  std::string shown;  // how the terminal shows it
};

void PrintTo(const LastLine& test, std::ostream* out) {
  *out << test.name;
}

class TextMovingTheCursor : public testing::TestWithParam<LastLine> {};

TEST_P(TextMovingTheCursor, LeavesTheWholePageInView) {
  const LastLine& test = GetParam();
  PtySession terminal(SessionOptions().paging(short_numbered_lines(1, 47) + test.bytes + "\n" +
                                              short_numbered_lines(49, 60)));
  ASSERT_TRUE(terminal.wait_for_pause(1));
  terminal.type(" ");
  ASSERT_TRUE(terminal.wait_for_pause(2));
  EXPECT_EQ(trimmed(terminal.row(0)), numbered(25));
  EXPECT_EQ(trimmed(terminal.row(22)), numbered(47));
  EXPECT_EQ(trimmed(terminal.row(23)), test.shown);
  EXPECT_EQ(terminal.row(24), banner_row(80));
  terminal.type(" ");
  EXPECT_EQ(terminal.finish().status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, TextMovingTheCursor,
    testing::Values(
        LastLine{"cursor_up", "line 48: last of page two\x1b[A", "line 48: last of page two"},
        LastLine{"reverse_index", "line 48: last of page two\x1bM", "line 48: last of page two"},
        // As grep colours a match: no blank row, no line lost.
        LastLine{"colour_and_erasure", "line 48 \x1b[01;31m\x1b[Kred\x1b[m\x1b[K", "line 48 red"}),
    [](const testing::TestParamInfo<LastLine>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Outside a UTF-8 locale, a byte from 80h to 9Fh is a C1 control: it is not
// sent, nor what it opens, and the column stays known, so no row is lost to
// a fresh one.

TEST(EightBitLocale, AC1ControlAndWhatItOpensAreNotSent) {
  const std::string digits =
      "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
  // A CSI as a byte of its own, opening a cursor position request.
  PtySession terminal(SessionOptions()
                          .in_locale(std::nullopt)
                          .paging(short_numbered_lines(1, 46) +
                                  "a\x9b"
                                  "6nb\n" +
                                  digits + "\n" + short_numbered_lines(49, 60)));
  ASSERT_TRUE(terminal.wait_for_pause(1));
  terminal.type(" ");
  ASSERT_TRUE(terminal.wait_for_pause(2));
  EXPECT_EQ(trimmed(terminal.row(22)), "ab");
  EXPECT_EQ(terminal.row(23), digits);
  EXPECT_EQ(terminal.row(24), banner_row(80));
  terminal.type(" ");
  EXPECT_EQ(terminal.finish().status, 0);
  EXPECT_EQ(terminal.output().find("\x9b"), std::string::npos);
}

}  // namespace
