// The DOS services of system/dos.hpp as real INT 21h and INT 20h calls.
#include "system/dos.hpp"

#include "system/pc/software_interrupt.hpp"

namespace dos {

namespace {

using pc::Changes;
using pc::high_byte;
using pc::low_byte;

inline constexpr uint8_t DOS_SERVICES = 0x21;
inline constexpr uint8_t DOS_1_TERMINATE = 0x20;

template <Changes changes = Changes::Nothing>
[[gnu::always_inline]] inline pc::Registers call(const pc::Request& request) {
  return pc::software_interrupt<DOS_SERVICES, changes>(request);
}

// With carry set, AX holds the DOS error code instead of an answer, so callers must test carry
// first.
template <Changes changes = Changes::Nothing>
[[gnu::always_inline]] inline Result handle_call(const pc::Request& request) {
  const pc::Registers answer = call<changes>(request);
  return {answer.ax, answer.carry};
}

}  // namespace

// Placed at 80h by the linker script: the program segment prefix lies below
// the image in the one segment.
extern "C" uint8_t psp_command_tail[COMMAND_TAIL_SIZE];

uint8_t* command_tail() {
  return psp_command_tail;
}

Version get_version() {
  // DOS 2 and later answer in BX and CX too; DOS 1 lacks the call and
  // answers AL = 0.
  const pc::Registers answer = call<Changes::BxCx>({.ah = 0x30});
  // AL is the major version and AH the minor: DOS 3.30 answers AX = 1E03h, giving 3 and 30.
  return {low_byte(answer.ax), high_byte(answer.ax)};
}

void display_string(const char* text) {
  // DOS prints up to a '$', which the text must contain. Memory makes the compiler finish its
  // stores to the text before the interrupt.
  call<Changes::Memory>({.ah = 0x09, .dx = text});
}

void terminate_with_return_code(uint8_t status) {
  call({.ah = 0x4C, .al = status});
}

void terminate_program() {
  pc::software_interrupt<DOS_1_TERMINATE, Changes::Nothing>({});
  __builtin_unreachable();
}

Result duplicate_handle(Handle handle) {
  return handle_call({.ah = 0x45, .bx = handle});
}

Result close_handle(Handle handle) {
  return handle_call({.ah = 0x3E, .bx = handle});
}

Result open_file(const char* name, Access access) {
  return handle_call<Changes::Memory>({.ah = 0x3D, .al = static_cast<uint8_t>(access), .dx = name});
}

Result read_handle(Handle handle, void* buffer, uint16_t count) {
  // On success AX is the number of bytes read, which may be less than count and is 0 at end of
  // file.
  return handle_call<Changes::Memory>({.ah = 0x3F, .bx = handle, .cx = count, .dx = buffer});
}

Result write_handle(Handle handle, const void* data, uint16_t count) {
  return handle_call<Changes::Memory>({.ah = 0x40, .bx = handle, .cx = count, .dx = data});
}

void display_output(uint8_t byte) {
  call({.ah = 0x02, .dl = byte});
}

// The count is tested only after a byte is out, so it must be at least 1: 0 would wrap to FFFFh
// and keep going.
void display_output_run(const uint8_t* bytes, uint16_t count) {
  do display_output(*bytes++);
  while (--count != 0);
}

uint8_t flush_and_read_key() {
  // 0Ch empties the keyboard buffer, then runs the service named in AL: 08h waits for a key
  // without echo and returns it in AL.
  return low_byte(call({.ah = 0x0C, .al = 0x08}).ax);
}

}  // namespace dos
