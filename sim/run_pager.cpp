/*
 * Builds a machine from the configuration, runs pager::start_up on it and returns the machine.
 */
#include "sim/run_pager.hpp"

#include "pager/page_loop.hpp"
#include "system/model/run.hpp"

namespace sim {

model::Machine run_pager(const model::MachineConfig& config) {
  model::Machine machine(config);
  model::run_program(machine, pager::start_up);
  return machine;
}

}  // namespace sim
