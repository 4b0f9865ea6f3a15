// The signals the program answers: the ending ones restore the terminal and
// are raised again, a stop restores it for the shell, a continue and a
// resize are noted for the key wait.
#pragma once

#include <signal.h>

namespace posix {

void install_signal_handlers();

// Holds back the signals whose handlers put the terminal back (the ending
// ones and the stop), so that a change of its settings and the note of it
// cannot be parted. Gives the mask to release.
sigset_t hold_restoring_signals();

// Holds back SIGCONT and SIGWINCH, whose handlers only leave a note for
// the key wait. Gives the mask to release.
sigset_t hold_noting_signals();

void release_signals(const sigset_t& before);

}  // namespace posix
