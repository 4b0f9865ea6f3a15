// The data the pager reads as its duplicate of standard input: that input
// itself, or the files named on the command line, one after the other as one
// stream, exactly as if they were piped in through cat. "-" among them is
// the inherited standard input.
#pragma once

namespace posix {

// The data's descriptor keeps clear of 0, 1 and 2 even if one of them came
// closed, so that the console binding, which closes 0 and 1, cannot close it.
inline constexpr int FIRST_PRIVATE_DESCRIPTOR = 3;

// Takes the file names and checks every one before anything is shown,
// opening and closing each in turn so that thousands of them need no more
// descriptors than one. Gives false after writing one line naming the first
// that cannot be read.
bool take_file_names(int count, char** names);

// The data's descriptor, taken as the data: a duplicate of standard input,
// or the first file. It stays the data's for the whole run. Gives -1 with
// errno set and the failure noted when it cannot be had.
int open_data();

enum class NextFile : unsigned char { Opened, NoneLeft, Failed };

// The current file is read to its end: the next one takes its place on the
// data's descriptor. Failed: it cannot be opened; the failure is noted.
NextFile open_next_file();

// Notes a failed read of the data, naming the file being read.
void note_read_failure(int error);

}  // namespace posix
