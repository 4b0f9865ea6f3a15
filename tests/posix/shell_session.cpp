/*
 * Starts dash in a session of its own on a pseudo-terminal and copies what arrives at the master
 * end into a libvterm screen. pump() is the one reader of that end: it feeds the screen and counts
 * banners in the raw bytes. The wait functions go through wait_until(), which pumps and then tests
 * the screen, the banner count or what /proc says about the session's processes. The process
 * checks depend on the shell's pid being the session's id too, and on Linux's /proc.
 */
#include "tests/posix/shell_session.hpp"
#include "tests/posix/vterm_rows.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr char SHELL[] = "/bin/dash";
constexpr char BANNER_MARK[] = "[ BRAMTOK - press";
// Only a guard against a hang: every wait ends as soon as its condition holds.
constexpr auto PATIENCE = std::chrono::seconds(30);

// A pid of -1 means that the process could not be read, for instance because it had already ended.
struct ProcessStatus {
  pid_t pid = -1;
  std::string name;
  char state = '?';
  pid_t session = -1;
};

// /proc/PID/stat: "pid (name) state ppid pgrp session ...".
ProcessStatus process_status(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  ProcessStatus status;
  if (!std::getline(file, line)) return status;
  const size_t open = line.find('(');
  // The name may hold blanks and parentheses itself, so it runs to the last ')': "12 (a) b) S 1 12
  // 12" gives the name "a) b" and the state S.
  const size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return status;
  status.pid = pid;
  status.name = line.substr(open + 1, close - open - 1);
  std::istringstream rest(line.substr(close + 1));
  pid_t parent = -1, group = -1;
  rest >> status.state >> parent >> group >> status.session;
  return status;
}

std::vector<ProcessStatus> session_processes(pid_t session) {
  std::vector<ProcessStatus> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* entry = readdir(proc)) {
    // atoi() gives 0 for entries that are not processes, such as "self", and they are skipped.
    const pid_t pid = static_cast<pid_t>(atoi(entry->d_name));
    if (pid <= 0) continue;
    const ProcessStatus status = process_status(pid);
    // A process that ended after readdir() named it comes back with pid -1 and is left out.
    if (status.pid == pid && status.session == session) found.push_back(status);
  }
  closedir(proc);
  return found;
}

// The process sits in a read of its descriptor 0, or in the poll that
// comes before it.
bool waits_on_terminal(pid_t pid) {
  std::ifstream syscall_file("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string first_argument;
  // For a process that is running the file holds a word instead of a number; the extraction fails
  // and it counts as not waiting.
  if (!(syscall_file >> number >> first_argument)) return false;
  // The arguments are hexadecimal, with 0x in front. A ppoll counts by its number alone, whatever
  // descriptors it watches.
  return number == SYS_ppoll ||
         (number == SYS_read && std::strtol(first_argument.c_str(), nullptr, 16) == 0);
}

}  // namespace

bool ShellSession::available() {
  return access(SHELL, X_OK) == 0;
}

ShellSession::ShellSession(int rows, int columns) : rows_(rows), columns_(columns) {
  std::string directory = testing::TempDir() + "bramtok-shell-XXXXXX";
  if (mkdtemp(directory.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << strerror(errno);
  directory_ = directory;

  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
    ADD_FAILURE() << "openpty: " << strerror(errno);
    return;
  }
  // pump() reads until nothing is left, which must end in EAGAIN and not in a read that blocks the
  // test.
  fcntl(master_, F_SETFL, O_NONBLOCK);
  vterm_ = vterm_new(rows, columns);
  vterm_set_utf8(vterm_, 1);
  vterm_screen_reset(vterm_obtain_screen(vterm_), 1);
  answer_through(vterm_, &master_);

  const std::string home = "HOME=" + directory_;
  shell_ = fork();
  if (shell_ == 0) {
    // The order matters: only a session leader can take a controlling terminal. setsid() also
    // makes the shell's pid the session's id, by which session_processes(shell_) finds its jobs.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
    // This drops the child's copies of both ends and whatever else the test has open, so that the
    // shell and its jobs hold the terminal through 0, 1 and 2 only.
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    if (chdir(directory.c_str()) != 0) _exit(126);
    // The shell gets just these variables and nothing of the test's own environment.
    const char* environment[] = {"PATH=/usr/bin:/bin",  home.c_str(),   "PS1=$ ",
                                 "TERM=xterm-256color", "LANG=C.UTF-8", nullptr};
    execle(SHELL, SHELL, "-i", static_cast<char*>(nullptr), environment);
    // _exit() and not exit(): the child is a copy of the test and must not run its exit handlers
    // or flush its buffers a second time.
    _exit(127);
  }
  close(slave);
}

ShellSession::~ShellSession() {
  // Without a shell the pid is -1, and kill(-1) would signal every process the user may signal.
  if (shell_ > 0) {
    // Jobs go first, as stopped ones could outlive the shell; SIGKILL ends them even while
    // stopped. The shell is in the list too, but its pid cannot be reused before waitpid() below,
    // so the second kill reaches no stranger.
    for (const ProcessStatus& process : session_processes(shell_)) kill(process.pid, SIGKILL);
    kill(shell_, SIGKILL);
    waitpid(shell_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
  if (vterm_ != nullptr) vterm_free(vterm_);
  if (!directory_.empty()) {
    const std::string remove = "rm -rf '" + directory_ + "'";
    if (system(remove.c_str()) != 0) ADD_FAILURE() << "could not remove " << directory_;
  }
}

void ShellSession::type(const std::string& keys) {
  size_t done = 0;
  while (done < keys.size()) {
    const ssize_t written = write(master_, keys.data() + done, keys.size() - done);
    if (written > 0) {
      done += static_cast<size_t>(written);
    } else if (written < 0 && errno != EINTR && errno != EAGAIN) {
      ADD_FAILURE() << "typing: " << strerror(errno);
      return;
    } else {
      // The terminal takes no more keys for now. Reading its output meanwhile lets a program that
      // is stuck in a write go on and come to read its keys.
      pump(5);
    }
  }
}

bool ShellSession::run(const std::string& command) {
  if (!wait_for_prompt()) return false;
  type(command + "\r");
  return true;
}

// The shell's own output marks the end: the arithmetic shows only there,
// not in the echo of the command line.
bool ShellSession::complete(const std::string& command) {
  // Each call has a number of its own, so a mark left on the screen by an earlier command does not
  // satisfy the wait. The first call types completed-$((0+1)) and waits for completed-1.
  const int mark = ++commands_completed_;
  if (!run(command + "; echo completed-$((" + std::to_string(mark - 1) + "+1))")) return false;
  return wait_for_text("completed-" + std::to_string(mark)) && wait_for_prompt();
}

void ShellSession::resize(int rows, int columns) {
  // Output already written for the old size goes to the screen before the size changes.
  pump(0);
  rows_ = rows;
  columns_ = columns;
  // The screen changes before the terminal does: TIOCSWINSZ sends SIGWINCH to the foreground
  // group, which may redraw for the new size at once.
  vterm_set_size(vterm_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

void ShellSession::pump(int timeout_ms) {
  pollfd watch{master_, POLLIN, 0};
  if (poll(&watch, 1, timeout_ms) <= 0) return;
  char chunk[8192];
  for (;;) {
    const ssize_t got = read(master_, chunk, sizeof chunk);
    if (got <= 0) return;
    vterm_input_write(vterm_, chunk, static_cast<size_t>(got));
    std::string window = tail_ + std::string(chunk, static_cast<size_t>(got));
    for (size_t at = window.find(BANNER_MARK); at != std::string::npos;
         at = window.find(BANNER_MARK, at + 1))
      ++pauses_seen_;
    // The tail is one byte shorter than the mark, 16 bytes for its 17. A mark split between two
    // reads is thus completed by the next one, while a mark already counted never fits into the
    // tail whole and is not counted twice.
    const size_t keep = sizeof BANNER_MARK - 2;
    tail_ = window.size() > keep ? window.substr(window.size() - keep) : window;
  }
}

bool ShellSession::wait_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  while (std::chrono::steady_clock::now() < deadline) {
    pump(20);
    if (done()) {
      // The process may have written between the last pump and the check; this takes that output
      // in, so that the caller sees the screen as it was when the condition held.
      pump(0);
      return true;
    }
  }
  return false;
}

bool ShellSession::wait_for_prompt() {
  // Judged by the shell's system call and not by the "$ " on the screen, which may be left from an
  // earlier command.
  const bool waiting = wait_until([&] { return waits_on_terminal(shell_); });
  if (!waiting) ADD_FAILURE() << "the shell never asked for a command\n" << dump();
  return waiting;
}

bool ShellSession::wait_for_pause(int count) {
  const bool paused = wait_until([&] {
    const pid_t pid = program();
    // The banner's bytes can arrive before bramtok asks for a key, so the count alone is not
    // enough: it must also hold the foreground and sit in its wait.
    return pauses_seen_ >= count && pid > 0 && foreground() == getpgid(pid) &&
           waits_on_terminal(pid);
  });
  if (!paused) ADD_FAILURE() << "no pause " << count << "\n" << dump();
  return paused;
}

bool ShellSession::wait_for_pause_or_end(int count) {
  bool paused = false;
  const bool settled = wait_until([&] {
    const pid_t pid = program();
    paused =
        pauses_seen_ >= count && pid > 0 && foreground() == getpgid(pid) && waits_on_terminal(pid);
    // Either outcome ends the wait; `paused` keeps which one it was, from the last check.
    return paused || pid < 0;
  });
  if (!settled) ADD_FAILURE() << "neither pause " << count << " nor an end\n" << dump();
  return paused;
}

std::vector<std::string> ShellSession::screen() const {
  std::vector<std::string> rows;
  for (int r = 0; r < rows_; ++r) rows.push_back(row(r));
  return rows;
}

bool ShellSession::wait_for_stop(long switches) {
  const bool stopped = wait_until([&] {
    const pid_t pid = program();
    // A process just told to continue may still show as 'T' from its last stop. If 40 switches
    // were counted before the step, it is accepted only once it has run and shows 41 or more; the
    // default of -1 accepts any stop.
    return pid > 0 && process_status(pid).state == 'T' && program_switches() > switches;
  });
  if (!stopped) ADD_FAILURE() << "bramtok never stopped\n" << dump();
  return stopped;
}

bool ShellSession::wait_for_end() {
  const bool ended = wait_until([&] { return program() < 0; });
  if (!ended) ADD_FAILURE() << "bramtok did not end\n" << dump();
  return ended;
}

bool ShellSession::wait_for_text(const std::string& text) {
  const bool found = wait_until([&] {
    // Searched row by row, so text that wraps onto the next row is not found, and text already on
    // the screen ends the wait at once.
    for (int r = 0; r < rows_; ++r)
      if (row(r).find(text) != std::string::npos) return true;
    return false;
  });
  if (!found) ADD_FAILURE() << "never saw \"" << text << "\"\n" << dump();
  return found;
}

pid_t ShellSession::program() const {
  // A zombie has ended and only awaits the shell's wait, so it counts as gone.
  for (const ProcessStatus& process : session_processes(shell_))
    if (process.name == "bramtok" && process.state != 'Z') return process.pid;
  return -1;
}

pid_t ShellSession::foreground() const {
  return tcgetpgrp(master_);
}

long ShellSession::program_switches() const {
  const pid_t pid = program();
  if (pid < 0) return -1;
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  long switches = 0;
  for (std::string line; std::getline(file, line);) {
    // Matches both the voluntary and the nonvoluntary line and adds them up: 12 and 3 give 15.
    if (line.find("ctxt_switches:") != std::string::npos)
      switches += std::strtol(line.substr(line.find(':') + 1).c_str(), nullptr, 10);
  }
  return switches;
}

std::string ShellSession::row(int row) const {
  return vterm_row_text(vterm_, row, columns_);
}

bool ShellSession::row_has_reverse_video(int row) const {
  VTermScreen* screen = vterm_obtain_screen(vterm_);
  for (int column = 0; column < columns_; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
    if (cell.attrs.reverse) return true;
  }
  return false;
}

int ShellSession::cursor_row() const {
  VTermPos position{};
  vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &position);
  return position.row;
}

termios ShellSession::settings() const {
  termios now{};
  // Asked at the master end, Linux gives the settings of the slave end, those the shell and
  // bramtok change.
  tcgetattr(master_, &now);
  return now;
}

std::string ShellSession::dump() const {
  std::string text = "screen (cursor row " + std::to_string(cursor_row()) + "):\n";
  // Appended piece by piece: g++ 12 takes "literal" + string for an overlap.
  for (int r = 0; r < rows_; ++r) {
    // The bars show where a row ends, and so its trailing blanks.
    text += '|';
    text += row(r);
    text += "|\n";
  }
  return text;
}
