#include "system/posix/terminal/mode.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "system/posix/ending/signals.hpp"

namespace posix {

namespace {

// Our settings for a mode, derived from the ones found so that whatever the
// user set for the terminal's output stays as it was.
termios settings_for(TerminalMode mode) {
  termios settings = state.found_mode;
  // Ctrl-C and Ctrl-Z keep their meaning in every mode: they end or stop the
  // program as they do on DOS.
  settings.c_lflag |= ISIG;
  if (mode == TerminalMode::KeyWait) {
    settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 0;
  } else if (mode == TerminalMode::LineInput) {
    settings.c_lflag |= ICANON | ECHO;
  }
  return settings;
}

// The job's process group is the terminal's foreground group; a terminal
// that cannot say counts as ours.
bool in_foreground() {
  const pid_t foreground = tcgetpgrp(state.tty_in);
  return foreground < 0 || foreground == getpgrp();
}

// SIGTTOU would stop the program: it is neither ignored nor blocked.
bool stopped_by_sigttou() {
  struct sigaction action {};
  sigset_t blocked;
  sigaction(SIGTTOU, nullptr, &action);
  sigprocmask(SIG_BLOCK, nullptr, &blocked);
  return action.sa_handler == SIG_DFL && sigismember(&blocked, SIGTTOU) == 0;
}

// A mode counts as applied only once tcsetattr has succeeded; the signals
// that restore are held meanwhile, so that none finds the change done but
// not noted. A failure means the terminal went away; the next read or write
// says so. From the background nothing is changed: the shell's settings are
// in force there, and the mode is tried again once the job is continued.
void apply(TerminalMode mode) {
  if (!state.found_saved || state.applied == mode || state.handed_back || !in_foreground()) return;
  const sigset_t before = hold_restoring_signals();
  // Our mode is made from the settings in force now, which are then the
  // ones to restore: the user may have changed them while it was stopped.
  if (state.applied == TerminalMode::AsFound) save_found_mode(state.tty_in);
  const termios settings = settings_for(mode);
  if (tcsetattr(state.tty_in, TCSANOW, &settings) == 0) state.applied = mode;
  release_signals(before);
}

}  // namespace

void save_found_mode(int tty) {
  if (tcgetattr(tty, &state.found_mode) != 0) return;
  state.found_saved = true;
  state.line_feed_returns =
      (state.found_mode.c_oflag & OPOST) != 0 && (state.found_mode.c_oflag & ONLCR) != 0;
}

void enter_mode(TerminalMode mode) {
  state.wanted = mode;
  take_terminal_back();
}

void wait_for_foreground() {
  while (!in_foreground() && stopped_by_sigttou()) {
    const sig_atomic_t continues = state.continues;
    kill(0, SIGTTOU);
    // No stop came: the group is one no shell watches, and goes on.
    if (state.continues == continues) return;
  }
}

void take_terminal_back() {
  if (!state.found_saved || state.applied == state.wanted || state.handed_back) return;
  wait_for_foreground();
  // A stop gave the data's flags back with the settings.
  if (state.applied == TerminalMode::AsFound && state.input_fd != UNKNOWN)
    make_input_blocking(state.input_fd);
  apply(state.wanted);
}

void restore_terminal() {
  if (state.found_saved && state.applied != TerminalMode::AsFound &&
      tcsetattr(state.tty_in, TCSANOW, &state.found_mode) == 0) {
    state.applied = TerminalMode::AsFound;
  }
  if (state.found_input_flags != UNKNOWN) {
    fcntl(state.input_fd, F_SETFL, state.found_input_flags);
    state.found_input_flags = UNKNOWN;
  }
}

void make_input_blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK) == 0) return;
  state.found_input_flags = flags;  // noted first: a restore in between does no harm
  if (fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) state.found_input_flags = UNKNOWN;
}

}  // namespace posix
