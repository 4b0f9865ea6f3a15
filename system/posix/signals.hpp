// The signals the program answers: the ending ones restore the terminal and
// are raised again, a stop restores it for the shell, a continue and a
// resize are noted for the key wait.
#pragma once

namespace posix {

void install_signal_handlers();

}  // namespace posix
