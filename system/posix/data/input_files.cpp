#include "system/posix/data/input_files.hpp"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/posix/ending/failure.hpp"
#include "system/posix/ending/process_end.hpp"
#include "system/posix/state.hpp"
#include "system/posix/terminal/mode.hpp"

namespace posix {

namespace {

DataPart& data = state.data;

// The names the system gives the process's standard input. Opened after the
// console binding, they would name the terminal.
bool is_standard_input_path(const char* path) {
  char own[32];
  snprintf(own, sizeof own, "/proc/%ld/fd/0", static_cast<long>(getpid()));
  const char* const aliases[] = {"/dev/stdin", "/dev/fd/0", "/proc/self/fd/0",
                                 "/proc/thread-self/fd/0", own};
  for (const char* alias : aliases) {
    if (strcmp(path, alias) == 0) return true;
  }
  return false;
}

// "-", or standard input by any of its names, also through symbolic links:
// it is the inherited standard input, as it is to a program that opens it.
bool names_standard_input(const char* name) {
  if (strcmp(name, "-") == 0) return true;
  constexpr int MOST_LINKS = 8;
  char path[PATH_MAX];
  if (snprintf(path, sizeof path, "%s", name) >= static_cast<int>(sizeof path)) return false;
  for (int links = 0; links <= MOST_LINKS; ++links) {
    if (is_standard_input_path(path)) return true;
    char target[PATH_MAX];
    const ssize_t length = readlink(path, target, sizeof target - 1);
    if (length < 0) return false;
    target[length] = '\0';
    if (target[0] == '/') {
      memcpy(path, target, static_cast<size_t>(length) + 1);
      continue;
    }
    // A relative target is relative to the link's folder.
    char* slash = strrchr(path, '/');
    const size_t folder = slash != nullptr ? static_cast<size_t>(slash - path) + 1 : 0;
    if (folder + static_cast<size_t>(length) >= sizeof path) return false;
    memcpy(path + folder, target, static_cast<size_t>(length) + 1);
  }
  return false;
}

const char* current_name() {
  return data.file_names[data.current_file];
}

// Gives -1 with errno as it was, the failure noted.
int noted(const char* what, int error) {
  note_failure(what, error);
  errno = error;
  return -1;
}

int duplicate_standard_input() {
  const int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, FIRST_PRIVATE_DESCRIPTOR);
  if (fd >= 0) return fd;
  if (errno != EBADF) return noted("cannot duplicate standard input", errno);
  note_failure("standard input is closed", 0);
  errno = EBADF;
  return -1;
}

// "-" among the files: the inherited standard input is kept on a descriptor
// of the layer's own, since the console binding closes descriptor 0. It is
// checked as a file is.
bool keep_standard_input() {
  if (data.standard_input != UNKNOWN) return true;  // named more than once
  data.standard_input = duplicate_standard_input();
  if (data.standard_input < 0) return false;
  struct stat status {};
  if ((fcntl(data.standard_input, F_GETFL) & O_ACCMODE) == O_WRONLY) {
    note_failure("cannot read standard input", EBADF);
    return false;
  }
  if (fstat(data.standard_input, &status) == 0 && S_ISDIR(status.st_mode)) {
    note_failure("cannot read standard input", EISDIR);
    return false;
  }
  return true;
}

// Gives 0 or the reason the file cannot be read. A FIFO is not opened:
// that would release a writer waiting for its reader, which might then
// write to none and die before the real open.
int check_file(const char* name) {
  struct stat status {};
  if (stat(name, &status) != 0) return errno;
  if (S_ISDIR(status.st_mode)) return EISDIR;
  if (S_ISFIFO(status.st_mode)) return faccessat(AT_FDCWD, name, R_OK, AT_EACCESS) == 0 ? 0 : errno;
  // Neither waiting for a device's carrier nor taking a terminal as ours.
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  close(fd);
  return 0;
}

// The current file on a new descriptor of 3 or more, or -1, noted.
int open_current_file() {
  const char* name = current_name();
  if (names_standard_input(name)) {
    const int fd = fcntl(data.standard_input, F_DUPFD_CLOEXEC, FIRST_PRIVATE_DESCRIPTOR);
    return fd >= 0 ? fd : noted("cannot duplicate standard input", errno);
  }
  const int fd = open(name, O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return noted(name, errno);
  if (fd >= FIRST_PRIVATE_DESCRIPTOR) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, FIRST_PRIVATE_DESCRIPTOR);
  const int error = errno;
  close(fd);
  return moved >= 0 ? moved : noted(name, error);
}

// Makes `fd` the data: how it is read follows from what it is.
void take_as_data(int fd) {
  data.fd = fd;
  data.is_terminal = isatty(fd) != 0;
  struct stat status {};
  data.never_waits = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  make_input_blocking(fd);
}

}  // namespace

bool take_file_names(int count, char** names) {
  for (int i = 0; i < count; ++i) {
    const char* name = names[i];
    bool readable = true;
    if (names_standard_input(name)) {
      readable = keep_standard_input();
    } else if (const int error = check_file(name); error != 0) {
      note_failure(name, error);
      readable = false;
    }
    if (!readable) {
      report_noted_failure();
      return false;
    }
  }
  data.file_names = names;
  data.file_count = count;
  return true;
}

int open_data() {
  int fd;
  if (data.file_count == 0) {
    fd = duplicate_standard_input();
  } else {
    data.current_file = 0;
    fd = open_current_file();
  }
  if (fd >= 0) take_as_data(fd);
  return fd;
}

NextFile open_next_file() {
  if (data.current_file + 1 >= data.file_count) return NextFile::NoneLeft;
  give_back_input_flags();
  ++data.current_file;
  const int fd = open_current_file();
  if (fd < 0) return NextFile::Failed;
  const bool placed = dup3(fd, data.fd, O_CLOEXEC) >= 0;
  const int error = errno;
  close(fd);
  if (!placed) {
    note_failure(current_name(), error);
    return NextFile::Failed;
  }
  take_as_data(data.fd);
  return NextFile::Opened;
}

void note_read_failure(int error) {
  const bool named = data.current_file != UNKNOWN && !names_standard_input(current_name());
  note_failure(named ? current_name() : "cannot read standard input", error);
}

}  // namespace posix
