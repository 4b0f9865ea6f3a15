// Runs a command in this console and writes what the console was before and
// after it to a report: the modes, the code pages, the cursor's size and
// visibility, the attribute of the next text, the window's size, and the
// command's status.
//   console_probe.exe REPORT [--escapes] [--resize COLUMNS ROWS] COMMAND...
// --escapes switches on the reading of escape sequences first, so that the
// command finds it on. --resize makes the console that size once a file
// named resize-now appears in the current folder, as a user resizing the
// window would: Wine's console does not follow its terminal's size.
#include <windows.h>

#include <stdio.h>
#include <wchar.h>

namespace {

void write_state(FILE* report, const char* when) {
  const HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  const HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  DWORD input_mode = 0, output_mode = 0;
  GetConsoleMode(input, &input_mode);
  GetConsoleMode(output, &output_mode);
  CONSOLE_CURSOR_INFO cursor = {};
  GetConsoleCursorInfo(output, &cursor);
  CONSOLE_SCREEN_BUFFER_INFO screen = {};
  GetConsoleScreenBufferInfo(output, &screen);
  fprintf(report,
          "%s: input mode %lx, output mode %lx, code pages %u/%u, cursor %lu %s, attribute %02x\n",
          when, input_mode, output_mode, GetConsoleCP(), GetConsoleOutputCP(), cursor.dwSize,
          cursor.bVisible ? "shown" : "hidden", screen.wAttributes);
  const SMALL_RECT& window = screen.srWindow;
  fprintf(report, "%s window: %d columns, %d rows\n", when, window.Right - window.Left + 1,
          window.Bottom - window.Top + 1);
  CloseHandle(input);
  CloseHandle(output);
}

// The command's Ctrl-C reaches every program of the console: this one waits
// for the command to end.
BOOL WINAPI keep_on(DWORD) {
  return TRUE;
}

// The command line after the operands this program takes.
wchar_t* command_after(wchar_t* line, int skipped) {
  bool quoted = false;
  for (int operand = 0; operand <= skipped; ++operand) {
    while (*line == L' ' || *line == L'\t') ++line;
    for (; *line != 0 && (quoted || (*line != L' ' && *line != L'\t')); ++line)
      if (*line == L'"') quoted = !quoted;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  return line;
}

struct Size {
  SHORT columns;
  SHORT rows;
};

DWORD WINAPI resize_when_asked(void* parameter) {
  const Size size = *static_cast<Size*>(parameter);
  while (GetFileAttributesW(L"resize-now") == INVALID_FILE_ATTRIBUTES) Sleep(50);
  const HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  const SMALL_RECT window = {0, 0, static_cast<SHORT>(size.columns - 1),
                             static_cast<SHORT>(size.rows - 1)};
  SetConsoleWindowInfo(output, TRUE, &window);
  SetConsoleScreenBufferSize(output, COORD{size.columns, size.rows});
  SetConsoleWindowInfo(output, TRUE, &window);
  DeleteFileW(L"resize-now");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    fputs("usage: console_probe REPORT [--escapes] [--resize COLUMNS ROWS] COMMAND...\n", stderr);
    return 2;
  }
  FILE* report = _wfopen(argv[1], L"w");
  if (report == nullptr) return 2;
  const bool escapes = wcscmp(argv[2], L"--escapes") == 0;
  if (escapes) {
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    GetConsoleMode(output, &mode);
    SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
  }
  int skipped = escapes ? 2 : 1;
  static Size size;
  if (argc > skipped + 3 && wcscmp(argv[skipped + 1], L"--resize") == 0) {
    size = Size{static_cast<SHORT>(_wtoi(argv[skipped + 2])),
                static_cast<SHORT>(_wtoi(argv[skipped + 3]))};
    skipped += 3;
    CreateThread(nullptr, 0, resize_when_asked, &size, 0, nullptr);
  }
  SetConsoleCtrlHandler(keep_on, TRUE);
  write_state(report, "before");
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  wchar_t* command = command_after(GetCommandLineW(), skipped);
  if (!CreateProcessW(nullptr, command, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    fprintf(report, "cannot run the command: error %lu\n", GetLastError());
    fclose(report);
    return 2;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  write_state(report, "after");
  fprintf(report, "status: %lx\n", status);
  fclose(report);
  return 0;
}
