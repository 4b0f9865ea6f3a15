// The text's own sequences on their way to a real pseudo-terminal: what the
// allow-list lets through passes as it came, the rest never reaches the
// terminal, whatever the locale; and every end closes a hyperlink the text
// left open and leaves the terminal as the shell expects it, with nothing
// else changed on the screen. (The modes in a real shell, and the screen,
// are tried in tmux: tmux_text_*.sh.)
#include <signal.h>

#include <optional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/posix/expected_rows.hpp"
#include "tests/posix/pty_session.hpp"

namespace {

constexpr char CLOSE_HYPERLINK[] = "\x1b]8;;\x1b\\";
// The text cannot hide the cursor or change the character set itself, but
// the program before it may have: the line-drawing set as G0, and as G1
// shifted out.
constexpr char CURSOR_HIDDEN[] = "\x1b[?25l";
const std::string UNUSUAL_TERMINAL = std::string(CURSOR_HIDDEN) + "\x1b(0\x1b)0\x0e";

// What the shell writes next, at the start of the cursor's row, shows
// plainly, in the usual characters (a "q" would be a line in the
// line-drawing set), with the cursor in view. A sequence left unfinished
// would swallow it.
void expect_usual_terminal_afterwards(PtySession& terminal) {
  const int row = terminal.cursor_row();
  terminal.shown_by_another_program("\rqueue");
  EXPECT_EQ(terminal.row(row), padded("queue", terminal.terminal().columns())) << terminal.dump();
  for (int column = 0; column < 5; ++column)
    EXPECT_EQ(terminal.rendition_at(row, column), "") << "column " << column << terminal.dump();
  EXPECT_TRUE(terminal.cursor_visible()) << terminal.dump();
}

// What went to the terminal after the text's last line.
std::string after(const PtySession& terminal, const std::string& last_line) {
  const std::string& output = terminal.output();
  const size_t end = output.rfind(last_line);
  return end == std::string::npos ? "(no " + last_line + ")"
                                  : output.substr(end + last_line.size());
}

TEST(TextSequences, AllowedSequencesPassAsTheyCameAndTheEndAddsTheUsualTerminalAlone) {
  const std::string text =
      "plain\n\x1b[1;31mbold red\x1b[0m \x1b[38:2::1:2:3mtrue colour\x1b[m\n"
      "\x1b]8;;http://example.com/\x1b\\link\x1b]8;;\x1b\\ "
      "\x1b[5Gcolumn\x1b[K\x1b[2D\x1b[C.\x1b[7m\n";
  PtySession terminal(SessionOptions().after_a_program_that_wrote(CURSOR_HIDDEN).paging(text));
  EXPECT_EQ(terminal.finish().status, 0);
  std::string shown = text;  // each line feed as the terminal's output turns it
  for (size_t at = 0; (at = shown.find('\n', at)) != std::string::npos; at += 2)
    shown.replace(at, 1, "\r\n");
  EXPECT_NE(terminal.output().find(shown), std::string::npos)
      << testing::PrintToString(terminal.output());
  // Nothing cleared or moved: the text's three rows stand above the cursor.
  EXPECT_EQ(terminal.cursor_column(), 0) << terminal.dump();
  EXPECT_EQ(terminal.row(terminal.cursor_row() - 3), padded("plain", 80)) << terminal.dump();
  EXPECT_EQ(terminal.row(terminal.cursor_row() - 1).substr(0, 4), "link") << terminal.dump();
  expect_usual_terminal_afterwards(terminal);
}

// Requests, in their 7-bit forms and as C1 controls in the locale's
// encoding, strings, modes and character sets: nothing of them is sent.
TEST(TextSequences, WhatIsNotAllowedNeverReachesTheTerminal) {
  struct Case {
    std::optional<std::string> locale;
    const char* c1_csi;
    const char* c1_osc;
    const char* c1_st;
  };
  for (const Case& test : {Case{"C.UTF-8", "\xc2\x9b", "\xc2\x9d", "\xc2\x9c"},
                           Case{std::nullopt, "\x9b", "\x9d", "\x9c"}}) {
    const std::string c1_csi = test.c1_csi;
    const std::string c1_osc = test.c1_osc;
    const std::string c1_st = test.c1_st;
    PtySession terminal(SessionOptions()
                            .in_locale(test.locale)
                            .paging("<\x1b]11;?\a\x1b[6n" + c1_csi + "6n\x1bP$qm\x1b\\" + c1_osc +
                                    "11;?" + c1_st +
                                    "\x1b]2;title\x1b\\\x1b[?1004h\x1b[?2004h\x1b(0\x0e\x0f\x1b[2 "
                                    "q\x1b_x\x1b\\\x1b[1;1;2;80#|" +
                                    "\x05\x1b[c>\n"));
    EXPECT_EQ(terminal.finish().status, 0);
    EXPECT_NE(terminal.output().find("<>\r\n"), std::string::npos)
        << test.locale.value_or("C") << ": " << testing::PrintToString(terminal.output());
  }
}

// A sequence the text leaves unfinished at its end is not sent either.
TEST(TextSequences, AnUnfinishedSequenceAtTheEndIsNotSent) {
  PtySession terminal(SessionOptions()
                          .after_a_program_that_wrote(UNUSUAL_TERMINAL)
                          .paging("last\x1b]8;;http://example.com/"));
  EXPECT_EQ(terminal.finish().status, 0);
  EXPECT_EQ(after(terminal, "last").find("\x1b]"), std::string::npos);
  expect_usual_terminal_afterwards(terminal);
}

struct WayOut {
  const char* name;
  int signal;  // 0: a key at every pause, to the end of the text
};

void PrintTo(const WayOut& test, std::ostream* out) {
  *out << test.name;
}

class EveryEnd : public testing::TestWithParam<WayOut> {};

TEST_P(EveryEnd, ClosesTheTextsLinkAndPutsBackTheUsualTerminal) {
  // A link left open; mouse reports, insert mode and autowrap off, which are
  // not sent and so need nothing put back.
  const std::string first =
      "a\x1b]8;;http://example.com/\x1b\\\x1b[?1000;1006h\x1b[4h\x1b[?7l\x1b[1m b\n";
  PtySession terminal(SessionOptions()
                          .after_a_program_that_wrote(UNUSUAL_TERMINAL)
                          .paging(first + numbered_lines(2, 30)));
  ASSERT_TRUE(terminal.wait_for_pause(1));
  if (GetParam().signal == 0) {
    terminal.type(" ");
  } else {
    terminal.signal(GetParam().signal);
  }
  terminal.finish();
  // At a banner the link is closed already: the banner is no part of it.
  const std::string& output = terminal.output();
  const size_t opened = output.rfind("\x1b]8;;http://example.com/\x1b\\");
  const size_t closed = output.rfind(CLOSE_HYPERLINK);
  ASSERT_NE(opened, std::string::npos);
  EXPECT_TRUE(closed != std::string::npos && closed > opened)
      << testing::PrintToString(output.substr(opened));
  expect_usual_terminal_afterwards(terminal);
  EXPECT_EQ(output.find("\x1b[?1000"), std::string::npos);
  EXPECT_EQ(output.find("\x1b[4"), std::string::npos);
  EXPECT_EQ(output.find("\x1b[?7"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Ends, EveryEnd,
                         testing::Values(WayOut{"end_of_text", 0}, WayOut{"interrupt", SIGINT},
                                         WayOut{"hang_up", SIGHUP}, WayOut{"termination", SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
