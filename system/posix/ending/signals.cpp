#include "system/posix/ending/signals.hpp"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include "system/posix/ending/process_end.hpp"
#include "system/posix/state.hpp"
#include "system/posix/terminal/mode.hpp"

namespace posix {

namespace {

constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void on_ending_signal(int signal) {
  end_by_signal(signal);
}

void install(int signal, void (*handler)(int), bool restart);

// The shell gets the terminal as it was found while the program is stopped;
// once continued in the foreground, the main flow takes its mode back.
void on_stop(int signal) {
  const int saved_errno = errno;
  restore_terminal();  // first, as on the way out
  // A plain terminal's banner line is left open: the redraw after the stop
  // ends it.
  if (!state.plain_terminal) hand_over_briefly();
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
  state.cursor_column = UNKNOWN;  // the shell wrote meanwhile
  state.resized = 1;              // and got any SIGWINCH meanwhile
  state.continues = state.continues + 1;
}

void on_resize(int) {
  state.resized = 1;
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

}  // namespace

sigset_t hold_restoring_signals() {
  sigset_t restoring;
  sigemptyset(&restoring);
  for (const int signal : ENDING_SIGNALS) sigaddset(&restoring, signal);
  sigaddset(&restoring, SIGTSTP);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &restoring, &before);
  return before;
}

sigset_t hold_noting_signals() {
  sigset_t noting;
  sigemptyset(&noting);
  sigaddset(&noting, SIGCONT);
  sigaddset(&noting, SIGWINCH);
  sigset_t before;
  sigprocmask(SIG_BLOCK, &noting, &before);
  return before;
}

void release_signals(const sigset_t& before) {
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void install_signal_handlers() {
  for (const int signal : ENDING_SIGNALS) take_over(signal, on_ending_signal, true);
  // Not restarted: the key wait wakes up to draw the pause again.
  take_over(SIGTSTP, on_stop, false);
  take_over(SIGCONT, on_continue, false);
  take_over(SIGWINCH, on_resize, false);
}

}  // namespace posix
