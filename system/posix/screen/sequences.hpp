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
// CAN, which gives up any sequence or string on a VT100-compatible terminal,
// then ST, by which the others end a string; each does nothing outside one.
inline constexpr char END_OF_STRING[] = "\x18\x1b\\";
// ED 0: from the cursor to the end of the screen is blanked; the cursor
// does not move.
inline constexpr char ERASE_BELOW[] = "\x1b[J";
// DSR 6: the terminal is asked to report the cursor position (CPR).
inline constexpr char DEVICE_STATUS_REPORT[] = "\x1b[6n";
// CAN alone: a string the text opened that would make the terminal answer
// is given up in place of its end, so that nothing answers.
inline constexpr char CANCEL[] = "\x18";

// The modes a text may change that the user would meet at the shell after
// it: keys that send other codes, mouse and focus reports typed at the
// prompt, text inserted or not wrapped. Each is followed as the text sets or
// resets it (SM, RM, DECSET, DECRST; the keypad by DECKPAM and DECKPNM) and
// put back at every end by its own sequence. DECTCEM is not among them: every
// end shows the cursor (USUAL_TERMINAL).
struct FollowedMode {
  char marker;         // '?' for a DEC private mode, 0 for an ANSI one, '=' for the keypad
  int number;          // the mode's parameter
  bool on_by_default;  // set on a terminal as it starts
  char put_back[12];   // the sequence that puts the default back
};
inline constexpr FollowedMode FOLLOWED_MODES[] = {
    {'?', 1, false, "\x1b[?1l"},        // DECCKM: cursor keys send SS3 codes
    {'=', 0, false, "\x1b>"},           // DECKPAM: the keypad sends SS3 codes
    {0, 2, false, "\x1b[2l"},           // KAM: the keyboard locked
    {0, 4, false, "\x1b[4l"},           // IRM: text inserted, pushing the row right
    {0, 20, false, "\x1b[20l"},         // LNM: a line feed returns too, Enter sends CR LF
    {'?', 5, false, "\x1b[?5l"},        // DECSCNM: the screen in reverse video
    {'?', 7, true, "\x1b[?7h"},         // DECAWM: lines wrap at the right edge
    {'?', 9, false, "\x1b[?9l"},        // mouse presses reported
    {'?', 1000, false, "\x1b[?1000l"},  // mouse presses and releases reported
    {'?', 1001, false, "\x1b[?1001l"},  // mouse highlighting
    {'?', 1002, false, "\x1b[?1002l"},  // mouse drags reported
    {'?', 1003, false, "\x1b[?1003l"},  // every mouse move reported
    {'?', 1004, false, "\x1b[?1004l"},  // focus in and out reported
    {'?', 1005, false, "\x1b[?1005l"},  // mouse reports in UTF-8
    {'?', 1006, false, "\x1b[?1006l"},  // mouse reports in SGR form
    {'?', 1015, false, "\x1b[?1015l"},  // mouse reports in decimal form
    {'?', 2004, false, "\x1b[?2004l"},  // pasted text bracketed by codes
};
inline constexpr int FOLLOWED_MODE_COUNT = sizeof FOLLOWED_MODES / sizeof FOLLOWED_MODES[0];
inline constexpr size_t MODES_PUT_BACK_SIZE =
    FOLLOWED_MODE_COUNT * sizeof FOLLOWED_MODES[0].put_back;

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
