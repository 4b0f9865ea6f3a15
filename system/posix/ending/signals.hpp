// The signals the program answers, every handler and all that runs in one,
// in one place: the ending ones restore the terminal and are raised again,
// a stop restores it for the shell, a continue and a resize are noted for
// the main flow. What a handler calls elsewhere is marked there as safe in
// a signal handler: restore_terminal, hand_back_for_good and
// compose_farewell. The others only note, for the main flow (notes.hpp).
#pragma once

#include <stddef.h>

namespace posix {

void install_signal_handlers();

// Ends the program by `signal`, after restoring the terminal, so that the
// caller sees the signal.
[[noreturn]] void end_by_signal(int signal);

}  // namespace posix
