// bramtok given data and surroundings it was not made for: each ends with
// status 0 and the screen its input gives, or with one line on standard
// error and status 1, and the terminal's settings are as they were found.
// (A directory, a closed standard input and no controlling terminal are
// among the start-up failures of terminal_test.cpp.)
#include <termios.h>

#include <algorithm>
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

std::string lines(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += "line " + std::to_string(n) + "\r\n";
  return text;
}

// Printable bytes and control codes in a fixed jumble, without Ctrl-Z.
std::string binary(size_t size) {
  std::string bytes;
  uint32_t seed = 12345;
  while (bytes.size() < size) {
    seed = seed * 1103515245 + 12345;
    const char byte = static_cast<char>(seed >> 16);
    if (byte != '\x1a') bytes.push_back(byte);
  }
  return bytes;
}

// Pages of a line of `length` printable bytes on a screen `width` wide: the
// byte that fills a page starts the next one again.
int pauses_of_one_line(size_t length, int width) {
  int pauses = 0;
  int line_advances = 0;
  int column = 0;
  for (size_t taken = 0; taken < length; ++taken) {
    if (++column < width) continue;
    column = 0;
    if (++line_advances < 24) continue;
    ++pauses;
    line_advances = 0;
    --taken;
  }
  return pauses;
}

struct BadInput {
  const char* name;
  SessionOptions options;
  bool close_pipe_at_once;
  // The pauses that come, on a terminal wide enough to show the whole
  // banner; -1 where it is too narrow to count them.
  int pauses;
  int status;
  std::string error;               // standard error, whole
  std::optional<std::string> top;  // the top row at the end, trailing blanks cut
};

std::string trimmed(std::string row) {
  row.erase(row.find_last_not_of(' ') + 1);
  return row;
}

class BadInputs : public testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, EndWellAndLeaveTheTerminalAsFound) {
  const BadInput& test = GetParam();
  PtySession terminal(test.options);
  if (test.close_pipe_at_once) terminal.close_data();
  if (test.pauses > 0) {
    ASSERT_TRUE(terminal.wait_for_pause(1));
    const auto width = static_cast<size_t>(test.options.columns);
    std::string banner = std::string(BANNER).substr(0, width);
    banner.resize(width, ' ');
    EXPECT_EQ(terminal.row(test.options.rows - 1), banner);
  }
  ASSERT_TRUE(terminal.answer_key_waits(" "));
  const Ending ending = terminal.finish();
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.status, test.status);
  if (test.pauses >= 0) {
    EXPECT_EQ(terminal.pauses_seen(), test.pauses);
  }
  EXPECT_EQ(terminal.error_output(), test.error);
  if (test.top) {
    EXPECT_EQ(trimmed(terminal.row(0)), *test.top);
  }
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

SessionOptions file(const std::string& data) {
  return SessionOptions().paging(data);
}

SessionOptions on(int rows, int columns, const std::string& data) {
  return SessionOptions().size(rows, columns).paging(data);
}

SessionOptions stdout_to(const std::string& device, const std::string& data) {
  SessionOptions options = SessionOptions().paging(data);
  options.stdout_device = device;
  return options;
}

constexpr size_t TEN_MEGABYTES = 10u << 20;

INSTANTIATE_TEST_SUITE_P(
    Table, BadInputs,
    testing::Values(
        // Too short to fill a page, whatever its bytes do to the counts.
        BadInput{"binary", file(binary(1000)), false, 0, 0, "", std::nullopt},
        BadInput{"one_line_of_ten_megabytes", on(25, 255, std::string(TEN_MEGABYTES, 'w')), false,
                 pauses_of_one_line(TEN_MEGABYTES, 255), 0, "", std::string(255, 'w')},
        BadInput{"only_tabs", file(std::string(100000, '\t')), false, 0, 0, "", ""},
        BadInput{"only_backspaces", file(std::string(100000, '\b')), false, 0, 0, "", ""},
        BadInput{"only_ctrl_z", file(std::string(100000, '\x1a')), false, 0, 0, "", ""},
        BadInput{"empty_file", file(""), false, 0, 0, "", ""},
        BadInput{"fifo_closed_at_once", SessionOptions().reading(Input::Pipe), true, 0, 0, "", ""},
        BadInput{"dev_null", SessionOptions().reading(Input::DevNull), false, 0, 0, "", ""},
        BadInput{"terminal_of_1x1", on(1, 1, lines(30)), false, -1, 0, "", ""},
        BadInput{"terminal_of_20x10", on(10, 20, lines(30)), false, -1, 0, "", "line 22"},
        BadInput{"terminal_of_255_columns", on(25, 255, lines(30)), false, 1, 0, "", "line 7"},
        // No terminal to page on: the text is copied there, and cannot be.
        BadInput{"stdout_to_a_full_disk", stdout_to("/dev/full", lines(30)), false, 0, 1,
                 "bramtok: write error: No space left on device\n", ""}),
    table_rows::by_name);

}  // namespace
