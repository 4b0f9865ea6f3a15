// The parser of a terminal's input as a table: the states of the DEC/ECMA-48
// parser, and for each state and class of byte what is done and where the
// parser goes. C1 controls come as classes of their own, whichever way the
// text wrote them, so that a sequence opened by one is read as the same
// sequence opened by ESC.
#pragma once

#include <stdint.h>

namespace text_filter {

enum class ParserState : uint8_t {
  Ground,
  Escape,              // after ESC
  EscapeIntermediate,  // after ESC and bytes 20h..2Fh
  CsiEntry,            // after CSI
  CsiParameter,        // after CSI and a parameter byte
  CsiIntermediate,     // after CSI, parameters and bytes 20h..2Fh
  CsiIgnore,           // a malformed control sequence, read to its final byte
  DcsEntry,            // after DCS
  DcsParameter,
  DcsIntermediate,
  DcsPassthrough,  // the device control string's data
  DcsIgnore,
  OscString,     // after OSC, up to ST or BEL
  OtherString,   // after SOS, PM or APC, up to ST
  StringEscape,  // after an ESC inside a string: ST, or the string cut
};
inline constexpr int PARSER_STATES = 15;

enum class ByteClass : uint8_t {
  Control,       // C0 controls but those below
  Bell,          // BEL
  CancelSub,     // CAN, SUB
  Escape,        // ESC
  Intermediate,  // 20h..2Fh
  Digit,         // 30h..39h
  Colon,         // 3Ah
  Semicolon,     // 3Bh
  Marker,        // 3Ch..3Fh: a private marker
  CsiOpener,     // '['
  OscOpener,     // ']'
  DcsOpener,     // 'P'
  StringOpener,  // 'X', '^', '_': SOS, PM, APC
  Backslash,     // '\': ST after ESC
  Final,         // the other bytes 40h..7Eh
  Delete,        // 7Fh
  C1Csi,         // the C1 controls, as 9Bh, 9Dh, 90h, 98h/9Eh/9Fh and 9Ch
  C1Osc,
  C1Dcs,
  C1String,
  C1St,
  C1Other,
  Character,    // a character past ASCII
  Undecodable,  // bytes that are no character in the locale's encoding
};
inline constexpr int BYTE_CLASSES = 24;

enum class Action : uint8_t {
  Ignore,          // nothing is kept, nothing sent
  Print,           // a character (or undecodable bytes) goes out as text
  Execute,         // a C0 control as text: sent if it is allowed
  Collect,         // kept with the sequence held
  Begin,           // what is held is dropped; the byte begins a new sequence
  Cancel,          // what is held and the byte are dropped
  DropAndText,     // what is held is dropped; the byte is taken as text
  DispatchEscape,  // an escape sequence ends
  DispatchCsi,     // a control sequence ends
  DispatchString,  // a string ends, by this byte
  CutString,       // the ESC held ended the string without ST; the byte is read after it
};

struct Transition {
  Action action;
  ParserState next;
};

// The class of a 7-bit byte; bytes from 80h up are classed by the caller,
// which knows the locale's encoding.
ByteClass class_of_ascii(uint8_t byte);

// The class of the C1 control U+0080..U+009F (or the byte 80h..9Fh).
ByteClass class_of_c1(uint32_t code);

Transition transition(ParserState state, ByteClass byte_class);

}  // namespace text_filter
