// The pager linked with the simulated PC: one whole run per call.
#pragma once

#include "system/model/machine.hpp"
#include "system/model/run.hpp"

namespace sim {

// Runs the pager on `machine` to its end, from a cleared state as
// BRAMTOK.COM starts from, whatever ran before in this process.
void run_pager_on(model::Machine& machine, model::CallObserver observer = nullptr);

// Starts a fresh machine from `config`, runs the pager on it to its end and
// hands the machine back for inspection.
model::Machine run_pager(const model::MachineConfig& config);

}  // namespace sim
