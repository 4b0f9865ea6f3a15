// The least any pager can do on a terminal, for `make bench` to hold bramtok
// against: the text read in large pieces, each page of 24 lines sent in one
// write with a banner, one key read per page, nothing else. No counting of
// columns, no translation, no cursor: the terminal's own LF handling does
// the rest.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr size_t PIECE_SIZE = 64 * 1024;
constexpr int PAGE_LINES = 24;
// Reverse video on, the banner, reverse video off (SGR 7, SGR 0).
constexpr char BANNER[] =
    "\x1b[7m -----------[ BRAMTOK - press any key to continue...ctl-c to exit ]-----------\x1b[m";
// Back to the banner's row start, the row erased (CR, EL): the next page
// starts there.
constexpr char CLEAR_ROW[] = "\r\x1b[K";

char piece[PIECE_SIZE];
char page[PIECE_SIZE];  // a page longer than this leaves in more than one write
size_t page_used = 0;

void write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) _exit(1);
    data += written;
    size -= static_cast<size_t>(written);
  }
}

void send_page() {
  write_all(STDOUT_FILENO, page, page_used);
  page_used = 0;
}

void add_to_page(const char* bytes, size_t size) {
  if (page_used + size > sizeof page) send_page();
  if (size > sizeof page) return write_all(STDOUT_FILENO, bytes, size);
  memcpy(page + page_used, bytes, size);
  page_used += size;
}

ssize_t read_piece() {
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, piece, sizeof piece);
    if (got >= 0 || errno != EINTR) return got;
  }
}

}  // namespace

int main() {
  const int terminal = open("/dev/tty", O_RDWR);
  termios found{};
  if (terminal < 0 || tcgetattr(terminal, &found) != 0) return 1;
  termios keys = found;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  tcsetattr(terminal, TCSANOW, &keys);

  int lines = 0;
  for (ssize_t got; (got = read_piece()) > 0;) {
    const char* at = piece;
    const char* const end = piece + got;
    while (at < end) {
      const char* line_feed = static_cast<const char*>(memchr(at, '\n', end - at));
      const char* const next = line_feed != nullptr ? line_feed + 1 : end;
      add_to_page(at, next - at);
      at = next;
      if (line_feed == nullptr || ++lines < PAGE_LINES) continue;
      add_to_page(BANNER, sizeof BANNER - 1);
      send_page();
      char key;
      if (read(terminal, &key, 1) != 1) return 1;
      add_to_page(CLEAR_ROW, sizeof CLEAR_ROW - 1);
      lines = 0;
    }
  }
  send_page();
  tcsetattr(terminal, TCSANOW, &found);
  return 0;
}
