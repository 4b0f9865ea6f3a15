#include "system/text_filter/parser_table.hpp"

namespace text_filter {

namespace {

using enum Action;
using enum ByteClass;
using S = ParserState;

struct Row {
  Transition cells[BYTE_CLASSES];
};

constexpr int index(ByteClass byte_class) {
  return static_cast<int>(byte_class);
}

constexpr void set(Row& row, ByteClass first, ByteClass last, Action action, ParserState next) {
  for (int c = index(first); c <= index(last); ++c) row.cells[c] = {action, next};
}

constexpr void set(Row& row, ByteClass only, Action action, ParserState next) {
  set(row, only, only, action, next);
}

// The bytes 20h..7Eh in the order of ByteClass, and the finals 40h..7Eh.
constexpr ByteClass FIRST_PRINTABLE = Intermediate;
constexpr ByteClass LAST_PRINTABLE = Final;
constexpr ByteClass FIRST_FINAL = CsiOpener;

// What holds in every state: CAN and SUB end a sequence, ESC and the C1
// openers begin one, any other C1 control is dropped with what is held.
constexpr void set_anywhere(Row& row) {
  set(row, CancelSub, Cancel, S::Ground);
  set(row, ByteClass::Escape, Begin, S::Escape);
  set(row, C1Csi, Begin, S::CsiEntry);
  set(row, C1Osc, Begin, S::OscString);
  set(row, C1Dcs, Begin, S::DcsEntry);
  set(row, C1String, Begin, S::OtherString);
  set(row, C1St, Cancel, S::Ground);
  set(row, C1Other, Cancel, S::Ground);
}

// Inside a sequence a C0 control, or a character, is text: what is held
// goes. DEL is dropped, as terminals drop it there.
constexpr Row sequence_row(ParserState state) {
  Row row{};
  set(row, Control, Bell, DropAndText, S::Ground);
  set(row, Delete, Ignore, state);
  set(row, ByteClass::Character, Undecodable, DropAndText, S::Ground);
  set_anywhere(row);
  return row;
}

// A string ends at ST (ESC \, or the C1 control) or BEL; an ESC in it is
// held until the byte after it tells.
constexpr Row string_row(ParserState state, Action data) {
  Row row = sequence_row(state);
  set(row, FIRST_PRINTABLE, LAST_PRINTABLE, data, state);
  set(row, ByteClass::Character, data, state);
  set(row, Bell, DispatchString, S::Ground);
  set(row, ByteClass::Escape, Collect, S::StringEscape);
  set(row, C1St, DispatchString, S::Ground);
  return row;
}

constexpr Row ground() {
  Row row{};
  set(row, Control, Bell, Execute, S::Ground);
  set(row, FIRST_PRINTABLE, LAST_PRINTABLE, Print, S::Ground);
  set(row, Delete, Ignore, S::Ground);
  set(row, ByteClass::Character, Undecodable, Print, S::Ground);
  set_anywhere(row);
  return row;
}

constexpr Row escape() {
  Row row = sequence_row(S::Escape);
  set(row, Intermediate, Collect, S::EscapeIntermediate);
  set(row, Digit, LAST_PRINTABLE, DispatchEscape, S::Ground);
  set(row, CsiOpener, Collect, S::CsiEntry);
  set(row, OscOpener, Collect, S::OscString);
  set(row, DcsOpener, Ignore, S::DcsEntry);
  set(row, StringOpener, Ignore, S::OtherString);
  return row;
}

constexpr Row escape_intermediate() {
  Row row = sequence_row(S::EscapeIntermediate);
  set(row, Intermediate, Collect, S::EscapeIntermediate);
  set(row, Digit, LAST_PRINTABLE, DispatchEscape, S::Ground);
  return row;
}

// A control sequence: parameters (a private marker first), intermediates,
// a final byte. Out of that order it is read to its final byte and dropped.
constexpr Row csi(ParserState state) {
  Row row = sequence_row(state);
  const bool entry = state == S::CsiEntry;
  const bool parameters = entry || state == S::CsiParameter;
  const bool ignoring = state == S::CsiIgnore;
  set(row, Digit, Marker, parameters ? Collect : Ignore,
      parameters ? S::CsiParameter : S::CsiIgnore);
  if (state == S::CsiParameter) set(row, Marker, Ignore, S::CsiIgnore);
  set(row, Intermediate, ignoring ? Ignore : Collect, ignoring ? S::CsiIgnore : S::CsiIntermediate);
  set(row, FIRST_FINAL, LAST_PRINTABLE, ignoring ? Cancel : DispatchCsi, S::Ground);
  return row;
}

// A device control string, never sent: read to its end, nothing kept.
constexpr Row dcs(ParserState state) {
  Row row = string_row(state, Ignore);
  if (state == S::DcsPassthrough || state == S::DcsIgnore) return row;
  const bool entry = state == S::DcsEntry;
  const bool parameters = entry || state == S::DcsParameter;
  set(row, Digit, Marker, Ignore, parameters ? S::DcsParameter : S::DcsIgnore);
  if (state == S::DcsParameter) set(row, Marker, Ignore, S::DcsIgnore);
  set(row, Intermediate, Ignore, S::DcsIntermediate);
  set(row, FIRST_FINAL, LAST_PRINTABLE, Ignore, S::DcsPassthrough);
  return row;
}

// After an ESC in a string: ST ends it; anything else cuts it, and is read
// after that ESC.
constexpr Row string_escape() {
  Row row{};
  set(row, Control, Undecodable, CutString, S::Escape);
  set_anywhere(row);
  set(row, Backslash, DispatchString, S::Ground);
  return row;
}

constexpr Row row_of(ParserState state) {
  switch (state) {
    case S::Ground: return ground();
    case S::Escape: return escape();
    case S::EscapeIntermediate: return escape_intermediate();
    case S::CsiEntry:
    case S::CsiParameter:
    case S::CsiIntermediate:
    case S::CsiIgnore: return csi(state);
    case S::DcsEntry:
    case S::DcsParameter:
    case S::DcsIntermediate:
    case S::DcsPassthrough:
    case S::DcsIgnore: return dcs(state);
    case S::OscString: return string_row(state, Collect);
    case S::OtherString: return string_row(state, Ignore);
    case S::StringEscape: return string_escape();
  }
  return Row{};
}

struct Table {
  Row rows[PARSER_STATES];
};

constexpr Table build_table() {
  Table table{};
  for (int s = 0; s < PARSER_STATES; ++s) table.rows[s] = row_of(static_cast<ParserState>(s));
  return table;
}

constexpr Table TABLE = build_table();

constexpr ByteClass ascii_class(uint8_t byte) {
  if (byte == 0x07) return Bell;
  if (byte == 0x18 || byte == 0x1A) return CancelSub;
  if (byte == 0x1B) return ByteClass::Escape;
  if (byte < 0x20) return Control;
  if (byte < 0x30) return Intermediate;
  if (byte < 0x3A) return Digit;
  if (byte == ':') return Colon;
  if (byte == ';') return Semicolon;
  if (byte < 0x40) return Marker;
  if (byte == '[') return CsiOpener;
  if (byte == ']') return OscOpener;
  if (byte == 'P') return DcsOpener;
  if (byte == 'X' || byte == '^' || byte == '_') return StringOpener;
  if (byte == '\\') return Backslash;
  if (byte < 0x7F) return Final;
  return Delete;
}

struct Classes {
  ByteClass of[128];
};

constexpr Classes build_classes() {
  Classes classes{};
  for (int byte = 0; byte < 128; ++byte) classes.of[byte] = ascii_class(static_cast<uint8_t>(byte));
  return classes;
}

constexpr Classes ASCII_CLASSES = build_classes();

}  // namespace

ByteClass class_of_ascii(uint8_t byte) {
  return ASCII_CLASSES.of[byte & 0x7F];
}

ByteClass class_of_c1(uint32_t code) {
  switch (code) {
    case 0x9B: return C1Csi;
    case 0x9D: return C1Osc;
    case 0x90: return C1Dcs;
    case 0x98:
    case 0x9E:
    case 0x9F: return C1String;
    case 0x9C: return C1St;
    default: return C1Other;
  }
}

Transition transition(ParserState state, ByteClass byte_class) {
  return TABLE.rows[static_cast<int>(state)].cells[index(byte_class)];
}

}  // namespace text_filter
