// A console that returns to the line's start at a line feed (the Windows
// console does, unless DISABLE_NEWLINE_AUTO_RETURN is set) moves its cursor
// as a CR LF would: the pager is handed each bare LF of the data as CR LF,
// so that its column count follows the cursor.
#pragma once

#include <stdint.h>

namespace win32 {

// read_data, with each LF not after a CR given as CR LF.
int32_t read_data_as_shown(uint8_t* buffer, uint32_t count);

}  // namespace win32
