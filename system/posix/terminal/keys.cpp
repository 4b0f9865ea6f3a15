#include "system/posix/terminal/keys.hpp"

#include <errno.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "system/posix/ending/notes.hpp"
#include "system/posix/ending/signal_sets.hpp"
#include "system/posix/state.hpp"
#include "system/posix/terminal/cursor_report.hpp"
#include "system/posix/terminal/mode.hpp"
#include "system/text_filter/utf8.hpp"

namespace posix {

namespace {

constexpr uint8_t ESC = 0x1B;

// How long a byte of a late cursor report may take after the one before,
// on a slow line.
constexpr int REPORT_BYTE_WAIT_MS = 200;

bool byte_ready(int wait_ms) {
  pollfd ready{state.terminal.in, POLLIN, 0};
  return poll(&ready, 1, wait_ms) == 1;
}

// A key that sends a sequence (an arrow, a function key) is one key: the
// rest of the sequence, which arrives with its ESC, is taken with it into
// `rest`. Gives its length. While a cursor report is owed, the bytes are
// taken one by one as long as they may be one, waiting for each as a slow
// line brings them, and a whole report is taken alone.
size_t take_rest_of_sequence(uint8_t (&rest)[16]) {
  size_t length = 0;
  if (state.reports.owed > 0) {
    while (length < sizeof rest && report_shape(rest, length) == ReportShape::Begun &&
           byte_ready(REPORT_BYTE_WAIT_MS) && read(state.terminal.in, rest + length, 1) == 1)
      ++length;
    if (report_shape(rest, length) == ReportShape::Whole) return length;
  }
  if (length < sizeof rest && byte_ready(0)) {
    const ssize_t got = read(state.terminal.in, rest + length, sizeof rest - length);
    if (got > 0) length += static_cast<size_t>(got);
  }
  return length;
}

}  // namespace

// What is typed after the character stays.
void take_rest_of_character(uint8_t lead) {
  if (!state.text.filter.utf8) return;
  uint8_t rest[3];
  const int length = text_filter::utf8_length(lead);
  for (int left = length > 1 ? length - 1 : 0; left > 0;) {
    if (!byte_ready(0)) return;
    const ssize_t got = read(state.terminal.in, rest, static_cast<size_t>(left));
    if (got <= 0) return;
    left -= static_cast<int>(got);
  }
}

void discard_type_ahead() {
  tcflush(state.terminal.in, TCIFLUSH);
}

namespace {

bool noted_since(sig_atomic_t continues) {
  return state.notes.continues != continues || state.notes.resized != 0;
}

// Without the wake-up pipe: the noting signals are held from the look at
// the notes on, and ppoll lets them in only as it waits.
bool key_ready_holding_signals(sig_atomic_t continues) {
  const sigset_t before = hold_noting_signals();
  bool ready = false;
  if (!noted_since(continues)) {
    pollfd key{state.terminal.in, POLLIN, 0};
    const int result = ppoll(&key, 1, nullptr, &before);
    ready = result > 0 || (result < 0 && errno != EINTR);  // an error: the read tells
  }
  release_signals(before);
  return ready;
}

}  // namespace

bool key_ready(sig_atomic_t continues) {
  const int wake_up = wake_up_reading_end();
  if (wake_up == UNKNOWN) return key_ready_holding_signals(continues);
  // A note left after this look writes to the pipe, which ends the poll.
  if (noted_since(continues)) return false;
  // ppoll, as without the pipe, but with the mask as it is: the key wait
  // is the one wait of the program that uses it.
  pollfd ready[2] = {{state.terminal.in, POLLIN, 0}, {wake_up, POLLIN, 0}};
  const int result = ppoll(ready, 2, nullptr, nullptr);
  if (result < 0) return errno != EINTR;  // an error: the read tells
  // The notes go first, a key with them waiting for the next look.
  if (ready[1].revents != 0) {
    take_wake_ups();
    return false;
  }
  return ready[0].revents != 0;
}

int read_key_byte() {
  uint8_t key;
  const ssize_t got = read(state.terminal.in, &key, 1);
  if (got > 0) {
    if (key != ESC) {
      take_rest_of_character(key);
      return key;
    }
    uint8_t rest[16];
    const size_t length = take_rest_of_sequence(rest);
    return take_late_cursor_report(rest, length) ? -1 : key;
  }
  if (got == 0 || (errno != EINTR && errno != EAGAIN)) end_terminal_lost();
  return -1;
}

}  // namespace posix
