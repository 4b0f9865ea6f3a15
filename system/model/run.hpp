// Runs a program on the simulated PC until it ends.
#pragma once

#include "system/model/machine.hpp"

namespace model {

// Calls `entry` with `machine` answering every DOS and BIOS service, and
// returns once the program has ended; how it ended is in machine.end().
void run_program(Machine& machine, void (*entry)());

}  // namespace model
