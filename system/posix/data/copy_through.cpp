/*
 * Alternates read and write through one static buffer, going on to the next file whenever a read
 * gives 0, until none is left or a call fails. A failure is noted where it happens, and false then
 * travels up to copy_through, which reports it once.
 */
#include "system/posix/data/copy_through.hpp"

#include <errno.h>
#include <stdint.h>
#include <unistd.h>

#include "system/posix/data/input_files.hpp"
#include "system/posix/ending/failure.hpp"
#include "system/posix/ending/process_end.hpp"
#include "system/posix/state.hpp"
#include "system/posix/terminal/mode.hpp"

namespace posix {

namespace {

uint8_t piece[READ_STAGE_SIZE];

bool write_all(const uint8_t* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A write that gives 0 sets no errno, so EIO stands in for the reason.
      note_failure("write error", written < 0 ? errno : EIO);
      return false;
    }
    // A write may take only part: 60 of 100 bytes leaves 40 for the next round.
    bytes += written;
    length -= static_cast<size_t>(written);
  }
  return true;
}

// Copies the data's current file to its end.
bool copy_file() {
  for (;;) {
    const ssize_t got = read(state.data.fd, piece, sizeof piece);
    if (got == 0) return true;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      note_read_failure(errno);
      return false;
    }
    if (!write_all(piece, static_cast<size_t>(got))) return false;
  }
}

bool copy_files() {
  // Must come first: it sets the descriptor that copy_file reads.
  if (open_data() < 0) return false;
  for (;;) {
    if (!copy_file()) return false;
    switch (open_next_file()) {
      case NextFile::Opened: break;
      case NextFile::NoneLeft: return true;
      case NextFile::Failed: return false;
    }
  }
}

}  // namespace

int copy_through() {
  const bool copied = copy_files();
  give_back_input_flags();  // the shell's, on a pipe it shares
  if (!copied) report_noted_failure();
  return copied ? 0 : 1;
}

}  // namespace posix
