// The terminal's rows and columns, asked again after each SIGWINCH.
#pragma once

namespace posix {

// At the console's binding: the size, and the BIOS mode's width from it.
void measure_size_at_start();

// Asks again if the size changed since the last time; says whether it did.
bool ask_size_if_resized();

}  // namespace posix
