// The fixed texts the pager shows.
#pragma once

#include <stdint.h>

namespace pager {

// For DOS display string: ends in '$'.
inline constexpr char VERSION_MESSAGE[] = "\r\nBRAMTOK requires DOS version 2.0 or greater...\r\n$";

// For handle writes to standard error: the length is the size less the zero byte.
inline constexpr char CONSOLE_MESSAGE[] = "\r\nBRAMTOK cannot bind the console...\r\n";
inline constexpr char READ_ERROR_MESSAGE[] = "\r\nBRAMTOK cannot read its input...\r\n";
// Its start, followed by the name of a file that does not open and the
// line's end.
inline constexpr uint16_t CANNOT_READ_LENGTH = 22;
static_assert(READ_ERROR_MESSAGE[CANNOT_READ_LENGTH - 2] == 'd' &&
              READ_ERROR_MESSAGE[CANNOT_READ_LENGTH - 1] == ' ');

// For DOS display string on the inherited standard output when asked for;
// without its '$' on standard error when a switch is refused.
inline constexpr char USAGE[] = "BRAMTOK [FILE]...\r\n$";

inline constexpr char CONSOLE_NAME[] = "CON";

inline constexpr char PAUSE_BANNER[] =
    " -----------[ BRAMTOK - press any key to continue...ctl-c to exit ]-----------";

}  // namespace pager
