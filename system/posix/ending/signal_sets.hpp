// The signals the program answers, in sets: one list for the whole layer.
// Both the handlers and the changes of the terminal's settings use them.
#pragma once

#include <signal.h>

namespace posix {

// The catchable signals whose default is to end the process, but those
// that tell of a fault of the program itself (SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGTRAP, SIGSYS, SIGABRT): each ends it the same way, the
// terminal put back first. The real-time signals end it too.
inline constexpr int NAMED_ENDING_SIGNALS[] = {
    SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1,   SIGUSR2,
    SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGSTKFLT,
};

template <typename Act>
void for_each_ending_signal(Act act) {
  for (const int signal : NAMED_ENDING_SIGNALS) act(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) act(signal);
}

// Holds back the signals whose handlers put the terminal back (the ending
// ones and the stop), so that a change of its settings and the note of it
// cannot be parted. Gives the mask to release.
sigset_t hold_restoring_signals();

// Holds back SIGCONT and SIGWINCH, whose handlers only leave a note for
// the key wait. Gives the mask to release.
sigset_t hold_noting_signals();

void release_signals(const sigset_t& before);

}  // namespace posix
