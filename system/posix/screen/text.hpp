// The text's bytes on their way to the terminal: only what the allow-list
// lets through, each sequence whole or not at all, never cut inside a
// character by a pause; and the turns between text and a pause.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "system/posix/screen/cursor_follower.hpp"
#include "system/posix/screen/output.hpp"
#include "system/posix/screen/sequences.hpp"

namespace posix {

// Chooses how bytes from 80h up are read: as UTF-8 or one character each.
void follow_locale();

// Any byte, the long way; the first text after a pause ends it.
void show_other_text_byte(uint8_t byte);

// Inline: the pager hands over every byte of the text on its own. The
// common case takes one test: plain text after text (plain_column_limit is
// 0 while a pause is on, a sequence is held or a character is unfinished).
inline void show_text_byte(uint8_t byte) {
  if (follow_plain_text_byte(byte)) [[likely]] {
    output_byte(byte);
    return;
  }
  if (follow_plain_line_end(byte)) {
    // The terminal's output turns each LF into CR LF: a CR still gathered
    // just before an LF would reach the terminal twice, so it goes once, as
    // the LF's.
    if (byte != '\n' || !replace_last('\r', '\n')) output_byte(byte);
    state.text.page_starting = false;
    return;
  }
  show_other_text_byte(byte);
}

// Bytes of the text in a row, as show_text_byte takes them one by one:
// characters and whole SGRs in one go, the rest the long way.
void show_text_run(const uint8_t* bytes, size_t count);

// The first video operation after text starts a pause. The banner must not
// cover text the user has not seen, so unless the cursor stands at the start
// of a row the text flowed down to (the DOS console would have wrapped
// already) a fresh one is taken first.
void start_pause();
// Inline: the pager makes some 160 video calls a pause, each of which
// begins one; after the first, only a resize has anything to do.
[[gnu::always_inline]] inline void begin_pause() {
  if (state.text.pausing && state.notes.resized == 0) [[likely]]
    return;
  start_pause();
}

// Text or a read follows video operations: the cursor goes where the BIOS
// left it. The pause came after the byte that filled the page, which the
// pager takes again unless it is a line feed; when that byte is part of a
// multi-byte character, the character's bytes before it go first, so that
// the whole character starts the new page.
void end_pause();

// Once the console is bound, before any text: the count starts at column 0,
// so the text must too. The terminal is asked where its cursor is (after a
// prompt that left it mid-row, say), and a fresh row is taken unless it
// answers column 0. Not asked where the data is typed at the terminal, from
// the background, or of a terminal of no known type.
void start_at_column_zero();

// At the end: a character the input left unfinished goes as it is.
void send_held_character();

// The normal end: the screen brought up to date, a sequence the text left
// unfinished dropped, its hyperlink closed and the usual terminal handed
// back.
void finish_screen();

// The last bytes for a stop or an end by a signal: the text's hyperlink
// closed, the usual terminal back, and a fresh line for the shell unless
// the cursor is known to stand at the start of an empty row, what is
// gathered being dropped (and the driver's own queue too if
// `dropped_by_the_driver`). Fills `out` and gives the length. Safe in a
// signal handler: it reads only sig_atomic_t fields, and plain, set before
// the handlers are installed.
inline constexpr size_t FAREWELL_SIZE =
    sizeof CLOSE_HYPERLINK + sizeof USUAL_TERMINAL + sizeof CARRIAGE_RETURN_LINE_FEED;
size_t compose_farewell(char (&out)[FAREWELL_SIZE], bool dropped_by_the_driver);

}  // namespace posix
