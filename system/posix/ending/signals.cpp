#include "system/posix/ending/signals.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include "system/posix/ending/notes.hpp"
#include "system/posix/ending/signal_sets.hpp"
#include "system/posix/screen/text.hpp"
#include "system/posix/state.hpp"
#include "system/posix/terminal/mode.hpp"

namespace posix {

namespace {

// How long a write on the way out waits for a terminal that takes nothing.
constexpr int BRIEF_WAITS = 4;
constexpr int BRIEF_WAIT_MS = 50;

// Writes to the terminal without waiting long: one whose output is stopped
// (Ctrl-S) gets what it takes in a short while. Gives how many bytes are
// left unwritten.
size_t write_briefly(const char* bytes, size_t length) {
  const int fd = state.terminal.out;
  const int flags = fd == UNKNOWN ? -1 : fcntl(fd, F_GETFL);
  if (flags < 0) return 0;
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
  return length;
}

// The end's last bytes that a stopped output (Ctrl-S) did not take: a
// process of its own waits to write them, so that they reach the terminal
// as soon as its output is started again (Ctrl-Q), before whatever the shell
// writes then, since a write that waits for the terminal keeps the others
// behind it. The program itself ends at once.
void write_once_started(const char* bytes, size_t length) {
  if (fork() != 0) return;  // a failed fork drops them
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal = 1; signal < NSIG; ++signal) sigaction(signal, &action, nullptr);
  // Written from the background too, once the shell has the terminal; and
  // after the session's leader is gone, while the terminal is still there.
  // A hang-up of the terminal ends the write with an error.
  action.sa_handler = SIG_IGN;
  sigaction(SIGTTOU, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  // Nothing else is held open: a caller waiting for the end of a pipe or
  // of standard error must not wait for this write.
  constexpr int fd = 0;
  if (dup2(state.terminal.out, fd) < 0) _exit(1);
  if (close_range(fd + 1, ~0U, 0) != 0) {
    for (int other = fd + 1; other < 1024; ++other) close(other);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;  // the terminal went away
    bytes += written;
    length -= static_cast<size_t>(written);
  }
  _exit(0);
}

// The screen's last bytes before the shell has the terminal, written
// briefly, for a stop or an end by a signal. At a stop the redraw at fg
// brings the screen back anyway; at the end, `keep_the_rest` hands what the
// terminal did not take to write_once_started.
void hand_over_briefly(bool dropped_by_the_driver, bool keep_the_rest) {
  if (state.terminal.out == UNKNOWN) return;
  char farewell[FAREWELL_SIZE];
  const size_t length = compose_farewell(farewell, dropped_by_the_driver);
  const size_t left = write_briefly(farewell, length);
  if (left > 0 && keep_the_rest) write_once_started(farewell + length - left, left);
}

// The driver throws away the output it has not shown yet on the keys of
// SIGINT and SIGQUIT, unless told not to (NOFLSH). A SIGINT sent by kill
// cannot be told apart, and costs at most an empty row.
bool thrown_away_by_the_driver(int signal) {
  return (signal == SIGINT || signal == SIGQUIT) &&
         (state.terminal.found_mode.c_lflag & NOFLSH) == 0;
}

void install(int signal, void (*handler)(int), bool restart) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigfillset(&action.sa_mask);
  action.sa_flags = restart ? SA_RESTART : 0;
  sigaction(signal, &action, nullptr);
}

// A signal ignored at start stays ignored: nohup ignores SIGHUP, a shell
// without job control starts its background jobs with SIGINT and SIGQUIT
// ignored.
void take_over(int signal, void (*handler)(int), bool restart) {
  struct sigaction found {};
  sigaction(signal, nullptr, &found);
  if (found.sa_handler != SIG_IGN) install(signal, handler, restart);
}

void on_ending_signal(int signal) {
  end_by_signal(signal);
}

// The shell gets the terminal as it was found while the program is stopped;
// once continued in the foreground, the main flow takes its mode back.
void on_stop(int signal) {
  const int saved_errno = errno;
  restore_terminal();  // first, as on the way out
  // A plain terminal's banner line is left open: the redraw after the stop
  // ends it.
  if (!state.terminal.plain) hand_over_briefly(false, false);
  install(signal, SIG_DFL, true);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, signal);
  sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
  raise(signal);  // stops here until SIGCONT
  sigprocmask(SIG_BLOCK, &just_this, nullptr);
  install(signal, on_stop, false);
  errno = saved_errno;
}

// Interrupts what the main flow waits for, which then takes the terminal
// back: not here, since the job may have been continued in the background.
void on_continue(int) {
  note_continue();
}

void on_resize(int) {
  note_resize();
}

}  // namespace

void install_signal_handlers() {
  for_each_ending_signal([](int signal) { take_over(signal, on_ending_signal, true); });
  // Not restarted: the key wait wakes up to draw the pause again.
  take_over(SIGTSTP, on_stop, false);
  take_over(SIGCONT, on_continue, false);
  take_over(SIGWINCH, on_resize, false);
}

void end_by_signal(int signal) {
  // The settings first: a terminal whose output is stopped (Ctrl-S) must not
  // keep them while the program waits to write, nor after a SIGKILL then.
  const bool drawn_for_the_end = hand_back_for_good();
  // What is gathered is dropped, as the terminal drops its own queue on an
  // interrupt; what was sent stays, and the cursor goes to a fresh line
  // below it, the banner staying in view, unless it is known to stand at
  // the start of a row: the dropped bytes were followed but never shown,
  // and so were those the driver threw away.
  if (!drawn_for_the_end) hand_over_briefly(thrown_away_by_the_driver(signal), true);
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
