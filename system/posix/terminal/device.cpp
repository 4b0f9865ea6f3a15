#include "system/posix/terminal/device.hpp"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include "system/posix/data/input_files.hpp"
#include "system/posix/state.hpp"

namespace posix {

namespace {

constexpr char TERMINAL_PATH[] = "/dev/tty";

DevicePart& device = state.device;

bool readable(int access) {
  return access == O_RDONLY || access == O_RDWR;
}

bool writable(int access) {
  return access == O_WRONLY || access == O_RDWR;
}

// The stand-in opened anew by its name, as a terminal that does not become
// the controlling one; where it has no name, the duplicate itself, if it
// gives the access.
int open_stand_in(int flags) {
  char name[PATH_MAX];
  if (ttyname_r(device.stand_in, name, sizeof name) == 0) {
    const int fd = open(name, flags | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) return fd;
  }
  const int access = fcntl(device.stand_in, F_GETFL) & O_ACCMODE;
  const bool fits = flags == O_RDONLY ? readable(access) : writable(access);
  return fits ? fcntl(device.stand_in, F_DUPFD_CLOEXEC, 0) : -1;
}

}  // namespace

void keep_stand_in_terminal() {
  // Nothing kept where there is a controlling terminal.
  const int controlling = open(TERMINAL_PATH, O_RDONLY | O_CLOEXEC);
  if (controlling >= 0) {
    close(controlling);
    return;
  }
  const int candidates[] = {STDOUT_FILENO, STDERR_FILENO};
  for (const int fd : candidates) {
    if (isatty(fd) == 0) continue;
    device.stand_in = fcntl(fd, F_DUPFD_CLOEXEC, FIRST_PRIVATE_DESCRIPTOR);
    return;
  }
}

int open_terminal(int flags) {
  const int fd = open(TERMINAL_PATH, flags | O_CLOEXEC);
  if (fd >= 0 || device.stand_in < 0) return fd;
  const int error = errno;
  const int stand_in = open_stand_in(flags);
  if (stand_in < 0) errno = error;
  if (stand_in >= 0) device.paging_on_stand_in = true;
  return stand_in;
}

}  // namespace posix
