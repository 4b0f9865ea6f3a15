/*
 * Runs the pager's start_up on a simulated machine, first clearing the global state that runs in
 * one process share.
 */
#include "sim/run_pager.hpp"

#include "pager/page_loop.hpp"
#include "pager/pager_state.hpp"

namespace sim {

void run_pager_on(model::Machine& machine, model::CallObserver observer) {
  pager::pager_state = {};
  model::run_program(machine, pager::start_up, observer);
}

model::Machine run_pager(const model::MachineConfig& config) {
  model::Machine machine(config);
  run_pager_on(machine);
  return machine;
}

}  // namespace sim
