// The terminal's settings: taken as found when the console is opened, our
// own applied for the run, and put back on every way out, with the data's
// file status flags. Only the main flow applies a mode; restore_terminal
// and hand_back_for_good are safe in a signal handler.
#pragma once

#include "system/posix/state.hpp"

namespace posix {

// Reads TERM: whether escape sequences may be sent.
void choose_terminal_kind();

// The console was opened on `fd`: for reading, its settings are kept as
// found; for writing, its size is read and the run's mode entered, except
// that data typed at the terminal is read line by line with echo, which its
// first read sets up.
void console_opened(int fd, bool for_writing);

// Makes `mode` the one wanted for the run and applies it.
void enter_mode(TerminalMode mode);

// A job in the background stops by SIGTTOU, as the terminal stops one that
// changes its settings, until the shell brings it to the foreground. Where
// SIGTTOU cannot stop it (ignored, blocked, or an orphaned group) it goes on.
void wait_for_foreground();

// After a stop: once in the foreground, the wanted mode is applied again
// and the data made blocking again.
void take_terminal_back();

// Puts the terminal settings and the data's file status flags back as they
// were found. Doing it twice does no harm.
void restore_terminal();

// The terminal is left for the end: restored, and no mode applies again.
// Says whether it had been left already.
bool hand_back_for_good();

// Clears O_NONBLOCK on the data's descriptor, which the caller's shell shares,
// so that reads wait; restore_terminal puts the flags back.
void make_input_blocking(int fd);

// The shell's flags go back on the data's descriptor before it is replaced
// by the next file.
void give_back_input_flags();

// The terminal gave end of file or an error: restore what can still be
// restored, say so and end with status 1.
[[noreturn]] void end_terminal_lost();

}  // namespace posix
