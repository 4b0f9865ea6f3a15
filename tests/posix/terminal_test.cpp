// bramtok on a real pseudo-terminal, its screen read through libvterm.
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <termios.h>

#include <algorithm>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/posix/expected_rows.hpp"
#include "tests/posix/pty_session.hpp"
#include "tests/posix/sim_screens.hpp"
#include "tests/posix/terminal_settings.hpp"
#include "tests/table_rows.hpp"

namespace {

using table_rows::PrintTo;

// ---------------------------------------------------------------------------
// Where the terminal and the DOS console agree, the screens are the same.

struct SimCase {
  const char* name;
  std::string terminal_data;  // what bramtok pages
  std::string dos_data;       // the same text as the DOS program would get it
  int width;
};

// The first page starts at the top of the screen, so only from the second
// one on is its last line on the bottom row, where the banner goes.
std::string filled_by_wrapping(int width) {
  std::string long_line;
  for (int i = 0; i < width + 20; ++i) long_line += static_cast<char>('a' + i % 26);
  return numbered_lines(1, 47, "\r\n") + long_line + "\r\n" + numbered_lines(49, 60, "\r\n");
}

std::string long_lines(int count, int length) {
  std::string text;
  for (int n = 0; n < count; ++n) {
    text += std::to_string(n) + ":";
    for (int i = 0; i < length; ++i) text += static_cast<char>('A' + (n + i) % 26);
    text += "\r\n";
  }
  return text;
}

class SameScreenAsDos : public testing::TestWithParam<SimCase> {};

TEST_P(SameScreenAsDos, AtEveryPauseAndAtTheEnd) {
  if (!sim_available()) GTEST_SKIP() << "bramtok-sim is not built";
  const SimCase& test = GetParam();
  const SimRun dos = run_sim(test.dos_data, test.width, std::string(20, ' '));
  ASSERT_EQ(dos.ending, "status 0");
  ASSERT_FALSE(dos.pauses.empty());

  PtySession terminal(SessionOptions().size(25, test.width).paging(test.terminal_data));
  for (size_t pause = 0; pause < dos.pauses.size(); ++pause) {
    ASSERT_TRUE(terminal.wait_for_pause(static_cast<int>(pause + 1)));
    expect_same_screen(terminal, dos.pauses[pause], test.width,
                       "pause " + std::to_string(pause + 1));
    terminal.type(" ");
  }
  const Ending ending = terminal.finish();
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.status, 0);
  EXPECT_EQ(terminal.pauses_seen(), static_cast<int>(dos.pauses.size()));
  expect_same_screen(terminal, dos.end, test.width, "the end");
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SameScreenAsDos,
    testing::Values(
        SimCase{"pages_of_dos_lines", numbered_lines(1, 60, "\r\n"), numbered_lines(1, 60, "\r\n"),
                80},
        SimCase{"pages_on_40_columns", numbered_lines(1, 60, "\r\n"), numbered_lines(1, 60, "\r\n"),
                40},
        SimCase{"unix_lines_page_as_dos_lines", numbered_lines(1, 60, "\n"),
                numbered_lines(1, 60, "\r\n"), 80},
        SimCase{"page_filled_by_wrapping", filled_by_wrapping(80), filled_by_wrapping(80), 80},
        SimCase{"page_filled_by_wrapping_on_40_columns", filled_by_wrapping(40),
                filled_by_wrapping(40), 40},
        SimCase{"lines_wider_than_the_screen", long_lines(30, 50), long_lines(30, 50), 40},
        SimCase{"text_ending_with_the_line_that_fills_the_page", numbered_lines(1, 24, "\n"),
                numbered_lines(1, 24, "\r\n"), 80}),
    table_rows::by_name);

// ---------------------------------------------------------------------------
// The banner keeps to the terminal's bottom row and covers no unseen text.

TEST(BottomRow, OnATallerTerminalTheBannerIsOnItsLastRow) {
  PtySession terminal(SessionOptions().size(40, 80).paging(numbered_lines(1, 60, "\n")));
  ASSERT_TRUE(terminal.wait_for_pause(1));
  EXPECT_EQ(terminal.row(39), banner_row(80));
  EXPECT_EQ(terminal.row_attributes(39).substr(0, 9), "07 70 70 ");
  EXPECT_EQ(terminal.row(0), padded("line 1", 80));
  EXPECT_EQ(terminal.row(23), padded("line 24", 80));
  EXPECT_EQ(terminal.row(24), blank_row(80));
  EXPECT_EQ(terminal.cursor_row(), 39);
  EXPECT_EQ(terminal.cursor_column(), 78);
  terminal.type("x");
  ASSERT_TRUE(terminal.wait_for_pause(2));
  EXPECT_EQ(terminal.row(39), banner_row(80));
  EXPECT_EQ(terminal.row(38), padded("line 48", 80));
  terminal.type("x");
  EXPECT_EQ(terminal.finish().status, 0);
  EXPECT_EQ(terminal.row(39), blank_row(80));
}

struct EarlyClose {
  const char* name;
  std::string line;   // the bytes of the 24th line; their count closes it early
  std::string shown;  // how the terminal shows them
};

class PageFilledMidRow : public testing::TestWithParam<EarlyClose> {};

TEST_P(PageFilledMidRow, TheLastLineStaysAboveTheBanner) {
  const EarlyClose& test = GetParam();
  // On the second page, whose last line is on the bottom row.
  PtySession terminal(
      SessionOptions().paging(numbered_lines(1, 47, "\n") + test.line + "\nnext page\n"));
  ASSERT_TRUE(terminal.wait_for_pause(1));
  terminal.type(" ");
  ASSERT_TRUE(terminal.wait_for_pause(2));
  EXPECT_EQ(terminal.row(22), padded("line 47", 80));
  EXPECT_EQ(terminal.row(23).substr(0, test.shown.size()), test.shown);
  EXPECT_EQ(terminal.row(24), banner_row(80));
  terminal.type(" ");
  EXPECT_EQ(terminal.finish().status, 0);
  EXPECT_TRUE(terminal.wait_for_text("next page"));
}

std::string repeated(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PageFilledMidRow,
    testing::Values(
        // 60 + 20 bytes count 80; the cursor goes back and forth and stays at 60.
        EarlyClose{"backspaces", std::string(60, 'A') + repeated("\bB", 20),
                   std::string(59, 'A') + "B"},
        // 40 two-byte characters: 80 bytes, 40 cells.
        EarlyClose{"two_byte_characters", repeated("\xc3\xa9", 40), repeated("\xc3\xa9", 40)},
        // 26 wide characters and two letters: 80 bytes, 54 cells.
        EarlyClose{"wide_characters", repeated("\xe6\xbc\xa2", 26) + "ab",
                   repeated("\xe6\xbc\xa2", 26) + "ab"}),
    table_rows::by_name);

TEST(Resize, TheBannerMovesToTheNewBottomAndLeavesNoCopy) {
  PtySession terminal(SessionOptions().paging(numbered_lines(1, 30, "\n")));
  ASSERT_TRUE(terminal.wait_for_pause(1));
  terminal.resize(30, 80);
  ASSERT_TRUE(terminal.wait_for_pause(2));  // drawn again
  EXPECT_EQ(terminal.row(29), banner_row(80));
  terminal.type(" ");
  EXPECT_EQ(terminal.finish().status, 0);
  for (const std::string& row : terminal.screen())
    EXPECT_EQ(row.find("BRAMTOK"), std::string::npos) << terminal.dump();
  EXPECT_TRUE(terminal.wait_for_text("line 30"));
}

// After a narrowing at the banner the terminal is asked where the cursor
// went; an answer that comes after the wait for it gave up (a slow line) is
// no key: the pause goes on until one is pressed.
TEST(Resize, ALateCursorReportIsNoKey) {
  PtySession terminal(SessionOptions().paging(numbered_lines(1, 60, "\n")).not_answering());
  ASSERT_TRUE(terminal.wait_for_pause(1));
  terminal.resize(25, 40);  // this terminal does not answer
  ASSERT_TRUE(terminal.wait_for_pause(2));
  const long reads_before = terminal.reads_done();
  terminal.type("\x1b[25;40R");
  ASSERT_TRUE(terminal.wait_until_blocked(reads_before));
  EXPECT_FALSE(terminal.has_ended());
  EXPECT_EQ(terminal.row(23), padded("line 24", 40)) << terminal.dump();
  terminal.type(" ");
  ASSERT_TRUE(terminal.wait_for_pause(3));
  EXPECT_EQ(terminal.row(23), padded("line 48", 40)) << terminal.dump();
  terminal.type(" ");
  EXPECT_EQ(terminal.finish().status, 0);
}

// On a slow line such an answer comes in pieces, its ESC alone first.
TEST(Resize, ALateCursorReportInPiecesIsNoKey) {
  PtySession terminal(SessionOptions().paging(numbered_lines(1, 60, "\n")).not_answering());
  ASSERT_TRUE(terminal.wait_for_pause(1));
  terminal.resize(25, 40);
  ASSERT_TRUE(terminal.wait_for_pause(2));
  for (const char* piece : {"\x1b", "[25;"}) {
    terminal.type(piece);
    ASSERT_TRUE(terminal.wait_for_cursor_report_wait());  // for the rest
  }
  const long reads_before = terminal.reads_done();
  terminal.type("40R");
  ASSERT_TRUE(terminal.wait_until_blocked(reads_before));
  EXPECT_EQ(terminal.row(23), padded("line 24", 40)) << terminal.dump();
  terminal.type(" ");
  ASSERT_TRUE(terminal.wait_for_pause(3));
  EXPECT_EQ(terminal.row(23), padded("line 48", 40)) << terminal.dump();
  terminal.type(" ");
  EXPECT_EQ(terminal.finish().status, 0);
}

// ---------------------------------------------------------------------------
// The console binding: keys and pages bypass redirection.

// Line ends reach the terminal as it takes them: with or without its own
// LF to CR LF translation, a CR LF text and a bare-LF text start each line
// at column 0, and the pages are the same.
struct LineEnds {
  const char* name;
  bool onlcr;
  const char* end;
};

class LineEndsOnTheTerminal : public testing::TestWithParam<LineEnds> {};

TEST_P(LineEndsOnTheTerminal, EveryLineStartsAtColumnZero) {
  SessionOptions options = SessionOptions().paging(numbered_lines(1, 30, GetParam().end));
  if (!GetParam().onlcr) options.without_onlcr();
  PtySession terminal(options);
  ASSERT_TRUE(terminal.wait_for_pause(1));
  for (int row = 0; row < 24; ++row)
    EXPECT_EQ(terminal.row(row), padded("line " + std::to_string(row + 1), 80)) << "row " << row;
  terminal.type(" ");
  EXPECT_EQ(terminal.finish().status, 0);
  EXPECT_EQ(terminal.row(23), padded("line 30", 80));
  EXPECT_EQ(terminal.cursor_column(), 0);
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

INSTANTIATE_TEST_SUITE_P(Translations, LineEndsOnTheTerminal,
                         testing::Values(LineEnds{"cr_lf_with_onlcr", true, "\r\n"},
                                         LineEnds{"lf_with_onlcr", true, "\n"},
                                         LineEnds{"cr_lf_without_onlcr", false, "\r\n"},
                                         LineEnds{"lf_without_onlcr", false, "\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Binding, DataTypedAtTheTerminalIsEchoedAndShown) {
  PtySession terminal(SessionOptions().reading(Input::Terminal));
  terminal.type("hello\r");
  ASSERT_TRUE(terminal.wait_for_text("hello"));
  ASSERT_TRUE(terminal.wait_until_row(1, "hello"));
  terminal.type("world\r");
  ASSERT_TRUE(terminal.wait_until_row(3, "world"));
  EXPECT_EQ(terminal.row(0), padded("hello", 80));  // the echo, then the page
  EXPECT_EQ(terminal.row(2), padded("world", 80));
  // Typed before bramtok reads again, the end would find the echo off and
  // come in as a byte of the text.
  ASSERT_TRUE(terminal.wait_for_data_wait());
  terminal.type("\x04");  // end of input
  const Ending ending = terminal.finish();
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.status, 0);
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

// Keys typed in one burst with the key at the banner are the next typed
// line, as they would wait in the PC's type-ahead buffer.
TEST(Binding, TextTypedWithTheKeyAtTheBannerIsKept) {
  PtySession terminal(SessionOptions().reading(Input::Terminal));
  for (int line = 1; line <= 24; ++line) terminal.type("line " + std::to_string(line) + "\r");
  ASSERT_TRUE(terminal.wait_for_pause(1));
  terminal.type("kabc\r");
  // Typed while echo was off, the line is shown once: by the page.
  ASSERT_TRUE(terminal.wait_until_row(23, "abc"));
  EXPECT_EQ(terminal.row(22), padded("line 24", 80));
  ASSERT_TRUE(terminal.wait_for_data_wait());
  terminal.type("\x04");
  EXPECT_EQ(terminal.finish().status, 0);
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

// A character typed as several bytes at the banner is one key: none of its
// bytes is left for the next line typed.
class KeyOfSeveralBytes : public testing::TestWithParam<const char*> {};

// After the key: the next typed line comes in whole, alone on the bottom
// row, and Ctrl-D, typed once bramtok reads again, ends the run.
void type_a_line_and_end(PtySession& terminal, int columns) {
  const long reads = terminal.reads_done();
  terminal.type("abc\r");
  ASSERT_TRUE(terminal.wait_for_text("abc"));
  EXPECT_EQ(terminal.row(23), padded("abc", columns)) << terminal.dump();
  ASSERT_TRUE(terminal.wait_until_blocked(reads));  // the line taken, the next awaited
  terminal.type("\x04");
  EXPECT_EQ(terminal.finish().status, 0);
}

TEST_P(KeyOfSeveralBytes, LeavesNothingInTheNextTypedLine) {
  PtySession terminal(SessionOptions().reading(Input::Terminal));
  for (int line = 1; line <= 24; ++line) terminal.type("line " + std::to_string(line) + "\r");
  ASSERT_TRUE(terminal.wait_for_pause(1));
  terminal.type(GetParam());
  ASSERT_TRUE(terminal.wait_for_echo(true));  // the key was taken: a line is read
  type_a_line_and_end(terminal, 80);
}

// The same key pressed while bramtok, narrowed at the banner, waits for
// the terminal to say where the cursor went: it ends that wait, and the
// pause, whole.
TEST_P(KeyOfSeveralBytes, PressedWhileTheCursorReportIsAwaitedLeavesNothing) {
  PtySession terminal(SessionOptions().reading(Input::Terminal).not_answering());
  for (int line = 1; line <= 24; ++line) terminal.type("line " + std::to_string(line) + "\r");
  ASSERT_TRUE(terminal.wait_for_pause(1));
  terminal.resize(25, 40);  // this terminal does not answer
  ASSERT_TRUE(terminal.wait_for_cursor_report_wait());
  terminal.type(GetParam());
  ASSERT_TRUE(terminal.wait_for_echo(true));
  type_a_line_and_end(terminal, 40);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyOfSeveralBytes,
                         testing::Values("\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return "bytes_" + std::to_string(std::string(info.param).size());
                         });

TEST(Binding, KeysTypedBeforeThePauseAreThrownAway) {
  PtySession terminal(SessionOptions().reading(Input::Pipe));
  terminal.feed(numbered_lines(1, 10, "\n"));
  ASSERT_TRUE(terminal.wait_for_text("line 10"));
  terminal.type("xyz");
  terminal.feed(numbered_lines(11, 60, "\n"));
  terminal.close_data();
  ASSERT_TRUE(terminal.wait_for_pause(1));
  EXPECT_EQ(terminal.pauses_seen(), 1);
  for (const std::string& row : terminal.screen()) EXPECT_EQ(row.find("xyz"), std::string::npos);
  terminal.type(" ");
  ASSERT_TRUE(terminal.wait_for_pause(2));
  EXPECT_EQ(terminal.pauses_seen(), 2);
  terminal.type(" ");
  EXPECT_EQ(terminal.finish().status, 0);
}

// ---------------------------------------------------------------------------
// Failures: one line on standard error, status 1, the terminal as found.

struct Failure {
  const char* name;
  SessionOptions options;
  const char* message;
};

class FailsAtStart : public testing::TestWithParam<Failure> {};

TEST_P(FailsAtStart, WithOneLineAndStatusOne) {
  const Failure& test = GetParam();
  PtySession terminal(test.options);
  const Ending ending = terminal.finish();
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.status, 1);
  EXPECT_EQ(terminal.error_output(), std::string(test.message) + "\n");
  EXPECT_EQ(terminal.row(0), blank_row(80));
  EXPECT_EQ(terminal.cursor_row(), 0);
  EXPECT_EQ(terminal.cursor_column(), 0);
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

INSTANTIATE_TEST_SUITE_P(
    Causes, FailsAtStart,
    testing::Values(Failure{"closed_input", SessionOptions().reading(Input::Closed),
                            "bramtok: standard input is closed"},
                    Failure{"directory_input", SessionOptions().reading(Input::Directory),
                            "bramtok: cannot read standard input: Is a directory"},
                    Failure{"unreadable_input", SessionOptions().reading(Input::WriteOnly),
                            "bramtok: cannot read standard input: Bad file descriptor"}),
    table_rows::by_name);

// There, Ctrl-C at the banner still ends the program by SIGINT: the
// terminal's own signal keys would reach jobs of another session.
TEST(NoControllingTerminal, CtrlCAtTheBannerEndsTheProgram) {
  PtySession terminal(SessionOptions().paging(numbered_lines(1, 30)).without_terminal());
  ASSERT_TRUE(terminal.wait_for_pause(1));
  terminal.type("\x03");
  const Ending ending = terminal.finish();
  EXPECT_FALSE(ending.exited);
  EXPECT_EQ(ending.status, SIGINT);
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

// The text starts at column 0, where the count does: a terminal that
// answers column 0 is written on as it is, one that cannot say gets a fresh
// row first. (After a prompt that left the cursor mid-row: tmux_prompt_mid_row.)
TEST(Binding, OnATerminalThatCannotSayWhereItsCursorIsTheTextTakesAFreshRow) {
  for (const bool answers : {true, false}) {
    SessionOptions options = SessionOptions().paging("first\nsecond\n");
    if (!answers) options.not_answering();
    PtySession terminal(options);
    EXPECT_EQ(terminal.finish().status, 0);
    const int first_row = answers ? 0 : 1;
    EXPECT_EQ(terminal.row(first_row), padded("first", 80)) << "answers " << answers;
    EXPECT_EQ(terminal.row(first_row + 1), padded("second", 80)) << "answers " << answers;
  }
}

// No controlling terminal (setsid, su without a session of its own), but
// standard output is a terminal: the pages go there and the keys come from
// it. (With no terminal at all the text is copied through: conventions_test.)
TEST(NoControllingTerminal, PagesOnTheTerminalOfStandardOutput) {
  PtySession terminal(SessionOptions().paging(numbered_lines(1, 30)).without_terminal());
  ASSERT_TRUE(terminal.wait_for_pause(1));
  EXPECT_EQ(terminal.row(0), padded("line 1", 80));
  EXPECT_EQ(terminal.row(23), padded("line 24", 80));
  EXPECT_EQ(terminal.row(24), banner_row(80));
  terminal.type(" ");
  const Ending ending = terminal.finish();
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.status, 0);
  EXPECT_EQ(terminal.error_output(), "");
  EXPECT_EQ(terminal.row(23), padded("line 30", 80));
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

// ---------------------------------------------------------------------------
// Signals: the terminal as found, and the shell sees the signal.

TEST(Signals, CtrlCAtTheBannerEndsByTheSignalBelowTheBanner) {
  PtySession terminal(SessionOptions().reading(Input::Pipe).nonblocking());
  terminal.feed(numbered_lines(1, 30, "\n"));
  ASSERT_TRUE(terminal.wait_for_pause(1));
  EXPECT_EQ(terminal.settings().c_lflag & (ECHO | ICANON), 0u);
  EXPECT_EQ(terminal.input_flags() & O_NONBLOCK, 0);
  terminal.type("\x03");
  const Ending ending = terminal.finish();
  EXPECT_FALSE(ending.exited);
  EXPECT_EQ(ending.status, SIGINT);
  EXPECT_EQ(terminal.row(23), banner_row(80));  // the banner stays, as on DOS
  EXPECT_EQ(terminal.cursor_row(), 24);
  EXPECT_EQ(terminal.cursor_column(), 0);
  expect_same_settings(terminal.found_settings(), terminal.settings());
  EXPECT_NE(terminal.input_flags() & O_NONBLOCK, 0);
}

TEST(Signals, SigtermMidPageEndsByTheSignal) {
  PtySession terminal(SessionOptions().reading(Input::Pipe).nonblocking());
  terminal.feed(numbered_lines(1, 5, "\n") + "half a line");
  ASSERT_TRUE(terminal.wait_for_text("half a line"));
  terminal.signal(SIGTERM);
  const Ending ending = terminal.finish();
  EXPECT_FALSE(ending.exited);
  EXPECT_EQ(ending.status, SIGTERM);
  EXPECT_EQ(terminal.row(5), padded("half a line", 80));
  EXPECT_EQ(terminal.cursor_row(), 6);  // a fresh line for the shell
  EXPECT_EQ(terminal.cursor_column(), 0);
  expect_same_settings(terminal.found_settings(), terminal.settings());
  EXPECT_NE(terminal.input_flags() & O_NONBLOCK, 0);
}

// Every signal whose default is to end the process, caught where it is not
// ignored: it ends the program the same way, the settings and the data's
// flags put back first, then by that signal.
class EndingSignal : public testing::TestWithParam<int> {};

TEST_P(EndingSignal, PutsTheTerminalBackAndEndsByTheSignal) {
  PtySession terminal(SessionOptions().reading(Input::Pipe).nonblocking());
  terminal.feed(numbered_lines(1, 30, "\n"));
  ASSERT_TRUE(terminal.wait_for_pause(1));
  terminal.signal(GetParam());
  const Ending ending = terminal.finish();
  EXPECT_FALSE(ending.exited);
  EXPECT_EQ(ending.status, GetParam());
  EXPECT_EQ(terminal.row(23), banner_row(80));
  EXPECT_EQ(terminal.cursor_row(), 24);  // a fresh line below the banner
  expect_same_settings(terminal.found_settings(), terminal.settings());
  EXPECT_NE(terminal.input_flags() & O_NONBLOCK, 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignal,
                         testing::Values(SIGHUP, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2,
                                         SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO, SIGPWR,
                                         SIGSTKFLT, SIGRTMIN, SIGRTMAX),
                         [](const testing::TestParamInfo<int>& info) {
                           if (info.param == SIGRTMIN) return std::string("RTMIN");
                           if (info.param == SIGRTMAX) return std::string("RTMAX");
                           return std::string(sigabbrev_np(info.param));
                         });

// The session's leader survives the hang-up and sends no SIGHUP on: the
// program learns it from its read of the terminal.
TEST(Signals, TheTerminalGoingAwayEndsTheProgramWithStatusOne) {
  PtySession terminal(SessionOptions().paging(numbered_lines(1, 60, "\n")));
  ASSERT_TRUE(terminal.wait_for_pause(1));
  terminal.hang_up();
  const Ending ending = terminal.finish();
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.status, 1);
  EXPECT_EQ(terminal.error_output(), "bramtok: the terminal went away\n");
}

// The same while the data is a pipe the shell left non-blocking: its flags
// go back all the same.
TEST(Signals, TheTerminalGoingAwayGivesTheDataItsFlagsBack) {
  PtySession terminal(SessionOptions().reading(Input::Pipe).nonblocking());
  terminal.feed(numbered_lines(1, 30, "\n"));
  ASSERT_TRUE(terminal.wait_for_pause(1));
  EXPECT_EQ(terminal.input_flags() & O_NONBLOCK, 0);
  terminal.hang_up();
  const Ending ending = terminal.finish();
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.status, 1);
  EXPECT_EQ(terminal.error_output(), "bramtok: the terminal went away\n");
  EXPECT_NE(terminal.input_flags() & O_NONBLOCK, 0);
}

TEST(Signals, StopGivesTheTerminalBackAndContinueTakesTheKeyWaitAgain) {
  PtySession terminal(SessionOptions().paging(numbered_lines(1, 60, "\n")));
  ASSERT_TRUE(terminal.wait_for_pause(1));
  terminal.type("\x1a");  // Ctrl-Z
  ASSERT_TRUE(terminal.wait_for_stop());
  expect_same_settings(terminal.found_settings(), terminal.settings());
  terminal.signal(SIGCONT);
  ASSERT_TRUE(terminal.wait_for_pause(2));  // the banner drawn again
  EXPECT_EQ(terminal.settings().c_lflag & (ECHO | ICANON), 0u);
  EXPECT_EQ(terminal.row(24), banner_row(80));
  terminal.type(" ");
  ASSERT_TRUE(terminal.wait_for_pause(3));  // the second page's pause
  EXPECT_EQ(terminal.row(23), padded("line 48", 80));
  terminal.type(" ");
  EXPECT_EQ(terminal.finish().status, 0);
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

// The text's own rendition goes on after each banner, which sets reverse
// video and then the default: a file that sets colours at its start shows
// every page in them, as it does with a pager that draws no banner.
struct Rendition {
  const char* name;
  std::string start;  // sent before the lines
  std::string shown;  // the rendition of the text on the second and third pages
};

class TextRenditionAfterTheBanner : public testing::TestWithParam<Rendition> {};

TEST_P(TextRenditionAfterTheBanner, IsPutBack) {
  const Rendition& test = GetParam();
  PtySession terminal(
      SessionOptions().paging(test.start + numbered_lines(1, 60) + "\x1b[0m" + "end\n"));
  for (int pause = 1; pause <= 2; ++pause) {
    ASSERT_TRUE(terminal.wait_for_pause(pause));
    // The last line of the page, which on the second came after a banner.
    EXPECT_EQ(terminal.rendition_at(23, 0), test.shown) << "page " << pause << terminal.dump();
    EXPECT_EQ(terminal.rendition_at(24, 1), "reverse");  // the banner's own
    terminal.type(" ");
  }
  EXPECT_EQ(terminal.finish().status, 0);
  EXPECT_EQ(terminal.row(22), padded("line 60", 80));
  EXPECT_EQ(terminal.rendition_at(22, 0), test.shown);
  EXPECT_EQ(terminal.rendition_at(23, 0), "");  // "end", after the text's reset
}

INSTANTIATE_TEST_SUITE_P(
    Renditions, TextRenditionAfterTheBanner,
    testing::Values(Rendition{"red", "\x1b[31m", "fg1"},
                    Rendition{"bold_then_underlined", "\x1b[1m\x1b[4m", "bold underline"},
                    Rendition{"reset_then_blue_in_one", "\x1b[31;1m\x1b[0;34m", "fg4"},
                    Rendition{"empty_reset", "\x1b[1;31mx\x1b[m\n", ""},
                    // A 0 that is a colour index, not a reset.
                    Rendition{"palette_colour_zero", "\x1b[1m\x1b[38;5;0m", "bold fg0"},
                    Rendition{"true_colour_background", "\x1b[48;2;0;0;255m", "bg#0000ff"},
                    // More changes than a terminal takes in one sequence.
                    Rendition{"nineteen_changes",
                              "\x1b[31;33;34;35;36;37;31;33;34;35;36;37m\x1b[32;48;2;0;0;255;1m",
                              "bold fg2 bg#0000ff"},
                    // A private sequence with the same final byte is no rendition.
                    Rendition{"private_sequence_ignored", "\x1b[32m\x1b[>4;1m", "fg2"}),
    table_rows::by_name);

}  // namespace
