#include "system/win32/console/key_wait.hpp"

#include <windows.h>

#include "system/win32/console/console.hpp"
#include "system/win32/ending/ending.hpp"

namespace win32 {

namespace {

// FlushConsoleInputBuffer alone leaves keys typed ahead where the console
// turns typed bytes into events only while input is waited for (Wine's):
// what comes within a moment's wait is read as well, until nothing is left.
// Nobody types a key for the new page that soon after the banner shows.
constexpr DWORD TYPE_AHEAD_WAIT_MS = 50;

void throw_away_type_ahead() {
  FlushConsoleInputBuffer(console.input);
  for (;;) {
    if (WaitForSingleObject(console.input, TYPE_AHEAD_WAIT_MS) != WAIT_OBJECT_0) return;
    INPUT_RECORD records[16];
    DWORD read = 0;
    if (!ReadConsoleInputW(console.input, records, 16, &read) || read == 0) return;
  }
}

INPUT_RECORD next_record() {
  INPUT_RECORD record;
  DWORD read = 0;
  if (!ReadConsoleInputW(console.input, &record, 1, &read) || read != 1)
    fail_with_system_error(L"cannot read a key from the console");
  return record;
}

bool is_key_alone(WORD key) {
  switch (key) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL: return true;
    default: return false;
  }
}

bool is_key_down(const INPUT_RECORD& record) {
  return record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
         !is_key_alone(record.Event.KeyEvent.wVirtualKeyCode);
}

// The low half of a pair comes as a key event of its own: taken with the
// high half, so that it cannot go on to the next page's wait.
void take_low_surrogate() {
  for (;;) {
    const INPUT_RECORD record = next_record();
    if (is_key_down(record)) return;
  }
}

}  // namespace

uint8_t wait_for_key() {
  throw_away_type_ahead();
  for (;;) {
    const INPUT_RECORD record = next_record();
    if (!is_key_down(record)) continue;
    const WCHAR character = record.Event.KeyEvent.uChar.UnicodeChar;
    if (character >= 0xD800 && character < 0xDC00) take_low_surrogate();
    return character < 0x100 ? static_cast<uint8_t>(character) : 0;
  }
}

}  // namespace win32
