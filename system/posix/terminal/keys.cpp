#include "system/posix/terminal/keys.hpp"

#include <errno.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "system/posix/ending/signal_sets.hpp"
#include "system/posix/state.hpp"
#include "system/posix/terminal/mode.hpp"

namespace posix {

namespace {

constexpr uint8_t ESC = 0x1B;

// A key that sends a sequence (an arrow, a function key) is one key: the
// rest of the sequence, which arrives with its ESC, is taken with it.
void take_rest_of_sequence() {
  pollfd ready{state.terminal.in, POLLIN, 0};
  uint8_t rest[16];
  if (poll(&ready, 1, 0) == 1) (void)!read(state.terminal.in, rest, sizeof rest);
}

}  // namespace

void discard_type_ahead() {
  tcflush(state.terminal.in, TCIFLUSH);
}

bool key_ready(sig_atomic_t continues) {
  const sigset_t before = hold_noting_signals();
  bool ready = false;
  if (state.notes.continues == continues && state.notes.resized == 0) {
    pollfd key{state.terminal.in, POLLIN, 0};
    const int result = ppoll(&key, 1, nullptr, &before);
    ready = result > 0 || (result < 0 && errno != EINTR);  // an error: the read tells
  }
  release_signals(before);
  return ready;
}

int read_key_byte() {
  uint8_t key;
  const ssize_t got = read(state.terminal.in, &key, 1);
  if (got > 0) {
    if (key == ESC) take_rest_of_sequence();
    return key;
  }
  if (got == 0 || (errno != EINTR && errno != EAGAIN)) end_terminal_lost();
  return -1;
}

}  // namespace posix
