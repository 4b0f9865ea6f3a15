// The simulated PC itself: what the tests of the pager stand on.
#include <gtest/gtest.h>

#include "sim/screen_text.hpp"
#include "system/model/machine.hpp"
#include "tests/scenarios.hpp"

namespace {

using model::Screen;

// Checks the simulated screen, DOS calls and glyph table directly, without running the pager. This
// helper feeds bytes one at a time to a new screen and returns it, so that a test can look at the
// cursor, cells and bells left behind. The DOS tests build a machine from a configuration and call
// it as a program would.
Screen typed(const std::string& bytes, uint8_t width = 80) {
  Screen screen(width);
  for (unsigned char byte : bytes) screen.teletype(byte);
  return screen;
}

// The wrap does not wait for the next character: 80 bytes already leave the cursor on row 1, and
// at width 40 the 41st lands in column 0 there.
TEST(Console, WrapsAsSoonAsTheLastColumnIsWritten) {
  const Screen screen = typed(std::string(80, 'a'));
  EXPECT_EQ(screen.cursor(), (model::Cursor{1, 0}));
  EXPECT_EQ(typed(std::string(41, 'a'), 40).cursor(), (model::Cursor{1, 1}));
}

// Backspace only moves the cursor, so the c replaces the b. A tab goes to the next multiple of 8,
// from column 8 to 16, and a line feed keeps the column: 3, then 6 after "def".
TEST(Console, ControlBytes) {
  EXPECT_EQ(typed("ab\bc").cell(0, 1).character, 'c');
  EXPECT_EQ(typed("\b").cursor(), (model::Cursor{0, 0}));
  EXPECT_EQ(typed("a\tb").cursor(), (model::Cursor{0, 9}));
  EXPECT_EQ(typed("12345678\t").cursor(), (model::Cursor{0, 16}));
  EXPECT_EQ(typed("abc\ndef").cursor(), (model::Cursor{1, 6}));
  EXPECT_EQ(typed("abc\rX").cell(0, 0).character, 'X');
  const Screen bell = typed("\a\a");
  EXPECT_EQ(bell.bells(), 2u);
  EXPECT_EQ(bell.cursor(), (model::Cursor{0, 0}));
  EXPECT_EQ(typed("\x1b\f").cell(0, 1).character, 0x0C);  // glyphs, not actions
}

// From row 0, 24 line feeds reach the bottom and the last two scroll. Rows 23 and 24 come in with
// attribute 07h, not the 70h of the cells around them.
TEST(Console, ScrollsAtTheBottomWithABlankRow) {
  Screen screen(80);
  screen.write_cells('z', 0x70, 80 * 25);
  for (int i = 0; i < 26; ++i) screen.teletype('\n');
  EXPECT_EQ(screen.cursor().row, 24);
  EXPECT_EQ(screen.cell(23, 0), (model::Cell{' ', 0x07}));
  EXPECT_EQ(screen.cell(24, 79), (model::Cell{' ', 0x07}));
  EXPECT_EQ(screen.cell(0, 0), (model::Cell{'z', 0x70}));
}

// From column 1 only 39 cells remain, so 38 of the 77 are dropped instead of wrapping to column 0.
// Writing characters alone keeps the attribute already in the cell.
TEST(Bios, CellWritesLeaveTheCursorAndClipAtTheScreenEnd) {
  Screen screen(40);
  screen.set_cursor(24, 1);
  screen.write_cells(' ', 0x70, 77);
  EXPECT_EQ(screen.cursor(), (model::Cursor{24, 1}));
  EXPECT_EQ(screen.cell(24, 39).attribute, 0x70);
  EXPECT_EQ(screen.cell(24, 0).attribute, 0x07);
  screen.set_cursor(24, 0);
  screen.write_characters('Q', 1);
  EXPECT_EQ(screen.cell(24, 0), (model::Cell{'Q', 0x07}));
}

// Handles 0 to 4 are taken at the start, so the copy is 5. It reads on from "c", where handle 0
// stopped, and closing 0 makes that number the next one given out.
TEST(Dos, HandlesAreTheLowestFreeAndDuplicatesShareThePosition) {
  model::MachineConfig config;
  config.data = "abcdef";
  model::Machine machine(config);
  const dos::Result copy = machine.duplicate_handle(0);
  EXPECT_EQ(copy.value, 5);
  uint8_t buffer[4];
  EXPECT_EQ(machine.read_handle(0, buffer, 2).value, 2);
  EXPECT_EQ(machine.read_handle(copy.value, buffer, 4).value, 4);
  EXPECT_EQ(buffer[0], 'c');
  EXPECT_FALSE(machine.close_handle(0).carry);
  EXPECT_EQ(machine.close_handle(0).value, dos::ERROR_INVALID_HANDLE);
  EXPECT_EQ(machine.open_file("con", dos::Access::Write).value, 0);
  const dos::Result missing = machine.open_file("DATA.TXT", dos::Access::Read);
  EXPECT_TRUE(missing.carry);
  EXPECT_EQ(missing.value, dos::ERROR_FILE_NOT_FOUND);
}

// Without a console handle opened first, output goes to the redirected file and a key read
// consumes a byte of the data.
TEST(Dos, UnboundConsoleShowsUpInTheRedirections) {
  model::MachineConfig config;
  config.data = "K";
  config.stdout_file = true;
  model::Machine machine(config);
  machine.display_output('x');
  EXPECT_EQ(machine.stdout_file(), "x");
  EXPECT_EQ(machine.flush_and_read_key(), 'K');  // the key came from the data
}

// Under DOS 1 the duplicate call comes back without carry, so carry alone does not show that the
// call is lacking. Ending with a return code comes back too, and only terminate_program ends the
// run.
TEST(Dos, Dos1LacksTheHandleCalls) {
  model::MachineConfig config;
  config.version = {1, 10};
  model::Machine machine(config);
  EXPECT_FALSE(machine.duplicate_handle(0).carry);
  machine.terminate_with_return_code(0);
  EXPECT_FALSE(machine.ended());
  machine.terminate_program();
  EXPECT_EQ(machine.end().kind, model::EndKind::TerminateProgram);
}

// Five calls are made, but only the three within the budget reach the screen.
TEST(Dos, CallBudgetStopsARunAway) {
  model::MachineConfig config;
  config.call_budget = 3;
  model::Machine machine(config);
  for (int i = 0; i < 5; ++i) machine.display_output('a');
  EXPECT_EQ(machine.end().kind, model::EndKind::CallBudget);
  EXPECT_EQ(scenarios::row(machine.screen(), 0), "aaa");
}

// Bytes 01h and 7Fh have glyphs of their own here, and FFh is a no-break space, not an ordinary
// one.
TEST(ScreenText, ShowsThePcGlyphs) {
  EXPECT_EQ(sim::glyph('A'), "A");
  EXPECT_EQ(sim::glyph(0x01), "\u263A");
  EXPECT_EQ(sim::glyph(0x7F), "\u2302");
  EXPECT_EQ(sim::glyph(0xB0), "\u2591");
  EXPECT_EQ(sim::glyph(0xDB), "\u2588");
  EXPECT_EQ(sim::glyph(0xE0), "\u03B1");
  EXPECT_EQ(sim::glyph(0xFF), "\u00A0");
}

}  // namespace
