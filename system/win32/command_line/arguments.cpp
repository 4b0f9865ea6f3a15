#include "system/win32/command_line/arguments.hpp"

#include <windows.h>

namespace win32 {

namespace {

// A command line has at most 32,767 characters, and so at most half as many
// operands; the copy never outgrows the line by more than its end.
constexpr int MOST_CHARACTERS = 32768;
wchar_t text[2 * MOST_CHARACTERS];
wchar_t* operands[MOST_CHARACTERS / 2 + 1];

bool is_blank(wchar_t c) {
  return c == L' ' || c == L'\t';
}

// The program's name ends at the first blank outside quotes; backslashes in
// it are its own.
const wchar_t* skip_program_name(const wchar_t* from) {
  bool quoted = false;
  for (; *from != 0 && (quoted || !is_blank(*from)); ++from)
    if (*from == L'"') quoted = !quoted;
  return from;
}

// Copies one operand from `from` to `to`, ending it with a zero; gives where
// the next one may start.
const wchar_t* copy_operand(const wchar_t* from, wchar_t*& to) {
  bool quoted = false;
  while (*from != 0 && (quoted || !is_blank(*from))) {
    int backslashes = 0;
    while (*from == L'\\') ++backslashes, ++from;
    if (*from == L'"') {
      for (int i = 0; i < backslashes / 2; ++i) *to++ = L'\\';
      if (backslashes % 2 == 1) {
        *to++ = L'"';
      } else if (quoted && from[1] == L'"') {
        *to++ = L'"';  // "" inside quotes: a quote, and the quotes go on
        ++from;
      } else {
        quoted = !quoted;
      }
      ++from;
    } else {
      for (int i = 0; i < backslashes; ++i) *to++ = L'\\';
      if (*from != 0 && (quoted || !is_blank(*from))) *to++ = *from++;
    }
  }
  *to++ = 0;
  return from;
}

}  // namespace

Arguments read_arguments() {
  const wchar_t* from = skip_program_name(GetCommandLineW());
  wchar_t* to = text;
  wchar_t* const end = text + MOST_CHARACTERS;
  int count = 0;
  for (;;) {
    while (is_blank(*from)) ++from;
    if (*from == 0 || to >= end - 1) break;
    operands[count++] = to;
    from = copy_operand(from, to);
  }
  return Arguments{operands, count};
}

}  // namespace win32
