/*
 * Presents standard input or a list of files as one run of bytes. Named files must be opened by
 * open_files before the first read; read_data then moves through their handles with `current`. A
 * failed read leaves its code in read_error, from which report_read_failure later makes its line.
 */
#include "system/win32/data/input_files.hpp"

#include "system/win32/ending/messages.hpp"

namespace win32 {

namespace {

constexpr int MOST_FILES = 16384;
HANDLE files[MOST_FILES];
const wchar_t* file_names[MOST_FILES];
int file_count = 0;
int current = 0;
DWORD read_error = ERROR_SUCCESS;

void report(const wchar_t* what, const wchar_t* name) {
  const wchar_t* reason = system_error_text(GetLastError());
  const wchar_t* parts[] = {what, name, L": ", reason};
  write_error_line(parts, reason[0] != 0 ? 4 : 2);
}

HANDLE current_handle() {
  return file_count == 0 ? GetStdHandle(STD_INPUT_HANDLE) : files[current];
}

}  // namespace

bool open_files(wchar_t* const* names, int count) {
  if (count > MOST_FILES) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    report(L"cannot open ", names[MOST_FILES]);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    files[i] = CreateFileW(names[i], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (files[i] == INVALID_HANDLE_VALUE) {
      report(L"cannot open ", names[i]);
      return false;
    }
    file_names[i] = names[i];
  }
  // Set only once all the files are open; while it is 0, reads go to standard input.
  file_count = count;
  return true;
}

HANDLE data_handle() {
  return current_handle();
}

int32_t read_data(uint8_t* buffer, uint32_t count) {
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(current_handle(), buffer, count, &got, nullptr)) {
      // A pipe whose writer is done ends the data as its end would.
      if (GetLastError() != ERROR_BROKEN_PIPE) {
        read_error = GetLastError();
        // `current` stays where it is, so that the report names the file that failed.
        return -1;
      }
      got = 0;
    }
    // An empty file before the last is passed over, and the last handle is left open for further
    // reads. `count` must not be 0: a read of nothing would pass for the end of a file.
    if (got != 0 || current + 1 >= file_count) return static_cast<int32_t>(got);
    CloseHandle(files[current]);
    ++current;
  }
}

}  // namespace win32

namespace win32 {

bool report_read_failure() {
  if (read_error == ERROR_SUCCESS) return false;
  // report takes its reason from the last error, which other calls may have changed since the
  // read.
  SetLastError(read_error);
  report(L"cannot read ", file_count == 0 ? L"standard input" : file_names[current]);
  return true;
}

}  // namespace win32
