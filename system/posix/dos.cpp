// The DOS services on a POSIX terminal, each handing over to the part of
// the layer that carries it out. "CON" is the process's controlling
// terminal; a handle number is the descriptor's.
#include "system/dos.hpp"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>

#include "system/posix/data/input_files.hpp"
#include "system/posix/data/read_stage.hpp"
#include "system/posix/ending/failure.hpp"
#include "system/posix/ending/process_end.hpp"
#include "system/posix/ending/signals.hpp"
#include "system/posix/screen/key_wait.hpp"
#include "system/posix/screen/output.hpp"
#include "system/posix/screen/text.hpp"
#include "system/posix/state.hpp"
#include "system/posix/terminal/device.hpp"
#include "system/posix/terminal/mode.hpp"

namespace {

constexpr uint16_t ERROR_ACCESS_DENIED = 0x05;
constexpr uint16_t ERROR_READ_FAULT = 0x1E;
constexpr uint8_t CTRL_C = 0x03;

dos::Result failed(int error) {
  switch (error) {
    case ENOENT:
    case ENXIO:
    case ENODEV: return dos::Result{dos::ERROR_FILE_NOT_FOUND, true};
    case EMFILE:
    case ENFILE: return dos::Result{dos::ERROR_TOO_MANY_OPEN_FILES, true};
    case EBADF: return dos::Result{dos::ERROR_INVALID_HANDLE, true};
    default: return dos::Result{ERROR_ACCESS_DENIED, true};
  }
}

dos::Result succeeded(long value) {
  return dos::Result{static_cast<uint16_t>(value), false};
}

}  // namespace

namespace dos {

using posix::state;

Version get_version() {
  return Version{5, 0};
}

void display_string(const char* text) {
  posix::flush_output();
  const char* end = strchr(text, '$');
  const size_t length = end != nullptr ? static_cast<size_t>(end - text) : strlen(text);
  write_handle(STANDARD_OUTPUT, text, static_cast<uint16_t>(length));
}

// The files named on the command line are the layer's own (main.cpp): the
// pager is given none.
uint8_t* command_tail() {
  static uint8_t empty[COMMAND_TAIL_SIZE] = {0, '\r'};
  return empty;
}

void terminate_with_return_code(uint8_t status) {
  posix::send_held_character();
  posix::end_program(status);
}

// Unreachable: the version test always passes. INT 20h leaves status 0.
void terminate_program() {
  posix::end_program(0);
}

Result duplicate_handle(Handle handle) {
  // The pager duplicates standard input to read its data: the files named on
  // the command line stand in for it, one after the other.
  const int fd = handle == STANDARD_INPUT
                     ? posix::open_data()
                     : fcntl(handle, F_DUPFD_CLOEXEC, posix::FIRST_PRIVATE_DESCRIPTOR);
  return fd < 0 ? failed(errno) : succeeded(fd);
}

Result close_handle(Handle handle) {
  return close(handle) != 0 ? failed(errno) : succeeded(0);
}

Result open_file(const char* name, Access access) {
  const bool console = strcasecmp(name, "CON") == 0;
  const int flags = access == Access::Read ? O_RDONLY : O_WRONLY;
  const int fd = console ? posix::open_terminal(flags) : open(name, flags | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    posix::note_failure(console ? "no terminal to page on (/dev/tty)" : name, error);
    return failed(error);
  }
  if (console) posix::console_opened(fd, access == Access::Write);
  if (console && access == Access::Write) posix::start_at_column_zero();
  return succeeded(fd);
}

Result read_handle(Handle handle, void* buffer, uint16_t count) {
  const long got = static_cast<int>(handle) == state.data.fd
                       ? posix::read_data(static_cast<uint8_t*>(buffer), count)
                       : read(handle, buffer, count);
  return got < 0 ? Result{ERROR_READ_FAULT, true} : succeeded(got);
}

Result write_handle(Handle handle, const void* data, uint16_t count) {
  // The pager writes to standard error only to report a failure: the one
  // line naming it stands for the DOS wording.
  if (handle == STANDARD_ERROR && posix::report_noted_failure()) return Result{count, false};
  if (static_cast<int>(handle) == state.terminal.out) posix::flush_output();
  for (;;) {
    const ssize_t written = write(handle, data, count);
    if (written >= 0) return succeeded(written);
    if (errno != EINTR) return failed(errno);
  }
}

void display_output(uint8_t byte) {
  posix::show_text_byte(byte);
}

void display_output_run(const uint8_t* bytes, uint16_t count) {
  posix::show_text_run(bytes, count);
}

uint8_t flush_and_read_key() {
  const uint8_t key = posix::wait_for_key();
  // With the terminal's signal keys switched off by the user, Ctrl-C still
  // ends the program here, as on DOS.
  if (key == CTRL_C) posix::end_by_signal(SIGINT);
  return key;
}

}  // namespace dos
