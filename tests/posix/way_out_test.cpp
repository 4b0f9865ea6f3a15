// bramtok's resizes at the banner, its output stopped by Ctrl-S, and the
// ways out: the terminal always as found, the screen as the text left it.
#include <signal.h>
#include <termios.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/posix/expected_rows.hpp"
#include "tests/posix/pty_session.hpp"
#include "tests/posix/shell_session.hpp"
#include "tests/posix/terminal_settings.hpp"
#include "tests/table_rows.hpp"

namespace {

using table_rows::PrintTo;

constexpr char CTRL_S[] = "\x13";
constexpr char CTRL_Q[] = "\x11";

int rows_showing(const PtySession& terminal, const std::string& text) {
  int rows = 0;
  for (const std::string& row : terminal.screen())
    if (row.find(text) != std::string::npos) ++rows;
  return rows;
}

// The banner is written while the output is stopped; the window grows
// before the output goes on.
TEST(Resize, OneWhileTheBannerWaitsForCtrlQMovesIt) {
  PtySession terminal(SessionOptions().reading(Input::Pipe));
  terminal.stop_output();
  terminal.feed(numbered_lines(1, 30));
  terminal.close_data();
  ASSERT_TRUE(terminal.wait_for_blocked_write());
  terminal.resize(35, 80);
  terminal.start_output();
  ASSERT_TRUE(terminal.wait_for_pause(1));
  EXPECT_EQ(terminal.row(34), banner_row(80)) << terminal.dump();
  EXPECT_EQ(rows_showing(terminal, "BRAMTOK"), 1) << terminal.dump();
  terminal.type(" ");
  EXPECT_EQ(terminal.finish().status, 0);
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

// The window is resized at the third banner: the pages after it are counted
// at the new size, so every line is in view at some pause.
struct NewSize {
  const char* name;
  int rows;
  int columns;
  // Descriptors allowed, when too few for the pipe that wakes the key wait:
  // one to spare, not two, which the leak checker takes at the end.
  int open_file_limit = 0;
};

class ResizedAtTheBanner : public testing::TestWithParam<NewSize> {};

TEST_P(ResizedAtTheBanner, TheNextPagesAreCountedAtTheNewSize) {
  const NewSize& test = GetParam();
  constexpr int LINES = 200;
  SessionOptions options = SessionOptions().size(24, 80).paging(marked_lines(LINES));
  if (test.open_file_limit > 0) options.open_file_limit = test.open_file_limit;
  PtySession terminal(options);
  MarksSeen seen;
  int pause = 1;
  for (; terminal.wait_for_pause_or_end(pause); pause = terminal.pauses_seen() + 1) {
    seen.look_at(terminal.screen());
    if (pause == 3) {
      // The banner drawn again is waited for, not the bottom row: the old
      // banner may still stand there, and a key sent before the new one
      // would find the program still at the old size.
      const int banners = terminal.pauses_seen();
      terminal.resize(test.rows, test.columns);
      ASSERT_TRUE(terminal.wait_for_pause(banners + 1));
      EXPECT_EQ(terminal.row(test.rows - 1).substr(0, 60), std::string(BANNER).substr(0, 60))
          << terminal.dump();
    }
    terminal.type(" ");
  }
  ASSERT_TRUE(terminal.has_ended());
  EXPECT_GT(pause, 9);
  seen.look_at(terminal.screen());
  EXPECT_EQ(seen.never_seen(LINES), 0) << terminal.dump();
  EXPECT_EQ(terminal.finish().status, 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizedAtTheBanner,
                         testing::Values(NewSize{"narrower_and_lower", 20, 60},
                                         NewSize{"lower", 20, 80}, NewSize{"narrower", 24, 60},
                                         NewSize{"wider_and_taller", 30, 100},
                                         NewSize{"lower_with_one_descriptor_to_spare", 20, 80, 5}),
                         table_rows::by_name);

// A signal sent while the output is stopped (Ctrl-S): the settings come
// back at once, and the program does not wait on the terminal to end or
// stop. (A signal key typed restarts the output itself.)
struct WhileStopped {
  const char* name;
  int signal;
};

class SignalWhileOutputStopped : public testing::TestWithParam<WhileStopped> {};

TEST_P(SignalWhileOutputStopped, RestoresTheSettingsWithoutWaitingForTheTerminal) {
  const WhileStopped& test = GetParam();
  PtySession terminal(SessionOptions().reading(Input::Pipe));
  terminal.stop_output();
  terminal.feed(numbered_lines(1, 30));
  terminal.close_data();
  ASSERT_TRUE(terminal.wait_for_blocked_write());
  terminal.signal(test.signal);
  if (test.signal == SIGTSTP) {
    ASSERT_TRUE(terminal.wait_for_stop());
    expect_same_settings(terminal.found_settings(), terminal.settings());
    terminal.signal(SIGCONT);
    terminal.start_output();
    ASSERT_TRUE(terminal.wait_for_pause(1));
    terminal.type(" ");
    EXPECT_EQ(terminal.finish().status, 0);
  } else {
    const Ending ending = terminal.finish();  // with the output still stopped
    EXPECT_FALSE(ending.exited);
    EXPECT_EQ(ending.status, test.signal);
  }
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileOutputStopped,
                         testing::Values(WhileStopped{"sigterm", SIGTERM},
                                         WhileStopped{"sigtstp", SIGTSTP}),
                         table_rows::by_name);

// A signal while the output is stopped (Ctrl-S) after text that set bold
// red: the program ends at once, and the usual rendition and a visible
// cursor reach the terminal once its output is started again, before what
// the shell writes then.
TEST(TheEnd, BySignalWhileTheOutputIsStoppedTheResetComesAtCtrlQ) {
  PtySession terminal(SessionOptions().reading(Input::Pipe));
  terminal.feed("\x1b[1;31mshown in red\n");
  ASSERT_TRUE(terminal.wait_for_text("shown in red"));
  ASSERT_TRUE(terminal.wait_for_data_wait());
  terminal.stop_output();
  terminal.signal(SIGTERM);
  ASSERT_TRUE(terminal.wait_for_end_unread());  // at once, with the output still stopped
  expect_same_settings(terminal.found_settings(), terminal.settings());
  const int row_stopped = terminal.cursor_row();
  terminal.shown_by_another_program("\rbefore\r\n");
  EXPECT_NE(terminal.rendition_at(row_stopped, 0), "") << terminal.dump();
  terminal.start_output();
  const Ending ending = terminal.finish();
  EXPECT_FALSE(ending.exited);
  EXPECT_EQ(ending.status, SIGTERM);
  EXPECT_TRUE(terminal.cursor_visible()) << terminal.dump();
  const int row = terminal.cursor_row();
  terminal.shown_by_another_program("\rafter");
  EXPECT_EQ(terminal.row(row), padded("after", 80)) << terminal.dump();
  EXPECT_EQ(terminal.rendition_at(row, 0), "");
}

// A file that ends with the line that fills the page: after the key the
// last write, the banner's row cleared, meets an output stopped by Ctrl-S.
TEST(TheEnd, TheSettingsComeBackBeforeTheLastWriteAndStayThroughAStop) {
  PtySession terminal(SessionOptions().paging(numbered_lines(1, 24)));
  ASSERT_TRUE(terminal.wait_for_pause(1));
  terminal.type(std::string(CTRL_S) + " ");
  ASSERT_TRUE(terminal.wait_for_blocked_write());
  expect_same_settings(terminal.found_settings(), terminal.settings());
  terminal.signal(SIGTSTP);
  ASSERT_TRUE(terminal.wait_for_stop());
  terminal.signal(SIGCONT);
  ASSERT_TRUE(terminal.wait_for_blocked_write());  // continued, waiting again
  expect_same_settings(terminal.found_settings(), terminal.settings());
  terminal.type(CTRL_Q);
  EXPECT_EQ(terminal.finish().status, 0);
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

// The message of a failure goes to a standard error whose reader has gone:
// the terminal is restored before it, and SIGPIPE costs only the message.
TEST(TheEnd, AClosedStandardErrorCostsTheMessageNotTheTerminal) {
  if (!ShellSession::available()) GTEST_SKIP() << "dash is not installed";
  ShellSession shell(25, 80);
  ASSERT_TRUE(shell.wait_for_prompt());
  const termios found = shell.settings();
  ASSERT_TRUE(shell.complete(std::string("(sleep 0.3; ") + BRAMTOK_PATH +
                             " < .) 2>&1 | (exec 0<&-; sleep 1)"));
  expect_same_settings(found, shell.settings());
}

// The message of a failure goes to a standard error that is full, and a
// resize comes while it waits there: the whole message still goes out.
// (/proc/self/mem opens as a file and fails its first read.)
TEST(TheEnd, AResizeWhileTheMessageWaitsCutsNothing) {
  if (!ShellSession::available()) GTEST_SKIP() << "dash is not installed";
  ShellSession shell(25, 80);
  ASSERT_TRUE(shell.wait_for_prompt());
  const std::string out = shell.path("out");
  ASSERT_TRUE(shell.complete(
      std::string("{ head -c 65536 /dev/zero >&2; sh -c 'sleep 0.5; kill -WINCH $PPID' & exec ") +
      BRAMTOK_PATH + " /proc/self/mem; } 2>&1 | { sleep 1; tail -c 60 > " + out + "; }"));
  std::ifstream file(out);
  const std::string tail((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(tail.find("bramtok: /proc/self/mem: Input/output error\n"), std::string::npos) << tail;
}

// Another holder of the data's pipe or terminal sets O_NONBLOCK on it again
// while bramtok runs: its reads wait for the data all the same.
TEST(NonBlockingAgain, APipeStillGivesItsData) {
  PtySession terminal(SessionOptions().reading(Input::Pipe));
  terminal.feed(numbered_lines(1, 10));
  ASSERT_TRUE(terminal.wait_for_text("line 10"));
  terminal.set_data_nonblocking();
  terminal.feed(numbered_lines(11, 20));
  ASSERT_TRUE(terminal.wait_for_text("line 20"));
  ASSERT_TRUE(terminal.wait_for_data_wait());
  terminal.feed(numbered_lines(21, 30));
  terminal.close_data();
  ASSERT_TRUE(terminal.wait_for_pause(1));
  terminal.type(" ");
  const Ending ending = terminal.finish();
  EXPECT_EQ(terminal.error_output(), "");
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.status, 0);
  EXPECT_TRUE(terminal.wait_for_text("line 30"));
}

TEST(NonBlockingAgain, TheTerminalStillGivesTypedLines) {
  PtySession terminal(SessionOptions().reading(Input::Terminal));
  terminal.type("hello\r");
  ASSERT_TRUE(terminal.wait_until_row(1, "hello"));
  terminal.set_data_nonblocking();
  terminal.type("world\r");
  ASSERT_TRUE(terminal.wait_until_row(3, "world"));
  ASSERT_TRUE(terminal.wait_for_data_wait());
  terminal.type("\x04");
  const Ending ending = terminal.finish();
  EXPECT_EQ(terminal.error_output(), "");
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.status, 0);
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

// Ctrl-C while the terminal has not shown all the output: its driver throws
// the rest away, here the line feed that ends the text, which leaves the
// cursor after "first part". The prompt must still get a fresh line. Its
// BEL bytes move nothing, count nothing and fill the terminal's queue.
TEST(TheEnd, AnInterruptLeavesTheColumnUnknown) {
  PtySession terminal(SessionOptions().reading(Input::Pipe));
  terminal.feed("first part");
  ASSERT_TRUE(terminal.wait_for_text("first part"));
  terminal.feed(std::string(6000, '\a') + " more\n");
  ASSERT_TRUE(terminal.wait_for_data_wait_with_output_queued(4000));
  terminal.type("\x03");
  ASSERT_TRUE(terminal.wait_for_end_unread());  // reading earlier would make room for the rest
  const Ending ending = terminal.finish();
  EXPECT_FALSE(ending.exited);
  EXPECT_EQ(ending.status, SIGINT);
  EXPECT_EQ(terminal.row(0), padded("first part", 80));  // " more" was thrown away
  EXPECT_EQ(terminal.cursor_row(), 1) << terminal.dump();
  EXPECT_EQ(terminal.cursor_column(), 0);
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

// Text that sets reverse video, hides the cursor and takes the line-drawing
// set both ways: G1 invoked by SO, and designated as G0 itself.
const std::string UNUSUAL_TERMINAL = "shown\n\x1b[7m\x1b[?25l\x1b)0\x0e\x1b(0X\n";

enum class Way { End, Sigterm, Stop };

struct Farewell {
  const char* name;
  Way way;
};

class UsualTerminalAfterwards : public testing::TestWithParam<Farewell> {};

// What the shell writes next shows plainly, in the usual characters, with
// the cursor in view.
TEST_P(UsualTerminalAfterwards, WhateverTheTextSet) {
  const Farewell& test = GetParam();
  PtySession terminal(SessionOptions().reading(Input::Pipe));
  terminal.feed(UNUSUAL_TERMINAL);
  ASSERT_TRUE(terminal.wait_for_text("shown"));
  ASSERT_TRUE(terminal.wait_for_data_wait());
  if (test.way == Way::End) {
    terminal.close_data();
    EXPECT_EQ(terminal.finish().status, 0);
  } else if (test.way == Way::Sigterm) {
    terminal.signal(SIGTERM);
    EXPECT_EQ(terminal.finish().status, SIGTERM);
  } else {
    terminal.type("\x1a");
    ASSERT_TRUE(terminal.wait_for_stop());
  }
  const int row = terminal.cursor_row();
  terminal.shown_by_another_program("\rafter");
  EXPECT_EQ(terminal.row(row), padded("after", 80)) << terminal.dump();
  EXPECT_EQ(terminal.row_attributes(row).substr(0, 14), "07 07 07 07 07");
  EXPECT_TRUE(terminal.cursor_visible());
}

INSTANTIATE_TEST_SUITE_P(Ways, UsualTerminalAfterwards,
                         testing::Values(Farewell{"end_of_the_text", Way::End},
                                         Farewell{"sigterm", Way::Sigterm},
                                         Farewell{"stop", Way::Stop}),
                         table_rows::by_name);

}  // namespace
