// The signals the program answers, in sets: one list for the whole layer.
// Both the handlers and the changes of the terminal's settings use them.
#pragma once

#include <signal.h>

namespace posix {

// The signals that end the program once the terminal is put back.
inline constexpr int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Holds back the signals whose handlers put the terminal back (the ending
// ones and the stop), so that a change of its settings and the note of it
// cannot be parted. Gives the mask to release.
sigset_t hold_restoring_signals();

// Holds back SIGCONT and SIGWINCH, whose handlers only leave a note for
// the key wait. Gives the mask to release.
sigset_t hold_noting_signals();

void release_signals(const sigset_t& before);

}  // namespace posix
