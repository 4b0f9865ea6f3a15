#include "system/text_filter/text_filter.hpp"

namespace text_filter {

namespace {

constexpr uint8_t FF = 0x0C;
constexpr uint8_t CR = 0x0D;
constexpr uint8_t BACKSLASH = '\\';
// U+FFFD, the replacement character, in UTF-8.
constexpr uint8_t REPLACEMENT[] = {0xEF, 0xBF, 0xBD};

// One byte of the text as the table reads it: its class, and its bytes as
// they came (a character's, or the control's own).
struct Reading {
  ByteClass byte_class;
  const uint8_t* bytes;
  size_t length;
  uint32_t code_point;  // a character's, or a C1 control's
};

bool in_string(ParserState state) {
  return state >= ParserState::DcsEntry;
}

void append(TextFilter& filter, uint8_t byte) {
  const size_t limit = in_string(filter.state) ? STRING_LIMIT : SEQUENCE_LIMIT;
  if (filter.length >= limit) {
    filter.refused = true;
    return;
  }
  filter.sequence[filter.length++] = byte;
}

void begin(TextFilter& filter, const Reading& reading, ParserState next) {
  filter.length = 0;
  filter.refused = false;
  filter.opened_by_c1 = reading.byte_class != ByteClass::Escape;
  filter.state = next;
  append(filter, ESC);
  // A C1 control in its 7-bit form: ESC and the byte 40h lower.
  if (filter.opened_by_c1) append(filter, static_cast<uint8_t>(reading.code_point - 0x40));
}

void add_piece(Piece (&pieces)[MOST_PIECES], int& count, const Piece& piece) {
  pieces[count++] = piece;
}

// A C0 control outside any sequence: those a terminal only moves the cursor
// for go, a form feed as CR; the others are not sent.
void execute(TextFilter& filter, uint8_t control, Piece (&pieces)[MOST_PIECES], int& count) {
  if (control == FF) control = CR;
  if (control != BEL && (control < 0x08 || control > 0x0D || control == 0x0B)) return;
  filter.byte = control;
  add_piece(pieces, count, {PieceKind::Control, &filter.byte, 1, control, {}});
}

void as_text(TextFilter& filter, const Reading& reading, Piece (&pieces)[MOST_PIECES], int& count) {
  switch (reading.byte_class) {
    case ByteClass::Control:
    case ByteClass::Bell: execute(filter, reading.bytes[0], pieces, count); break;
    case ByteClass::Undecodable:
      // As a terminal would show them: bytes sent as they came could join
      // what follows into a character, a C1 control among them.
      add_piece(pieces, count, {PieceKind::Character, REPLACEMENT, sizeof REPLACEMENT, 0xFFFD, {}});
      break;
    default:
      add_piece(pieces, count,
                {PieceKind::Character, reading.bytes, reading.length, reading.code_point, {}});
      break;
  }
}

// The sequence held is whole: sent if allowed, and not held any more.
void dispatch(TextFilter& filter, Verdict verdict, Piece (&pieces)[MOST_PIECES], int& count) {
  if (filter.refused || filter.opened_by_c1) verdict = {};
  if (verdict.allowed != Allowed::No)
    add_piece(pieces, count, {PieceKind::Sequence, filter.sequence, filter.length, 0, verdict});
  drop_held_sequence(filter);  // the piece's bytes stay until the next byte
}

void read(TextFilter& filter, const Reading& reading, Piece (&pieces)[MOST_PIECES], int& count) {
  const ParserState state = filter.state;
  const Transition next = transition(state, reading.byte_class);
  switch (next.action) {
    case Action::Ignore: filter.state = next.next; return;
    case Action::Print: as_text(filter, reading, pieces, count); return;
    case Action::Execute: execute(filter, reading.bytes[0], pieces, count); return;
    case Action::Collect:
      filter.state = next.next;
      for (size_t i = 0; i < reading.length; ++i) append(filter, reading.bytes[i]);
      return;
    case Action::Begin: begin(filter, reading, next.next); return;
    case Action::Cancel: drop_held_sequence(filter); return;
    case Action::DropAndText:
      drop_held_sequence(filter);
      as_text(filter, reading, pieces, count);
      return;
    case Action::DispatchEscape: dispatch(filter, {}, pieces, count); return;
    case Action::DispatchCsi:
      append(filter, reading.bytes[0]);
      dispatch(filter, judge_control_sequence(filter.sequence, filter.length), pieces, count);
      return;
    case Action::DispatchString:
      // Ended in its 7-bit form: ST as ESC \, after the ESC already held.
      if (reading.byte_class == ByteClass::C1St) append(filter, ESC);
      append(filter, reading.byte_class == ByteClass::Bell ? BEL : BACKSLASH);
      dispatch(filter, judge_string(filter.sequence, filter.length), pieces, count);
      return;
    case Action::CutString: {
      // The string's ESC begins a sequence of its own; the byte follows it.
      const Reading escape{ByteClass::Escape, nullptr, 1, ESC};
      begin(filter, escape, ParserState::Escape);
      read(filter, reading, pieces, count);
      return;
    }
  }
}

Reading ascii_reading(TextFilter& filter, uint8_t byte) {
  filter.byte = byte;
  return {class_of_ascii(byte), &filter.byte, 1, byte};
}

// A character of the locale's encoding, or a C1 control, from its bytes.
Reading character_reading(const uint8_t* bytes, size_t length, uint32_t code_point) {
  const ByteClass byte_class = code_point < 0xA0 ? class_of_c1(code_point) : ByteClass::Character;
  return {byte_class, bytes, length, code_point};
}

}  // namespace

size_t collect_parameters(TextFilter& filter, const uint8_t* bytes, size_t count) {
  if ((filter.state != ParserState::CsiEntry && filter.state != ParserState::CsiParameter) ||
      filter.character.needed != 0 || filter.repeat_owed)
    return 0;
  size_t taken = 0;
  while (taken < count && bytes[taken] >= '0' && bytes[taken] <= ';') ++taken;
  if (taken == 0) return 0;
  filter.character.length = 0;
  const size_t room = SEQUENCE_LIMIT - filter.length;
  const size_t kept = taken < room ? taken : room;
  for (size_t i = 0; i < kept; ++i) filter.sequence[filter.length + i] = bytes[i];
  filter.length = static_cast<uint16_t>(filter.length + kept);
  if (kept < taken) filter.refused = true;
  filter.state = ParserState::CsiParameter;
  return taken;
}

void drop_held_sequence(TextFilter& filter) {
  filter.state = ParserState::Ground;
  filter.length = 0;
  filter.refused = false;
  filter.opened_by_c1 = false;
}

void cut_held_sequence(TextFilter& filter) {
  if (filter.state == ParserState::Ground) return;
  filter.refused = true;
  filter.repeat_owed = true;
}

int filter_byte(TextFilter& filter, uint8_t byte, Piece (&pieces)[MOST_PIECES]) {
  if (filter.repeat_owed) {
    filter.repeat_owed = false;
    return 0;
  }
  int count = 0;
  Utf8Character& character = filter.character;
  if (character.needed == 0) character.length = 0;  // the last character is over
  if (byte < 0x80 && character.needed == 0) {
    read(filter, ascii_reading(filter, byte), pieces, count);
    return count;
  }
  if (!filter.utf8) {
    filter.byte = byte;
    const Reading reading = filter.c1_bytes ? character_reading(&filter.byte, 1, byte)
                                            : Reading{ByteClass::Character, &filter.byte, 1, byte};
    read(filter, reading, pieces, count);
    return count;
  }
  uint32_t code_point = 0;
  switch (step_utf8(character, byte, code_point)) {
    case Utf8Step::Pending: break;
    case Utf8Step::Complete:
      read(filter, character_reading(character.bytes, character.length, code_point), pieces, count);
      break;
    case Utf8Step::Broken: {
      // The character begun is none: U+FFFD goes in its place, and the byte
      // is read afresh, maybe as the start of the next.
      character.needed = 0;
      character.length = 0;
      read(filter, {ByteClass::Undecodable, nullptr, 0, 0}, pieces, count);
      Piece rest[MOST_PIECES];
      const int more = filter_byte(filter, byte, rest);
      for (int i = 0; i < more && count < MOST_PIECES; ++i) pieces[count++] = rest[i];
      break;
    }
    case Utf8Step::Stray:
      read(filter, {ByteClass::Undecodable, nullptr, 0, 0}, pieces, count);
      character.length = 0;
      break;
  }
  return count;
}

}  // namespace text_filter
