/*
 * Turns bytes, strings and DOS results into printable text for the trace.
 */
#include "system/model/trace_format.hpp"

namespace model {

std::string hex(uint8_t byte) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  return {DIGITS[byte >> 4], DIGITS[byte & 0x0F]};
}

std::string quoted(const std::string& bytes) {
  std::string text = "\"";
  // Unsigned, so that bytes from 80h up fail the printable test as large values and reach hex()
  // unchanged: E9h becomes \xE9.
  for (unsigned char byte : bytes) {
    switch (byte) {
      case '\r': text += "\\r"; break;
      case '\n': text += "\\n"; break;
      case '"': text += "\\\""; break;
      case '\\': text += "\\\\"; break;
      default:
        if (byte >= 0x20 && byte < 0x7F) {
          text += static_cast<char>(byte);
        } else {
          text += "\\x" + hex(byte);
        }
    }
  }
  return text + "\"";
}

// With carry set the value is an error code, hence the prefix.
std::string outcome(const dos::Result& result) {
  return (result.carry ? "error " : "") + std::to_string(result.value);
}

}  // namespace model
