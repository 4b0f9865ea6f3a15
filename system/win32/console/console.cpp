#include "system/win32/console/console.hpp"

#include "system/win32/console/escape_text.hpp"

namespace win32 {

Console console;

namespace {

// Read and write both: the key wait flushes the input, and the banner reads
// the screen buffer's geometry.
HANDLE open_device(const wchar_t* name) {
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

bool standard_output_is_console() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

HANDLE open_console_input() {
  const HANDLE input = open_device(L"CONIN$");
  if (input != INVALID_HANDLE_VALUE) console.input = input;
  return input;
}

HANDLE open_console_output() {
  const HANDLE output = open_device(L"CONOUT$");
  if (output == INVALID_HANDLE_VALUE) return output;
  console.output = output;
  CONSOLE_SCREEN_BUFFER_INFO found;
  if (GetConsoleScreenBufferInfo(output, &found)) console.found_attribute = found.wAttributes;
  DWORD mode = 0;
  if (GetConsoleMode(output, &mode)) {
    console.reads_escapes = (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
    // The flag counts only where the console reads escape sequences.
    console.returns_at_lf = !console.reads_escapes || (mode & DISABLE_NEWLINE_AUTO_RETURN) == 0;
  }
  if (console.reads_escapes) read_escape_text_in_code_page(GetConsoleOutputCP());
  return output;
}

void restore_console() {
  if (console.output != INVALID_HANDLE_VALUE)
    SetConsoleTextAttribute(console.output, console.found_attribute);
}

}  // namespace win32
