// The pager linked with the simulated PC: one whole run per call.
#pragma once

#include "system/model/machine.hpp"

namespace sim {

// Starts a fresh machine from `config`, runs the pager on it to its end and
// hands the machine back for inspection.
model::Machine run_pager(const model::MachineConfig& config);

}  // namespace sim
