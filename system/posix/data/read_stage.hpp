// The data read ahead in large pieces and handed over as the DOS read
// service asks. On POSIX a line feed ends a line, so each bare LF is handed
// over as CR LF: a Unix text then pages as a DOS text does, and lines typed
// at the terminal arrive as DOS console reads deliver them.
#pragma once

#include <stdint.h>

namespace posix {

// Places up to `count` bytes of the data in `out`: gives how many, 0 at the
// end of the last file, or -1 on a read failure, which is noted.
long read_data(uint8_t* out, uint16_t count);

}  // namespace posix
