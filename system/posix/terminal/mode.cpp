#include "system/posix/terminal/mode.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "system/posix/ending/failure.hpp"
#include "system/posix/ending/signal_sets.hpp"
#include "system/posix/terminal/size.hpp"

namespace posix {

namespace {

TerminalPart& terminal = state.terminal;

// The handlers that restore are held while the settings are read, so that
// none finds them half written.
void save_found_mode(int tty) {
  const sigset_t before = hold_restoring_signals();
  if (tcgetattr(tty, &terminal.found_mode) == 0) {
    terminal.found_saved = 1;
    terminal.line_feed_returns =
        (terminal.found_mode.c_oflag & OPOST) != 0 && (terminal.found_mode.c_oflag & ONLCR) != 0;
  }
  release_signals(before);
}

// Our settings for a mode, derived from the ones found so that whatever the
// user set for the terminal's output stays as it was.
termios settings_for(TerminalMode mode) {
  termios settings = terminal.found_mode;
  // Ctrl-C and Ctrl-Z keep their meaning in every mode: they end or stop the
  // program as they do on DOS.
  settings.c_lflag |= ISIG;
  if (mode == TerminalMode::KeyWait) {
    settings.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ECHONL));
    // A terminal that is not the controlling one sends the signals of its
    // keys to jobs of another session: there Ctrl-C comes as a key, which
    // ends the program at the banner all the same.
    if (state.device.paging_on_stand_in) settings.c_lflag &= static_cast<tcflag_t>(~ISIG);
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
  const pid_t foreground = tcgetpgrp(terminal.in);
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

bool mode_settled() {
  return !terminal.found_saved || terminal.applied == terminal.wanted || terminal.handed_back;
}

}  // namespace

void choose_terminal_kind() {
  const char* type = getenv("TERM");
  terminal.plain = type == nullptr || type[0] == '\0' || strcmp(type, "dumb") == 0;
}

void console_opened(int fd, bool for_writing) {
  if (!for_writing) {
    terminal.in = fd;
    save_found_mode(fd);
    return;
  }
  terminal.out = fd;
  measure_size_at_start();
  if (!state.data.is_terminal) enter_mode(TerminalMode::KeyWait);
}

void enter_mode(TerminalMode mode) {
  terminal.wanted = mode;
  take_terminal_back();
}

void wait_for_foreground() {
  while (!in_foreground() && stopped_by_sigttou()) {
    const sig_atomic_t continues = state.notes.continues;
    kill(0, SIGTTOU);
    // No stop came: the group is one no shell watches, and goes on.
    if (state.notes.continues == continues) return;
  }
}

// A mode counts as applied only once tcsetattr has succeeded; the signals
// that restore are held meanwhile, so that none finds the change done but
// not noted. A failure means the terminal went away; the next read or write
// says so. From the background nothing is changed: the shell's settings are
// in force there, and the mode is tried again once the job is continued.
void take_terminal_back() {
  if (mode_settled()) return;
  wait_for_foreground();
  // A stop gave the data's flags back with the settings.
  if (terminal.applied == TerminalMode::AsFound && state.data.fd != UNKNOWN)
    make_input_blocking(state.data.fd);
  if (mode_settled() || !in_foreground()) return;
  const sigset_t before = hold_restoring_signals();
  // Our mode is made from the settings in force now, which are then the
  // ones to restore: the user may have changed them while it was stopped.
  if (terminal.applied == TerminalMode::AsFound) save_found_mode(terminal.in);
  const termios settings = settings_for(terminal.wanted);
  if (tcsetattr(terminal.in, TCSANOW, &settings) == 0) terminal.applied = terminal.wanted;
  release_signals(before);
}

void restore_terminal() {
  if (terminal.found_saved && terminal.applied != TerminalMode::AsFound &&
      tcsetattr(terminal.in, TCSANOW, &terminal.found_mode) == 0) {
    terminal.applied = TerminalMode::AsFound;
  }
  if (terminal.found_input_flags != UNKNOWN) {
    fcntl(state.data.fd, F_SETFL, terminal.found_input_flags);
    terminal.found_input_flags = UNKNOWN;
  }
}

bool hand_back_for_good() {
  const bool already = terminal.handed_back;
  terminal.handed_back = 1;
  restore_terminal();
  return already;
}

// The note and the change go together: a stop or an end in between would
// give the flags back and forget the note before the change.
void make_input_blocking(int fd) {
  const sigset_t before = hold_restoring_signals();
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0)
    terminal.found_input_flags = flags;
  release_signals(before);
}

void give_back_input_flags() {
  const sigset_t before = hold_restoring_signals();
  if (terminal.found_input_flags != UNKNOWN) {
    fcntl(state.data.fd, F_SETFL, terminal.found_input_flags);
    terminal.found_input_flags = UNKNOWN;
  }
  release_signals(before);
}

void end_terminal_lost() {
  hand_back_for_good();
  note_failure("the terminal went away", 0);
  write_noted_failure();
  _exit(1);
}

}  // namespace posix
