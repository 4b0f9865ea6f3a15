#include "system/posix/terminal_mode.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "system/posix/signals.hpp"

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

// A mode counts as applied only once tcsetattr has succeeded: from the
// background it is stopped by SIGTTOU and must be tried again. The signals
// that restore are held meanwhile, so that none finds the change done but
// not noted. A failure otherwise means the terminal went away; the next read
// or write says so.
void apply(TerminalMode mode) {
  if (!state.found_saved || state.applied == mode) return;
  const termios settings = settings_for(mode);
  const sigset_t before = hold_restoring_signals();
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
  apply(mode);
}

void reapply_mode() {
  if (state.input_fd != UNKNOWN) make_input_blocking(state.input_fd);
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
  state.found_input_flags = flags;  // noted first, as in apply
  if (fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) state.found_input_flags = UNKNOWN;
}

}  // namespace posix
