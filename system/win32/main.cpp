// bramtok.exe on the Windows console. The operands are the DOS program's:
// "/?" alone asks for the usage line, any other that starts with "/" is
// refused, and the files named stand in for standard input, every one opened
// before anything is paged. Where standard output is not a console there is
// nothing to page on: the text is copied through.
//
// There is no C runtime: the program starts here, and asks the system
// (kernel32) alone for everything.
#include <windows.h>

#include "pager/page_loop.hpp"
#include "system/win32/command_line/arguments.hpp"
#include "system/win32/console/console.hpp"
#include "system/win32/data/copy_through.hpp"
#include "system/win32/data/input_files.hpp"
#include "system/win32/ending/ending.hpp"
#include "system/win32/ending/messages.hpp"

namespace {

enum class Request { Page, Usage, Refused };

// Every operand is looked at before any file is opened.
Request read_operands(const win32::Arguments& arguments, const wchar_t*& refused) {
  for (int i = 0; i < arguments.count; ++i) {
    const wchar_t* operand = arguments.operands[i];
    if (operand[0] != L'/') continue;
    const bool usage = operand[1] == L'?' && operand[2] == 0;
    if (usage && arguments.count == 1) return Request::Usage;
    refused = operand;
    return Request::Refused;
  }
  return Request::Page;
}

[[noreturn]] void show_usage() {
  const wchar_t* line[] = {L"BRAMTOK [FILE]..."};
  ExitProcess(win32::write_line(GetStdHandle(STD_OUTPUT_HANDLE), line, 1) ? 0 : 1);
}

[[noreturn]] void refuse(const wchar_t* operand) {
  const bool usage = operand[1] == L'?' && operand[2] == 0;
  const wchar_t* parts[] = {usage ? L"/? stands alone" : L"unknown option ", usage ? L"" : operand};
  win32::write_error_line(parts, 2);
  ExitProcess(1);
}

}  // namespace

extern "C" [[noreturn]] void bramtok_entry() {
  const win32::Arguments arguments = win32::read_arguments();
  const wchar_t* refused = nullptr;
  switch (read_operands(arguments, refused)) {
    case Request::Page: break;
    case Request::Usage: show_usage();
    case Request::Refused: refuse(refused);
  }
  // Before the console is touched: a file that does not open ends the
  // program with nothing paged.
  if (!win32::open_files(arguments.operands, arguments.count)) ExitProcess(1);
  win32::take_ctrl_c();
  if (!win32::standard_output_is_console()) ExitProcess(win32::copy_through());
  pager::start_up();
}
