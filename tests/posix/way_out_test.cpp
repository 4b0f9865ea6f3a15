// bramtok's resizes at the banner, its output stopped by Ctrl-S, and the
// ways out: the terminal always as found, the screen as the text left it.
#include <signal.h>
#include <termios.h>

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/posix/pty_session.hpp"
#include "tests/posix/terminal_settings.hpp"

namespace {

constexpr char BANNER[] =
    " -----------[ BRAMTOK - press any key to continue...ctl-c to exit ]-----------";
constexpr char CTRL_S[] = "\x13";
constexpr char CTRL_Q[] = "\x11";

std::string numbered_lines(int first, int last) {
  std::string text;
  for (int n = first; n <= last; ++n) text += "line " + std::to_string(n) + "\n";
  return text;
}

std::string banner_row(int width) {
  std::string row = std::string(BANNER).substr(0, static_cast<size_t>(width));
  row.resize(static_cast<size_t>(width), ' ');
  return row;
}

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
  terminal.type(CTRL_S);
  terminal.feed(numbered_lines(1, 30));
  terminal.close_data();
  ASSERT_TRUE(terminal.wait_for_blocked_write());
  terminal.resize(35, 80);
  terminal.type(CTRL_Q);
  ASSERT_TRUE(terminal.wait_for_pause(1));
  EXPECT_EQ(terminal.row(34), banner_row(80)) << terminal.dump();
  EXPECT_EQ(rows_showing(terminal, "BRAMTOK"), 1) << terminal.dump();
  terminal.type(" ");
  EXPECT_EQ(terminal.finish().status, 0);
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

// A signal sent while the output is stopped (Ctrl-S): the settings come
// back at once, and the program does not wait on the terminal to end or
// stop. (A signal key typed restarts the output itself.)
struct WhileStopped {
  const char* name;
  int signal;
};

void PrintTo(const WhileStopped& test, std::ostream* out) {
  *out << test.name;
}

class SignalWhileOutputStopped : public testing::TestWithParam<WhileStopped> {};

TEST_P(SignalWhileOutputStopped, RestoresTheSettingsWithoutWaitingForTheTerminal) {
  const WhileStopped& test = GetParam();
  PtySession terminal(SessionOptions().reading(Input::Pipe));
  terminal.type(CTRL_S);
  terminal.feed(numbered_lines(1, 30));
  terminal.close_data();
  ASSERT_TRUE(terminal.wait_for_blocked_write());
  terminal.signal(test.signal);
  if (test.signal == SIGTSTP) {
    ASSERT_TRUE(terminal.wait_for_stop());
    expect_same_settings(terminal.found_settings(), terminal.settings());
    terminal.signal(SIGCONT);
    terminal.type(CTRL_Q);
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
                         [](const testing::TestParamInfo<WhileStopped>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
