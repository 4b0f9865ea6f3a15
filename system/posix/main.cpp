// bramtok on a POSIX terminal. The DOS program reads no command line; here
// the files it is given stand in for its standard input, and --help and
// --version answer. Anything else that looks like an option is refused
// rather than taken for a file. Where standard output is not a terminal
// there is nothing to page on: the text is copied through.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "pager/page_loop.hpp"
#include "system/posix/data/copy_through.hpp"
#include "system/posix/data/input_files.hpp"
#include "system/posix/ending/failure.hpp"
#include "system/posix/ending/signals.hpp"
#include "system/posix/screen/cells.hpp"
#include "system/posix/screen/text.hpp"
#include "system/posix/terminal/device.hpp"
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
    "first Ctrl-Z byte. A FILE of - is standard input. Where standard\n"
    "output is not a terminal, the text is copied to it unchanged.\n"
    "\n"
    "  --help      show this text\n"
    "  --version   show the version\n"
    "  --          end of the options: a FILE may then begin with -\n"
    "\n"
    "Report faults at " BRAMTOK_HOMEPAGE "\n";

constexpr char VERSION[] =
    "bramtok " BRAMTOK_VERSION "\n" BRAMTOK_COPYRIGHT
    "\n"
    "MIT licence: this is free software, and you may change and give it away;\n"
    "there is NO WARRANTY, to the extent permitted by law.\n";

enum class Request { Page, Help, Version, LongOptionUnknown, ShortOptionUnknown };

// Takes the options out of the arguments, leaving the file names in order
// at the front of `arguments`, and says what is asked for. The first option
// decides; `refused` is then the one not known. "--" ends the options and
// "-" alone is a file.
Request read_arguments(int count, char** arguments, int& file_count, const char*& refused) {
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
      refused = argument;
      return argument[1] == '-' ? Request::LongOptionUnknown : Request::ShortOptionUnknown;
    }
  }
  return Request::Page;
}

// --help and --version: a text that does not reach standard output whole is
// a failure, as for any filter.
int answer(const char* text) {
  if (fputs(text, stdout) >= 0 && fflush(stdout) == 0) return 0;
  posix::note_failure("write error", errno);
  posix::write_noted_failure();
  return 1;
}

// In the words POSIX programs use, so that scripts and users know them.
int refuse(const char* how, const char* option) {
  fprintf(stderr, "bramtok: %s%s'\nTry 'bramtok --help' for more information.\n", how, option);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int file_count = 0;
  const char* refused = nullptr;
  switch (read_arguments(argc - 1, argv + 1, file_count, refused)) {
    case Request::Page: break;
    case Request::Help: return answer(HELP);
    case Request::Version: return answer(VERSION);
    case Request::LongOptionUnknown: return refuse("unrecognized option '", refused);
    case Request::ShortOptionUnknown: {
      const char letter[] = {refused[1], '\0'};
      return refuse("invalid option -- '", letter);
    }
  }
  // Before anything touches the terminal: a file that cannot be read ends
  // the program with the terminal as it was.
  if (!posix::take_file_names(file_count, argv + 1)) return 1;
  // As pagers do on POSIX: output to a file or a pipe gets the text itself.
  if (isatty(STDOUT_FILENO) == 0) return posix::copy_through();
  posix::keep_stand_in_terminal();
  posix::follow_locale();
  posix::choose_terminal_kind();
  posix::reset_bios_screen();
  posix::install_signal_handlers();
  pager::start_up();
}
