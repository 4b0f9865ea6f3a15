// bramtok on a POSIX terminal. The DOS program reads no command line; here
// the files it is given stand in for its standard input, and --help and
// --version answer. Anything else that looks like an option is refused
// rather than taken for a file. Where standard output is not a terminal
// there is nothing to page on: the text is copied through.
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "pager/page_loop.hpp"
#include "system/posix/data/copy_through.hpp"
#include "system/posix/data/input_files.hpp"
#include "system/posix/ending/signals.hpp"
#include "system/posix/screen/cells.hpp"
#include "system/posix/screen/cursor_follower.hpp"
#include "system/posix/terminal/mode.hpp"

namespace {

constexpr char HELP[] =
    "usage: bramtok [FILE]...\n"
    "       command | bramtok\n"
    "\n"
    "Shows the files one after the other, or its standard input, one\n"
    "screenful at a time. After 24 lines, or one less than the rows of a\n"
    "lower terminal, a banner on the bottom row waits for a key; any key\n"
    "shows the next page, Ctrl-C ends. The text ends at its end or at the\n"
    "first Ctrl-Z byte. A FILE of - is standard input.\n"
    "\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "  --          end of the options: a FILE may then begin with -\n";

constexpr char VERSION[] = "bramtok " BRAMTOK_VERSION "\n";
constexpr char USAGE[] = "usage: bramtok [FILE]...\n";

enum class Request { Page, Help, Version, Usage };

// Takes the options out of the arguments, leaving the file names in order
// at the front of `arguments`, and says what is asked for. The first option
// decides; "--" ends the options and "-" alone is a file.
Request read_arguments(int count, char** arguments, int& file_count) {
  file_count = 0;
  bool options_ended = false;
  for (int i = 0; i < count; ++i) {
    char* argument = arguments[i];
    if (options_ended || argument[0] != '-' || argument[1] == '\0') {
      arguments[file_count++] = argument;
    } else if (strcmp(argument, "--") == 0) {
      options_ended = true;
    } else if (strcmp(argument, "--help") == 0) {
      return Request::Help;
    } else if (strcmp(argument, "--version") == 0) {
      return Request::Version;
    } else {
      return Request::Usage;
    }
  }
  return Request::Page;
}

}  // namespace

int main(int argc, char** argv) {
  int file_count = 0;
  switch (read_arguments(argc - 1, argv + 1, file_count)) {
    case Request::Page: break;
    case Request::Help: fputs(HELP, stdout); return 0;
    case Request::Version: fputs(VERSION, stdout); return 0;
    case Request::Usage: fputs(USAGE, stderr); return 1;
  }
  // Before anything touches the terminal: a file that cannot be read ends
  // the program with the terminal as it was.
  if (!posix::take_file_names(file_count, argv + 1)) return 1;
  // As pagers do on POSIX: output to a file or a pipe gets the text itself.
  if (isatty(STDOUT_FILENO) == 0) return posix::copy_through();
  posix::follow_locale();
  posix::choose_terminal_kind();
  posix::reset_bios_screen();
  posix::install_signal_handlers();
  pager::start_up();
}
