// The real BRAMTOK.COM on the emulated CPU against the core linked with the
// simulated PC, on the same random machines: the two must make the same
// calls with the same results and leave the same screens and ends.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/machine_input.hpp"
#include "pager/page_loop.hpp"
#include "sim/run_pager.hpp"
#include "tests/emulated/com_runner.hpp"

namespace {

// Enough for every call either build can make on the input, with room.
size_t call_bound(const model::MachineConfig& config) {
  const size_t keys =
      config.type_ahead.size() + config.keys.size() + config.keys_during_output.size();
  size_t data = config.data.size();
  for (const model::DiskFile& file : config.files) data += file.bytes.size() + 1;
  return 256 + 4 * (data + 2 * keys) + 200 * (config.keys.size() + 1);
}

[[noreturn]] void differs(const std::string& what) {
  std::fprintf(stderr, "BRAMTOK.COM and the linked core differ: %s\n", what.c_str());
  std::abort();
}

const std::vector<uint8_t>& image() {
  static const std::vector<uint8_t> bytes = [] {
    const char* path = std::getenv("BRAMTOK_COM");
    auto loaded = emulated::load_image(path ? path : BRAMTOK_COM_PATH);
    if (loaded.empty()) {
      std::fprintf(stderr, "cannot read BRAMTOK.COM (set BRAMTOK_COM)\n");
      std::abort();
    }
    return loaded;
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  fuzz::MachineInput input = fuzz::decode_machine_input(bytes, size);
  input.config.call_budget = call_bound(input.config);
  model::Machine linked(input.config);
  sim::run_pager_on(linked);
  const emulated::ComRun run = emulated::run_com(image(), input.config);
  if (!run.fault.empty()) differs("the emulated run stopped: " + run.fault);
  const std::string difference = emulated::first_difference(linked.trace(), run.machine.trace());
  if (!difference.empty()) differs(difference);
  if (!(linked.screen() == run.machine.screen())) differs("final screens");
  if (!(linked.pauses() == run.machine.pauses())) differs("paused screens");
  if (linked.stdout_file() != run.machine.stdout_file()) differs("stdout file bytes");
  if (linked.handle2_bytes() != run.machine.handle2_bytes()) differs("handle 2 bytes");
  if (!(linked.end() == run.machine.end())) differs("ends");
  return 0;
}
