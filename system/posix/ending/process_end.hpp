// The ways the program ends in the main flow, each leaving the terminal as
// it was found. The end by a signal is in signals.hpp.
#pragma once

#include <stdint.h>

namespace posix {

// Writes the noted failure to standard error after leaving the terminal,
// if there is one; says whether it did.
bool report_noted_failure();

// The normal end: the screen brought up to date, the terminal restored.
[[noreturn]] void end_program(uint8_t status);

}  // namespace posix
