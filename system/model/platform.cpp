// The DOS and BIOS services of system/dos.hpp and system/bios.hpp on the
// simulated PC: each call goes to the machine of the running program, and
// the program's end unwinds back to run_program.
#include "system/bios.hpp"
#include "system/dos.hpp"
#include "system/model/run.hpp"

namespace model {

namespace {

Machine* running = nullptr;  // the machine of the program now in run_program
CallObserver observer = nullptr;

struct ProgramEnded {};

Machine& machine() {
  return *running;
}

// Every service goes through here: once the machine says the program has
// ended, control goes back to the harness.
void after_void() {
  if (observer) observer(*running);
  if (running->ended()) throw ProgramEnded{};
}

template <typename Result>
Result after(Result result) {
  after_void();
  return result;
}

}  // namespace

void run_program(Machine& program_machine, void (*entry)(), CallObserver call_observer) {
  running = &program_machine;
  observer = call_observer;
  try {
    entry();
  } catch (const ProgramEnded&) {
  }
  running = nullptr;
  observer = nullptr;
}

}  // namespace model

using model::after;
using model::after_void;
using model::machine;

namespace dos {

Version get_version() {
  return after(machine().get_version());
}
void display_string(const char* text) {
  machine().display_string(text), after_void();
}
void terminate_with_return_code(uint8_t status) {
  machine().terminate_with_return_code(status), after_void();
}
void terminate_program() {
  machine().terminate_program();
  after_void();
  throw model::ProgramEnded{};  // INT 20h ends whatever the machine says
}
Result duplicate_handle(Handle handle) {
  return after(machine().duplicate_handle(handle));
}
Result close_handle(Handle handle) {
  return after(machine().close_handle(handle));
}
Result open_file(const char* name, Access access) {
  return after(machine().open_file(name, access));
}
Result read_handle(Handle handle, void* buffer, uint16_t count) {
  return after(machine().read_handle(handle, static_cast<uint8_t*>(buffer), count));
}
Result write_handle(Handle handle, const void* data, uint16_t count) {
  return after(machine().write_handle(handle, static_cast<const uint8_t*>(data), count));
}
void display_output(uint8_t byte) {
  machine().display_output(byte), after_void();
}
void display_output_run(const uint8_t* bytes, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) display_output(bytes[i]);
}
uint8_t flush_and_read_key() {
  return after(machine().flush_and_read_key());
}
// Memory, not a call: nothing in the trace.
uint8_t* command_tail() {
  return machine().command_tail();
}

}  // namespace dos

namespace bios {

VideoMode get_video_mode() {
  return after(machine().get_video_mode());
}
// No call on a PC, which reads the BIOS data area, so none in the trace
// either.
uint8_t screen_rows() {
  return machine().screen().rows();
}
// The simulated PC's mode never changes under the program; no call either.
bool screen_resized() {
  return false;
}
void set_cursor(uint8_t page, uint8_t row, uint8_t column) {
  machine().set_cursor(page, row, column), after_void();
}
void write_char_attr(uint8_t page, uint8_t character, uint8_t attribute, uint16_t count) {
  machine().write_char_attr(page, character, attribute, count), after_void();
}
void write_char(uint8_t page, uint8_t character, uint16_t count) {
  machine().write_char(page, character, count), after_void();
}
void write_char_run(uint8_t page, uint8_t row, uint8_t column, const char* characters,
                    uint8_t count) {
  for (uint8_t i = 0; i < count; ++i) {
    write_char(page, static_cast<uint8_t>(characters[i]), 1);
    set_cursor(page, row, static_cast<uint8_t>(column + i + 1));
  }
}

}  // namespace bios
