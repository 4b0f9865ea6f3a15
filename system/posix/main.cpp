// bramtok on a POSIX terminal: the DOS program reads no arguments, so the
// only ones taken are --help and --version; anything else is refused rather
// than leaving the user waiting on a pager that reads the keyboard.
#include <stdio.h>
#include <string.h>

#include "pager/page_loop.hpp"
#include "system/posix/bios_screen.hpp"
#include "system/posix/cursor_tracking.hpp"
#include "system/posix/signals.hpp"

namespace {

constexpr char HELP[] =
    "usage: bramtok < file\n"
    "       command | bramtok\n"
    "\n"
    "Shows its standard input one screenful at a time. After 24 lines a\n"
    "banner on the bottom row waits for a key; any key shows the next page,\n"
    "Ctrl-C ends. Input ends at its end or at the first Ctrl-Z byte.\n"
    "\n"
    "  --help      show this text\n"
    "  --version   show the version\n";

constexpr char VERSION[] = "bramtok " BRAMTOK_VERSION "\n";
constexpr char USAGE[] = "usage: bramtok < file\n";

int answer_arguments(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--help") == 0) {
    fputs(HELP, stdout);
    return 0;
  }
  if (argc == 2 && strcmp(argv[1], "--version") == 0) {
    fputs(VERSION, stdout);
    return 0;
  }
  fputs(USAGE, stderr);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) return answer_arguments(argc, argv);
  posix::follow_locale();
  posix::reset_bios_screen();
  posix::install_signal_handlers();
  pager::start_up();
}
