#include "system/win32/data/line_ends.hpp"

#include "system/win32/data/input_files.hpp"

namespace win32 {

namespace {

constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;

// A CR at the end of one block goes with an LF at the start of the next.
bool after_cr = false;

}  // namespace

// Read into the top half of the buffer, so that the bytes given grow into
// it from its start without overtaking those still to be looked at.
int32_t read_data_as_shown(uint8_t* buffer, uint32_t count) {
  const uint32_t raw_count = count / 2;
  uint8_t* const raw = buffer + (count - raw_count);
  const int32_t got = read_data(raw, raw_count == 0 ? 1 : raw_count);
  if (got <= 0) return got;
  uint32_t given = 0;
  for (int32_t i = 0; i < got; ++i) {
    const uint8_t byte = raw[i];
    if (byte == LF && !after_cr) buffer[given++] = CR;
    buffer[given++] = byte;
    after_cr = byte == CR;
  }
  return static_cast<int32_t>(given);
}

}  // namespace win32
