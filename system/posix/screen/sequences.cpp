/*
 * Formats a control sequence into the caller's buffer with no terminating zero, so callers must go
 * by the length returned.
 */
#include "system/posix/screen/sequences.hpp"

namespace posix {

namespace {

int put_decimal(char* out, int value) {
  char digits[8];
  int count = 0;
  // Digits come lowest first, so 120 is gathered as 0, 2, 1 and then reversed; testing after the
  // first pass gives 0 its one digit.
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && count < 8);
  for (int i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

}  // namespace

int format_control_sequence(char* out, ControlFunction function, int first, int second) {
  int length = 0;
  out[length++] = '\x1b';
  out[length++] = '[';
  length += put_decimal(out + length, first);
  if (second != NO_PARAMETER) {
    out[length++] = ';';
    length += put_decimal(out + length, second);
  }
  out[length++] = static_cast<char>(function);
  return length;
}

}  // namespace posix
