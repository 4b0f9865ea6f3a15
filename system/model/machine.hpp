// A simulated PC for tests: DOS's handle table and devices, the console,
// the keyboard and the video BIOS, with a trace of every call made to them.
// The methods are the services themselves; they never unwind, so a
// runner that decodes real registers can drive them as well as the linked
// platform functions do.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "system/bios.hpp"
#include "system/dos.hpp"
#include "system/model/keyboard.hpp"
#include "system/model/screen.hpp"

namespace model {

inline constexpr size_t HANDLE_COUNT = 20;
inline constexpr uint16_t ERROR_ACCESS_DENIED = 0x05;
inline constexpr uint16_t ERROR_READ_FAULT = 0x1E;

// A file on the current drive, which the program may open by its name.
struct DiskFile {
  std::string name;  // found whatever the case of the name asked for
  std::string bytes;
};

// The program segment prefix's command tail for `text`, as DOS leaves it at
// 80h: the length, the text, a CR; at most 126 bytes of the text are kept.
std::array<uint8_t, dos::COMMAND_TAIL_SIZE> command_tail_for(const std::string& text);

struct MachineConfig {
  std::string command_tail;     // the text after the program's name, as DOS passes it
  std::vector<DiskFile> files;  // on the current drive
  std::string data;             // the file on standard input
  bool stdin_console = false;   // standard input not redirected: the data is typed
  bool stdout_file = false;     // standard output redirected to a file
  uint8_t width = 80;           // columns: 40 is mode 1, any other width mode 3
  // The byte at 0040:0084 of the BIOS data area: the rows less one on an EGA
  // or later (24, 27, 42, 49 ...), 0 on an MDA or a CGA. The screen shows that
  // many rows and one, or 25 where the byte is below 24 or FFh.
  uint8_t bios_rows_byte = 24;
  dos::Version version{5, 0};   // below 2: DOS 1, which lacks the handle calls and 4Ch
  std::vector<Key> type_ahead;  // typed before the program started
  std::vector<Key> keys;        // pressed one by one whenever the program waits
  std::vector<TimedKey> keys_during_output;
  bool handle0_closed = false;     // fault: nothing inherited on standard input
  bool handle_table_full = false;  // fault: every free handle taken before start
  bool console_missing = false;    // fault: no device answers to "CON"
  bool closes_fail = false;        // fault: close reports an invalid handle and frees nothing
  // The key wait's console read hands Ctrl-C over as 03h and does not act on
  // it, as DOSBox's does.
  bool key_read_passes_ctrl_c = false;
  std::optional<unsigned> read_error_after_blocks;  // fault: reads fail after this many
  size_t call_budget = 20'000'000;                  // a run-away guard
};

enum class EndKind {
  Running,
  Status,            // 4Ch with a return code
  CtrlC,             // DOS's default Ctrl-C handling
  TerminateProgram,  // INT 20h: the DOS 1 way
  WaitingForKey,     // a key wait with no key left to press
  CallBudget,        // the run-away guard
};

struct End {
  EndKind kind = EndKind::Running;
  uint8_t status = 0;
  bool operator==(const End&) const = default;
};

struct Snapshot {
  Screen screen;
  bool operator==(const Snapshot&) const = default;
};

class Machine {
 public:
  explicit Machine(const MachineConfig& config);

  // DOS services.
  dos::Version get_version();
  void display_string(const char* text);
  void terminate_with_return_code(uint8_t status);
  void terminate_program();
  dos::Result duplicate_handle(dos::Handle handle);
  dos::Result close_handle(dos::Handle handle);
  dos::Result open_file(const char* name, dos::Access access);
  dos::Result read_handle(dos::Handle handle, uint8_t* buffer, uint16_t count);
  dos::Result write_handle(dos::Handle handle, const uint8_t* data, uint16_t count);
  void display_output(uint8_t byte);
  uint8_t flush_and_read_key();
  // Not a call: the prefix's command tail, which the program may write over.
  uint8_t* command_tail() { return command_tail_.data(); }

  // BIOS video services.
  bios::VideoMode get_video_mode();
  void set_cursor(uint8_t page, uint8_t row, uint8_t column);
  void write_char_attr(uint8_t page, uint8_t character, uint8_t attribute, uint16_t count);
  void write_char(uint8_t page, uint8_t character, uint16_t count);

  // For a runner to log a call the machine does not know.
  void record(std::string line) { trace_.push_back(std::move(line)); }

  bool ended() const { return end_.kind != EndKind::Running; }
  const End& end() const { return end_; }
  const Screen& screen() const { return screen_; }
  const std::vector<Snapshot>& pauses() const { return pauses_; }
  const std::vector<std::string>& trace() const { return trace_; }
  const std::string& stdout_file() const { return stdout_file_; }
  const std::string& handle2_bytes() const { return handle2_bytes_; }
  // Bytes of standard input's file read so far.
  size_t data_read() const { return data_read_; }

 private:
  enum class Device : uint8_t { Console, DataFile, StdoutFile, Aux, Printer };
  struct OpenFile {  // what a handle refers to; duplicates share one
    Device device;
    unsigned users;
    size_t content = 0;   // a data file's bytes: 0 standard input's, then the disk's in order
    size_t position = 0;  // shared by every handle on it
  };

  bool dos1() const { return version_.major < 2; }
  bool count_call();
  size_t begin_line(std::string call);
  void finish(EndKind kind, uint8_t status = 0);
  std::optional<size_t> file_of(dos::Handle handle) const;
  std::optional<dos::Handle> lowest_free_handle() const;
  dos::Handle install(size_t file, dos::Handle handle);
  size_t new_file(Device device, size_t content = 0);
  std::optional<size_t> disk_file(const char* name) const;
  void output_to(dos::Handle handle, uint8_t byte);
  bool check_break();
  void end_by_break();
  std::optional<Key> read_key_or_end(bool passing_ctrl_c = false);
  uint16_t read_data(OpenFile& file, uint8_t* buffer, uint16_t count);
  uint16_t read_console_line(uint8_t* buffer, uint16_t count);

  dos::Version version_;
  Screen screen_;
  Keyboard keyboard_;
  bool console_missing_;
  bool closes_fail_;
  bool key_read_passes_ctrl_c_;
  std::optional<unsigned> read_error_after_blocks_;
  size_t call_budget_;

  std::vector<OpenFile> files_;                                // DOS's open file table
  std::array<std::optional<size_t>, HANDLE_COUNT> handles_{};  // the program's handles
  std::vector<std::string> contents_;  // standard input's file, then the disk's
  std::vector<std::string> disk_names_;
  std::array<uint8_t, dos::COMMAND_TAIL_SIZE> command_tail_;
  size_t data_read_ = 0;
  unsigned data_reads_ = 0;   // successful reads of the data files so far
  std::string console_line_;  // typed line not yet handed out
  size_t outputs_ = 0;        // display output calls so far
  size_t calls_ = 0;
  std::string stdout_file_;       // what reached the redirected standard output
  std::string handle2_bytes_;     // what was written to handle 2
  std::vector<Snapshot> pauses_;  // the screen at each key wait
  std::vector<std::string> trace_;
  End end_;
};

// The run's end as one line: "status 0", "ctrl-c", ...
std::string describe(const End& end);

}  // namespace model
