// UTF-8 as the text filter reads it: the strict forms only (no overlong
// form, no surrogate, nothing past U+10FFFF), decoded whole from a buffer or
// one byte at a time. Nothing here knows of any system.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace text_filter {

// The bytes of the character a lead byte starts, or 0 where it starts none
// (a continuation byte, C0h, C1h, F5h and up). ASCII is 1.
inline int utf8_length(uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return lead < 0xF5 ? 4 : 0;
}

// Whether `second` may follow `lead` in a strict form: the ranges that keep
// out overlong forms, surrogates and code points past U+10FFFF.
inline bool utf8_second_byte_fits(uint8_t lead, uint8_t second) {
  const uint8_t low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
  const uint8_t high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
  return second >= low && second <= high;
}

// The character at `bytes`, of `count` bytes at most: its length, with its
// code point in `code_point`, or 0 where the bytes hold no whole character.
inline int decode_utf8(const uint8_t* bytes, size_t count, uint32_t& code_point) {
  const uint8_t lead = bytes[0];
  const int length = utf8_length(lead);
  if (length == 1) {
    code_point = lead;
    return 1;
  }
  if (length == 0 || count < static_cast<size_t>(length) || !utf8_second_byte_fits(lead, bytes[1]))
    return 0;
  uint32_t value = lead & (0x7Fu >> length);
  for (int i = 1; i < length; ++i) {
    if ((bytes[i] & 0xC0) != 0x80) return 0;
    value = value << 6 | (bytes[i] & 0x3Fu);
  }
  code_point = value;
  return length;
}

// A character read a byte at a time: the bytes so far, kept after it is
// complete until the next byte that is not part of it.
struct Utf8Character {
  uint8_t bytes[4] = {};
  uint8_t length = 0;  // its bytes so far; 0: the last byte was part of none
  uint8_t needed = 0;  // bytes it still needs; 0: complete, or none
};

enum class Utf8Step : uint8_t {
  Pending,   // the byte was taken into a character not yet complete
  Complete,  // the byte completed a character (`code_point`)
  Broken,    // the byte is not part of the character begun, which is given up
             // whole (its bytes are still in `character`); look at the byte again
  Stray,     // the byte begins no character and continues none
};

// Takes `byte`, from 80h up or while a character is pending.
inline Utf8Step step_utf8(Utf8Character& character, uint8_t byte, uint32_t& code_point) {
  if (character.needed != 0) {
    const bool fits = character.length == 1 ? utf8_second_byte_fits(character.bytes[0], byte)
                                            : (byte & 0xC0) == 0x80;
    if (!fits) return Utf8Step::Broken;
    character.bytes[character.length++] = byte;
    if (--character.needed != 0) return Utf8Step::Pending;
    decode_utf8(character.bytes, character.length, code_point);
    return Utf8Step::Complete;
  }
  const int length = utf8_length(byte);
  character.bytes[0] = byte;
  character.length = 1;
  if (length <= 1) return Utf8Step::Stray;
  character.needed = static_cast<uint8_t>(length - 1);
  return Utf8Step::Pending;
}

}  // namespace text_filter
