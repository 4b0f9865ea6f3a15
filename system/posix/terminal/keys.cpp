// The DOS console services and the ends of the program on a terminal.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include "system/dos.hpp"
#include "system/posix/ending/process_end.hpp"
#include "system/posix/ending/signals.hpp"
#include "system/posix/screen/cells.hpp"
#include "system/posix/screen/cursor_follower.hpp"
#include "system/posix/screen/output.hpp"
#include "system/posix/screen/text.hpp"
#include "system/posix/state.hpp"
#include "system/posix/terminal/mode.hpp"
#include "system/posix/terminal/size.hpp"

namespace posix {

namespace {

constexpr uint8_t CTRL_C = 0x03;

constexpr uint8_t ESC = 0x1B;

// A key that sends a sequence (an arrow, a function key) is one key: the
// rest of the sequence, which arrives with its ESC, is taken with it.
void take_rest_of_sequence() {
  pollfd ready{state.tty_in, POLLIN, 0};
  uint8_t rest[16];
  if (poll(&ready, 1, 0) == 1) (void)!read(state.tty_in, rest, sizeof rest);
}

// Waits until a key can be read. A continue or a resize after the notes
// were looked at ends the wait too: they are held meanwhile, and ppoll lets
// them in only as it waits.
bool key_ready(sig_atomic_t continues) {
  const sigset_t before = hold_noting_signals();
  bool ready = false;
  if (state.continues == continues && state.resized == 0) {
    pollfd key{state.tty_in, POLLIN, 0};
    const int result = ppoll(&key, 1, nullptr, &before);
    ready = result > 0 || (result < 0 && errno != EINTR);  // an error: the read tells
  }
  release_signals(before);
  return ready;
}

// Reads one key. A resize, or a continue after `continues` (a stop), draws
// the pause again first, even one that came while the banner was still on
// its way out (Ctrl-S); after a stop, once the job is in the foreground.
// Only the key is taken: what is typed with it stays for the next read, as
// keys wait in the PC's type-ahead buffer.
uint8_t read_key(sig_atomic_t continues) {
  uint8_t key;
  for (;;) {
    if (state.continues != continues) {
      continues = state.continues;
      wait_for_foreground();
      take_terminal_back();
      ask_size_if_resized();
      redraw_after_stop();
      flush_output();
    } else if (const int rested = state.cursor_column; ask_size_if_resized()) {
      const int key_meanwhile = redraw_after_resize(rested);
      flush_output();
      if (key_meanwhile >= 0) return static_cast<uint8_t>(key_meanwhile);
    }
    if (!key_ready(continues)) continue;
    const ssize_t got = read(state.tty_in, &key, 1);
    if (got > 0) {
      if (key == ESC) take_rest_of_sequence();
      return key;
    }
    if (got == 0 || (errno != EINTR && errno != EAGAIN)) end_terminal_lost();
  }
}

}  // namespace

}  // namespace posix

namespace dos {

using posix::state;

void display_string(const char* text) {
  posix::flush_output();
  const char* end = strchr(text, '$');
  const size_t length = end != nullptr ? static_cast<size_t>(end - text) : strlen(text);
  write_handle(STANDARD_OUTPUT, text, static_cast<uint16_t>(length));
}

void display_output(uint8_t byte) {
  posix::show_text_byte(byte);
}

uint8_t flush_and_read_key() {
  // The type-ahead goes before the banner is sent: a key pressed once the
  // banner is in view is never thrown away.
  const sig_atomic_t continues = state.continues;
  tcflush(state.tty_in, TCIFLUSH);
  posix::settle_cursor();
  posix::flush_output();
  const uint8_t key = posix::read_key(continues);
  // With the terminal's signal keys switched off by the user, Ctrl-C still
  // ends the program here, as on DOS.
  if (key == posix::CTRL_C) posix::end_by_signal(SIGINT);
  return key;
}

void terminate_with_return_code(uint8_t status) {
  posix::send_held_character();
  posix::end_program(status);
}

// Unreachable: the version test always passes. INT 20h leaves status 0.
void terminate_program() {
  posix::end_program(0);
}

}  // namespace dos
