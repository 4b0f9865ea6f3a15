// A text handed to the display side as the pager hands it over: in runs,
// the bytes from 20h up and ESCs together and each other control on its
// own; else every byte on its own. Shared by the table tests and the fuzz
// target, which hold the two ways to the same bytes sent.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "system/dos.hpp"

inline void hand_over(const std::string& text, bool in_runs) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t at = 0; at < text.size();) {
    size_t end = at;
    while (in_runs && end < text.size() && (bytes[end] >= 0x20 || bytes[end] == 0x1B)) ++end;
    if (end == at) {
      dos::display_output(bytes[at++]);
      continue;
    }
    dos::display_output_run(bytes + at, static_cast<uint16_t>(end - at));
    at = end;
  }
}
