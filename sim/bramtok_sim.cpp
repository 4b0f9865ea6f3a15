// bramtok-sim: the pager on the simulated PC, from the command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "sim/run_pager.hpp"
#include "sim/screen_text.hpp"
#include "system/model/trace_format.hpp"

namespace {

constexpr int CTRL_C_EXIT = 130;
constexpr int USAGE_EXIT = 2;
constexpr int STILL_WAITING_EXIT = 3;  // the keys ran out before the program ended

constexpr char USAGE[] =
    "usage: bramtok-sim [--width 40|80] [--rows 25..255] [--dos MAJOR.MINOR] [--stdout-file]\n"
    "                   [--console-input] [--keys KEYS] [--type-ahead KEYS]\n"
    "                   [--key-read-passes-ctrl-c] [--tail TEXT] [--disk NAME=FILE]...\n"
    "                   [--trace] [FILE]\n";

// What the command line settles: the machine to simulate, whether its trace is printed, and where
// the data comes from, with "-" for the simulator's own standard input.
struct Options {
  model::MachineConfig config;
  bool trace = false;
  std::string file = "-";
};

// Gives 0 to 15, or -1 for any other character, which parse_keys takes as the end of a \x escape.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// C escapes: \r \n \t \\ \xH and \xHH. False for a \x without a hex digit.
bool parse_keys(const std::string& text, std::vector<model::Key>& keys) {
  // A repeated option replaces the keys given before it, whereas each --disk adds a file.
  keys.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and counts as a key itself. The cast keeps
    // a byte of 80h or more from being sign-extended where char is signed: 80h would become FF80h
    // as a Key.
    if (text[i] != '\\' || i + 1 == text.size()) {
      keys.push_back(static_cast<unsigned char>(text[i]));
      continue;
    }
    switch (text[++i]) {
      case 'r': keys.push_back('\r'); break;
      case 'n': keys.push_back('\n'); break;
      case 't': keys.push_back('\t'); break;
      case 'x': {
        int value = 0, digits = 0;
        // Takes at most two digits and leaves `i` on the last one, so the outer loop goes on right
        // after it. In \x1bq the value is 1, then 1 * 16 + 11 = 27, and q becomes a key of its
        // own. No escape can exceed FFh, so CTRL_BREAK cannot be given this way.
        for (int digit; digits < 2 && i + 1 < text.size() && (digit = hex_digit(text[i + 1])) >= 0;
             ++digits, ++i)
          value = value * 16 + digit;
        if (digits == 0) return false;
        keys.push_back(static_cast<model::Key>(value));
        break;
      }
      // Covers the doubled backslash; any other escaped character also stands for itself.
      default: keys.push_back(static_cast<unsigned char>(text[i])); break;
    }
  }
  return true;
}

// NAME=FILE: FILE's bytes on the simulated drive as NAME.
bool parse_disk_file(const std::string& text, std::vector<model::DiskFile>& files) {
  const size_t equals = text.find('=');
  // The first equals sign splits the text, so A=b=c puts the file b=c on the drive as A. An empty
  // name is refused.
  if (equals == 0 || equals == std::string::npos) return false;
  std::ifstream in(text.substr(equals + 1), std::ios::binary);
  if (!in) return false;
  std::ostringstream bytes;
  // An empty file sets the fail bit of `bytes`, not of `in`; str() is then empty and the file
  // still counts as read.
  bytes << in.rdbuf();
  files.push_back({text.substr(0, equals), bytes.str()});
  return true;
}

// Both numbers are needed, and the minor one is taken as written: 3.30 gives minor 30, 3.3 gives
// minor 3. On failure `version` keeps its value.
bool parse_version(const std::string& text, dos::Version& version) {
  unsigned major = 0, minor = 0;
  if (std::sscanf(text.c_str(), "%u.%u", &major, &minor) != 2 || major > 255 || minor > 255) {
    return false;
  }
  version = {static_cast<uint8_t>(major), static_cast<uint8_t>(minor)};
  return true;
}

bool parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // An option that needs a value but comes last fails its own test, falls through to the branch
    // for unknown options and is refused there.
    const bool has_value = i + 1 < argc;
    if (option == "--trace") {
      options.trace = true;
    } else if (option == "--stdout-file") {
      options.config.stdout_file = true;
    } else if (option == "--console-input") {
      options.config.stdin_console = true;
    } else if (option == "--key-read-passes-ctrl-c") {
      options.config.key_read_passes_ctrl_c = true;
    } else if (option == "--width" && has_value) {
      const std::string width = argv[++i];
      // Comparing the text first means that stoi sees nothing but 40 or 80 and cannot throw.
      if (width != "40" && width != "80") return false;
      options.config.width = static_cast<uint8_t>(std::stoi(width));
    } else if (option == "--rows" && has_value) {
      // As an EGA or later BIOS keeps them: the rows less one.
      const int rows = std::atoi(argv[++i]);
      // atoi gives 0 for text that is no number, which this range refuses as well. The upper limit
      // keeps the stored byte at 254 or less, as rows_shown does not take FFh for a row count.
      if (rows < 25 || rows > 255) return false;
      options.config.bios_rows_byte = static_cast<uint8_t>(rows - 1);
    } else if (option == "--dos" && has_value) {
      if (!parse_version(argv[++i], options.config.version)) return false;
    } else if (option == "--keys" && has_value) {
      if (!parse_keys(argv[++i], options.config.keys)) return false;
    } else if (option == "--tail" && has_value) {
      // DOS passes the text after the program's name with its blank.
      options.config.command_tail = argv[++i];
    } else if (option == "--disk" && has_value) {
      if (!parse_disk_file(argv[++i], options.config.files)) return false;
    } else if (option == "--type-ahead" && has_value) {
      if (!parse_keys(argv[++i], options.config.type_ahead)) return false;
    } else if (option.size() > 1 && option[0] == '-') {
      // A lone "-" is too short for this test and becomes the file name below; of several names
      // the last one counts.
      return false;
    } else {
      options.file = option;
    }
  }
  return true;
}

bool read_data(const std::string& file, std::string& data) {
  std::ostringstream bytes;
  if (file == "-") {
    bytes << std::cin.rdbuf();
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    bytes << in.rdbuf();
  }
  data = bytes.str();
  return true;
}

int exit_status(const model::End& end) {
  switch (end.kind) {
    case model::EndKind::Status: return end.status;
    case model::EndKind::CtrlC: return CTRL_C_EXIT;
    // Only the refusal of DOS 1 ends that way; 4Ch would have given 1.
    case model::EndKind::TerminateProgram: return 1;
    // A spent call budget ends up here too; the "ended:" line that main prints tells the two
    // apart.
    default: return STILL_WAITING_EXIT;
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) {
    std::fputs(USAGE, stderr);
    return USAGE_EXIT;
  }
  // With the console as standard input the file is not opened at all: what the pager reads then
  // comes from the keys.
  if (!options.config.stdin_console && !read_data(options.file, options.config.data)) {
    std::fprintf(stderr, "bramtok-sim: cannot read %s\n", options.file.c_str());
    return USAGE_EXIT;
  }
  const model::Machine machine = sim::run_pager(options.config);
  if (options.trace) {
    for (const std::string& line : machine.trace()) std::cout << line << "\n";
  }
  // There is one entry for each key read that the pager started, holding the screen as it stood
  // before the wait.
  for (size_t i = 0; i < machine.pauses().size(); ++i) {
    std::cout << sim::screen_block(machine.pauses()[i].screen, "pause " + std::to_string(i + 1));
  }
  std::cout << sim::screen_block(machine.screen(), "end");
  std::cout << "ended: " << model::describe(machine.end()) << "\n";
  if (options.config.stdout_file) {
    std::cout << "stdout file: " << model::quoted(machine.stdout_file()) << "\n";
  }
  return exit_status(machine.end());
}
