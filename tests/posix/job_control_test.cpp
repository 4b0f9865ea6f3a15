// bramtok under a real interactive shell's job control: started in the
// background, stopped and continued in the background or the foreground,
// resized and reconfigured while stopped, started with signals ignored.
// Each run ends with the terminal as the shell had it.
#include <signal.h>
#include <termios.h>

#include <fstream>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/posix/expected_rows.hpp"
#include "tests/posix/shell_session.hpp"
#include "tests/posix/terminal_settings.hpp"
#include "tests/table_rows.hpp"

namespace {

using table_rows::PrintTo;

const std::string BRAMTOK = BRAMTOK_PATH;

// Sixty numbered lines, in a file of the session: three pauses.
std::string text_file(const ShellSession& shell) {
  const std::string path = shell.path("text");
  std::ofstream file(path);
  for (int n = 1; n <= 60; ++n) file << "line " << n << "\n";
  return path;
}

bool key_wait_mode(const termios& settings) {
  return (settings.c_lflag & (ECHO | ICANON)) == 0;
}

// A shell on a terminal of 25 by 80, its prompt shown, the terminal's
// settings as the shell keeps them, and a text file to page.
class JobControl : public testing::Test {
 protected:
  void SetUp() override {
    if (!ShellSession::available()) GTEST_SKIP() << "dash is not installed";
    text = text_file(shell);
    ASSERT_TRUE(shell.wait_for_prompt());
    found = shell.settings();
  }

  // bramtok started on the text, stopped with Ctrl-Z at its first pause,
  // and the shell's prompt back.
  bool stopped_at_the_first_pause() {
    if (!shell.run(BRAMTOK + " < " + text) || !shell.wait_for_pause(1)) return false;
    shell.type("\x1a");  // Ctrl-Z
    return shell.wait_for_stop() && shell.wait_for_prompt();
  }

  ShellSession shell{25, 80};
  std::string text;
  termios found{};
};

// From the pause the second page follows with one key, no Enter, and the
// third page ends the run.
void page_to_the_end(ShellSession& shell, int pause, int width) {
  shell.type("x");
  ASSERT_TRUE(shell.wait_for_pause(pause + 1));
  EXPECT_EQ(shell.row(shell.rows() - 2), padded("line 48", width));
  shell.type("x");
  ASSERT_TRUE(shell.wait_for_end());
  ASSERT_TRUE(shell.wait_for_prompt());
}

TEST_F(JobControl, StartedInTheBackgroundItTakesTheKeyWaitModeAtFg) {
  ASSERT_TRUE(shell.run(BRAMTOK + " < " + text + " &"));
  ASSERT_TRUE(shell.wait_for_stop());  // before it changed anything
  expect_same_settings(found, shell.settings());
  EXPECT_EQ(shell.pauses_seen(), 0);

  ASSERT_TRUE(shell.run("fg"));
  ASSERT_TRUE(shell.wait_for_pause(1));
  ASSERT_TRUE(key_wait_mode(shell.settings()));
  page_to_the_end(shell, 1, 80);
  expect_same_settings(found, shell.settings());
}

TEST_F(JobControl, ContinuedInTheBackgroundItTouchesNothingUntilFg) {
  ASSERT_TRUE(stopped_at_the_first_pause());

  const long switches = shell.program_switches();
  ASSERT_TRUE(shell.run("bg"));
  ASSERT_TRUE(shell.wait_for_stop(switches));  // ran, and stopped again at once
  ASSERT_TRUE(shell.wait_for_prompt());
  expect_same_settings(found, shell.settings());
  EXPECT_EQ(shell.pauses_seen(), 1) << "a banner drawn in the background\n" << shell.dump();

  ASSERT_TRUE(shell.run("fg"));
  ASSERT_TRUE(shell.wait_for_pause(2));
  ASSERT_TRUE(key_wait_mode(shell.settings()));
  EXPECT_EQ(shell.row(24), banner_row(80));
  EXPECT_EQ(shell.pauses_seen(), 2) << "the banner drawn twice at fg\n" << shell.dump();
  page_to_the_end(shell, 2, 80);
  expect_same_settings(found, shell.settings());
}

// Ctrl-Z, fg, Ctrl-Z, fg: each stop gives the terminal back as found, each
// fg takes the key wait again and draws the banner once more.
TEST_F(JobControl, TwoStopsInARowEachGiveTheTerminalBack) {
  ASSERT_TRUE(stopped_at_the_first_pause());
  expect_same_settings(found, shell.settings());

  ASSERT_TRUE(shell.run("fg"));
  ASSERT_TRUE(shell.wait_for_pause(2));
  ASSERT_TRUE(key_wait_mode(shell.settings()));
  const long switches = shell.program_switches();
  shell.type("\x1a");
  ASSERT_TRUE(shell.wait_for_stop(switches));
  ASSERT_TRUE(shell.wait_for_prompt());
  expect_same_settings(found, shell.settings());

  ASSERT_TRUE(shell.run("fg"));
  ASSERT_TRUE(shell.wait_for_pause(3));
  ASSERT_TRUE(key_wait_mode(shell.settings()));
  EXPECT_EQ(shell.row(24), banner_row(80)) << shell.dump();
  page_to_the_end(shell, 3, 80);
  expect_same_settings(found, shell.settings());
}

struct SizeChange {
  const char* name;
  int rows;
  int columns;
};

class ResizedWhileStopped : public JobControl, public testing::WithParamInterface<SizeChange> {};

TEST_P(ResizedWhileStopped, TheBannerTakesTheNewBottomRowAtFg) {
  const SizeChange& test = GetParam();
  ASSERT_TRUE(stopped_at_the_first_pause());
  shell.resize(test.rows, test.columns);  // the shell gets the SIGWINCH

  ASSERT_TRUE(shell.run("fg"));
  ASSERT_TRUE(shell.wait_for_pause(2));
  EXPECT_EQ(shell.row(test.rows - 1), banner_row(test.columns)) << shell.dump();
  EXPECT_FALSE(shell.row_has_reverse_video(test.rows - 2)) << shell.dump();
  page_to_the_end(shell, 2, test.columns);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ResizedWhileStopped,
                         testing::Values(SizeChange{"taller", 35, 80},
                                         SizeChange{"narrower", 25, 40}),
                         table_rows::by_name);

// Stopped at the third banner, resized, continued: the pages after the
// next pause are counted at the new size, and no line scrolls away unseen.
TEST_F(JobControl, ResizedWhileStoppedThePagesAfterAreCountedAtTheNewSize) {
  constexpr int LINES = 150;
  shell.resize(24, 80);  // before bramtok starts: it finds 24 rows
  const std::string marked = shell.path("marked");
  std::ofstream(marked) << marked_lines(LINES);
  MarksSeen seen;
  ASSERT_TRUE(shell.run(BRAMTOK + " < " + marked));
  for (int pause = 1; pause <= 3; ++pause) {
    ASSERT_TRUE(shell.wait_for_pause(pause));
    seen.look_at(shell.screen());
    if (pause < 3) shell.type("x");
  }
  shell.type("\x1a");  // Ctrl-Z
  ASSERT_TRUE(shell.wait_for_stop() && shell.wait_for_prompt());
  shell.resize(20, 60);
  ASSERT_TRUE(shell.run("fg"));
  while (shell.wait_for_pause_or_end(shell.pauses_seen() + 1)) {
    seen.look_at(shell.screen());
    shell.type("x");
  }
  ASSERT_TRUE(shell.wait_for_prompt());
  seen.look_at(shell.screen());
  EXPECT_EQ(seen.never_seen(LINES), 0) << shell.dump();
}

TEST_F(JobControl, SettingsChangedWhileStoppedAreTheOnesKeptAndRestored) {
  ASSERT_TRUE(stopped_at_the_first_pause());
  ASSERT_TRUE(shell.complete("stty -ixon"));
  const termios changed = shell.settings();
  ASSERT_EQ(changed.c_iflag & IXON, 0u);

  ASSERT_TRUE(shell.run("fg"));
  ASSERT_TRUE(shell.wait_for_pause(2));
  ASSERT_TRUE(key_wait_mode(shell.settings()));
  EXPECT_EQ(shell.settings().c_iflag & IXON, 0u);  // the key-wait mode is made from them
  page_to_the_end(shell, 2, 80);
  expect_same_settings(changed, shell.settings());
}

// nohup ignores SIGHUP (here as nohup does it: nohup itself sends the output
// to a file, which bramtok would copy to); a shell without job control starts
// its background jobs with SIGINT and SIGQUIT ignored. They stay so in bramtok.
struct IgnoredSignal {
  const char* name;
  const char* launch;  // the command line, with %s for bramtok < text
  int signal;
};

class IgnoredAtStart : public JobControl, public testing::WithParamInterface<IgnoredSignal> {};

TEST_P(IgnoredAtStart, StaysIgnored) {
  const IgnoredSignal& test = GetParam();
  std::string command = test.launch;
  command.replace(command.find("%s"), 2, BRAMTOK + " < " + text);
  ASSERT_TRUE(shell.run(command));
  ASSERT_TRUE(shell.wait_for_pause(1));
  kill(shell.program(), test.signal);
  shell.type("x");
  shell.wait_until([&] { return shell.program() < 0 || shell.pauses_seen() >= 2; });
  ASSERT_GT(shell.program(), 0) << "ended by the ignored signal\n" << shell.dump();
  ASSERT_TRUE(shell.wait_for_pause(2));
  shell.type("x");
  ASSERT_TRUE(shell.wait_for_end());
  ASSERT_TRUE(shell.wait_for_prompt());
  expect_same_settings(found, shell.settings());
}

INSTANTIATE_TEST_SUITE_P(Launches, IgnoredAtStart,
                         testing::Values(IgnoredSignal{"hang_up_ignored_as_by_nohup",
                                                       "dash -c 'trap \"\" HUP; exec %s'", SIGHUP},
                                         IgnoredSignal{"interrupt_in_a_script_s_background",
                                                       "dash -c '%s & wait'", SIGINT},
                                         IgnoredSignal{"quit_in_a_script_s_background",
                                                       "dash -c '%s & wait'", SIGQUIT}),
                         table_rows::by_name);

}  // namespace
