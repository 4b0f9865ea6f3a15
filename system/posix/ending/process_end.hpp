// The ways the program ends, each leaving the terminal as it was found.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace posix {

// Records why a service failed, as one line for standard error, so that the
// pager's report of the failure can name the problem.
void note_failure(const char* what, int error);

// Writes the noted failure as "bramtok: ..." to standard error, if there is
// one; says whether it did.
bool report_noted_failure();

// Writes to the terminal without waiting long: one whose output is stopped
// (Ctrl-S) gets what it takes in a short while, and the rest is dropped.
// Safe in a signal handler.
void write_briefly(const char* bytes, size_t length);

// Any string the text left open ended, the usual terminal back, and a
// fresh line for the shell unless the cursor is known to stand at the start
// of an empty row: written briefly, for a stop or an end by a signal. Safe
// in a signal handler.
void hand_over_briefly();

// The normal end: the screen brought up to date, the terminal restored.
[[noreturn]] void end_program(uint8_t status);

// The terminal gave end of file or an error: restore what can still be
// restored, say so and end with status 1.
[[noreturn]] void end_terminal_lost();

// Ends the program by `signal`, after restoring the terminal, so that the
// caller sees the signal. Safe in a signal handler.
[[noreturn]] void end_by_signal(int signal);

}  // namespace posix
