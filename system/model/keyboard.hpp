// The PC's keyboard: the BIOS type-ahead buffer and the keys the user
// presses while the program waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace model {

// A key as DOS hands it over: its ASCII code, or CTRL_BREAK.
using Key = uint16_t;
inline constexpr Key CTRL_C = 0x03;
inline constexpr Key CTRL_BREAK = 0x100;
inline constexpr Key ENTER = 0x0D;

inline bool is_break(Key key) {
  return key == CTRL_C || key == CTRL_BREAK;
}

// A key typed while the program writes: it enters the type-ahead buffer
// just before display output call number `output_number` (from 1).
struct TimedKey {
  size_t output_number;
  Key key;
};

class Keyboard {
 public:
  Keyboard(std::vector<Key> type_ahead, std::vector<Key> pressed, std::vector<TimedKey> timed);

  // Called before each display output: keys due by then are typed.
  void before_output(size_t output_number);
  // DOS looks at the buffer's head for Ctrl-C during console calls and
  // takes it out when it is one.
  bool take_break();
  void flush() { type_ahead_.clear(); }
  // The next key: from the buffer, else the next one pressed; none when the
  // user has nothing more to press.
  std::optional<Key> read();

 private:
  std::deque<Key> type_ahead_;  // typed before it was asked for
  std::deque<Key> pressed_;     // pressed, one by one, while the program waits
  std::vector<TimedKey> timed_;
  size_t next_timed_ = 0;  // first entry of timed_ not yet typed
};

}  // namespace model
