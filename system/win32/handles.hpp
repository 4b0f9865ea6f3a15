// The DOS handle numbers (dos::Handle) the pager uses, each standing for a Win32 handle:
// 0 to 2 as the process inherited them until the console binding replaces
// 0 and 1, and the data's own number past them.
#pragma once

#include <stdint.h>
#include <windows.h>

namespace win32 {

inline constexpr uint16_t DATA_HANDLE = 3;

// The Win32 handle behind `handle`; INVALID_HANDLE_VALUE for a free number.
HANDLE handle_for(uint16_t handle);

// Gives `target` the lowest free number, as DOS does, or false when all are taken.
bool take_lowest_free(HANDLE target, uint16_t& number);

// Frees the number. The inherited handles are not closed: the data may
// still be read through the one behind 0.
bool free_number(uint16_t handle);

}  // namespace win32
