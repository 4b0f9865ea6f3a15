#include "system/posix/terminal/cursor_report.hpp"

#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "system/posix/state.hpp"

namespace posix {

namespace {

// A terminal answers at once; one that does not answer costs no more.
constexpr int ANSWER_WAIT_MS = 250;

long now_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// The next byte from the terminal before `deadline`, or -1.
int next_byte(long deadline) {
  for (;;) {
    const long left = deadline - now_ms();
    if (left <= 0) return -1;
    pollfd ready{state.terminal.in, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left)) != 1) continue;
    unsigned char byte;
    const ssize_t got = read(state.terminal.in, &byte, 1);
    if (got == 1) return byte;
    // Gone (a hang-up): no answer is coming, and the key read will say so.
    if (got == 0 || (errno != EINTR && errno != EAGAIN)) return -1;
  }
}

// The answer, taken one byte at a time: ESC, '[', the row, ';', the column
// and 'R'. Where a byte does not fit, what came before was a key.
struct Answer {
  int stage = 0;  // bytes of the answer matched: 0 ESC, 1 '[', 2 row, 3 column
  int column = 0;

  // True once the answer is whole; false while it may go on. Gives `key`
  // the byte that broke it, or its ESC.
  bool take(int byte, int& key) {
    if (stage == 0 && byte == 0x1B) return ++stage, false;
    if (stage == 1 && byte == '[') return ++stage, false;
    if (stage == 2 && (byte >= '0' && byte <= '9')) return false;
    if (stage == 2 && byte == ';') return ++stage, false;
    if (stage == 3 && byte >= '0' && byte <= '9') return column = column * 10 + byte - '0', false;
    if (stage == 3 && byte == 'R') return true;
    key = stage == 0 ? byte : 0x1B;
    return false;
  }
};

}  // namespace

int read_cursor_report(int& key) {
  key = -1;
  const long deadline = now_ms() + ANSWER_WAIT_MS;
  Answer answer;
  for (;;) {
    const int byte = next_byte(deadline);
    if (byte >= 0 && answer.take(byte, key)) return answer.column - 1;
    if (byte < 0 || key >= 0) {
      ++state.reports.owed;  // it may come yet, on a slow line
      return UNKNOWN;
    }
  }
}

ReportShape report_shape(const uint8_t* rest, size_t length) {
  // "[", the row, ";", the column, "R": the stage reached, as in Answer.
  int stage = 1;
  bool digits = false;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t byte = rest[i];
    if (stage == 1 && byte == '[') {
      stage = 2;
    } else if ((stage == 2 || stage == 3) && byte >= '0' && byte <= '9') {
      digits = true;
    } else if (stage == 2 && byte == ';' && digits) {
      stage = 3;
      digits = false;
    } else if (stage == 3 && byte == 'R' && digits && i + 1 == length) {
      return ReportShape::Whole;
    } else {
      return ReportShape::NoReport;
    }
  }
  return ReportShape::Begun;
}

bool take_late_cursor_report(const uint8_t* rest, size_t length) {
  if (state.reports.owed == 0 || report_shape(rest, length) != ReportShape::Whole) return false;
  --state.reports.owed;
  return true;
}

}  // namespace posix
