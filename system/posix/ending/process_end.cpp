#include "system/posix/ending/process_end.hpp"

#include <stdlib.h>

#include "system/posix/ending/failure.hpp"
#include "system/posix/screen/output.hpp"
#include "system/posix/screen/text.hpp"
#include "system/posix/state.hpp"
#include "system/posix/terminal/mode.hpp"

namespace posix {

namespace {

// The screen brought up to date and the settings put back, in that order
// and for good: a stop while the last of it waits for the terminal puts no
// mode back. The settings come before the last write, so that an output
// stopped by Ctrl-S does not keep them.
void leave_terminal() {
  if (!state.terminal.handed_back && state.terminal.out != UNKNOWN) finish_screen();
  hand_back_for_good();
  if (state.terminal.out != UNKNOWN) flush_output();
}

}  // namespace

bool report_noted_failure() {
  if (!failure_noted()) return false;
  leave_terminal();  // the message comes after, on the terminal as found
  write_noted_failure();
  return true;
}

void end_program(uint8_t status) {
  leave_terminal();
  exit(status);
}

}  // namespace posix
