// The pager on the simulated PC under random machines, keys and data. Every
// run must end by itself, end the way its input says, show exactly the bytes
// the paging rules give, and pause in exactly the same way every time.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/machine_input.hpp"
#include "fuzz/paging_reference.hpp"
#include "pager/page_loop.hpp"
#include "pager/pager_state.hpp"
#include "sim/run_pager.hpp"
#include "system/model/trace_format.hpp"

namespace {

using model::EndKind;

const std::string BANNER =
    " -----------[ BRAMTOK - press any key to continue...ctl-c to exit ]-----------";
const std::string CONSOLE_TEXT = "\r\nBRAMTOK cannot bind the console...\r\n";
const std::string READ_TEXT = "\r\nBRAMTOK cannot read its input...\r\n";
const std::string VERSION_TEXT = "\r\nBRAMTOK requires DOS version 2.0 or greater...\r\n";
const std::string USAGE_TEXT = "BRAMTOK [FILE]...\r\n";
const std::string CANNOT_READ = "\r\nBRAMTOK cannot read ";
// The program's handles a default table leaves for the files named, after
// the five inherited, the duplicate of standard input and the console's two
// in place of 0 and 1.
constexpr size_t HANDLES_FOR_FILES = model::HANDLE_COUNT - 6;
constexpr size_t TAIL_TAKEN = 125;
const std::string CLEAR_ROW = "write_char_attr 0 20 07 78";
constexpr size_t BANNER_COLUMNS = 78;
constexpr size_t BLOCK = 512;
constexpr char END_MARK = '\x1a';

[[noreturn]] void broken(const std::string& what) {
  std::fprintf(stderr, "broken: %s\n", what.c_str());
  std::abort();
}

void require(bool holds, const std::string& what) {
  if (!holds) broken(what);
}

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

std::string hex(uint8_t byte) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  return {DIGITS[byte >> 4], DIGITS[byte & 0x0F]};
}

// The banner's row: the bottom one of the screen, 25 rows or more.
uint8_t status_row(const model::Screen& screen) {
  return static_cast<uint8_t>(screen.rows() - 1);
}

std::string cursor_call(uint8_t row, size_t column) {
  return "set_cursor 0 " + std::to_string(row) + " " + std::to_string(column);
}

// From the bar to the key wait, the calls of every pause on `row`.
std::vector<std::string> banner_calls(uint8_t row) {
  std::vector<std::string> calls = {cursor_call(row, 1), "write_char_attr 0 20 70 77",
                                    cursor_call(row, 0)};
  for (size_t i = 0; i < BANNER.size(); ++i) {
    calls.push_back("write_char 0 " + hex(static_cast<uint8_t>(BANNER[i])) + " 1");
    calls.push_back(cursor_call(row, i + 1));
  }
  return calls;
}

// ---- what the command tail asks for ----------------------------------------

// The operands, as the tail's text up to its CR, cut to what the pager
// takes, parted by spaces, tabs and the other control bytes.
std::vector<std::string> operands_of(const std::string& tail) {
  std::vector<std::string> operands;
  std::string operand;
  const std::string text = tail.substr(0, std::min(tail.size(), TAIL_TAKEN));
  for (const char c : text.substr(0, text.find('\r'))) {
    if (static_cast<unsigned char>(c) > ' ') {
      operand += c;
    } else if (!operand.empty()) {
      operands.push_back(operand);
      operand.clear();
    }
  }
  if (!operand.empty()) operands.push_back(operand);
  return operands;
}

bool same_name(std::string a, std::string b) {
  for (std::string* name : {&a, &b})
    for (char& c : *name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return a == b;
}

// The data the run pages, and how it must fail where it fails on the files.
struct Source {
  std::vector<std::string> operands;
  bool switched = false;
  std::string text;       // the files named, one after the other, or standard input's
  bool typed = false;     // some of it comes from the console, so it is not known here
  size_t reads_of_0 = 1;  // one per file, or standard input's
  std::string refusal;    // for the first file that cannot open: its line
};

Source source_of(const model::MachineConfig& config) {
  Source source;
  source.operands = operands_of(config.command_tail);
  source.typed = config.stdin_console;
  source.text = config.data;
  if (source.operands.empty()) return source;
  source.typed = false;
  source.text.clear();
  source.reads_of_0 = source.operands.size();
  for (size_t i = 0; i < source.operands.size(); ++i) {
    const std::string& name = source.operands[i];
    if (name[0] == '/') source.switched = true;
    if (!source.refusal.empty()) continue;
    const auto file =
        std::find_if(config.files.begin(), config.files.end(),
                     [&](const model::DiskFile& f) { return same_name(f.name, name); });
    const bool console = same_name(name, "CON");
    if (i >= HANDLES_FOR_FILES || (file == config.files.end() && !console)) {
      source.refusal = CANNOT_READ + name + "\r\n";
    } else if (console) {
      source.typed = true;
    } else {
      source.text += file->bytes;
    }
  }
  return source;
}

// ---- watching the run, call by call ----------------------------------------

struct Watch {
  size_t lines_seen = 0;
  std::string read;  // the bytes the reads handed to the pager, in order
  size_t reads_of_0 = 0;
  size_t reads_of_0_due = 1;  // at the end of the input: one per file
  bool read_zero = false;     // as many reads of 0 bytes as the input's end takes
  bool read_failed = false;
};

Watch watch;

void take_read(const std::string& line) {
  const size_t arrow = line.find(" -> ");
  if (arrow == std::string::npos) return;  // the run ended inside the read
  const std::string result = line.substr(arrow + 4);
  if (starts_with(result, "error")) {
    watch.read_failed = true;
    return;
  }
  require(watch.read.find(END_MARK) == std::string::npos,
          "nothing is read after the block holding the first Ctrl-Z");
  require(!watch.read_zero, "nothing is read after the end of the input");
  const size_t placed = std::stoul(result);
  require(placed <= BLOCK, "a read places at most one block");
  const auto* buffer = pager::pager_state.input_buffer;
  watch.read.append(buffer, buffer + placed);
  if (placed == 0) watch.read_zero = ++watch.reads_of_0 == watch.reads_of_0_due;
}

void check_cleared_row(const model::Screen& screen) {
  const size_t columns = std::min<size_t>(BANNER_COLUMNS, screen.width());
  const uint8_t row = status_row(screen);
  for (uint8_t column = 0; column < columns; ++column) {
    require(screen.cell(row, column) == (model::Cell{' ', 0x07}),
            "after a pause the bottom row is blank at 07h up to column 77");
  }
  require(screen.cursor() == (model::Cursor{row, 0}),
          "after a pause the cursor is at the start of the bottom row");
}

void observe(const model::Machine& machine) {
  const uint8_t line_count = pager::pager_state.line_count;
  require(line_count >= 1 && line_count <= 25, "line_count stays within 1..25");
  const std::vector<std::string>& trace = machine.trace();
  for (; watch.lines_seen < trace.size(); ++watch.lines_seen) {
    const std::string& line = trace[watch.lines_seen];
    if (starts_with(line, "read_handle ")) take_read(line);
    if (line == CLEAR_ROW) check_cleared_row(machine.screen());
  }
}

// ---- the finished run --------------------------------------------------------

struct Paging {
  std::string displayed;            // the bytes of every display output call
  std::vector<size_t> pauses;       // display outputs made before each key wait
  bool ctrl_c_handed_over = false;  // the key read gave 03h, and the program ended on it
};

// After a key read that gives Ctrl-C: the end DOS would have made of it.
const std::vector<std::string> CTRL_C_END = {"display_output 5E", "display_output 43",
                                             "display_output 0D", "display_output 0A",
                                             "terminate_with_return_code 1"};

// Checks the calls after start-up, where only reads, outputs and pauses may
// come, each pause with exactly the banner calls on the bottom row.
Paging read_paging(const std::vector<std::string>& trace, size_t first, uint8_t row) {
  const std::vector<std::string> banner = banner_calls(row);
  const std::string clear_cursor = cursor_call(row, 0);
  Paging paging;
  size_t i = first;
  while (i < trace.size()) {
    const std::string& line = trace[i];
    if (starts_with(line, "display_output ")) {
      paging.displayed.push_back(static_cast<char>(std::stoul(line.substr(15), nullptr, 16)));
      ++i;
    } else if (starts_with(line, "read_handle ")) {
      ++i;
    } else if (line == banner.front()) {
      require(paging.displayed.size() > 0 && starts_with(trace[i - 1], "display_output "),
              "a pause comes right after a display output");
      for (const std::string& call : banner) {
        require(i < trace.size() && trace[i] == call, "a pause makes exactly the banner calls");
        ++i;
      }
      require(i < trace.size() && starts_with(trace[i], "flush_and_read_key"),
              "the banner is followed by the key wait");
      paging.pauses.push_back(paging.displayed.size());
      if (trace[i] == "flush_and_read_key -> 03") {
        require(std::equal(CTRL_C_END.begin(), CTRL_C_END.end(), trace.begin() + i + 1,
                           trace.begin() + std::min(trace.size(), i + 1 + CTRL_C_END.size())) &&
                    i + 1 + CTRL_C_END.size() <= trace.size(),
                "a Ctrl-C handed over at the banner ends the program with ^C and status 1");
        paging.ctrl_c_handed_over = true;
        break;
      }
      ++i;
      if (i < trace.size() && starts_with(trace[i], "end ")) break;
      require(i + 1 < trace.size() && trace[i] == clear_cursor && trace[i + 1] == CLEAR_ROW,
              "the key wait is followed by the clearing of the bottom row");
      i += 2;
    } else if (starts_with(line, "write_handle 2 ") || starts_with(line, "terminate_") ||
               starts_with(line, "end ")) {
      break;
    } else {
      broken("no other call while paging: " + line);
    }
  }
  return paging;
}

// The calls of start-up, however far it got.
size_t start_length(const std::vector<std::string>& trace) {
  size_t i = 0;
  while (i < trace.size() &&
         (starts_with(trace[i], "get_version") || starts_with(trace[i], "duplicate_handle") ||
          starts_with(trace[i], "close_handle") || starts_with(trace[i], "open_file") ||
          starts_with(trace[i], "get_video_mode"))) {
    ++i;
  }
  return i;
}

// A Ctrl-Break typed ahead may end the program during its message.
void check_refusal(const model::Machine& machine, const fuzz::MachineInput& input) {
  require(machine.data_read() == 0, "DOS 1: nothing is read");
  require(machine.trace().size() >= 2 && starts_with(machine.trace()[1], "display_string "),
          "DOS 1: the message first");
  if (machine.end().kind == EndKind::CtrlC) {
    require(machine.trace().size() == 3, "DOS 1: nothing after a Ctrl-C in the message");
    return;
  }
  require(machine.end().kind == EndKind::TerminateProgram, "DOS 1 ends the DOS 1 way");
  require(machine.trace().size() == 5, "DOS 1: the message and the two terminate calls only");
  require(machine.stdout_file() == (input.config.stdout_file ? VERSION_TEXT : ""),
          "DOS 1: the message follows the standard output");
}

// Against the reference: all of it when the pager ended by itself, a prefix
// when the user broke off or stopped pressing keys.
void check_display(const Paging& paging, const fuzz::ExpectedDisplay& expected, bool whole) {
  if (whole) {
    require(paging.displayed == expected.bytes, "the bytes shown are the data, paged");
    require(paging.pauses == expected.pause_after, "the pauses come where the pages fill");
    return;
  }
  require(expected.bytes.compare(0, paging.displayed.size(), paging.displayed) == 0,
          "the bytes shown so far are the start of the data, paged");
  require(paging.pauses.size() <= expected.pause_after.size() &&
              std::equal(paging.pauses.begin(), paging.pauses.end(), expected.pause_after.begin()),
          "the pauses so far come where the pages fill");
  size_t due = 0;  // pauses that must have come before the last output
  while (due < expected.pause_after.size() && expected.pause_after[due] < paging.displayed.size()) {
    ++due;
  }
  require(paging.pauses.size() >= due, "no pause is skipped");
}

// A switch: the usage, and nothing else, before the console is bound.
void check_answer(const model::Machine& machine, const fuzz::MachineInput& input,
                  const Source& source) {
  const bool asked = source.operands.size() == 1 && source.operands[0] == "/?";
  const std::vector<std::string>& trace = machine.trace();
  require(trace.size() >= 2 && trace[1] == (asked ? "display_string " + model::quoted(USAGE_TEXT)
                                                  : "write_handle 2 " + model::quoted(USAGE_TEXT) +
                                                        " -> " + std::to_string(USAGE_TEXT.size())),
          "a switch is answered with the usage, where it is asked for alone on standard output");
  if (machine.end().kind == EndKind::CtrlC) {
    require(asked && trace.size() == 3, "only the usage's display string meets a Ctrl-C");
    return;
  }
  require(trace.size() == 4, "the usage and the end, nothing else");
  require(machine.end() == model::End{EndKind::Status, static_cast<uint8_t>(asked ? 0 : 1)},
          "status 0 for the usage asked for, 1 for a switch refused");
  require(machine.stdout_file() == (asked && input.config.stdout_file ? USAGE_TEXT : ""),
          "the usage asked for follows the standard output");
  require(machine.handle2_bytes() == (asked ? "" : USAGE_TEXT),
          "a switch refused gives the usage on standard error");
}

void check_end(const model::Machine& machine, const fuzz::MachineInput& input,
               const fuzz::ExpectedDisplay& expected, const Paging& paging, const Source& source) {
  const model::End end = machine.end();
  if (paging.ctrl_c_handed_over) {
    require(input.config.key_read_passes_ctrl_c,
            "a key read gives 03h only where it passes Ctrl-C");
    require(machine.handle2_bytes().empty(), "nothing on standard error at a Ctrl-C");
    return;
  }
  const bool binding_fault = input.switches & fuzz::BINDING_FAULTS;
  const bool input_done = expected.reaches_end_mark || watch.read_zero;
  if (end.kind == EndKind::Status) {
    require((end.status == 0) == (!binding_fault && input_done),
            "status 0 exactly when the input was read to its end or Ctrl-Z and no fault stood "
            "in the way");
    require(end.status <= 1, "the only statuses are 0 and 1");
  } else {
    require(end.kind == EndKind::CtrlC || end.kind == EndKind::WaitingForKey,
            "the pager ends by itself, by Ctrl-C or waiting for a key");
  }
  if (end.kind == EndKind::Status && end.status == 0 && !expected.reaches_end_mark &&
      !source.typed) {
    require(watch.read == source.text, "status 0 at the end: the whole of every file was read");
  }
  const std::string& message = machine.handle2_bytes();
  const bool refused = !binding_fault && !source.refusal.empty();
  if (refused) {
    require(watch.read.empty() && watch.reads_of_0 == 0,
            "nothing is read while a file named does not open");
  }
  if (end == model::End{EndKind::Status, 1}) {
    require(message == (binding_fault ? CONSOLE_TEXT
                        : refused     ? source.refusal
                                      : READ_TEXT),
            "a failure says why on standard error, naming the first file that does not open");
    require(binding_fault || refused || watch.read_failed,
            "status 1 only after a failed binding, open or read");
  } else {
    require(message.empty(), "nothing on standard error unless it fails");
  }
}

void check_run(const model::Machine& machine, const fuzz::MachineInput& input,
               const Source& source) {
  const model::MachineConfig& config = input.config;
  const model::End end = machine.end();
  require(end.kind != EndKind::Running && end.kind != EndKind::CallBudget,
          "the run ends within its bounded number of calls");
  if (end.kind == EndKind::CtrlC) {
    require(fuzz::types_break(config), "a Ctrl-C end only after Ctrl-C or Ctrl-Break was typed");
  }
  if (config.version.major < 2) return check_refusal(machine, input);
  if (source.switched) return check_answer(machine, input, source);
  require(machine.stdout_file().empty(), "nothing follows a redirected standard output");
  if (!source.typed) {
    require(source.text.compare(0, watch.read.size(), watch.read) == 0,
            "the files are read in order, each from its start");
  }
  const Paging paging =
      read_paging(machine.trace(), start_length(machine.trace()), status_row(machine.screen()));
  const fuzz::ExpectedDisplay expected = fuzz::expected_display(watch.read, config.width);
  check_display(paging, expected, end.kind == EndKind::Status && !paging.ctrl_c_handed_over);
  check_end(machine, input, expected, paging, source);
}

// More calls than any correct run can make: start and end, a read and two
// outputs per input byte, and one pause per key pressed plus one.
size_t call_bound(const model::MachineConfig& config) {
  const size_t keys =
      config.type_ahead.size() + config.keys.size() + config.keys_during_output.size();
  size_t input = 2 * keys + config.data.size();
  for (const model::DiskFile& file : config.files) input += file.bytes.size() + 1;
  return 64 + 4 * input + (2 * BANNER.size() + 12) * (config.keys.size() + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  fuzz::MachineInput input = fuzz::decode_machine_input(bytes, size);
  input.config.call_budget = call_bound(input.config);
  watch = Watch{};
  const Source source = source_of(input.config);
  watch.reads_of_0_due = source.reads_of_0;
  model::Machine machine(input.config);
  sim::run_pager_on(machine, observe);
  observe(machine);
  check_run(machine, input, source);
  return 0;
}
