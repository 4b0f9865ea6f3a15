// The scenario table, run on the pager linked with the simulated PC.
#include <gtest/gtest.h>

#include "sim/run_pager.hpp"
#include "tests/scenarios.hpp"
#include "tests/table_rows.hpp"

namespace {

class Scenario : public testing::TestWithParam<scenarios::Scenario> {};

TEST_P(Scenario, EndsAsExpected) {
  const scenarios::Scenario& scenario = GetParam();
  const model::Machine machine = sim::run_pager(scenario.config);
  EXPECT_EQ(model::describe(machine.end()), model::describe(scenario.end));
  EXPECT_EQ(machine.pauses().size(), scenario.pauses);
  EXPECT_EQ(machine.stdout_file(), scenario.stdout_file);
  EXPECT_EQ(machine.handle2_bytes(), scenario.handle2);
  // An entry may give nullptr here and then rests on the comparisons above alone.
  if (scenario.check) scenario.check(machine);
}

INSTANTIATE_TEST_SUITE_P(Table, Scenario, testing::ValuesIn(scenarios::all()), table_rows::by_name);

// Both runs share one process, so a run may leave nothing behind, in the pager or the simulation,
// that changes the calls of the next.
TEST(Runs, AreIndependentOfEachOther) {
  const auto& first = scenarios::all().front();
  const model::Machine once = sim::run_pager(first.config);
  const model::Machine again = sim::run_pager(first.config);
  EXPECT_EQ(once.trace(), again.trace());
}

}  // namespace
