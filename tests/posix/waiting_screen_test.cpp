// The scenario table's cases that mean the same on a terminal, run by
// bramtok on a pseudo-terminal with the data fed piece by piece and the keys
// typed one wait at a time. Whenever bramtok waits, at a pause, in a read
// that waits for data, and at the end, its screen must be the one the
// simulated PC shows at the same point of the same run.
#include <signal.h>
#include <termios.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim/run_pager.hpp"
#include "sim/screen_text.hpp"
#include "system/model/trace_format.hpp"
#include "tests/posix/pty_session.hpp"
#include "tests/posix/terminal_settings.hpp"
#include "tests/scenarios.hpp"
#include "tests/table_rows.hpp"

namespace {

using model::EndKind;
using model::Key;
using model::Machine;
using scenarios::Scenario;

constexpr size_t READ_BLOCK_SIZE = 512;

std::vector<Scenario> on_a_terminal() {
  std::vector<Scenario> cases;
  for (const Scenario& scenario : scenarios::all())
    if (scenario.on_a_terminal) cases.push_back(scenario);
  return cases;
}

// The input given so far, to both.
struct Given {
  std::string data;                         // fed into the pipe
  std::vector<Key> keys;                    // pressed while the program waited
  std::vector<model::TimedKey> timed_keys;  // typed while it wrote
};

// The PC given the same: at the end of the data fed so far its read finds
// nothing more, where bramtok's read of the pipe waits for more.
Machine on_the_pc(const Scenario& scenario, const Given& given) {
  model::MachineConfig config = scenario.config;
  if (!config.stdin_console) config.data = given.data;
  config.keys = given.keys;
  config.keys_during_output = given.timed_keys;
  return sim::run_pager(config);
}

enum class Wait { ForData, ForKey, None };

// Where the PC stopped once it had taken everything given: in a read, in a
// key wait, or at its own end.
Wait where_it_stopped(const Machine& pc) {
  const std::vector<std::string>& trace = pc.trace();
  if (pc.end().kind == EndKind::WaitingForKey) {
    return trace[trace.size() - 2].rfind("flush_and_read_key", 0) == 0 ? Wait::ForKey
                                                                       : Wait::ForData;
  }
  const bool data_ran_out = pc.end().kind == EndKind::Status && trace.size() >= 3 &&
                            trace[trace.size() - 3].rfind("read_handle", 0) == 0 &&
                            trace[trace.size() - 3].ends_with(" -> 0");
  return data_ran_out ? Wait::ForData : Wait::None;
}

size_t display_outputs(const Machine& pc) {
  return static_cast<size_t>(std::count_if(pc.trace().begin(), pc.trace().end(), [](auto& call) {
    return call.rfind("display_output", 0) == 0;
  }));
}

// Where the data is cut into pieces: after each line feed, at the end of
// each of the PC's blocks, and where a key is typed while the text is
// written (after the bytes that give the display outputs before it).
std::vector<size_t> cuts(const Scenario& scenario) {
  const std::string& data = scenario.config.data;
  std::set<size_t> at;
  for (size_t end = 1; end <= data.size(); ++end) {
    if (data[end - 1] == '\n' || end % READ_BLOCK_SIZE == 0) at.insert(end);
  }
  at.insert(data.size());
  for (const model::TimedKey& timed : scenario.config.keys_during_output) {
    Given given{"", scenario.config.keys, {}};
    while (given.data.size() < data.size() &&
           display_outputs(on_the_pc(scenario, given)) + 1 < timed.output_number)
      given.data += data[given.data.size()];
    at.insert(given.data.size());
  }
  at.erase(0);  // keys typed before any data are typed at the start
  return {at.begin(), at.end()};
}

// A PC key as typed at a terminal with the settings found.
std::string as_typed(Key key, const termios& settings) {
  if (key == 0x08) return std::string(1, static_cast<char>(settings.c_cc[VERASE]));
  // A Ctrl-Z as data, not the stop key.
  if (key == 0x1A) return {static_cast<char>(settings.c_cc[VLNEXT]), '\x1a'};
  EXPECT_NE(key, model::CTRL_BREAK) << "a terminal has no Ctrl-Break";
  return std::string(1, static_cast<char>(key));
}

// DOS echoes ^C and a new line; the terminal's echo is off, and bramtok
// takes a fresh line, under what was shown.
model::Screen after_interrupt(model::Screen screen) {
  if (screen.cursor().column != 0) {
    screen.teletype('\r');
    screen.teletype('\n');
  }
  return screen;
}

std::string attributes(const model::Screen& screen, uint8_t row) {
  std::string text;
  for (uint8_t column = 0; column < screen.width(); ++column) {
    if (column != 0) text += ' ';
    text += model::hex(screen.cell(row, column).attribute);
  }
  return text;
}

// A screen as one text, so that a failure shows where two differ: the rows,
// those with reverse video followed by their attributes, and the cursor.
// Appended piece by piece: g++ 12 takes "literal" + string for an overlap.
void add_row(std::string& picture, const std::string& cells, const std::string& attributes) {
  picture += '|';
  picture += cells;
  picture += "|\n";
  if (attributes.find("70") == std::string::npos) return;
  picture += "  ";
  picture += attributes;
  picture += '\n';
}

void add_cursor(std::string& picture, int row, int column) {
  picture += "cursor ";
  picture += std::to_string(row);
  picture += ',';
  picture += std::to_string(column);
  picture += '\n';
}

std::string terminal_picture(const PtySession& terminal) {
  std::string picture;
  for (int row = 0; row < model::SCREEN_ROWS; ++row)
    add_row(picture, terminal.row(row), terminal.row_attributes(row));
  add_cursor(picture, terminal.cursor_row(), terminal.cursor_column());
  return picture;
}

std::string pc_picture(const model::Screen& screen) {
  std::string picture;
  for (uint8_t row = 0; row < model::SCREEN_ROWS; ++row)
    add_row(picture, sim::row_text(screen, row), attributes(screen, row));
  // Past the terminal's last column the cursor waits in that column.
  add_cursor(picture, screen.cursor().row,
             std::min<int>(screen.cursor().column, screen.width() - 1));
  return picture;
}

SessionOptions session_for(const model::MachineConfig& config) {
  SessionOptions options;
  options.size(model::SCREEN_ROWS, config.width)
      .reading(config.stdin_console ? Input::Terminal : Input::Pipe);
  if (config.stdout_file) options.stdout_in_file();
  return options;
}

// bramtok and the PC given the same input, one step at a time.
class SideBySide {
 public:
  explicit SideBySide(const Scenario& scenario)
      : scenario_(scenario), terminal_(session_for(scenario.config)), cuts_(cuts(scenario)) {}

  void run() {
    Wait wait = settle(-1, "at the start");
    for (const Key key : scenario_.config.type_ahead) terminal_.type(typed(key));
    while (wait != Wait::None) {
      const long reads = terminal_.reads_done();
      if (wait == Wait::ForKey) {
        if (next_key_ == scenario_.config.keys.size()) return;  // both wait for good
        if (!press(scenario_.config.keys[next_key_++], "at pause " + std::to_string(pauses_)))
          return;
        wait = settle(reads, "after the key at pause " + std::to_string(pauses_));
      } else if (scenario_.config.stdin_console) {
        if (next_key_ == scenario_.config.keys.size()) return;
        type_line();
        wait = settle(reads, "after the line typed up to key " + std::to_string(next_key_));
      } else {
        if (!type_keys_due()) return;
        if (next_cut_ == cuts_.size()) {
          terminal_.close_data();
          data_closed_ = true;
          wait = settle(reads, "at the end of the data");
        } else {
          feed_piece();
          wait = settle(reads, "after " + std::to_string(given_.data.size()) + " bytes");
        }
      }
    }
    EXPECT_EQ(pauses_, scenario_.pauses);
    EXPECT_EQ(terminal_.pauses_seen(), pauses_);
  }

 private:
  std::string typed(Key key) const { return as_typed(key, terminal_.found_settings()); }

  // Waits until bramtok waits as the PC does, or ends as it does, and holds
  // the screens side by side.
  Wait settle(long reads_before, const std::string& where) {
    const Machine pc = on_the_pc(scenario_, given_);
    Wait wait = where_it_stopped(pc);
    if (wait == Wait::ForData && data_closed_) wait = Wait::None;
    if (wait == Wait::None) {
      const Ending ending = terminal_.finish();
      EXPECT_TRUE(ending.exited) << where;
      EXPECT_EQ(ending.status, pc.end().status) << where;
      EXPECT_EQ(terminal_.stdout_file(), pc.stdout_file()) << where;
      expect_same_settings(terminal_.found_settings(), terminal_.settings());
    } else {
      EXPECT_TRUE(terminal_.wait_until_blocked(reads_before)) << where;
      EXPECT_FALSE(terminal_.has_ended()) << where;
      EXPECT_EQ(terminal_.waiting_for_key(), wait == Wait::ForKey) << where;
      if (wait == Wait::ForKey) ++pauses_;
    }
    EXPECT_EQ(terminal_picture(terminal_), pc_picture(pc.screen())) << where;
    screen_ = pc.screen();
    return wait;
  }

  // A key at a wait of bramtok's; false when it was Ctrl-C, which ends both.
  bool press(Key key, const std::string& where) {
    if (key != model::CTRL_C) {
      given_.keys.push_back(key);
      terminal_.type(typed(key));
      return true;
    }
    EXPECT_EQ(model::describe(scenario_.end), "ctrl-c") << where;
    terminal_.type(typed(key));
    const Ending ending = terminal_.finish();
    EXPECT_FALSE(ending.exited) << where;
    EXPECT_EQ(ending.status, SIGINT) << where;
    EXPECT_EQ(terminal_picture(terminal_), pc_picture(after_interrupt(screen_)))
        << "Ctrl-C " << where;
    expect_same_settings(terminal_.found_settings(), terminal_.settings());
    EXPECT_EQ(pauses_, scenario_.pauses);
    return false;
  }

  void type_line() {
    std::string line;
    const std::vector<Key>& keys = scenario_.config.keys;
    while (next_key_ < keys.size()) {
      const Key key = keys[next_key_++];
      given_.keys.push_back(key);
      line += typed(key);
      if (key == model::ENTER) break;
    }
    terminal_.type(line);
  }

  // The keys typed while the text is written, due once the data fed so far
  // is written; false when one was Ctrl-C.
  bool type_keys_due() {
    for (const model::TimedKey& timed : scenario_.config.keys_during_output) {
      if (timed.output_number <= typed_during_output_) continue;
      if (display_outputs(on_the_pc(scenario_, given_)) + 1 < timed.output_number) break;
      typed_during_output_ = timed.output_number;
      if (!press_during_output(timed)) return false;
    }
    return true;
  }

  bool press_during_output(const model::TimedKey& timed) {
    if (timed.key == model::CTRL_C) return press(timed.key, "while writing");
    given_.timed_keys.push_back(timed);
    terminal_.type(typed(timed.key));
    return true;
  }

  void feed_piece() {
    const size_t begin = given_.data.size();
    const std::string piece = scenario_.config.data.substr(begin, cuts_[next_cut_++] - begin);
    given_.data += piece;
    terminal_.feed(piece);
  }

  const Scenario& scenario_;
  PtySession terminal_;
  std::vector<size_t> cuts_;  // where the pieces of the data end
  Given given_;
  size_t next_cut_ = 0;
  size_t next_key_ = 0;             // of the scenario's keys pressed at waits
  size_t typed_during_output_ = 0;  // the output number of the last key typed while writing
  bool data_closed_ = false;
  size_t pauses_ = 0;         // key waits seen
  model::Screen screen_{80};  // the PC's at the last wait
};

class WaitingScreen : public testing::TestWithParam<Scenario> {};

TEST_P(WaitingScreen, IsThePcsAtEveryWaitAndAtTheEnd) {
  SideBySide(GetParam()).run();
}

INSTANTIATE_TEST_SUITE_P(Table, WaitingScreen, testing::ValuesIn(on_a_terminal()),
                         table_rows::by_name);

}  // namespace
