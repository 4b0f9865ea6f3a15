#include "system/posix/screen/text_rendition.hpp"

#include <string.h>

#include "system/posix/screen/output.hpp"
#include "system/posix/state.hpp"

namespace posix {

namespace {

TextRenditionPart& rendition = state.rendition;

// Where the parameter that starts at `at` ends: at its ';' or the end.
size_t parameter_end(const char* parameters, size_t length, size_t at) {
  while (at < length && parameters[at] != ';') ++at;
  return at;
}

// How many parameters after `parameter` belong to it: the colour of
// 38 (text), 48 (background) and 58 (underline), given as 5;INDEX or
// 2;R;G;B, where a 0 is a colour and no reset.
int colour_parameters(const char* parameter, size_t length, const char* next, size_t next_length) {
  const bool colour = length == 2 &&
                      (parameter[0] == '3' || parameter[0] == '4' || parameter[0] == '5') &&
                      parameter[1] == '8';
  if (!colour || next_length != 1) return 0;
  return next[0] == '5' ? 2 : next[0] == '2' ? 4 : 0;
}

void append(const char* bytes, size_t length) {
  if (length == 0) return;
  const size_t separator = rendition.length != 0 ? 1 : 0;
  if (rendition.length + separator + length > sizeof rendition.parameters) {
    // Too many changes since the last reset to keep: the older ones go,
    // which at worst leaves the text in a default colour.
    rendition.length = 0;
    if (length > sizeof rendition.parameters) return;
  }
  if (rendition.length != 0) rendition.parameters[rendition.length++] = ';';
  // A few bytes, as a rule: a loop costs less than a call.
  char* const to = rendition.parameters + rendition.length;
  for (size_t i = 0; i < length; ++i) to[i] = bytes[i];
  rendition.length += length;
}

// The parameters of one SGR taken in order, in one pass: a reset among
// them drops what came before it.
void take_rendition(const char* parameters, size_t length) {
  size_t kept_from = 0;
  bool reset = false;
  // The parameter being read: its bytes, the last four in one number (any
  // longer one is above FFFFh, each byte being 30h at least), and whether
  // any is not '0' (none: a reset, empty too).
  uint32_t bytes = 0;
  unsigned not_zero = 0;
  int colour_values = 0;     // parameters still to come that are a colour's values
  bool colour_next = false;  // the one before opened a colour: 5 or 2 may follow
  for (size_t at = 0;; ++at) {
    if (at < length && parameters[at] != ';') {
      const auto byte = static_cast<uint8_t>(parameters[at]);
      bytes = bytes << 8 | byte;
      not_zero |= byte ^ '0';
      continue;
    }
    if (colour_values != 0) {
      --colour_values;  // a 0 there is a colour and no reset
      colour_next = false;
    } else if (colour_next && (bytes == '5' || bytes == '2')) {
      colour_values = bytes == '5' ? 1 : 3;
      colour_next = false;
    } else {
      if (not_zero == 0) {
        reset = true;
        kept_from = at + 1;
      }
      // 38 (text), 48 (background) and 58 (underline) take a colour, given
      // as 5;INDEX or 2;R;G;B.
      colour_next =
          bytes == ('3' << 8 | '8') || bytes == ('4' << 8 | '8') || bytes == ('5' << 8 | '8');
    }
    if (at >= length) break;
    bytes = 0;
    not_zero = 0;
  }
  if (reset) rendition.length = 0;
  if (kept_from < length) append(parameters + kept_from, length - kept_from);
}

// The SGRs gathered untaken, taken in order.
void take_untaken() {
  size_t begin = 0;
  for (size_t at = 0; at < rendition.untaken_length; ++at) {
    if (rendition.untaken[at] != 'm') continue;
    take_rendition(rendition.untaken + begin, at - begin);
    begin = at + 1;
  }
  rendition.untaken_length = 0;
}

// Terminals keep 16 parameters of a control sequence at least: the VT220
// no more, tmux gives up one of more than 24. The text's own sequences had
// no more than it chose, but the rendition gathers them.
constexpr int PARAMETERS_PER_SEQUENCE = 16;

// Where the parameters from `at` on that go together end, and how many
// they are: one, or a colour with its values.
size_t group_end(const char* parameters, size_t length, size_t at, int& count) {
  const size_t end = parameter_end(parameters, length, at);
  const size_t next_at = end + 1;
  const size_t next_end = next_at <= length ? parameter_end(parameters, length, next_at) : end;
  const int values = colour_parameters(parameters + at, end - at, parameters + next_at,
                                       next_at <= length ? next_end - next_at : 0);
  size_t group = end;
  for (int i = 0; i < values && group < length; ++i)
    group = parameter_end(parameters, length, group + 1);
  count = 1 + values;
  // A sub-parameter after ':' takes a parameter's room too.
  for (size_t i = at; i < group; ++i) count += parameters[i] == ':' ? 1 : 0;
  return group;
}

void send_rendition(size_t begin, size_t end) {
  output_bytes("\x1b[", 2);
  output_bytes(rendition.parameters + begin, end - begin);
  output_byte('m');
}

}  // namespace

void note_rendition_past_room(const char* parameters, size_t length) {
  take_untaken();
  if (length + 1 > sizeof rendition.untaken) {
    take_rendition(parameters, length);
    return;
  }
  memcpy(rendition.untaken, parameters, length);
  rendition.untaken[length] = 'm';
  rendition.untaken_length = length + 1;
}

void put_back_text_rendition() {
  take_untaken();
  if (rendition.length == 0 || state.terminal.plain) return;
  // In as many SGRs as it takes, none of them splitting a colour: each
  // adds to the one before.
  const size_t length = rendition.length;
  size_t sequence_begin = 0;
  int in_sequence = 0;
  for (size_t at = 0; at <= length;) {
    int count = 0;
    const size_t end = group_end(rendition.parameters, length, at, count);
    if (in_sequence != 0 && in_sequence + count > PARAMETERS_PER_SEQUENCE) {
      send_rendition(sequence_begin, at - 1);  // without its ';'
      sequence_begin = at;
      in_sequence = 0;
    }
    in_sequence += count;
    at = end + 1;
  }
  send_rendition(sequence_begin, length);
}

}  // namespace posix
