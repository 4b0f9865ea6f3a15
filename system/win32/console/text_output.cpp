/*
 * Collects the pager's bytes in one buffer and writes them to the console in the order they came.
 * Text goes through the escape reader or straight to put_console_bytes, which fills the buffer,
 * and the flush hands it to write_all. At a pause or at the end the escape reader is called before
 * the flush, so that whatever it still adds is written too.
 */
#include "system/win32/console/text_output.hpp"

#include <windows.h>

#include "system/win32/console/console.hpp"
#include "system/win32/console/escape_text.hpp"
#include "system/win32/ending/ending.hpp"

namespace win32 {

namespace {

constexpr uint32_t BUFFER_SIZE = 4096;
uint8_t buffer[BUFFER_SIZE];
uint32_t filled = 0;

// Taken around each write to the console; the Ctrl-C handler takes it and
// never gives it back.
SRWLOCK writing = SRWLOCK_INIT;

void write_all(const uint8_t* bytes, uint32_t count) {
  AcquireSRWLockExclusive(&writing);
  while (count != 0) {
    DWORD written = 0;
    if (!WriteConsoleA(console.output, bytes, count, &written, nullptr) || written == 0) {
      ReleaseSRWLockExclusive(&writing);
      fail_with_system_error(L"cannot write to the console");
    }
    bytes += written;
    count -= written;
  }
  ReleaseSRWLockExclusive(&writing);
}

}  // namespace

void show_text(const uint8_t* bytes, uint32_t count) {
  if (console.reads_escapes) return show_text_bytes(bytes, count);
  put_console_bytes(bytes, count);
}

void put_console_bytes(const uint8_t* bytes, uint32_t count) {
  while (count != 0) {
    // A full buffer is written only when another byte comes: with 4090 held and 10 added, 6 fill
    // it, then it is flushed and the other 4 start the next.
    if (filled == BUFFER_SIZE) flush_console_text();
    const uint32_t room = BUFFER_SIZE - filled;
    const uint32_t part = count < room ? count : room;
    for (uint32_t i = 0; i < part; ++i) buffer[filled + i] = bytes[i];
    filled += part;
    bytes += part;
    count -= part;
  }
}

void flush_console_text() {
  if (filled == 0) return;
  const uint32_t count = filled;
  filled = 0;
  write_all(buffer, count);
}

void flush_text_before_cells() {
  if (console.reads_escapes) pause_escape_text();
  flush_console_text();
}

void finish_console_text() {
  if (console.reads_escapes) finish_escape_text();
  flush_console_text();
}

void stop_console_text() {
  // Held until the process ends: a writer on another thread stays blocked in write_all, and the
  // calling thread must not write text again, since the lock is not recursive.
  AcquireSRWLockExclusive(&writing);
}

}  // namespace win32
