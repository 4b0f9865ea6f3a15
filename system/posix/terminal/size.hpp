// The terminal's rows and columns, asked again after each SIGWINCH.
#pragma once

namespace posix {

// Asks the terminal for its size; a terminal that cannot say counts as 80 by 25.
void ask_size();

// Asks again if the size changed since the last time; says whether it did.
bool ask_size_if_resized();

}  // namespace posix
