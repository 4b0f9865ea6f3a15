#include "system/win32/console/escape_text.hpp"

#include "system/win32/console/text_output.hpp"

namespace win32 {

void show_text_bytes(const uint8_t* bytes, uint32_t count) {
  put_console_bytes(bytes, count);
}

}  // namespace win32
