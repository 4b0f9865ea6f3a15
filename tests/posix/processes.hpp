// What /proc tells of the processes a terminal test runs.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct ProcessStatus {
  pid_t pid = -1;  // -1: no such process
  std::string name;
  char state = '?';  // 'T' stopped, 'Z' a zombie, ...
  pid_t session = -1;
};

ProcessStatus process_status(pid_t pid);
std::vector<ProcessStatus> session_processes(pid_t session);

// The system call the process sits in, with its first argument; {-1, 0}
// while it runs, or when it is gone.
std::pair<long, long> system_call(pid_t pid);
