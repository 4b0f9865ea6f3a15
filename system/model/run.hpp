// Runs a program on the simulated PC until it ends.
#pragma once

#include "system/model/machine.hpp"

namespace model {

// Called after each service the program calls, before control goes back
// to it, so that a harness can watch the program's state between calls.
using CallObserver = void (*)(const Machine& machine);

// Calls `entry` with `machine` answering every DOS and BIOS service, and
// returns once the program has ended; how it ended is in machine.end().
void run_program(Machine& machine, void (*entry)(), CallObserver observer = nullptr);

}  // namespace model
