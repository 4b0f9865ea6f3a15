// The MS-DOS services (INT 21h and INT 20h) the pager calls, declared once.
// Each platform implements them in its own folder; the one linked in decides.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace dos {

using Handle = uint16_t;

inline constexpr Handle STANDARD_INPUT = 0;
inline constexpr Handle STANDARD_OUTPUT = 1;
inline constexpr Handle STANDARD_ERROR = 2;

// What a handle call leaves in AX and the carry flag: on carry, `value` is
// the DOS error code, otherwise the call's result.
struct Result {
  uint16_t value;
  bool carry;
};

// DOS error codes the model and the pager's callers meet.
inline constexpr uint16_t ERROR_FILE_NOT_FOUND = 0x02;
inline constexpr uint16_t ERROR_TOO_MANY_OPEN_FILES = 0x04;
inline constexpr uint16_t ERROR_INVALID_HANDLE = 0x06;

struct Version {
  uint8_t major;  // AL; 0 on DOS 1, which lacks the call
  uint8_t minor;  // AH
};

enum class Access : uint8_t { Read = 0, Write = 1 };

// The command tail's room in the program segment prefix, from 80h to FFh.
inline constexpr uint8_t COMMAND_TAIL_SIZE = 128;

// Not a service: the command tail as DOS leaves it at 80h of the program
// segment prefix: its length, then the text, then a CR. The program may
// write over it. A platform that takes its operands in a way of its own
// leaves it empty.
uint8_t* command_tail();

// 30h: get DOS version.
Version get_version();

// 09h: display string; `text` ends in '$', which is not shown.
void display_string(const char* text);

// 4Ch: terminate with return code. Returns only on DOS 1, which lacks it.
void terminate_with_return_code(uint8_t status);

// INT 20h: terminate the DOS 1 way, without a return code.
[[noreturn]] void terminate_program();

// 45h: duplicate handle; the new handle shares the file position.
Result duplicate_handle(Handle handle);

// 3Eh: close handle.
Result close_handle(Handle handle);

// 3Dh: open file; `name` ends in a zero byte. Gives the lowest free handle.
Result open_file(const char* name, Access access);

// 3Fh: read from handle; the value is the number of bytes placed, 0 at end.
Result read_handle(Handle handle, void* buffer, uint16_t count);

// 40h: write to handle; the value is the number of bytes written.
Result write_handle(Handle handle, const void* data, uint16_t count);

// 02h: display output of one byte through standard output.
void display_output(uint8_t byte);

// Not a service of its own: 02h for each of `count` bytes in turn, which a
// platform may take at once. The pager hands at least one, none below 20h
// but ESC.
void display_output_run(const uint8_t* bytes, uint16_t count);

// 0Ch with 08h: empty the type-ahead buffer, then read one key from
// standard input without echo.
uint8_t flush_and_read_key();

}  // namespace dos
