// Whole runs of the pager on the simulated PC: each scenario is a machine
// set-up and what must come of it. Every build that can run on the
// simulated PC takes the same table.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "system/model/machine.hpp"
#include "tests/table_rows.hpp"

namespace scenarios {

struct Scenario {
  std::string name;
  model::MachineConfig config;
  model::End end;
  size_t pauses = 0;
  std::string stdout_file;
  std::string handle2;
  // Further expectations (gtest assertions) on the finished machine.
  std::function<void(const model::Machine&)> check;
  // The case means the same on a terminal: a DOS of today, no fault of the
  // handle table, and text and keys that a terminal shows and sends as the
  // PC does. bramtok runs these too.
  bool on_a_terminal = false;
};

inline constexpr bool ON_A_TERMINAL = true;

const std::vector<Scenario>& all();

// For failure messages: the scenario's name.
using table_rows::PrintTo;

// Helpers for expectations.
std::string row(const model::Screen& screen, uint8_t row);  // trailing blanks cut
std::vector<std::string> start_calls(uint16_t input_handle = 5, uint8_t columns = 80,
                                     uint8_t mode = 3);
std::vector<std::string> pause_calls(uint8_t key, uint8_t row = 24);  // the banner's row
std::vector<std::string> output_calls(const std::string& bytes);
std::vector<std::string> read_call(size_t placed, uint16_t handle = 5);
std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts);

}  // namespace scenarios
