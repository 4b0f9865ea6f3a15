// A terminal of no known type (TERM unset, empty or "dumb": an editor's
// shell buffer, a serial line) gets no escape sequence at all. A pause
// writes the banner's characters as a line of plain text on a fresh row and
// the key ends that line with CR LF, so the next page follows below it and
// every banner stays in the scroll-back as text.
#pragma once

namespace posix {

// A BIOS row written since the last drawing: one that holds text is written
// as a line, a row blanked since ends that line.
void draw_plain_row(int row);

}  // namespace posix
