#include "system/posix/ending/failure.hpp"

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include "system/posix/state.hpp"

namespace posix {

namespace {

char* const diagnosis = state.failure.diagnosis;

void append(const char* text) {
  strncat(diagnosis, text, sizeof state.failure.diagnosis - strlen(diagnosis) - 1);
}

// A resize or a continue, whose handlers do not restart calls, cuts no
// message short.
void write_all(int fd, const char* text, size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, text, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

}  // namespace

void note_failure(const char* what, int error) {
  diagnosis[0] = '\0';
  append("bramtok: ");
  append(what);
  if (error != 0) {
    append(": ");
    append(strerror(error));
  }
  append("\n");
}

bool failure_noted() {
  return diagnosis[0] != '\0';
}

void write_noted_failure() {
  // A closed standard error costs the message, not the status.
  signal(SIGPIPE, SIG_IGN);
  write_all(STDERR_FILENO, diagnosis, strlen(diagnosis));
  diagnosis[0] = '\0';
}

}  // namespace posix
