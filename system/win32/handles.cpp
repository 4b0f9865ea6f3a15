/*
 * Keeps a table of four small numbers, each free or standing for a Win32 handle. The lookup, the
 * taking and the freeing of a number all call take_inherited first, so that 0 to 2 already count
 * as taken.
 */
#include "system/win32/handles.hpp"

namespace win32 {

namespace {

constexpr uint16_t HANDLE_COUNT = DATA_HANDLE + 1;
HANDLE handles[HANDLE_COUNT];
bool taken[HANDLE_COUNT];

// The inherited ones are looked up at first use: the table starts empty
// without a constructor to run.
void take_inherited() {
  static bool done = false;
  if (done) return;
  done = true;
  const DWORD standard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (uint16_t number = 0; number < 3; ++number) {
    handles[number] = GetStdHandle(standard[number]);
    taken[number] = true;
  }
}

}  // namespace

HANDLE handle_for(uint16_t handle) {
  take_inherited();
  if (handle >= HANDLE_COUNT || !taken[handle]) return INVALID_HANDLE_VALUE;
  return handles[handle];
}

bool take_lowest_free(HANDLE target, uint16_t& number) {
  take_inherited();
  // With 0 to 2 taken, the first call gives 3; once 0 is freed, the next gives 0, which lets a new
  // handle stand in for standard input.
  for (number = 0; number < HANDLE_COUNT; ++number) {
    if (taken[number]) continue;
    handles[number] = target;
    taken[number] = true;
    return true;
  }
  return false;
}

bool free_number(uint16_t handle) {
  take_inherited();
  if (handle >= HANDLE_COUNT || !taken[handle]) return false;
  // The old handle stays in the table, but handle_for no longer gives it out.
  taken[handle] = false;
  return true;
}

}  // namespace win32
