// A text on its way to a terminal, read as the terminal would read it, and
// let through only where the allow-list says: what goes out, piece by
// piece, and nothing of a sequence before the whole of it is known. Its own
// state record; nothing here knows of any system.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "system/text_filter/allow_list.hpp"
#include "system/text_filter/parser_table.hpp"
#include "system/text_filter/utf8.hpp"

namespace text_filter {

// A control or escape sequence longer than this, more than any terminal
// keeps, is dropped whole; so is a string longer than the second.
inline constexpr size_t SEQUENCE_LIMIT = 64;
inline constexpr size_t STRING_LIMIT = 4096;

struct TextFilter {
  bool utf8 = false;     // the text's characters are UTF-8, else one byte each
  bool c1_bytes = true;  // else, the bytes 80h..9Fh are C1 controls; false where the code page
                         // draws them, as the PC's does
  ParserState state = ParserState::Ground;  // where in a sequence the text is
  bool opened_by_c1 = false;                // the sequence held was opened by a C1 control
  bool refused = false;      // it passed its limit, or a pause cut it: dropped at its end
  bool repeat_owed = false;  // a pause cut the sequence: its last byte comes again, already read
  uint16_t length = 0;       // its bytes so far, in their 7-bit form
  uint8_t sequence[STRING_LIMIT];  // the sequence held
  Utf8Character character;         // the character the last byte is part of
  uint8_t byte = 0;                // the last byte, where a piece is that byte
};

enum class PieceKind : uint8_t {
  Character,  // a printable character: `bytes`, `code_point`; bytes that are no
              // character in the locale's encoding come as U+FFFD
  Control,    // BEL, BS, HT, LF or CR: `bytes` (a form feed comes as CR)
  Sequence,   // an allowed sequence whole: `bytes`, `verdict`
};

struct Piece {
  PieceKind kind;
  const uint8_t* bytes;
  size_t length;
  uint32_t code_point;
  Verdict verdict;
};

// A byte gives at most this many pieces: a character it cuts short, and
// itself.
inline constexpr int MOST_PIECES = 2;

// Reads `byte`: fills `pieces` with what goes out, in order, and gives how
// many. The pieces point into `filter` until the next byte.
int filter_byte(TextFilter& filter, uint8_t byte, Piece (&pieces)[MOST_PIECES]);

// The parameter bytes (digits, ':' and ';') of a control sequence held,
// from `bytes` on, taken as filter_byte takes them one by one, in one go:
// gives how many (none where no control sequence is held).
size_t collect_parameters(TextFilter& filter, const uint8_t* bytes, size_t count);

// The sequence held is dropped (cut by an end): nothing of it is sent.
void drop_held_sequence(TextFilter& filter);

// A pause cuts the sequence held: nothing of it is sent, and the rest of it,
// after the pause, is read to its end and dropped with it rather than shown
// as text. The byte the pager hands over again after the pause, the last
// before it, was read into the sequence already and is passed over.
void cut_held_sequence(TextFilter& filter);

inline bool sequence_held(const TextFilter& filter) {
  return filter.state != ParserState::Ground;
}

inline bool character_unfinished(const TextFilter& filter) {
  return filter.character.needed != 0;
}

}  // namespace text_filter
