#include "pager/operands.hpp"
#include "pager/page_loop.hpp"
#include "pager/pager_state.hpp"
#include "pager/screen_size.hpp"
#include "pager/texts.hpp"
#include "system/bios.hpp"
#include "system/dos.hpp"

namespace pager {

PagerState pager_state;

namespace {

// One copy for the three ways the binding can fail.
[[noreturn, gnu::cold, gnu::noinline]] void refuse_console() {
  fail(CONSOLE_MESSAGE, sizeof CONSOLE_MESSAGE - 1);
}

// Opens the console and insists on the handle the binding depends on: DOS
// gives the lowest free number, so after closing 0 and 1 these are 0 and 1.
void open_console(dos::Access access, dos::Handle expected) {
  const dos::Result opened = dos::open_file(CONSOLE_NAME, access);
  // Two tests, not one: the real-mode image comes out ten bytes smaller.
  if (opened.carry) refuse_console();
  if (opened.value != expected) refuse_console();
}

// Keeps the data reachable through a duplicate, then makes standard input
// and output the console so that keys and pages bypass any redirection.
void bind_console() {
  const dos::Result duplicate = dos::duplicate_handle(dos::STANDARD_INPUT);
  if (duplicate.carry) refuse_console();
  pager_state.input_handles[0] = duplicate.value;
  // A failed close is ignored: the opens that follow decide.
  dos::close_handle(dos::STANDARD_INPUT);
  dos::close_handle(dos::STANDARD_OUTPUT);
  open_console(dos::Access::Read, dos::STANDARD_INPUT);
  open_console(dos::Access::Write, dos::STANDARD_OUTPUT);
}

}  // namespace

void start_up() {
  pager_state.line_count = 1;
  pager_state.column = 0;
  if (dos::get_version().major < MIN_DOS_MAJOR) {
    dos::display_string(VERSION_MESSAGE);
    dos::terminate_with_return_code(1);
    // Still here: DOS 1, which has no 4Ch.
    dos::terminate_program();
  }
  take_operands();
  bind_console();
  open_files();
  measure_screen();
  page_loop();
}

void terminate(uint8_t status) {
  dos::terminate_with_return_code(status);
  // Only ever called past the version test.
  __builtin_unreachable();
}

void fail(const char* message, uint16_t length) {
  dos::write_handle(dos::STANDARD_ERROR, message, length);
  terminate(1);
}

}  // namespace pager
