#include "system/posix/ending/process_end.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "system/posix/screen/cells.hpp"
#include "system/posix/screen/cursor_follower.hpp"
#include "system/posix/screen/output.hpp"
#include "system/posix/screen/sequences.hpp"
#include "system/posix/state.hpp"
#include "system/posix/terminal/mode.hpp"

namespace posix {

namespace {

void append(char* line, size_t size, const char* text) {
  strncat(line, text, size - strlen(line) - 1);
}

void write_all(int fd, const char* text, size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

// What hands the usual terminal back: nothing on a plain terminal, which
// gets no escape sequence.
const char* usual_terminal() {
  return state.plain_terminal ? "" : USUAL_TERMINAL;
}

// How long a write on the way out waits for a terminal that takes nothing.
constexpr int BRIEF_WAITS = 4;
constexpr int BRIEF_WAIT_MS = 50;

// The driver throws away the output it has not shown yet on the keys of
// SIGINT and SIGQUIT, unless told not to (NOFLSH). A SIGINT sent by kill
// cannot be told apart, and costs at most an empty row.
bool thrown_away_by_the_driver(int signal) {
  return (signal == SIGINT || signal == SIGQUIT) && (state.found_mode.c_lflag & NOFLSH) == 0;
}

}  // namespace

void write_briefly(const char* bytes, size_t length) {
  const int fd = state.tty_out;
  const int flags = fd == UNKNOWN ? -1 : fcntl(fd, F_GETFL);
  if (flags < 0) return;
  // Our own open of the terminal: no one else sees the flag.
  fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int waits = BRIEF_WAITS;
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written > 0) {
      bytes += written;
      length -= static_cast<size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    pollfd room{fd, POLLOUT, 0};
    if (written < 0 && errno == EAGAIN && waits-- > 0 && poll(&room, 1, BRIEF_WAIT_MS) >= 0)
      continue;
    break;
  }
  fcntl(fd, F_SETFL, flags);
}

void hand_over_briefly() {
  if (state.tty_out == UNKNOWN) return;
  char farewell[sizeof END_OF_STRING + sizeof USUAL_TERMINAL + sizeof CARRIAGE_RETURN_LINE_FEED] =
      "";
  if (state.string_opened && !state.plain_terminal) strcat(farewell, END_OF_STRING);
  strcat(farewell, usual_terminal());
  // At a key wait the cursor rests on the banner's row, which the shell must
  // not write over; on a plain terminal the banner is a line of its own,
  // still open.
  const bool on_the_banner = state.pausing && !state.plain_terminal;
  if (state.cursor_column != 0 || on_the_banner) strcat(farewell, CARRIAGE_RETURN_LINE_FEED);
  write_briefly(farewell, strlen(farewell));
}

void note_failure(const char* what, int error) {
  state.diagnosis[0] = '\0';
  append(state.diagnosis, sizeof state.diagnosis, "bramtok: ");
  append(state.diagnosis, sizeof state.diagnosis, what);
  if (error != 0) {
    append(state.diagnosis, sizeof state.diagnosis, ": ");
    append(state.diagnosis, sizeof state.diagnosis, strerror(error));
  }
  append(state.diagnosis, sizeof state.diagnosis, "\n");
}

namespace {

void write_noted_failure() {
  // A closed standard error costs the message, not the status.
  signal(SIGPIPE, SIG_IGN);
  write_all(STDERR_FILENO, state.diagnosis, strlen(state.diagnosis));
  state.diagnosis[0] = '\0';
}

// The screen brought up to date and the settings put back, in that order
// and for good: a stop while the last of it waits for the terminal puts no
// mode back. The settings come before the last write, so that an output
// stopped by Ctrl-S does not keep them.
void leave_terminal() {
  if (!state.handed_back && state.tty_out != UNKNOWN) {
    settle_cursor();
    end_text_sequences();  // a string the text left open would swallow the rest
    output_bytes(usual_terminal(), strlen(usual_terminal()));
  }
  state.handed_back = 1;
  restore_terminal();
  if (state.tty_out != UNKNOWN) flush_output();
}

}  // namespace

bool report_noted_failure() {
  if (state.diagnosis[0] == '\0') return false;
  leave_terminal();  // the message comes after, on the terminal as found
  write_noted_failure();
  return true;
}

void end_program(uint8_t status) {
  leave_terminal();
  exit(status);
}

void end_terminal_lost() {
  state.handed_back = 1;
  restore_terminal();
  note_failure("the terminal went away", 0);
  write_noted_failure();
  _exit(1);
}

void end_by_signal(int signal) {
  // The settings first: a terminal whose output is stopped (Ctrl-S) must not
  // keep them while the program waits to write, nor after a SIGKILL then.
  const bool drawn_for_the_end = state.handed_back;
  state.handed_back = 1;
  restore_terminal();
  // What is gathered is dropped, as the terminal drops its own queue on an
  // interrupt; what was sent stays, and the cursor goes to a fresh line
  // below it, the banner staying in view. Where the cursor is then nobody
  // knows: the dropped bytes were followed but never shown, and so were
  // those the driver threw away.
  if (state.output_length != 0 || thrown_away_by_the_driver(signal)) {
    state.cursor_column = UNKNOWN;
  }
  discard_output();
  if (!drawn_for_the_end) hand_over_briefly();
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  sigaction(signal, &default_action, nullptr);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal);
  // A signal whose default is to be ignored would land here.
  _exit(128 + signal);
}

}  // namespace posix
