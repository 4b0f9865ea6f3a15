/*
 * Takes snapshots of processes from Linux's /proc, reading afresh at each call, so a process that
 * ends meanwhile gives an empty result, not an error.
 */
#include "tests/posix/processes.hpp"

#include <dirent.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>

// /proc/PID/stat: "pid (name) state ppid pgrp session ...", where the name
// may hold anything, parentheses and spaces too.
ProcessStatus process_status(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  ProcessStatus status;
  if (!std::getline(file, line)) return status;
  const size_t open = line.find('(');
  // Searched from the end, as the name may hold a parenthesis: "7 (a) b) S 1 7 7" gives the name
  // "a) b" and state S.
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
    const pid_t pid = static_cast<pid_t>(atoi(entry->d_name));
    // atoi gives 0 for entries such as "self" and "..".
    if (pid <= 0) continue;
    const ProcessStatus status = process_status(pid);
    // The pid is set only if the stat line was read, so a process gone since readdir is left out.
    if (status.pid == pid && status.session == session) found.push_back(status);
  }
  closedir(proc);
  return found;
}

std::pair<long, long> system_call(pid_t pid) {
  if (pid <= 0) return {-1, 0};
  std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
  long number = -1;
  std::string first_argument;
  // For a process on the CPU the file says "running", which fails to parse as a number.
  if (!(file >> number >> first_argument)) return {-1, 0};
  return {number, std::strtol(first_argument.c_str(), nullptr, 16)};
}
