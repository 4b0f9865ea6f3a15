#include "system/text_filter/allow_list.hpp"

namespace text_filter {

namespace {

// More than any screen's columns, and less than any terminal's parser
// overflows at: a number past it may be read as another.
constexpr int LARGEST_COUNT = 9999;

// One parameter of digits alone, or none: its value, or -1.
int lone_parameter(const uint8_t* bytes, size_t length) {
  int value = 0;
  for (size_t i = 0; i < length; ++i) {
    if (bytes[i] < '0' || bytes[i] > '9') return -1;
    value = value * 10 + (bytes[i] - '0');
    if (value > LARGEST_COUNT) return -1;
  }
  return value;
}

bool rendition_parameters(const uint8_t* bytes, size_t length) {
  int separators = 0;
  for (size_t i = 0; i < length; ++i) {
    if (bytes[i] < '0' || bytes[i] > ';') return false;
    separators += bytes[i] >= ':';
  }
  return separators < RENDITION_PARAMETERS;
}

}  // namespace

Verdict judge_control_sequence(const uint8_t* bytes, size_t length) {
  if (length < 3 || bytes[0] != ESC || bytes[1] != '[') return {};
  const uint8_t final_byte = bytes[length - 1];
  const uint8_t* parameters = bytes + 2;
  const size_t parameter_length = length - 3;
  if (final_byte == 'm')
    return rendition_parameters(parameters, parameter_length) ? Verdict{Allowed::Rendition, 0}
                                                              : Verdict{};
  const int count = lone_parameter(parameters, parameter_length);
  if (count < 0) return {};
  switch (final_byte) {
    case 'K': return count <= 2 ? Verdict{Allowed::EraseInLine, count} : Verdict{};
    case 'X': return {Allowed::EraseCharacters, count};
    case 'G': return {Allowed::ColumnAbsolute, count};
    case 'C': return {Allowed::Forward, count};
    case 'D': return {Allowed::Backward, count};
    default: return {};
  }
}

// OSC 8 ; parameters ; target, ended by ST or BEL; the parameters hold no
// ';'. An empty target closes the link.
Verdict judge_string(const uint8_t* bytes, size_t length) {
  if (length < 6 || bytes[0] != ESC || bytes[1] != ']' || bytes[2] != '8' || bytes[3] != ';')
    return {};
  const bool by_bel = bytes[length - 1] == BEL;
  const bool by_st = bytes[length - 2] == ESC && bytes[length - 1] == '\\';
  if (!by_bel && !by_st) return {};
  const size_t end = length - (by_bel ? 1 : 2);
  size_t at = 4;
  while (at < end && bytes[at] != ';') ++at;
  if (at == end) return {};
  return {at + 1 == end ? Allowed::HyperlinkClose : Allowed::HyperlinkOpen, 0};
}

}  // namespace text_filter
