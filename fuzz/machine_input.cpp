/*
 * Decodes a flat byte string into a machine configuration for the fuzz targets, so that any input,
 * even an empty one, gives a usable machine. A cursor class hands out bytes in order and the
 * decoder takes each field from it in a fixed sequence, so moving one read shifts the meaning of
 * every byte after it. A separate predicate then tells the checks whether the decoded keys can
 * break off a run.
 */
#include "fuzz/machine_input.hpp"

#include <algorithm>
#include <iterator>

namespace fuzz {

namespace {

// These limits are used as moduli, so the largest value is one less: 31 keys typed ahead, 127 tail
// bytes.
constexpr size_t MAX_TYPE_AHEAD = 32;
constexpr size_t MAX_TIMED = 32;
constexpr size_t MAX_TAIL = 128;
constexpr size_t MAX_FILE = 2048;

class Reader {
 public:
  Reader(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}
  uint8_t byte() { return position_ < size_ ? bytes_[position_++] : 0; }
  uint16_t word() { return static_cast<uint16_t>(byte() | byte() << 8); }
  model::Key key() {
    const uint8_t code = byte();
    return code == 0 ? model::CTRL_BREAK : code;
  }
  // Stops at the end of the input instead of padding, since each missing byte would read as 0 and
  // add a Ctrl-Break.
  std::vector<model::Key> keys(size_t count) {
    std::vector<model::Key> keys;
    for (size_t i = 0; i < count && position_ < size_; ++i) keys.push_back(key());
    return keys;
  }
  // Clamps to what is left: asked for 100 bytes with 10 remaining, it returns 10.
  std::string bytes(size_t count) {
    const size_t start = std::min(position_, size_);
    const size_t taken = std::min(count, size_ - start);
    position_ = start + taken;
    return std::string(bytes_ + start, bytes_ + start + taken);
  }
  std::string rest() {
    const size_t start = std::min(position_, size_);
    position_ = size_;
    return std::string(bytes_ + start, bytes_ + size_);
  }
  bool done() const { return position_ >= size_; }

 private:
  const uint8_t* bytes_;
  size_t size_;
  size_t position_ = 0;
};

}  // namespace

MachineInput decode_machine_input(const uint8_t* bytes, size_t size) {
  Reader reader(bytes, size);
  MachineInput input;
  model::MachineConfig& config = input.config;
  const uint8_t width = reader.byte();
  config.width = width == 0 ? 80 : width;
  const uint8_t version = reader.byte();
  // For example, 53h gives major 3 and minor 10.
  config.version = {static_cast<uint8_t>(version & 0x07), static_cast<uint8_t>(version >> 3)};
  input.switches = reader.byte();
  // Taken even when read errors are off, so that switch does not shift later fields.
  const uint8_t read_after = reader.byte();
  config.stdin_console = input.switches & SWITCH_STDIN_CONSOLE;
  config.stdout_file = input.switches & SWITCH_STDOUT_FILE;
  config.handle0_closed = input.switches & SWITCH_HANDLE0_CLOSED;
  config.handle_table_full = input.switches & SWITCH_HANDLE_TABLE_FULL;
  config.console_missing = input.switches & SWITCH_CONSOLE_MISSING;
  config.closes_fail = input.switches & SWITCH_CLOSES_FAIL;
  if (input.switches & SWITCH_READ_ERROR) config.read_error_after_blocks = read_after;
  const uint8_t more = input.switches & SWITCH_MORE ? reader.byte() : 0;
  if (more & MORE_ROWS) config.bios_rows_byte = reader.byte();
  config.key_read_passes_ctrl_c = more & MORE_KEY_READ_PASSES_CTRL_C;
  if (more & MORE_OPERANDS) {
    config.command_tail = reader.bytes(reader.byte() % MAX_TAIL);
    const size_t files = reader.byte() % std::size(DISK_FILE_NAMES);
    for (size_t i = 0; i < files; ++i) {
      const size_t file_size = reader.word() % MAX_FILE;
      config.files.push_back({DISK_FILE_NAMES[i], reader.bytes(file_size)});
    }
  }
  config.type_ahead = reader.keys(reader.byte() % MAX_TYPE_AHEAD);
  config.keys = reader.keys(reader.byte());
  const size_t timed = reader.byte() % MAX_TIMED;
  // An entry begun with only one or two bytes left still gets added, its key read as 0 and so
  // Ctrl-Break.
  for (size_t i = 0; i < timed && !reader.done(); ++i) {
    const uint16_t output_number = reader.word();
    config.keys_during_output.push_back({output_number, reader.key()});
  }
  config.data = reader.rest();
  return input;
}

// check_run accepts a Ctrl-C end only when this is true, so a key list added to the configuration
// must be searched here too.
bool types_break(const model::MachineConfig& config) {
  const auto any_break = [](const std::vector<model::Key>& keys) {
    return std::any_of(keys.begin(), keys.end(), model::is_break);
  };
  return any_break(config.type_ahead) || any_break(config.keys) ||
         std::any_of(config.keys_during_output.begin(), config.keys_during_output.end(),
                     [](const model::TimedKey& timed) { return model::is_break(timed.key); });
}

}  // namespace fuzz
