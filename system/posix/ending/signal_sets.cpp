/*
 * Blocks one of two groups of signals and gives back the mask in force before, so holds released
 * in reverse order can nest.
 */
#include "system/posix/ending/signal_sets.hpp"

namespace posix {

namespace {

sigset_t hold(const sigset_t& signals) {
  sigset_t before;
  sigprocmask(SIG_BLOCK, &signals, &before);
  return before;
}

}  // namespace

sigset_t hold_restoring_signals() {
  sigset_t restoring;
  sigemptyset(&restoring);
  for_each_ending_signal([&](int signal) { sigaddset(&restoring, signal); });
  sigaddset(&restoring, SIGTSTP);
  return hold(restoring);
}

sigset_t hold_noting_signals() {
  sigset_t noting;
  sigemptyset(&noting);
  sigaddset(&noting, SIGCONT);
  sigaddset(&noting, SIGWINCH);
  return hold(noting);
}

void release_signals(const sigset_t& before) {
  // Sets the whole mask instead of unblocking, so a signal blocked before the hold stays blocked.
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace posix
