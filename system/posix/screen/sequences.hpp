// Every ECMA-48 control the layer sends, by name, the one formatter of
// those with numbers, and what a BIOS cell is sent as.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace posix {

// A cell holds a glyph, not a control code: only printable ASCII is sent
// as it is, so that no cell can move the cursor.
inline char glyph(uint8_t character) {
  return character >= 0x20 && character < 0x7F ? static_cast<char>(character) : '?';
}

// SGR 0: the default rendition.
inline constexpr char SELECT_DEFAULT_RENDITION[] = "\x1b[0m";
// SGR 0;7: reverse video and nothing else, for attribute 70h.
inline constexpr char SELECT_REVERSE_VIDEO[] = "\x1b[0;7m";
// What every end and every stop hand back, whatever the text set: SGR 0
// (the default rendition), SI (G0 in use again after an SO), SCS "ESC ( B"
// (G0 is ASCII again) and DECTCEM set (the cursor shown).
inline constexpr char USUAL_TERMINAL[] = "\x1b[0m\x0f\x1b(B\x1b[?25h";
inline constexpr char CARRIAGE_RETURN[] = "\r";
inline constexpr char CARRIAGE_RETURN_LINE_FEED[] = "\r\n";
// ED 0: from the cursor to the end of the screen is blanked; the cursor
// does not move.
inline constexpr char ERASE_BELOW[] = "\x1b[J";
// DSR 6: the terminal is asked to report the cursor position (CPR).
inline constexpr char DEVICE_STATUS_REPORT[] = "\x1b[6n";
// OSC 8 with no target, ended by ST: the text's hyperlink is closed, before
// a banner and at every end.
inline constexpr char CLOSE_HYPERLINK[] = "\x1b]8;;\x1b\\";

// The final bytes of the control sequences sent with numbers.
enum class ControlFunction : char {
  CursorPosition = 'H',   // CUP: row ; column, both counted from 1
  CursorUp = 'A',         // CUU: the cursor `count` rows up in its column
  EraseCharacters = 'X',  // ECH: `count` cells blanked in the default rendition, the cursor
                          // staying where it is
};

inline constexpr int CONTROL_SEQUENCE_SIZE = 16;
inline constexpr int NO_PARAMETER = -1;

// "ESC [ first ; second F": fills `out`, which must hold
// CONTROL_SEQUENCE_SIZE bytes, and gives the length. `second` may be left
// out.
int format_control_sequence(char* out, ControlFunction function, int first,
                            int second = NO_PARAMETER);

}  // namespace posix
