// Instructions BRAMTOK.COM executes per input byte, on a 100 KB text with a
// key fed at every pause, and the size of the image.
#include <cstdio>

#include "tests/emulated/com_runner.hpp"

// Measures what the image costs per input byte. It builds at least 100 KB of text in memory, runs
// the image once on the emulated CPU and prints the totals only if the run ended with a status. An
// unreadable image or another kind of end gives a message on stderr and exit code 1.
int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : BRAMTOK_COM_PATH;
  const std::vector<uint8_t> image = emulated::load_image(path);
  if (image.empty()) {
    std::fprintf(stderr, "com_bench: cannot read %s\n", path);
    return 1;
  }
  model::MachineConfig config;
  for (unsigned line = 0; config.data.size() < 100 * 1024; ++line) {
    config.data += "Line " + std::to_string(line) + " of the benchmark text, ordinary prose.\r\n";
  }
  // A line takes at least 47 bytes, so one key per 24 bytes outnumbers the lines, and the pauses
  // with them.
  config.keys.assign(config.data.size() / 24 + 1, ' ');
  const emulated::ComRun run = emulated::run_com(image, config, 1'000'000'000);
  if (!run.fault.empty() || run.machine.end().kind != model::EndKind::Status) {
    std::fprintf(stderr, "com_bench: the run did not end normally: %s\n", run.fault.c_str());
    return 1;
  }
  std::printf("BRAMTOK.COM size:          %zu bytes\n", image.size());
  std::printf("input:                     %zu bytes, %zu pauses\n", config.data.size(),
              run.machine.pauses().size());
  std::printf("instructions executed:     %llu\n",
              static_cast<unsigned long long>(run.instructions));
  std::printf("instructions per byte:     %.2f\n",
              static_cast<double>(run.instructions) / static_cast<double>(config.data.size()));
  return 0;
}
