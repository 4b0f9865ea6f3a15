// The ECMA-48 control sequences the layer sends, by name.
#pragma once

namespace posix {

// SGR 0: the default rendition.
inline constexpr char SELECT_DEFAULT_RENDITION[] = "\x1b[0m";
// SGR 0;7: reverse video and nothing else, for attribute 70h.
inline constexpr char SELECT_REVERSE_VIDEO[] = "\x1b[0;7m";
// What every end and every stop hand back, whatever the text set: SGR 0
// (the default rendition), SI (G0 in use again after an SO), SCS "ESC ( B"
// (G0 is ASCII again) and DECTCEM set (the cursor shown).
inline constexpr char USUAL_TERMINAL[] = "\x1b[0m\x0f\x1b(B\x1b[?25h";
inline constexpr char CARRIAGE_RETURN_LINE_FEED[] = "\r\n";
// CAN, which gives up any sequence or string on a VT100-compatible terminal,
// then ST, by which the others end a string; each does nothing outside one.
inline constexpr char END_OF_STRING[] = "\x18\x1b\\";
// ED 0: from the cursor to the end of the screen is blanked; the cursor
// does not move.
inline constexpr char ERASE_BELOW[] = "\x1b[J";

// CUP: "ESC [ row ; column H", both counted from 1. Fills `out`, which must
// hold CURSOR_POSITION_SIZE bytes, and gives the length.
inline constexpr int CURSOR_POSITION_SIZE = 16;
int format_cursor_position(char* out, int row, int column);

// CUU: "ESC [ count A", the cursor `count` rows up in its column.
inline constexpr int CURSOR_UP_SIZE = 16;
int format_cursor_up(char* out, int count);

// ECH: "ESC [ count X", blanks `count` cells from the cursor on in the
// default rendition without moving the cursor. Same size rule.
int format_erase_characters(char* out, int count);

}  // namespace posix
