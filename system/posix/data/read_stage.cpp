// The DOS read service. On POSIX a line feed ends a line, so each bare LF
// is handed over as CR LF: a Unix text then pages as a DOS text does, and
// lines typed at the terminal arrive as DOS console reads deliver them.
#include <errno.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include "system/dos.hpp"
#include "system/posix/data/input_files.hpp"
#include "system/posix/ending/process_end.hpp"
#include "system/posix/screen/cells.hpp"
#include "system/posix/screen/cursor_follower.hpp"
#include "system/posix/screen/output.hpp"
#include "system/posix/state.hpp"
#include "system/posix/terminal/mode.hpp"

namespace posix {

namespace {

constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;
constexpr uint16_t ERROR_READ_FAULT = 0x1E;

// One read of the descriptor into the stage. The screen is brought up to
// date first when the read may wait: a pipe or the terminal may keep the
// program there, a regular file does not, and its text then leaves with the
// next pause, in one write. Gives the count or -1.
ssize_t fill_stage(int fd) {
  // Set before the flush, so that once the text is in view, what the user
  // types is already read as a line with echo.
  if (state.input_is_terminal) enter_mode(TerminalMode::LineInput);
  // A read after a pause ends it: the cleared banner row and the cursor at
  // its start are in view while the read waits, and a typed line is echoed
  // there.
  if (state.pausing) end_pause();
  if (state.input_is_terminal) lose_cursor();  // the echo moves it
  if (!state.input_never_waits) flush_output();
  ssize_t got;
  for (;;) {
    got = read(fd, state.staged, READ_STAGE_SIZE);
    if (got >= 0) break;
    if (errno == EINTR) {
      take_terminal_back();  // a stop while the data kept the program waiting
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // Another holder of the pipe or terminal made it non-blocking again:
      // the wait a blocking read would have made.
      pollfd input{fd, POLLIN, 0};
      poll(&input, 1, -1);
    } else {
      break;
    }
  }
  if (state.input_is_terminal) enter_mode(TerminalMode::KeyWait);
  if (got < 0) {
    note_read_failure(errno);
    return -1;
  }
  state.staged_begin = 0;
  state.staged_end = static_cast<size_t>(got);
  return got;
}

// At the end of one file the next is read: the files make one stream, and
// a CR LF split between two of them is still one.
ssize_t fill_stage_from_files(int fd) {
  for (;;) {
    const ssize_t got = fill_stage(fd);
    if (got != 0) return got;
    switch (open_next_file()) {
      case NextFile::Opened: break;
      case NextFile::NoneLeft: return 0;
      case NextFile::Failed: return -1;
    }
  }
}

// Moves staged bytes to `out`, turning each bare LF into CR LF; a CR LF
// split between two reads is still one. The bytes between line feeds go
// over in one copy.
uint16_t hand_over(uint8_t* out, uint16_t count) {
  uint16_t placed = 0;
  if (state.line_feed_owed) {
    out[placed++] = LF;
    state.line_feed_owed = false;
    state.previous_was_cr = false;
  }
  while (placed < count && state.staged_begin < state.staged_end) {
    const uint8_t* const from = state.staged + state.staged_begin;
    const size_t room = count - placed;
    const size_t staged = state.staged_end - state.staged_begin;
    const size_t span = staged < room ? staged : room;
    const void* const line_feed = memchr(from, LF, span);
    const size_t run = line_feed != nullptr ? static_cast<const uint8_t*>(line_feed) - from : span;
    memcpy(out + placed, from, run);
    placed = static_cast<uint16_t>(placed + run);
    state.staged_begin += run;
    if (run != 0) state.previous_was_cr = from[run - 1] == CR;
    if (line_feed == nullptr) break;
    ++state.staged_begin;
    if (!state.previous_was_cr) {
      out[placed++] = CR;
      if (placed == count) {
        state.line_feed_owed = true;
        break;
      }
    }
    out[placed++] = LF;
    state.previous_was_cr = false;
  }
  return placed;
}

}  // namespace

}  // namespace posix

namespace dos {

using posix::state;

Result read_handle(Handle handle, void* buffer, uint16_t count) {
  uint8_t* out = static_cast<uint8_t*>(buffer);
  if (static_cast<int>(handle) != state.input_fd) {
    const ssize_t got = read(handle, out, count);
    return got < 0 ? Result{posix::ERROR_READ_FAULT, true}
                   : Result{static_cast<uint16_t>(got), false};
  }
  if (count == 0) return Result{0, false};
  const bool staged_empty = state.staged_begin == state.staged_end;
  if (staged_empty && !state.line_feed_owed) {
    const ssize_t got = posix::fill_stage_from_files(handle);
    if (got < 0) return Result{posix::ERROR_READ_FAULT, true};
    if (got == 0) return Result{0, false};
  }
  return Result{posix::hand_over(out, count), false};
}

}  // namespace dos
