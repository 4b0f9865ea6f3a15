#include "system/posix/data/read_stage.hpp"

#include <errno.h>
#include <poll.h>
#include <string.h>
#include <unistd.h>

#include "system/posix/data/input_files.hpp"
#include "system/posix/screen/cursor_follower.hpp"
#include "system/posix/screen/output.hpp"
#include "system/posix/screen/text.hpp"
#include "system/posix/state.hpp"
#include "system/posix/terminal/mode.hpp"

namespace posix {

namespace {

constexpr uint8_t CR = 0x0D;
constexpr uint8_t LF = 0x0A;
StagePart& stage = state.stage;

// One read of the descriptor into the stage. The screen is brought up to
// date first when the read may wait: a pipe or the terminal may keep the
// program there, a regular file does not, and its text then leaves with the
// next pause, in one write. Gives the count or -1.
ssize_t fill_stage(int fd) {
  // Set before the flush, so that once the text is in view, what the user
  // types is already read as a line with echo.
  if (state.data.is_terminal) enter_mode(TerminalMode::LineInput);
  // A read after a pause ends it: the cleared banner row and the cursor at
  // its start are in view while the read waits, and a typed line is echoed
  // there.
  if (state.text.pausing) end_pause();
  if (state.data.is_terminal) lose_cursor();  // the echo moves it
  if (!state.data.never_waits) flush_output();
  ssize_t got;
  for (;;) {
    got = read(fd, stage.bytes, READ_STAGE_SIZE);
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
  if (state.data.is_terminal) enter_mode(TerminalMode::KeyWait);
  if (got < 0) {
    note_read_failure(errno);
    return -1;
  }
  stage.begin = 0;
  stage.end = static_cast<size_t>(got);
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
uint16_t hand_over(uint8_t* const out, uint16_t count) {
  uint8_t* to = out;
  uint8_t* const to_end = out + count;
  if (stage.line_feed_owed) {
    *to++ = LF;
    stage.line_feed_owed = false;
    stage.previous_was_cr = false;
  }
  // Ends kept as pointers in registers through the copies; the stage is
  // written back once.
  const uint8_t* from = stage.bytes + stage.begin;
  const uint8_t* const from_end = stage.bytes + stage.end;
  bool previous_was_cr = stage.previous_was_cr;
  while (to < to_end && from < from_end) {
    const size_t room = static_cast<size_t>(to_end - to);
    const size_t staged = static_cast<size_t>(from_end - from);
    const size_t span = staged < room ? staged : room;
    const auto* const line_feed = static_cast<const uint8_t*>(memchr(from, LF, span));
    const size_t run = line_feed != nullptr ? static_cast<size_t>(line_feed - from) : span;
    memcpy(to, from, run);
    to += run;
    from += run;
    if (run != 0) previous_was_cr = from[-1] == CR;
    if (line_feed == nullptr) break;
    ++from;
    if (!previous_was_cr) {
      *to++ = CR;
      if (to == to_end) {
        stage.line_feed_owed = true;
        break;
      }
    }
    *to++ = LF;
    previous_was_cr = false;
  }
  stage.begin = static_cast<size_t>(from - stage.bytes);
  stage.previous_was_cr = previous_was_cr;
  return static_cast<uint16_t>(to - out);
}

}  // namespace

long read_data(uint8_t* out, uint16_t count) {
  if (count == 0) return 0;
  if (stage.begin == stage.end && !stage.line_feed_owed) {
    const ssize_t got = fill_stage_from_files(state.data.fd);
    if (got <= 0) return got;
  }
  return hand_over(out, count);
}

}  // namespace posix
