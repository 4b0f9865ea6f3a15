// The data the pager reads as its duplicate of standard input: that input
// itself, or the files named, every one opened before anything is paged and
// then read one after the other as one text.
#pragma once

#include <stdint.h>
#include <windows.h>

namespace win32 {

// Opens every file named, in order. On the first that does not open, writes
// one line naming it on standard error and gives false.
bool open_files(wchar_t* const* names, int count);

// The handle the data is read through: the first file, or the inherited
// standard input where none was named.
HANDLE data_handle();

// Reads up to `count` bytes of the data, going on to the next file at the
// end of one. Gives the number placed, 0 at the end of the last, -1 on a
// failed read, which is noted.
int32_t read_data(uint8_t* buffer, uint32_t count);

// Writes the line that names a failed read on standard error, if there was
// one: it stands for any other words on it. Gives whether it did.
bool report_read_failure();

}  // namespace win32
