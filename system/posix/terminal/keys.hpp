// Keys read from the terminal in the key-wait mode.
#pragma once

#include <signal.h>
#include <stdint.h>

namespace posix {

// Throws away the keys typed ahead.
void discard_type_ahead();

// Waits until a key can be read. A continue or a resize after the notes
// were looked at (`continues` SIGCONTs so far) ends the wait too: its
// handler wakes the wait through a pipe polled with the terminal.
bool key_ready(sig_atomic_t continues);

// A character typed as several bytes (UTF-8), `lead` its first, is one
// key: the bytes that arrive with the first are taken with it.
void take_rest_of_character(uint8_t lead);

// Reads one key, or gives -1 when the read was interrupted or gave no key
// (a late cursor report). Only the key is taken, whole: what is typed with
// it stays for the next read, as keys wait in the PC's type-ahead buffer.
// Ends the program when the terminal has gone.
int read_key_byte();

}  // namespace posix
