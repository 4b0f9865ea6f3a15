/*
 * Builds and writes one-line messages using fixed buffers only. write_error_line puts the
 * program's name before the parts and passes them to write_line, which asks once whether the
 * target is a console and then has write_part send each part and the line end. system_error_text
 * supplies the reason that callers place among the parts.
 */
#include "system/win32/ending/messages.hpp"

namespace win32 {

namespace {

bool write_bytes(HANDLE target, const char* bytes, DWORD count) {
  while (count != 0) {
    DWORD written = 0;
    if (!WriteFile(target, bytes, count, &written, nullptr) || written == 0) return false;
    bytes += written;
    count -= written;
  }
  return true;
}

bool write_part(HANDLE target, bool console, const wchar_t* text) {
  int length = 0;
  while (text[length] != 0) ++length;
  if (length == 0) return true;
  if (console) {
    DWORD written = 0;
    // The one call has to take the whole part; a shorter write counts as a failure.
    return WriteConsoleW(target, text, static_cast<DWORD>(length), &written, nullptr) != 0 &&
           written == static_cast<DWORD>(length);
  }
  // A part at a time through a buffer of its own: a name may be long.
  char utf8[1024];
  for (int start = 0; start < length;) {
    // A UTF-16 unit gives at most 3 bytes of UTF-8, so 256 units need no more than 768 of the
    // 1024. Giving up half a pair leaves 255, so the loop still moves on.
    int take = length - start < 256 ? length - start : 256;
    // A pair is never split between two conversions.
    if (take < length - start && text[start + take - 1] >= 0xD800 &&
        text[start + take - 1] < 0xDC00)
      --take;
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text + start, take, utf8, sizeof utf8, nullptr, nullptr);
    if (bytes <= 0 || !write_bytes(target, utf8, static_cast<DWORD>(bytes))) return false;
    start += take;
  }
  return true;
}

}  // namespace

bool write_line(HANDLE target, const wchar_t* const* parts, int count) {
  DWORD mode = 0;
  const bool console = GetConsoleMode(target, &mode) != 0;
  for (int i = 0; i < count; ++i)
    if (!write_part(target, console, parts[i])) return false;
  return write_part(target, console, L"\r\n");
}

void write_error_line(const wchar_t* const* parts, int count) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  constexpr int MOST = 8;
  const wchar_t* line[MOST + 1] = {L"BRAMTOK: "};
  // Parts past the eighth are dropped. The prefix is counted too: 3 parts make a line of 4.
  for (int i = 0; i < count && i < MOST; ++i) line[i + 1] = parts[i];
  write_line(error, line, (count < MOST ? count : MOST) + 1);
}

// The text lives in one static buffer that the next call overwrites, so it must be used before
// then. A failed lookup has length 0 and gives an empty string.
const wchar_t* system_error_text(DWORD error) {
  static wchar_t text[512];
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                     text, sizeof text / sizeof text[0], nullptr);
  // Trimmed so that the text can stand inside a line: "Access is denied." with its CR LF loses
  // three characters, the full stop among them.
  DWORD end = length;
  while (end > 0 && (text[end - 1] == L'\r' || text[end - 1] == L'\n' || text[end - 1] == L' ' ||
                     text[end - 1] == L'.'))
    --end;
  text[end] = 0;
  return text;
}

}  // namespace win32
