// The DOS services of system/dos.hpp as real INT 21h and INT 20h calls.
#include "system/dos.hpp"

#include "system/pc/software_interrupt.hpp"

namespace dos {

namespace {

using pc::high_byte;
using pc::low_byte;
using pc::word;

inline constexpr uint8_t DOS_SERVICES = 0x21;
inline constexpr uint8_t DOS_1_TERMINATE = 0x20;

// Near pointers: a .COM program's data shares its one segment with DS.
uint16_t offset_of(const void* data) {
  return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(data));
}

[[gnu::always_inline]] inline pc::Registers call(const pc::Request& request) {
  return pc::software_interrupt<DOS_SERVICES>(request);
}

Result handle_call(const pc::Request& request) {
  const pc::Registers answer = call(request);
  return {answer.ax, answer.carry};
}

}  // namespace

Version get_version() {
  const pc::Registers answer = call({.ax = word(0x30, 0)});
  return {low_byte(answer.ax), high_byte(answer.ax)};
}

void display_string(const char* text) {
  call({.ax = word(0x09, 0), .dx = offset_of(text)});
}

void terminate_with_return_code(uint8_t status) {
  call({.ax = word(0x4C, status)});
}

void terminate_program() {
  pc::software_interrupt<DOS_1_TERMINATE>({});
  __builtin_unreachable();
}

Result duplicate_handle(Handle handle) {
  return handle_call({.ax = word(0x45, 0), .bx = handle});
}

Result close_handle(Handle handle) {
  return handle_call({.ax = word(0x3E, 0), .bx = handle});
}

Result open_file(const char* name, Access access) {
  return handle_call({.ax = word(0x3D, static_cast<uint8_t>(access)), .dx = offset_of(name)});
}

Result read_handle(Handle handle, void* buffer, uint16_t count) {
  return handle_call({.ax = word(0x3F, 0), .bx = handle, .cx = count, .dx = offset_of(buffer)});
}

Result write_handle(Handle handle, const void* data, uint16_t count) {
  return handle_call({.ax = word(0x40, 0), .bx = handle, .cx = count, .dx = offset_of(data)});
}

void display_output(uint8_t byte) {
  call({.ax = word(0x02, 0), .dx = byte});
}

uint8_t flush_and_read_key() {
  return low_byte(call({.ax = word(0x0C, 0x08)}).ax);
}

}  // namespace dos
