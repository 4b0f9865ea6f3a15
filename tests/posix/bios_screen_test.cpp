// The BIOS video operations on the layer's own screen, without a terminal:
// what a platform may take at once must leave the screen as the calls it
// stands for do.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "system/bios.hpp"
#include "system/posix/screen/cells.hpp"
#include "system/posix/state.hpp"
#include "tests/table_rows.hpp"

namespace {

using table_rows::PrintTo;

using posix::state;

// A pause under way, over a screen whose cells hold attributes of their own
// that the characters must keep.
void start_screen() {
  new (&state) posix::PosixState{};
  posix::reset_bios_screen();
  state.text.pausing = 1;  // the video operations write cells and nothing else
  bios::set_cursor(0, 3, 200);
  bios::write_char_attr(0, 'x', 0x1E, 56);
  bios::set_cursor(0, 24, 1);
  bios::write_char_attr(0, ' ', 0x70, 77);
}

void expect_same_screen(const posix::CellsPart& one, const posix::CellsPart& other) {
  EXPECT_EQ(one.row, other.row);
  EXPECT_EQ(one.column, other.column);
  EXPECT_EQ(0, memcmp(one.characters, other.characters, sizeof one.characters));
  EXPECT_EQ(0, memcmp(one.attributes, other.attributes, sizeof one.attributes));
  EXPECT_EQ(0, memcmp(one.written_end, other.written_end, sizeof one.written_end));
  ASSERT_EQ(one.dirty_rows, other.dirty_rows);
  for (int row = 0; row < posix::BIOS_ROWS; ++row) {
    if ((one.dirty_rows & (1u << row)) == 0) continue;
    EXPECT_EQ(one.dirty_begin[row], other.dirty_begin[row]) << "row " << row;
    EXPECT_EQ(one.dirty_end[row], other.dirty_end[row]) << "row " << row;
  }
}

struct RunCase {
  const char* name;
  uint8_t row;
  uint8_t column;
  uint8_t count;
};

class CharacterRun : public testing::TestWithParam<RunCase> {};

TEST_P(CharacterRun, LeavesTheScreenAsACallForEachCharacter) {
  const RunCase& run = GetParam();
  std::string characters;
  for (int i = 0; i < run.count; ++i) characters += static_cast<char>('!' + i % 90);

  start_screen();
  bios::set_cursor(0, run.row, run.column);
  for (uint8_t i = 0; i < run.count; ++i) {
    bios::write_char(0, static_cast<uint8_t>(characters[i]), 1);
    bios::set_cursor(0, run.row, static_cast<uint8_t>(run.column + i + 1));
  }
  const posix::CellsPart by_calls = state.screen;

  start_screen();
  bios::set_cursor(0, run.row, run.column);
  bios::write_char_run(0, run.row, run.column, characters.data(), run.count);
  expect_same_screen(state.screen, by_calls);
}

INSTANTIATE_TEST_SUITE_P(Cases, CharacterRun,
                         testing::Values(RunCase{"banner", 24, 0, 78},
                                         RunCase{"over_other_cells", 3, 190, 30},
                                         RunCase{"round_past_the_last_column", 3, 250, 20},
                                         RunCase{"whole_row_and_more", 3, 0, 255},
                                         RunCase{"below_the_screen", 30, 0, 5},
                                         RunCase{"none", 24, 10, 0}),
                         table_rows::by_name);

}  // namespace
