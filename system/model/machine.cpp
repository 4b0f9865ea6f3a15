/*
 * Plays DOS and the BIOS for the pager in memory, acting on a handle table, a screen and a
 * keyboard and keeping a trace of the calls. A handle leads through handles_ to an entry of
 * files_, whose device decides where bytes come from or go. Services ask count_call first, which
 * refuses further work once the run has ended, and finish records how it ended. Waiting for a key
 * can itself end the run, so the reading services check for that before they add a result to their
 * trace line.
 */
#include "system/model/machine.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "system/model/trace_format.hpp"

namespace model {

namespace {

constexpr uint8_t VIDEO_MODE_40 = 0x01;
constexpr uint8_t VIDEO_MODE_80 = 0x03;

// DOS takes names in any case.
bool same_name(const char* asked, const std::string& name) {
  // Both texts must end together: "con" matches "CON", but "CO" and "CON.TXT" do not. The casts
  // are needed because toupper is undefined for negative values other than EOF.
  size_t i = 0;
  for (; asked[i] != '\0' && i < name.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(asked[i])) !=
        std::toupper(static_cast<unsigned char>(name[i]))) {
      return false;
    }
  }
  return asked[i] == '\0' && i == name.size();
}

bool names_console(const char* name) {
  return same_name(name, "CON");
}

// The rows of the text mode whose BIOS left `byte` at 0040:0084.
uint8_t rows_shown(uint8_t byte) {
  // The byte holds the rows less one, so 42 gives 43 rows. A smaller byte than the standard
  // screen's, such as 0, counts as the standard screen, and so does FFh, which would wrap to 0
  // rows.
  return byte >= SCREEN_ROWS - 1 && byte < 0xFF ? static_cast<uint8_t>(byte + 1) : SCREEN_ROWS;
}

// What DOS 1 leaves for a function it lacks: AL cleared, AH as called.
dos::Result lacking(uint8_t function) {
  // Carry stays clear, so a caller that tests only carry sees a success: 45h leaves 4500h as its
  // "handle".
  return {static_cast<uint16_t>(function << 8), false};
}

}  // namespace

std::array<uint8_t, dos::COMMAND_TAIL_SIZE> command_tail_for(const std::string& text) {
  std::array<uint8_t, dos::COMMAND_TAIL_SIZE> tail{};
  // Two bytes are kept back for the length and the CR. The longest text is thus 126 characters,
  // with its CR in the last byte, index 127; longer text is cut.
  const size_t length = std::min<size_t>(text.size(), dos::COMMAND_TAIL_SIZE - 2);
  tail[0] = static_cast<uint8_t>(length);
  std::memcpy(tail.data() + 1, text.data(), length);
  tail[1 + length] = '\r';
  return tail;
}

Machine::Machine(const MachineConfig& config)
    : version_(config.version),
      screen_(config.width, rows_shown(config.bios_rows_byte)),
      keyboard_(config.type_ahead, config.keys, config.keys_during_output),
      console_missing_(config.console_missing),
      closes_fail_(config.closes_fail),
      key_read_passes_ctrl_c_(config.key_read_passes_ctrl_c),
      read_error_after_blocks_(config.read_error_after_blocks),
      call_budget_(config.call_budget),
      contents_{config.data},
      command_tail_(command_tail_for(config.command_tail)) {
  // Content 0 is the data for standard input, so the file at index k of disk_names_ has its bytes
  // at k + 1. The two lists must grow together, as disk_file relies on that shift.
  for (const DiskFile& file : config.files) {
    disk_names_.push_back(file.name);
    contents_.push_back(file.bytes);
  }
  // With handle 0 left closed, duplicating or reading it gives an invalid-handle error, and the
  // next open or duplicate takes number 0.
  if (!config.handle0_closed) {
    install(new_file(config.stdin_console ? Device::Console : Device::DataFile), 0);
  }
  install(new_file(config.stdout_file ? Device::StdoutFile : Device::Console), 1);
  install(new_file(Device::Console), 2);
  install(new_file(Device::Aux), 3);
  install(new_file(Device::Printer), 4);
  // Fills the rest of the table with more handles to the file of handle 3, so that opening and
  // duplicating fail until a handle is closed.
  if (config.handle_table_full) {
    while (const auto free = lowest_free_handle()) install(*file_of(3), *free);
  }
}

size_t Machine::new_file(Device device, size_t content) {
  // The entry starts at position 0 without users; install counts them. Entries stay in place after
  // their last handle is closed, so the indexes in handles_ remain valid.
  files_.push_back({device, 0, content, 0});
  return files_.size() - 1;
}

// The content of the disk file named, the first of that name.
std::optional<size_t> Machine::disk_file(const char* name) const {
  for (size_t i = 0; i < disk_names_.size(); ++i) {
    if (same_name(name, disk_names_[i])) return i + 1;
  }
  return std::nullopt;
}

// The handle must be free and within the table: an entry already there would be overwritten
// without lowering its file's user count.
dos::Handle Machine::install(size_t file, dos::Handle handle) {
  handles_[handle] = file;
  ++files_[file].users;
  return handle;
}

std::optional<size_t> Machine::file_of(dos::Handle handle) const {
  // Handles come from the program and may be any 16-bit number; one beyond the table is treated
  // like a closed one.
  if (handle >= HANDLE_COUNT) return std::nullopt;
  return handles_[handle];
}

// The pager's start depends on this order. In a table with room, its duplicate of handle 0 gets 5;
// once 0 and 1 are closed, its two console opens get 0 and 1.
std::optional<dos::Handle> Machine::lowest_free_handle() const {
  for (dos::Handle handle = 0; handle < HANDLE_COUNT; ++handle) {
    if (!handles_[handle]) return handle;
  }
  return std::nullopt;
}

bool Machine::count_call() {
  if (ended()) return false;
  // With a budget of 100 the hundredth call still works and the next one ends the run, which stops
  // a program that would loop forever. Calls after the end are not counted.
  if (++calls_ > call_budget_) {
    finish(EndKind::CallBudget);
    return false;
  }
  return true;
}

// For a call whose result comes after what it does itself, such as the
// echo of a typed line.
size_t Machine::begin_line(std::string call) {
  // Gives an index, not a reference: the trace may grow, and move its strings, before the caller
  // adds the result.
  trace_.push_back(std::move(call));
  return trace_.size() - 1;
}

void Machine::finish(EndKind kind, uint8_t status) {
  end_ = {kind, status};
  trace_.push_back("end " + describe(end_));
}

// ---- DOS -------------------------------------------------------------------

dos::Version Machine::get_version() {
  // The answer is ignored here: the version is traced and returned even after the run has ended.
  count_call();
  trace_.push_back("get_version -> " + std::to_string(version_.major) + "." +
                   std::to_string(version_.minor));
  return version_;
}

void Machine::display_string(const char* text) {
  if (!count_call()) return;
  const char* end = std::strchr(text, '$');
  // Text without a '$' is shown up to its zero byte.
  const size_t length = end ? static_cast<size_t>(end - text) : std::strlen(text);
  trace_.push_back("display_string " + quoted(std::string(text, length)));
  // Tested before the first byte goes out, so a Ctrl-C waiting in the buffer replaces the whole
  // text with its own echo.
  if (check_break()) return;
  for (size_t i = 0; i < length; ++i) output_to(dos::STANDARD_OUTPUT, text[i]);
}

void Machine::terminate_with_return_code(uint8_t status) {
  if (!count_call()) return;
  // The run goes on after this return, which lets start_up reach terminate_program.
  if (dos1()) {
    trace_.push_back("terminate_with_return_code " + std::to_string(status) + " -> lacking");
    return;
  }
  trace_.push_back("terminate_with_return_code " + std::to_string(status));
  finish(EndKind::Status, status);
}

void Machine::terminate_program() {
  if (!count_call()) return;
  trace_.push_back("terminate_program");
  finish(EndKind::TerminateProgram);
}

dos::Result Machine::duplicate_handle(dos::Handle handle) {
  if (!count_call()) return {};
  // Holds what DOS 1 leaves; later versions replace it below.
  dos::Result result = lacking(0x45);
  if (!dos1()) {
    const auto file = file_of(handle);
    const auto free = lowest_free_handle();
    if (!file) {
      result = {dos::ERROR_INVALID_HANDLE, true};
    } else if (!free) {
      result = {dos::ERROR_TOO_MANY_OPEN_FILES, true};
    } else {
      // The new handle refers to the same entry of files_, so both share one read position, and
      // the data stays readable after the first handle is closed.
      result = {install(*file, *free), false};
    }
  }
  trace_.push_back("duplicate_handle " + std::to_string(handle) + " -> " + outcome(result));
  return result;
}

dos::Result Machine::close_handle(dos::Handle handle) {
  if (!count_call()) return {};
  dos::Result result = lacking(0x3E);
  if (!dos1()) {
    const auto file = file_of(handle);
    // When closes are set to fail the handle stays in use, so a following open gets a higher
    // number than the caller may expect.
    if (file && !closes_fail_) {
      --files_[*file].users;
      handles_[handle].reset();
      result = {0, false};
    } else {
      result = {dos::ERROR_INVALID_HANDLE, true};
    }
  }
  trace_.push_back("close_handle " + std::to_string(handle) + " -> " + outcome(result));
  return result;
}

dos::Result Machine::open_file(const char* name, dos::Access access) {
  if (!count_call()) return {};
  dos::Result result = lacking(0x3D);
  if (!dos1()) {
    const auto free = lowest_free_handle();
    // The console wins over a disk file named CON; such a file is found only when the console is
    // missing.
    const bool console = names_console(name) && !console_missing_;
    const auto content = disk_file(name);
    // A name that is not found is reported before a full table, so with both the error is
    // ERROR_FILE_NOT_FOUND.
    if (!console && !content) {
      result = {dos::ERROR_FILE_NOT_FOUND, true};
    } else if (!free) {
      result = {dos::ERROR_TOO_MANY_OPEN_FILES, true};
    } else if (console) {
      result = {install(new_file(Device::Console), *free), false};
    } else {
      result = {install(new_file(Device::DataFile, *content), *free), false};
    }
  }
  trace_.push_back("open_file " + quoted(name) + " " +
                   std::to_string(static_cast<unsigned>(access)) + " -> " + outcome(result));
  return result;
}

dos::Result Machine::read_handle(dos::Handle handle, uint8_t* buffer, uint16_t count) {
  if (!count_call()) return {};
  const size_t line =
      begin_line("read_handle " + std::to_string(handle) + " " + std::to_string(count));
  dos::Result result = lacking(0x3F);
  if (!dos1()) {
    const auto file = file_of(handle);
    if (!file) {
      result = {dos::ERROR_INVALID_HANDLE, true};
    } else if (files_[*file].device == Device::Console) {
      result = {read_console_line(buffer, count), false};
    } else if (files_[*file].device != Device::DataFile) {
      result = {ERROR_ACCESS_DENIED, true};
    } else if (read_error_after_blocks_ && data_reads_ >= *read_error_after_blocks_) {
      // With a limit of 2 the first two data reads work and later ones fail. The count runs over
      // all data files together and includes reads that placed 0 bytes.
      result = {ERROR_READ_FAULT, true};
    } else {
      result = {read_data(files_[*file], buffer, count), false};
    }
  }
  // The run was still going at the top, so only the wait for a console line can have ended it; the
  // trace line then stays without a result.
  if (ended()) return {};
  trace_[line] += " -> " + outcome(result);
  return result;
}

uint16_t Machine::read_data(OpenFile& file, uint8_t* buffer, uint16_t count) {
  const std::string& content = contents_[file.content];
  // The position never passes the end, so the subtraction cannot wrap. Reading 600 bytes by 512
  // gives 512, then 88, then 0, which tells the caller that the data is over.
  const size_t placed = std::min<size_t>(count, content.size() - file.position);
  std::memcpy(buffer, content.data() + file.position, placed);
  file.position += placed;
  // Counts the bytes of the standard input data alone, not those of named disk files.
  if (file.content == 0) data_read_ += placed;
  ++data_reads_;
  return static_cast<uint16_t>(placed);
}

// Cooked console input: a whole line, echoed, handed out with CR LF.
uint16_t Machine::read_console_line(uint8_t* buffer, uint16_t count) {
  // What an earlier read left of a line is handed out before any new key is asked for. A finished
  // line holds at least CR LF, so an empty one also ends this loop.
  while (console_line_.empty()) {
    std::string line;
    for (;;) {
      const auto key = read_key_or_end();
      // The run has ended, and the part of the line typed so far is dropped.
      if (!key) return 0;
      if (*key == ENTER) break;
      if (*key == 0x08) {
        if (!line.empty()) {
          line.pop_back();
          // Steps back, blanks the cell and steps back again. On an empty line nothing is echoed,
          // so text before the line stays.
          for (uint8_t echo : {0x08, 0x20, 0x08}) output_to(dos::STANDARD_OUTPUT, echo);
        }
        continue;
      }
      const uint8_t typed = static_cast<uint8_t>(*key);
      // Echoed as a caret and a letter, 01h as ^A since 1 + 40h is 41h, while the line itself gets
      // the plain byte.
      if (typed < 0x20) {
        output_to(dos::STANDARD_OUTPUT, '^');
        output_to(dos::STANDARD_OUTPUT, static_cast<uint8_t>(typed + '@'));
      } else {
        output_to(dos::STANDARD_OUTPUT, typed);
      }
      line.push_back(static_cast<char>(typed));
    }
    output_to(dos::STANDARD_OUTPUT, '\r');
    output_to(dos::STANDARD_OUTPUT, '\n');
    console_line_ = line + "\r\n";
  }
  // A count of 3 on "abcd" gives "abc" now and "d" with CR LF at the next read.
  const size_t placed = std::min<size_t>(count, console_line_.size());
  std::memcpy(buffer, console_line_.data(), placed);
  console_line_.erase(0, placed);
  return static_cast<uint16_t>(placed);
}

dos::Result Machine::write_handle(dos::Handle handle, const uint8_t* data, uint16_t count) {
  if (!count_call()) return {};
  dos::Result result = lacking(0x40);
  if (!dos1()) {
    if (!file_of(handle)) {
      result = {dos::ERROR_INVALID_HANDLE, true};
    } else {
      // Bytes for a device that output_to drops, such as the printer, still count as written.
      for (uint16_t i = 0; i < count; ++i) output_to(handle, data[i]);
      // Recorded by handle number, whatever device is behind it.
      if (handle == dos::STANDARD_ERROR) handle2_bytes_.append(data, data + count);
      result = {count, false};
    }
  }
  trace_.push_back("write_handle " + std::to_string(handle) + " " +
                   quoted(std::string(data, data + count)) + " -> " + outcome(result));
  return result;
}

void Machine::display_output(uint8_t byte) {
  if (!count_call()) return;
  trace_.push_back("display_output " + hex(byte));
  // Must come before the break test: a Ctrl-C timed for output 5 enters the buffer here and ends
  // the run before the fifth byte is shown.
  keyboard_.before_output(++outputs_);
  if (check_break()) return;
  output_to(dos::STANDARD_OUTPUT, byte);
}

uint8_t Machine::flush_and_read_key() {
  if (!count_call()) return 0;
  const size_t line = begin_line("flush_and_read_key");
  // The screen is copied before the wait, so the record holds what the user sees when asked for a
  // key.
  pauses_.push_back({screen_});
  // Drops a Ctrl-C typed ahead as well, so only a key pressed from now on can end the pause.
  keyboard_.flush();
  uint8_t key = 0;
  const auto file = file_of(dos::STANDARD_INPUT);
  if (file && files_[*file].device == Device::Console) {
    // When the setting lets Ctrl-C through, the pager receives it as key 03h; Ctrl-Break still
    // ends the run.
    const auto pressed = read_key_or_end(key_read_passes_ctrl_c_);
    if (!pressed) return 0;
    key = static_cast<uint8_t>(*pressed);
  } else if (file && files_[*file].device == Device::DataFile) {
    // An unbound standard input takes its "key" from the data.
    uint8_t byte = 0x1A;
    // Takes one byte away from the data, moving the position shared with any duplicate; at the end
    // of the data the key is 1Ah.
    key = read_data(files_[*file], &byte, 1) ? byte : 0x1A;
  }
  trace_[line] += " -> " + hex(key);
  return key;
}

void Machine::output_to(dos::Handle handle, uint8_t byte) {
  // Writing to a closed handle does nothing and reports nothing; callers that owe the program an
  // error test the handle themselves.
  const auto file = file_of(handle);
  if (!file) return;
  switch (files_[*file].device) {
    case Device::Console: screen_.teletype(byte); break;
    case Device::StdoutFile: stdout_file_.push_back(static_cast<char>(byte)); break;
    default: break;
  }
}

// True means that the run has just ended, and the caller must return without doing its work.
bool Machine::check_break() {
  if (!keyboard_.take_break()) return false;
  end_by_break();
  return true;
}

void Machine::end_by_break() {
  // The echo goes through handle 1, so it lands in the file when standard output is redirected.
  for (uint8_t echo : {'^', 'C', '\r', '\n'}) output_to(dos::STANDARD_OUTPUT, echo);
  finish(EndKind::CtrlC);
}

// An empty result means that the run is over, either for lack of keys or by a break, so callers
// must stop without using a key.
std::optional<Key> Machine::read_key_or_end(bool passing_ctrl_c) {
  const auto key = keyboard_.read();
  if (!key) {
    finish(EndKind::WaitingForKey);
  } else if (is_break(*key) && !(passing_ctrl_c && *key == CTRL_C)) {
    end_by_break();
    return std::nullopt;
  }
  return key;
}

// ---- BIOS video ------------------------------------------------------------

bios::VideoMode Machine::get_video_mode() {
  // As with the version, the mode is answered even after the end, so the caller gets a usable
  // width.
  count_call();
  const bios::VideoMode mode{screen_.width() == 40 ? VIDEO_MODE_40 : VIDEO_MODE_80, screen_.width(),
                             0};
  trace_.push_back("get_video_mode -> " + hex(mode.mode) + " " + std::to_string(mode.columns) +
                   " " + std::to_string(mode.page));
  return mode;
}

void Machine::set_cursor(uint8_t page, uint8_t row, uint8_t column) {
  if (!count_call()) return;
  trace_.push_back("set_cursor " + std::to_string(page) + " " + std::to_string(row) + " " +
                   std::to_string(column));
  // Only page 0 is modelled: calls for other pages are traced but change nothing on the screen.
  if (page == 0) screen_.set_cursor(row, column);
}

void Machine::write_char_attr(uint8_t page, uint8_t character, uint8_t attribute, uint16_t count) {
  if (!count_call()) return;
  trace_.push_back("write_char_attr " + std::to_string(page) + " " + hex(character) + " " +
                   hex(attribute) + " " + std::to_string(count));
  if (page == 0) screen_.write_cells(character, attribute, count);
}

void Machine::write_char(uint8_t page, uint8_t character, uint16_t count) {
  if (!count_call()) return;
  trace_.push_back("write_char " + std::to_string(page) + " " + hex(character) + " " +
                   std::to_string(count));
  if (page == 0) screen_.write_characters(character, count);
}

std::string describe(const End& end) {
  switch (end.kind) {
    case EndKind::Running: return "running";
    case EndKind::Status: return "status " + std::to_string(end.status);
    case EndKind::CtrlC: return "ctrl-c";
    case EndKind::TerminateProgram: return "dos 1 terminate";
    case EndKind::WaitingForKey: return "waiting for a key";
    case EndKind::CallBudget: return "call budget spent";
  }
  // Reached only by a value outside the enumeration.
  return "?";
}

}  // namespace model
