// Turns a fuzzer's bytes into a simulated PC to run the pager on.
//
// Layout, every field optional from the end (missing bytes read as 0):
//   width       1 byte: the screen's columns, 0 meaning 80
//   version     1 byte: DOS major in the low 3 bits, minor in the rest
//   switches    1 byte: see the SWITCH_ constants
//   read_after  1 byte: blocks read before reads fail (with SWITCH_READ_ERROR)
//   more        with SWITCH_MORE, 1 byte: see the MORE_ constants, each
//               followed by its own fields, in their order:
//     rows      with MORE_ROWS, 1 byte: the BIOS data area's rows byte
//     operands  with MORE_OPERANDS: 1 count byte (mod 128), then the
//               command tail's text; 1 count byte (mod 4) of files on the
//               drive, named A, B, C and D, then per file its size (2
//               bytes, little-endian, mod 2048) and its bytes
//   type-ahead  1 count byte (mod 32), then one byte per key
//   pressed     1 count byte, then one byte per key
//   timed       1 count byte (mod 32), then per key: the output number
//               (2 bytes, little-endian) before which it is typed, and the key
//   data        the rest: the file on standard input
// A key byte 0 stands for Ctrl-Break; any other is that ASCII code.
#pragma once

#include <cstddef>
#include <cstdint>

#include "system/model/machine.hpp"

namespace fuzz {

inline constexpr uint8_t SWITCH_STDIN_CONSOLE = 0x01;
inline constexpr uint8_t SWITCH_STDOUT_FILE = 0x02;
inline constexpr uint8_t SWITCH_HANDLE0_CLOSED = 0x04;
inline constexpr uint8_t SWITCH_HANDLE_TABLE_FULL = 0x08;
inline constexpr uint8_t SWITCH_CONSOLE_MISSING = 0x10;
inline constexpr uint8_t SWITCH_CLOSES_FAIL = 0x20;
inline constexpr uint8_t SWITCH_READ_ERROR = 0x40;
inline constexpr uint8_t SWITCH_MORE = 0x80;

inline constexpr uint8_t MORE_ROWS = 0x01;
inline constexpr uint8_t MORE_KEY_READ_PASSES_CTRL_C = 0x02;
inline constexpr uint8_t MORE_OPERANDS = 0x04;

// The names the drive's files are given, in their order.
inline constexpr const char* DISK_FILE_NAMES[] = {"A", "B", "C", "D"};

// The faults that stop the console binding whenever they are on.
inline constexpr uint8_t BINDING_FAULTS =
    SWITCH_HANDLE0_CLOSED | SWITCH_HANDLE_TABLE_FULL | SWITCH_CONSOLE_MISSING | SWITCH_CLOSES_FAIL;

struct MachineInput {
  model::MachineConfig config;
  uint8_t switches = 0;
};

MachineInput decode_machine_input(const uint8_t* bytes, size_t size);

// Every key of the configuration, typed ahead, pressed or typed during output.
bool types_break(const model::MachineConfig& config);

}  // namespace fuzz
