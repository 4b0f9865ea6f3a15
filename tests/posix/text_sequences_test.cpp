// The text's own sequences on their way to the terminal: colours and
// character sets pass as they are, and the end puts back the usual terminal
// and only the modes the text changed, whichever way it comes. (What is not
// sent, and the modes in a real shell, are tried in tmux: tmux_text_*.sh.)
#include <signal.h>

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "tests/posix/expected_rows.hpp"
#include "tests/posix/pty_session.hpp"

namespace {

constexpr char USUAL_TERMINAL[] = "\x1b[0m\x0f\x1b(B\x1b[?25h";

// What went to the terminal after the text's last line.
std::string after(const PtySession& terminal, const std::string& last_line) {
  const std::string& output = terminal.output();
  const size_t end = output.rfind(last_line);
  return end == std::string::npos ? "(no " + last_line + ")"
                                  : output.substr(end + last_line.size());
}

TEST(TextSequences, ColoursAndCharacterSetsPassAndTheEndAddsTheUsualTerminalAlone) {
  const std::string text =
      "plain\n\x1b[1;31mbold red\x1b[0m \x1b[38;2;1;2;3mtrue colour\x1b[m\n"
      "\x1b(0lqqk\x1b(B \x0eshifted\x0f \x1b)0\x1b[4munder\x1b[24m\n";
  PtySession terminal(SessionOptions().paging(text));
  EXPECT_EQ(terminal.finish().status, 0);
  std::string shown = text;  // each line feed as the terminal's output turns it
  for (size_t at = 0; (at = shown.find('\n', at)) != std::string::npos; at += 2)
    shown.replace(at, 1, "\r\n");
  EXPECT_NE(terminal.output().find(shown), std::string::npos) << terminal.output();
  EXPECT_EQ(after(terminal, shown), USUAL_TERMINAL);
}

// Some terminals take BEL for the end of a device control string: one that
// asks is given up with CAN there, one that does not goes as it came. After
// an ESC of the string, a BEL would go out before it and end the string as
// well: one that asks, an operating system command too, is given up there.
TEST(TextSequences, BelInADeviceControlStringThatAsksGoesAsCan) {
  PtySession terminal(
      SessionOptions().paging("a\x1bP$qm\x07"
                              "b\x1bP1$r0m\x07"
                              "c\x1bP$qm\x1b\x07"
                              "d\x1b]11;?\x1b\x07"
                              "e\n"));
  EXPECT_EQ(terminal.finish().status, 0);
  EXPECT_NE(terminal.output().find("a\x1bP$qm\x18"
                                   "b\x1bP1$r0m\x07"
                                   "c\x1bP$qm\x18"
                                   "d\x1b]11;?\x18"
                                   "e"),
            std::string::npos)
      << testing::PrintToString(terminal.output());
}

// ST as a C1 control, a byte of its own outside UTF-8 or U+009C in it, ends
// a string for the terminals that read C1 controls: one that asks is given
// up with CAN in its place, one that does not goes as it came.
TEST(TextSequences, StAsAC1ControlInAStringThatAsksGoesAsCan) {
  struct Case {
    const char* locale;
    const char* st;
  };
  for (const Case& test : {Case{"C.UTF-8", "\xc2\x9c"}, Case{"C", "\x9c"}}) {
    const std::string st = test.st;
    const std::string given_up = st.substr(0, st.size() - 1) + "\x18";
    PtySession terminal(
        SessionOptions()
            .in_locale(test.locale)
            .paging("a\x1bP$qm" + st + "b\x1b]11;?" + st + "c\x1b]2;t" + st + "d\n"));
    EXPECT_EQ(terminal.finish().status, 0);
    EXPECT_NE(terminal.output().find("a\x1bP$qm" + given_up + "b\x1b]11;?" + given_up +
                                     "c\x1b]2;t" + st + "d"),
              std::string::npos)
        << test.locale << ": " << testing::PrintToString(terminal.output());
  }
}

// The reports of the renditions in an area and of the colour palettes
// stored would be typed at the shell: they are not sent.
TEST(TextSequences, ReportsOfRenditionsAndPalettesAreNotSent) {
  PtySession terminal(SessionOptions().paging("a\x1b[1;1;2;80#|b\x1b[#Rc\x1b[#pd\n"));
  EXPECT_EQ(terminal.finish().status, 0);
  EXPECT_NE(terminal.output().find("ab"
                                   "c\x1b[#pd"),
            std::string::npos)
      << testing::PrintToString(terminal.output());
}

struct WayOut {
  const char* name;
  int signal;  // 0: a key at every pause, to the end of the text
};

void PrintTo(const WayOut& test, std::ostream* out) {
  *out << test.name;
}

class ModesPutBack : public testing::TestWithParam<WayOut> {};

TEST_P(ModesPutBack, OnlyTheModesTheTextLeftChangedArePutBack) {
  // Mouse reports and insert mode left on; autowrap turned off and on again.
  const std::string first = "a\x1b[?1000;1006h\x1b[4h\x1b[?7l b\x1b[?7h\n";
  PtySession terminal(SessionOptions().paging(first + numbered_lines(2, 30)));
  ASSERT_TRUE(terminal.wait_for_pause(1));
  if (GetParam().signal == 0) {
    terminal.type(" ");
  } else {
    terminal.signal(GetParam().signal);
  }
  terminal.finish();
  const std::string put_back = "\x1b[4l\x1b[?1000l\x1b[?1006l";
  const std::string& output = terminal.output();
  const size_t at = output.rfind(put_back + USUAL_TERMINAL);
  ASSERT_NE(at, std::string::npos) << output.substr(output.size() - 120);
  EXPECT_EQ(output.find("\x1b[?7h", output.find(first) + first.size()), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Ends, ModesPutBack,
                         testing::Values(WayOut{"end_of_text", 0}, WayOut{"interrupt", SIGINT},
                                         WayOut{"hang_up", SIGHUP}, WayOut{"termination", SIGTERM}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
