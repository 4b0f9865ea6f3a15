// What of a text may reach a terminal, decided on a sequence whole: the
// graphic rendition, erasures and moves within the row, and hyperlinks.
// Anything else is not sent.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace text_filter {

// The controls the allow-list reads sequences and strings by.
inline constexpr uint8_t ESC = 0x1B;
inline constexpr uint8_t BEL = 0x07;

enum class Allowed : uint8_t {
  No,
  Rendition,        // SGR, with ':' sub-parameters
  EraseInLine,      // EL 0, 1 or 2: the cursor stays
  EraseCharacters,  // ECH: the cursor stays
  ColumnAbsolute,   // CHA: to column `count` (from 1)
  Forward,          // CUF: `count` columns right, up to the last
  Backward,         // CUB: `count` columns left, down to the first
  HyperlinkOpen,    // OSC 8 with a target
  HyperlinkClose,   // OSC 8 with none
};

struct Verdict {
  Allowed allowed = Allowed::No;
  int count = 0;  // a move's parameter, 0 where it was left out
};

// A control sequence whole, ESC [ to its final byte.
Verdict judge_control_sequence(const uint8_t* bytes, size_t length);

// A string whole, from its ESC to its ST (ESC \) or BEL.
Verdict judge_string(const uint8_t* bytes, size_t length);

// Terminals keep 16 parameters of a control sequence at least (the VT220
// no more), a sub-parameter taking a parameter's room: an SGR with more
// would be read differently from one terminal to the next.
inline constexpr int RENDITION_PARAMETERS = 16;

// Where `bytes` begin with an SGR that the allow-list lets pass whole,
// its length; else 0. The same answer as the parser gives, in one look.
inline size_t whole_rendition_length(const uint8_t* bytes, size_t count, size_t limit) {
  if (count < 3 || bytes[0] != ESC || bytes[1] != '[') return 0;
  // The commonest, the resets, at a look.
  if (bytes[2] == 'm') return 3;
  if (count > 3 && bytes[2] == '0' && bytes[3] == 'm') return 4;
  const size_t most = count < limit ? count : limit;
  size_t at = 2;
  while (at < most && static_cast<uint8_t>(bytes[at] - '0') <= ';' - '0') ++at;
  if (at == most || bytes[at] != 'm') return 0;
  // Too many parameters take as many separators, and bytes: the common
  // short SGR is not counted.
  if (at - 2 >= RENDITION_PARAMETERS) {
    int separators = 0;
    for (size_t i = 2; i < at; ++i) separators += bytes[i] >= ':';
    if (separators >= RENDITION_PARAMETERS) return 0;
  }
  return at + 1;
}

}  // namespace text_filter
