// A terminal of no known type (TERM unset, empty or "dumb": an editor's
// shell buffer, a serial line) gets no escape sequence at all. A pause
// writes the banner's characters as a line of plain text on a fresh row and
// the key ends that line with CR LF, so the next page follows below it and
// every banner stays in the scroll-back as text.
#pragma once

namespace posix {

// Reads TERM: whether escape sequences may be sent.
void choose_terminal_kind();

// settle_cursor on such a terminal: a BIOS row that holds text is written
// as a line, a row blanked since ends that line.
void settle_plain_terminal();

}  // namespace posix
