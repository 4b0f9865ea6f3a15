/*
 * Moves the data from read_data to standard output in blocks of up to 65536 bytes until a read
 * gives 0. A failed read or write stops the copy, and what was written by then stays written.
 */
#include "system/win32/data/copy_through.hpp"

#include <windows.h>

#include "system/win32/data/input_files.hpp"
#include "system/win32/ending/messages.hpp"

namespace win32 {

namespace {

uint8_t block[65536];

// WriteFile may take only part of the bytes, as a pipe can, so the rest is offered again.
bool write_all(HANDLE output, const uint8_t* bytes, DWORD count) {
  while (count != 0) {
    DWORD written = 0;
    if (!WriteFile(output, bytes, count, &written, nullptr) || written == 0) return false;
    bytes += written;
    count -= written;
  }
  return true;
}

}  // namespace

uint8_t copy_through() {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  for (;;) {
    const int32_t got = read_data(block, sizeof block);
    if (got < 0) {
      report_read_failure();
      return 1;
    }
    if (got == 0) return 0;
    if (!write_all(output, block, static_cast<DWORD>(got))) {
      const wchar_t* reason = system_error_text(GetLastError());
      const wchar_t* parts[] = {L"cannot write to standard output: ", reason};
      write_error_line(parts, 2);
      return 1;
    }
  }
}

}  // namespace win32
