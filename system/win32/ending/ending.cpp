/*
 * Ends the process by an interrupt, a normal end or a failure, restoring the console before
 * ExitProcess in each case. They differ in what happens to the text still gathered: end_program
 * finishes it first, an interrupt shuts it off, and a failure leaves it unwritten.
 */
#include "system/win32/ending/ending.hpp"

#include "system/win32/console/console.hpp"
#include "system/win32/console/text_output.hpp"
#include "system/win32/ending/messages.hpp"

namespace win32 {

namespace {

[[noreturn]] void end_as_interrupted() {
  stop_console_text();
  restore_console();
  ExitProcess(CTRL_C_EXIT_STATUS);
}

BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  end_as_interrupted();
}

}  // namespace

void take_ctrl_c() {
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

void end_by_ctrl_c() {
  end_as_interrupted();
}

void end_program(uint8_t status) {
  finish_console_text();
  restore_console();
  ExitProcess(status);
}

void fail_with_system_error(const wchar_t* what) {
  // Taken first, since the calls below may change it.
  const DWORD error = GetLastError();
  const wchar_t* reason = system_error_text(error);
  const wchar_t* parts[] = {what, L": ", reason};
  write_error_line(parts, reason[0] != 0 ? 3 : 1);
  // Not by way of end_program: its flush could fail again and lead back here.
  restore_console();
  ExitProcess(1);
}

}  // namespace win32
