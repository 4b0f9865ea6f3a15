// The tests' libvterm terminal: a command on a pseudo-terminal whose screen
// libvterm draws, kept by a process of its own in a folder, with the verbs
// every kind of terminal has (tests/terminals/terminals.py drives it as its
// libvterm kind).
//
//   vterm_pane start FOLDER ROWS COLUMNS COMMAND...
//   vterm_pane keys FOLDER TEXT...     typed as it stands, key names read
//                                      already by the caller
//   vterm_pane screen FOLDER           every row, its trailing blanks cut
//   vterm_pane resize FOLDER ROWS COLUMNS
//   vterm_pane end FOLDER
//
// The keeper reads one request at a time from FOLDER/request and answers it
// in FOLDER/answer, both named pipes; it reads the terminal meanwhile.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/posix/vterm_terminal.hpp"

namespace {

// A keeper no script speaks to for this long has been left behind: it goes.
constexpr int IDLE_MS = 300 * 1000;

std::string request_path(const std::string& folder) {
  return folder + "/request";
}
std::string answer_path(const std::string& folder) {
  return folder + "/answer";
}

std::string hex(const std::string& bytes) {
  std::string text;
  char pair[3];
  for (unsigned char byte : bytes) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

std::string unhex(const std::string& text) {
  std::string bytes;
  for (size_t at = 0; at + 1 < text.size(); at += 2)
    bytes += static_cast<char>(std::strtol(text.substr(at, 2).c_str(), nullptr, 16));
  return bytes;
}

void write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<size_t>(written);
  }
}

std::string screen_text(const VtermTerminal& terminal) {
  std::string text;
  for (std::string row : terminal.screen()) {
    row.erase(row.find_last_not_of(' ') + 1);
    text += row + "\n";
  }
  return text;
}

// The command runs as the leader of a session on the terminal.
pid_t start_command(VtermTerminal& terminal, char** command) {
  const pid_t child = fork();
  if (child == 0) {
    terminal.become_controlling_terminal();
    execvp(command[0], command);
    _exit(127);
  }
  terminal.close_program_side();
  return child;
}

// What a request asks of the terminal; the answer, and whether the keeper
// goes on.
bool serve(VtermTerminal& terminal, const std::string& request, std::string& answer) {
  std::istringstream words(request);
  std::string verb;
  words >> verb;
  if (verb == "keys") {
    std::string bytes;
    words >> bytes;
    terminal.type(unhex(bytes));
  } else if (verb == "screen") {
    terminal.read_output();
    answer = screen_text(terminal);
  } else if (verb == "resize") {
    int rows = 0, columns = 0;
    words >> rows >> columns;
    terminal.resize(rows, columns);
  } else if (verb == "end") {
    return false;
  }
  return true;
}

void keep(VtermTerminal& terminal, const std::string& folder, int requests, pid_t command) {
  std::string pending;
  for (int idle_ms = 0; idle_ms < IDLE_MS;) {
    pollfd watch[2] = {{terminal.terminal_side(), POLLIN, 0}, {requests, POLLIN, 0}};
    if (poll(watch, 2, 50) <= 0) {
      idle_ms += 50;
      continue;
    }
    terminal.read_output();
    char chunk[4096];
    const ssize_t got = read(requests, chunk, sizeof chunk);
    if (got > 0) pending.append(chunk, static_cast<size_t>(got));
    for (size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      idle_ms = 0;
      std::string answer;
      const bool going_on = serve(terminal, pending.substr(0, end), answer);
      pending.erase(0, end + 1);
      const int answers = open(answer_path(folder).c_str(), O_WRONLY);
      write_all(answers, answer);
      close(answers);
      if (!going_on) {
        terminal.hang_up();
        kill(-command, SIGKILL);
        return;
      }
    }
  }
  kill(-command, SIGKILL);
}

int start(char** arguments) {
  const std::string folder = arguments[0];
  if (mkdir(folder.c_str(), 0700) != 0 || mkfifo(request_path(folder).c_str(), 0600) != 0 ||
      mkfifo(answer_path(folder).c_str(), 0600) != 0) {
    std::perror(folder.c_str());
    return 1;
  }
  // Opened before the keeper parts, so that a request never finds no reader;
  // held open for writing too, so that the pipe never reads as ended.
  const int requests = open(request_path(folder).c_str(), O_RDWR | O_NONBLOCK);
  if (fork() != 0) return 0;  // the keeper goes on alone, the script's shell goes on
  setsid();
  const int null = open("/dev/null", O_RDWR);
  for (int fd = 0; fd < 3; ++fd) dup2(null, fd);
  VtermTerminal terminal(std::atoi(arguments[1]), std::atoi(arguments[2]));
  const pid_t command = start_command(terminal, arguments + 3);
  keep(terminal, folder, requests, command);
  unlink(request_path(folder).c_str());
  unlink(answer_path(folder).c_str());
  waitpid(command, nullptr, WNOHANG);
  return 0;
}

// One request to the keeper, its answer shown.
int ask(const std::string& folder, const std::string& request) {
  // No keeper, no reader: the open fails at once rather than waiting.
  const int requests = open(request_path(folder).c_str(), O_WRONLY | O_NONBLOCK);
  if (requests < 0) {
    std::perror(folder.c_str());
    return 1;
  }
  write_all(requests, request + "\n");
  close(requests);
  const int answers = open(answer_path(folder).c_str(), O_RDONLY);
  char chunk[4096];
  for (ssize_t got; (got = read(answers, chunk, sizeof chunk)) > 0;)
    write_all(1, std::string(chunk, static_cast<size_t>(got)));
  close(answers);
  return 0;
}

}  // namespace

int main(int count, char** arguments) {
  const std::string verb = count > 2 ? arguments[1] : "";
  if (verb == "start" && count > 5) return start(arguments + 2);
  if (verb == "keys") {
    std::string bytes;
    for (int i = 3; i < count; ++i) bytes += arguments[i];
    return ask(arguments[2], "keys " + hex(bytes));
  }
  if (verb == "screen" || verb == "end") return ask(arguments[2], verb);
  if (verb == "resize" && count == 5)
    return ask(arguments[2], std::string("resize ") + arguments[3] + " " + arguments[4]);
  std::fprintf(stderr, "usage: vterm_pane start|keys|screen|resize|end FOLDER ...\n");
  return 2;
}
