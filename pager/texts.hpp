// The fixed texts the pager shows.
#pragma once

namespace pager {

// For DOS display string: ends in '$'.
inline constexpr char VERSION_MESSAGE[] = "\r\nBRAMTOK requires DOS version 2.0 or greater...\r\n$";

// For handle writes to standard error: the length is the size less the zero byte.
inline constexpr char CONSOLE_MESSAGE[] = "\r\nBRAMTOK cannot bind the console...\r\n";
inline constexpr char READ_ERROR_MESSAGE[] = "\r\nBRAMTOK cannot read its input...\r\n";

inline constexpr char CONSOLE_NAME[] = "CON";

inline constexpr char PAUSE_BANNER[] =
    " -----------[ BRAMTOK - press any key to continue...ctl-c to exit ]-----------";

}  // namespace pager
