#include "system/posix/screen/sequences.hpp"

namespace posix {

namespace {

int put_decimal(char* out, int value) {
  char digits[8];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0 && count < 8);
  for (int i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

}  // namespace

int format_cursor_position(char* out, int row, int column) {
  int length = 0;
  out[length++] = '\x1b';
  out[length++] = '[';
  length += put_decimal(out + length, row + 1);
  out[length++] = ';';
  length += put_decimal(out + length, column + 1);
  out[length++] = 'H';
  return length;
}

}  // namespace posix

namespace posix {

int format_erase_characters(char* out, int count) {
  int length = 0;
  out[length++] = '\x1b';
  out[length++] = '[';
  length += put_decimal(out + length, count);
  out[length++] = 'X';
  return length;
}

}  // namespace posix

namespace posix {

int format_cursor_up(char* out, int count) {
  int length = 0;
  out[length++] = '\x1b';
  out[length++] = '[';
  length += put_decimal(out + length, count);
  out[length++] = 'A';
  return length;
}

}  // namespace posix
