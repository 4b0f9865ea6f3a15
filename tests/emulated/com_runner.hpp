// Runs a DOS .COM image on an emulated x86 in real mode, with the simulated
// PC answering its INT 21h, INT 20h and INT 10h calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "system/model/machine.hpp"

namespace emulated {

struct ComRun {
  model::Machine machine;
  uint64_t instructions = 0;  // executed, the INT instructions included
  std::string fault;          // empty, or why the run was stopped by the runner
};

inline constexpr uint64_t DEFAULT_INSTRUCTION_BUDGET = 500'000'000;

// The image's bytes, or an empty vector when the file cannot be read.
std::vector<uint8_t> load_image(const std::string& path);

// Loads `image` at offset 100h of a program segment, as DOS does, and runs
// it until the machine says the program has ended, an interrupt or function
// the machine does not know is called, the CPU faults, or `budget`
// instructions have run.
ComRun run_com(const std::vector<uint8_t>& image, const model::MachineConfig& config,
               uint64_t budget = DEFAULT_INSTRUCTION_BUDGET);

// The first call where the linked core's trace and BRAMTOK.COM's part, as a
// line naming both, or an empty string when they agree.
std::string first_difference(const std::vector<std::string>& linked,
                             const std::vector<std::string>& emulated);

}  // namespace emulated
