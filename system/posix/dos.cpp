// The DOS handle services on file descriptors. "CON" is the process's
// controlling terminal; a handle number is the descriptor's.
#include <errno.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include "system/dos.hpp"
#include "system/posix/data/input_files.hpp"
#include "system/posix/ending/process_end.hpp"
#include "system/posix/screen/cursor_follower.hpp"
#include "system/posix/screen/output.hpp"
#include "system/posix/state.hpp"
#include "system/posix/terminal/mode.hpp"
#include "system/posix/terminal/size.hpp"

namespace posix {

namespace {

constexpr char TERMINAL_PATH[] = "/dev/tty";
constexpr uint16_t ERROR_ACCESS_DENIED = 0x05;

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

dos::Result succeeded(int value) {
  return dos::Result{static_cast<uint16_t>(value), false};
}

// The console is bound once it is open for writing: from then on the run's
// mode holds, except that data typed at the terminal is read line by line
// with echo, which its first read sets up.
void console_opened(int fd, dos::Access access) {
  if (access == dos::Access::Read) {
    state.tty_in = fd;
    save_found_mode(fd);
    return;
  }
  state.tty_out = fd;
  ask_size();
  state.screen_width = static_cast<uint8_t>(state.columns > 255 ? 255 : state.columns);
  if (!state.input_is_terminal) enter_mode(TerminalMode::KeyWait);
}

}  // namespace

}  // namespace posix

namespace dos {

using posix::state;

Version get_version() {
  return Version{5, 0};
}

Result duplicate_handle(Handle handle) {
  // The pager duplicates standard input to read its data: the files named on
  // the command line stand in for it, one after the other.
  const int fd = handle == STANDARD_INPUT
                     ? posix::open_data()
                     : fcntl(handle, F_DUPFD_CLOEXEC, posix::FIRST_PRIVATE_DESCRIPTOR);
  if (fd < 0) return posix::failed(errno);
  return posix::succeeded(fd);
}

Result close_handle(Handle handle) {
  if (close(handle) != 0) return posix::failed(errno);
  return posix::succeeded(0);
}

Result open_file(const char* name, Access access) {
  const bool console = strcasecmp(name, "CON") == 0;
  const int flags = access == Access::Read ? O_RDONLY : O_WRONLY;
  const int fd = open(console ? posix::TERMINAL_PATH : name, flags | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    posix::note_failure(console ? "no terminal to page on (/dev/tty)" : name, error);
    return posix::failed(error);
  }
  if (console) posix::console_opened(fd, access);
  return posix::succeeded(fd);
}

Result write_handle(Handle handle, const void* data, uint16_t count) {
  // The pager writes to standard error only to report a failure: the one
  // line naming it stands for the DOS wording.
  if (handle == STANDARD_ERROR && posix::report_noted_failure()) return Result{count, false};
  if (static_cast<int>(handle) == state.tty_out) posix::flush_output();
  for (;;) {
    const ssize_t written = write(handle, data, count);
    if (written >= 0) return posix::succeeded(static_cast<int>(written));
    if (errno != EINTR) return posix::failed(errno);
  }
}

}  // namespace dos
