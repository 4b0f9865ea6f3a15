// The simulated screen as text, the form the other builds' tests compare.
#pragma once

#include <cstdint>
#include <string>

#include "system/model/screen.hpp"

namespace sim {

// The IBM PC's glyph for a character code, as UTF-8.
std::string glyph(uint8_t character);

// One row: every cell's glyph, `width` of them.
std::string row_text(const model::Screen& screen, uint8_t row);

// The block printed at each pause and at the end, under `title`: the rows,
// the bottom row's attributes (row 24's on 25 rows) and the cursor.
std::string screen_block(const model::Screen& screen, const std::string& title);

}  // namespace sim
