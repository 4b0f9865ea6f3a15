// The DOS services on the Windows console, each handing over to the part of
// the layer that carries it out. "CON" is CONIN$ to read and CONOUT$ to write.
#include "system/dos.hpp"

#include <windows.h>

#include "system/win32/console/console.hpp"
#include "system/win32/console/key_wait.hpp"
#include "system/win32/console/text_output.hpp"
#include "system/win32/data/input_files.hpp"
#include "system/win32/data/line_ends.hpp"
#include "system/win32/ending/ending.hpp"
#include "system/win32/handles.hpp"

namespace {

// DOS error codes; <windows.h> takes the names as macros of its own.
constexpr uint16_t DOS_FILE_NOT_FOUND = 0x02;
constexpr uint16_t DOS_TOO_MANY_OPEN_FILES = 0x04;
constexpr uint16_t DOS_ACCESS_DENIED = 0x05;
constexpr uint16_t DOS_INVALID_HANDLE = 0x06;
constexpr uint16_t DOS_READ_FAULT = 0x1E;
constexpr uint8_t CTRL_C = 0x03;

dos::Handle data_number = 0xFFFF;

constexpr dos::Result failed(uint16_t error) {
  return dos::Result{error, true};
}

constexpr dos::Result succeeded(uint32_t value) {
  return dos::Result{static_cast<uint16_t>(value), false};
}

bool is_console_name(const char* name) {
  return (name[0] | 0x20) == 'c' && (name[1] | 0x20) == 'o' && (name[2] | 0x20) == 'n' &&
         name[3] == 0;
}

}  // namespace

namespace dos {

// The files named on the command line are the layer's own (main.cpp): the
// pager is given none.
uint8_t* command_tail() {
  static uint8_t empty[COMMAND_TAIL_SIZE] = {0, '\r'};
  return empty;
}

// The console's host is at least as new as DOS 5's.
Version get_version() {
  return Version{5, 0};
}

void display_string(const char* text) {
  uint16_t length = 0;
  while (text[length] != '$' && text[length] != 0) ++length;
  write_handle(STANDARD_OUTPUT, text, length);
}

void terminate_with_return_code(uint8_t status) {
  win32::end_program(status);
}

void terminate_program() {
  win32::end_program(0);
}

// The pager duplicates standard input to read its data: the files named
// stand in for it, one after the other.
Result duplicate_handle(Handle handle) {
  if (handle != STANDARD_INPUT) return failed(DOS_INVALID_HANDLE);
  if (!win32::take_lowest_free(win32::data_handle(), data_number))
    return failed(DOS_TOO_MANY_OPEN_FILES);
  return succeeded(data_number);
}

Result close_handle(Handle handle) {
  return win32::free_number(handle) ? succeeded(0) : failed(DOS_INVALID_HANDLE);
}

Result open_file(const char* name, Access access) {
  if (!is_console_name(name)) return failed(DOS_FILE_NOT_FOUND);
  const HANDLE device =
      access == Access::Read ? win32::open_console_input() : win32::open_console_output();
  if (device == INVALID_HANDLE_VALUE) return failed(DOS_ACCESS_DENIED);
  Handle number = 0;
  if (!win32::take_lowest_free(device, number)) return failed(DOS_TOO_MANY_OPEN_FILES);
  return succeeded(number);
}

Result read_handle(Handle handle, void* buffer, uint16_t count) {
  if (handle == data_number) {
    // The text so far is shown before a read that may wait, on a pipe or on
    // typed text.
    win32::flush_console_text();
    uint8_t* const bytes = static_cast<uint8_t*>(buffer);
    const int32_t got = win32::console.returns_at_lf ? win32::read_data_as_shown(bytes, count)
                                                     : win32::read_data(bytes, count);
    return got < 0 ? failed(DOS_READ_FAULT) : succeeded(static_cast<uint32_t>(got));
  }
  DWORD got = 0;
  if (!ReadFile(win32::handle_for(handle), buffer, count, &got, nullptr))
    return failed(DOS_READ_FAULT);
  return succeeded(got);
}

Result write_handle(Handle handle, const void* data, uint16_t count) {
  // The pager writes to standard error only to report a failed read: the
  // line naming what could not be read stands for the DOS wording.
  if (handle == STANDARD_ERROR && win32::report_read_failure()) return succeeded(count);
  if (handle == STANDARD_OUTPUT) win32::flush_console_text();
  DWORD written = 0;
  if (!WriteFile(win32::handle_for(handle), data, count, &written, nullptr))
    return failed(DOS_ACCESS_DENIED);
  return succeeded(written);
}

void display_output(uint8_t byte) {
  win32::show_text(&byte, 1);
}

void display_output_run(const uint8_t* bytes, uint16_t count) {
  win32::show_text(bytes, count);
}

uint8_t flush_and_read_key() {
  win32::flush_console_text();
  const uint8_t key = win32::wait_for_key();
  // Where the console hands Ctrl-C over as a key, it still ends the program.
  if (key == CTRL_C) win32::end_by_ctrl_c();
  return key;
}

}  // namespace dos
