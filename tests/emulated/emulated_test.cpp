// The real BRAMTOK.COM, instruction by instruction, against the same
// scenario table the core linked with the simulated PC runs.
#include <gtest/gtest.h>

#include "sim/run_pager.hpp"
#include "tests/emulated/com_runner.hpp"
#include "tests/scenarios.hpp"

namespace {

// Runs each scenario twice from one configuration, through the linked core and through the image
// on the emulated CPU, and requires both machines to end up alike. The image is read once, on
// first use, and shared by the tests that run it. The tests after the table pin an end particular
// to DOS 1, keys arriving during output, and the runner's own ways of stopping a program.
const std::vector<uint8_t>& image() {
  static const std::vector<uint8_t> bytes = emulated::load_image(BRAMTOK_COM_PATH);
  return bytes;
}

class Emulated : public testing::TestWithParam<scenarios::Scenario> {
 protected:
  // An unreadable image is an empty vector; the fatal assertion here keeps the test body from
  // running on it.
  void SetUp() override { ASSERT_FALSE(image().empty()) << "cannot read " << BRAMTOK_COM_PATH; }
};

TEST_P(Emulated, MatchesTheLinkedCore) {
  const scenarios::Scenario& scenario = GetParam();
  const model::Machine linked = sim::run_pager(scenario.config);
  const emulated::ComRun run = emulated::run_com(image(), scenario.config);
  ASSERT_EQ(run.fault, "");
  // The trace also catches a run that stops early: the shorter one counts as "(nothing)" from
  // there on.
  EXPECT_EQ(emulated::first_difference(linked.trace(), run.machine.trace()), "");
  EXPECT_EQ(run.machine.screen(), linked.screen());
  EXPECT_EQ(run.machine.pauses(), linked.pauses());
  EXPECT_EQ(run.machine.stdout_file(), linked.stdout_file());
  EXPECT_EQ(run.machine.handle2_bytes(), linked.handle2_bytes());
  EXPECT_EQ(run.machine.end(), linked.end());
  // And it meets the scenario's own expectations.
  EXPECT_EQ(run.machine.end(), scenario.end);
  if (scenario.check) scenario.check(run.machine);
}

INSTANTIATE_TEST_SUITE_P(Table, Emulated, testing::ValuesIn(scenarios::all()),
                         [](const testing::TestParamInfo<scenarios::Scenario>& info) {
                           return info.param.name;
                         });

// The runner answers 4Ch by clearing AL and letting the program go on, because the machine has not
// ended; the program must then finish through terminate_program.
TEST(EmulatedOnly, Dos1EndsTheDos1WayWhen4chReturns) {
  model::MachineConfig config;
  config.version = {1, 0};
  config.data = "never shown";
  const emulated::ComRun run = emulated::run_com(image(), config);
  ASSERT_EQ(run.fault, "");
  const auto& trace = run.machine.trace();
  ASSERT_GE(trace.size(), 2u);
  EXPECT_EQ(trace[trace.size() - 3], "terminate_with_return_code 1 -> lacking");
  EXPECT_EQ(trace[trace.size() - 2], "terminate_program");
}

TEST(EmulatedOnly, CtrlCTypedWhileAPageIsWritten) {
  model::MachineConfig config;
  for (int i = 0; i < 40; ++i) config.data += "a line of text\r\n";
  config.keys = {' '};
  config.keys_during_output = {{300, 'x'}, {400, model::CTRL_C}};
  const model::Machine linked = sim::run_pager(config);
  const emulated::ComRun run = emulated::run_com(image(), config);
  ASSERT_EQ(run.fault, "");
  EXPECT_EQ(run.machine.end().kind, model::EndKind::CtrlC);
  EXPECT_EQ(emulated::first_difference(linked.trace(), run.machine.trace()), "");
}

// The jump goes to itself. The budget is checked as each instruction is counted, so the 10,001st
// stops the run, and this first reason is the one kept.
TEST(EmulatedOnly, RunAwayImageIsStoppedByTheBudget) {
  const std::vector<uint8_t> spin = {0xEB, 0xFE};  // jmp $
  const emulated::ComRun run = emulated::run_com(spin, {}, 10'000);
  EXPECT_EQ(run.fault, "instruction budget of 10000 spent");
}

// INT 21h itself is answered; AH 62h is what the runner lacks. AL reads 00h because the registers
// are cleared before every run.
TEST(EmulatedOnly, UnknownInterruptFailsTheRun) {
  const std::vector<uint8_t> probe = {0xB4, 0x62, 0xCD, 0x21};  // get PSP: not ours
  EXPECT_EQ(emulated::run_com(probe, {}).fault, "unknown DOS function 62h (AL 00h)");
}

}  // namespace
