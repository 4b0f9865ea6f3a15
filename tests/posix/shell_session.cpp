/*
 * Forks an interactive dash on a pseudo-terminal and drives it by typing, then judges progress
 * from the screen and from the state of the session's processes. Every wait goes through
 * wait_until, which reads the terminal before each check, so output keeps flowing while a test
 * waits. No pid of bramtok is stored: program() looks it up again at each check. A named wait that
 * times out records a test failure and returns false.
 */
#include "tests/posix/shell_session.hpp"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "tests/posix/processes.hpp"

namespace {

constexpr char SHELL[] = "/bin/dash";
// Only a guard against a hang: every wait ends as soon as its condition holds.
constexpr auto PATIENCE = std::chrono::seconds(30);

// The process sits in a read of its descriptor 0, or in the poll that
// comes before it.
bool waits_on_terminal(pid_t pid) {
  const auto [number, first_argument] = system_call(pid);
  // A read names its descriptor in the first argument, but ppoll passes a pointer there, so any
  // ppoll counts.
  return number == SYS_ppoll || (number == SYS_read && first_argument == 0);
}

}  // namespace

bool ShellSession::available() {
  return access(SHELL, X_OK) == 0;
}

ShellSession::ShellSession(int rows, int columns) : terminal_(rows, columns) {
  std::string directory = testing::TempDir() + "bramtok-shell-XXXXXX";
  if (mkdtemp(directory.data()) == nullptr) ADD_FAILURE() << "mkdtemp: " << strerror(errno);
  directory_ = directory;

  // shell_ is still -1 here, so the destructor kills nothing.
  if (!terminal_.opened()) return;
  const std::string home = "HOME=" + directory_;
  shell_ = fork();
  if (shell_ == 0) {
    terminal_.become_controlling_terminal();
    if (chdir(directory.c_str()) != 0) _exit(126);
    const char* environment[] = {"PATH=/usr/bin:/bin",  home.c_str(),   "PS1=$ ",
                                 "TERM=xterm-256color", "LANG=C.UTF-8", nullptr};
    execle(SHELL, SHELL, "-i", static_cast<char*>(nullptr), environment);
    // _exit keeps the forked copy of the test program from running its exit handlers and flushing
    // inherited buffers.
    _exit(127);
  }
  terminal_.close_program_side();
}

ShellSession::~ShellSession() {
  if (shell_ > 0) {
    // Job control gives jobs process groups of their own, so each process is killed by pid;
    // SIGKILL ends stopped ones too.
    for (const ProcessStatus& process : session_processes(shell_)) kill(process.pid, SIGKILL);
    kill(shell_, SIGKILL);
    waitpid(shell_, nullptr, 0);
  }
  if (!directory_.empty()) {
    const std::string remove = "rm -rf '" + directory_ + "'";
    if (system(remove.c_str()) != 0) ADD_FAILURE() << "could not remove " << directory_;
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
  // The first call types "$((0+1))" and waits for "completed-1"; a new number each time keeps an
  // older mark on the screen from matching.
  const int mark = ++commands_completed_;
  if (!run(command + "; echo completed-$((" + std::to_string(mark - 1) + "+1))")) return false;
  return wait_for_text("completed-" + std::to_string(mark)) && wait_for_prompt();
}

bool ShellSession::wait_until(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  while (std::chrono::steady_clock::now() < deadline) {
    terminal_.pump(20);
    if (done()) {
      // The condition may concern a process rather than the screen, so this takes in what was
      // written since the last read.
      terminal_.pump(0);
      return true;
    }
  }
  return false;
}

bool ShellSession::wait_for_prompt() {
  const bool waiting = wait_until([&] { return waits_on_terminal(shell_); });
  if (!waiting) ADD_FAILURE() << "the shell never asked for a command\n" << dump();
  return waiting;
}

bool ShellSession::wait_for_pause(int count) {
  const bool paused = wait_until([&] {
    const pid_t pid = program();
    // The banner's count alone is reached before bramtok reads keys, and stays reached after a
    // stop, when the shell has the terminal back.
    return pauses_seen() >= count && pid > 0 && foreground() == getpgid(pid) &&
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
        pauses_seen() >= count && pid > 0 && foreground() == getpgid(pid) && waits_on_terminal(pid);
    // An end settles the wait without a failure, and paused stays false.
    return paused || pid < 0;
  });
  if (!settled) ADD_FAILURE() << "neither pause " << count << " nor an end\n" << dump();
  return paused;
}

bool ShellSession::wait_for_stop(long switches) {
  const bool stopped = wait_until([&] {
    const pid_t pid = program();
    // With switches at 40, a process still in its old stop stays at 40 and is passed over; the
    // default -1 accepts any stop.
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
  const bool found = wait_until([&] { return terminal_.shows(text); });
  if (!found) ADD_FAILURE() << "never saw \"" << text << "\"\n" << dump();
  return found;
}

pid_t ShellSession::program() const {
  for (const ProcessStatus& process : session_processes(shell_))
    if (process.name == "bramtok" && process.state != 'Z') return process.pid;
  return -1;
}

pid_t ShellSession::foreground() const {
  return tcgetpgrp(terminal_.terminal_side());
}

long ShellSession::program_switches() const {
  const pid_t pid = program();
  if (pid < 0) return -1;
  std::ifstream file("/proc/" + std::to_string(pid) + "/status");
  long switches = 0;
  for (std::string line; std::getline(file, line);) {
    // Matches both the voluntary and the nonvoluntary line: 12 and 3 give 15.
    if (line.find("ctxt_switches:") != std::string::npos)
      switches += std::strtol(line.substr(line.find(':') + 1).c_str(), nullptr, 10);
  }
  return switches;
}

termios ShellSession::settings() const {
  termios now{};
  tcgetattr(terminal_.terminal_side(), &now);
  return now;
}
