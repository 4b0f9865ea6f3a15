/*
 * Runs bramtok on a pseudo-terminal the way a shell would and lets a test drive it step by step.
 * The constructor forks a session leader, which forks the program; one pipe brings back first the
 * program's number and later its wait status. Keys and data go in, and the waits alternate between
 * reading the terminal and looking in /proc for the system call the program sits in, so that a
 * test goes on once the program is known to wait. Whichever method reads the wait status sets
 * ended_, which the later waits depend on. Separately, run_plain() runs bramtok once with no
 * terminal at all.
 */
#include "tests/posix/pty_session.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/posix/processes.hpp"

extern char** environ;

namespace {

// Only a guard against a hang: every wait ends as soon as its condition holds.
constexpr auto PATIENCE = std::chrono::seconds(30);

void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Collects until end of file, so it blocks as long as any process still holds the write end. An
// error other than an interrupted call also ends it, with the text read so far.
std::string read_to_end(int fd) {
  std::string text;
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got > 0) {
      text.append(chunk, static_cast<size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return text;
    }
  }
}

// A pipe may take only part of the data at once, so the rest is offered again from `done`. A
// failed assertion leaves this function only: the caller carries on, with the failure recorded.
void write_all(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t written = write(fd, data.data() + done, data.size() - done);
    if (written < 0 && errno == EINTR) continue;
    ASSERT_GT(written, 0) << strerror(errno);
    done += static_cast<size_t>(written);
  }
}

// The process number keeps test processes running side by side apart, the serial the files within
// one process: the names run like bramtok-4321-0-data, then bramtok-4321-1-stdout.
std::string unique_path(const char* what) {
  static int serial = 0;
  return testing::TempDir() + "bramtok-" + std::to_string(getpid()) + "-" +
         std::to_string(serial++) + "-" + what;
}

// The program's environment: the test's, with the session's terminal type, size
// and locale, then the session's own changes.
std::vector<std::string> program_environment(const std::optional<std::string>& terminal_type,
                                             const std::optional<std::string>& locale,
                                             const std::vector<std::string>& changes) {
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string variable = *entry;
    // LINES and COLUMNS would stand for the session's size.
    if (variable.rfind("TERM=", 0) == 0 || variable.rfind("LANG=", 0) == 0 ||
        variable.rfind("LC_", 0) == 0 || variable.rfind("LINES=", 0) == 0 ||
        variable.rfind("COLUMNS=", 0) == 0)
      continue;
    variables.push_back(variable);
  }
  // The test's own TERM and LANG were dropped above, so an option without a value leaves the
  // variable unset instead of inherited.
  if (terminal_type) variables.push_back("TERM=" + *terminal_type);
  if (locale) variables.push_back("LANG=" + *locale);
  for (const std::string& change : changes) {
    // "NAME=value" replaces a variable, "NAME=" sets it to the empty string and a bare "NAME"
    // removes it: without a '=' the name is the whole change, so the size test below adds nothing
    // back.
    const std::string name = change.substr(0, change.find('='));
    std::erase_if(variables, [&](const std::string& variable) {
      // The '=' is part of the comparison so that a change to TERM leaves a variable such as
      // TERMINFO alone.
      return variable.compare(0, name.size() + 1, name + "=") == 0;
    });
    if (change.size() > name.size()) variables.push_back(change);
  }
  return variables;
}

// The result points into the strings' own buffers, so `strings` must outlive it and stay unchanged
// until the exec. The null pointer at the end is what the exec calls stop at.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& text : strings) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// In the child: makes `sources` descriptors 0, 1 and 2 (-1: left closed),
// closes everything else.
void lay_descriptors(const int (&sources)[3]) {
  int parked[3];
  // The sources are first copied to numbers from 20 up. Placed directly, a source that is itself
  // 0, 1 or 2 could be overwritten before its turn: with {5, 0, 1}, putting 5 on 0 would lose the
  // second source.
  for (int i = 0; i < 3; ++i) parked[i] = sources[i] < 0 ? -1 : fcntl(sources[i], F_DUPFD, 20);
  for (int i = 0; i < 3; ++i) {
    if (parked[i] < 0) {
      close(i);
    } else {
      dup2(parked[i], i);
    }
  }
  // This drops the parked copies as well as the pipe ends and terminal descriptors inherited from
  // the test. A write end left open in the program would keep its reader from ever seeing the end.
  for (int fd = 3; fd < 1024; ++fd) close(fd);
}

// The processes of a session, by number.
std::vector<pid_t> session_members(pid_t session) {
  std::vector<pid_t> members;
  for (const ProcessStatus& process : session_processes(session)) members.push_back(process.pid);
  return members;
}

// The error_code overload does not throw: for a process that is gone, or whose link may not be
// read, the result is an empty string, which matches no program.
std::string executable(pid_t pid) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).string();
}

}  // namespace

PtySession::PtySession(const SessionOptions& options)
    : options_(options), terminal_(options.rows, options.columns) {
  if (!terminal_.opened()) return;
  if (options.size_unknown) terminal_.report_no_size();
  if (!options.answers) terminal_.stop_answering();
  if (!options.shown_before.empty()) terminal_.show(options.shown_before);
  const int slave = terminal_.program_side();
  if (!options.line_feed_returns) {
    termios settings{};
    tcgetattr(slave, &settings);
    settings.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    tcsetattr(slave, TCSANOW, &settings);
  }
  // Taken after the change to ONLCR and before the fork, so found_ holds the settings the program
  // starts with.
  tcgetattr(slave, &found_);

  int data = -1;
  switch (options.input) {
    case Input::File:
      data_path_ = unique_path("data");
      write_file(data_path_, options.data);
      data = open(data_path_.c_str(), O_RDONLY);
      break;
    // The test keeps both ends. The program sees no end of its input until close_data(), and the
    // read end held here keeps feed() from raising SIGPIPE once the program is gone.
    case Input::Pipe: {
      int ends[2];
      if (pipe(ends) != 0) ADD_FAILURE() << "pipe";
      data = ends[0];
      data_writer_ = ends[1];
      break;
    }
    case Input::Terminal: data = dup(slave); break;
    case Input::Closed: break;
    case Input::Directory: data = open(testing::TempDir().c_str(), O_RDONLY | O_DIRECTORY); break;
    case Input::WriteOnly:
      data_path_ = unique_path("write-only");
      data = open(data_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      break;
    case Input::DevNull: data = open("/dev/null", O_RDONLY); break;
  }
  if (data >= 0 && options.nonblocking_input)
    fcntl(data, F_SETFL, fcntl(data, F_GETFL) | O_NONBLOCK);
  // Kept open after the fork: the status flags belong to the open file, which the program's
  // descriptor shares. set_data_nonblocking() can therefore change them under the running program,
  // and input_flags() sees what the program set.
  data_reader_ = data;

  int out = slave;
  if (options.stdout_to_file) {
    stdout_path_ = unique_path("stdout");
    out = open(stdout_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  } else if (!options.stdout_device.empty()) {
    out = open(options.stdout_device.c_str(), O_WRONLY);
  }
  int error_pipe[2];
  int report_pipe[2];
  if (pipe(error_pipe) != 0 || pipe(report_pipe) != 0) ADD_FAILURE() << "pipe";

  std::vector<std::string> environment =
      program_environment(options.terminal_type, options.locale, options.environment);
  std::vector<char*> environment_pointers = pointers(environment);
  // A caller given in the options is run in place of bramtok, and `arguments` is then not used;
  // pager() looks for the bramtok it starts.
  std::vector<std::string> argument_strings = options.caller;
  if (argument_strings.empty()) {
    argument_strings.push_back(BRAMTOK_PATH);
    argument_strings.insert(argument_strings.end(), options.arguments.begin(),
                            options.arguments.end());
  }
  std::vector<char*> arguments = pointers(argument_strings);
  const bool terminal = options.controlling_terminal;

  leader_ = fork();
  if (leader_ == 0) {
    // The session's leader, like a shell with job control: the program runs
    // in a process group of its own in the foreground, so that a stop
    // really stops it.
    setsid();
    // Only a session leader without a terminal can take one as its controlling terminal, hence
    // after setsid().
    if (terminal) ioctl(slave, TIOCSCTTY, 0);
    const pid_t program_pid = fork();
    if (program_pid == 0) {
      // Done here and again in the leader, since either may run first after the fork. The group
      // must exist before tcsetpgrp() names it.
      setpgid(0, 0);
      if (terminal) {
        ::signal(SIGTTOU, SIG_IGN);
        // The new group is still in the background here, and this call from a background group
        // raises SIGTTOU, which by default stops the process. It is ignored for this one call and
        // then reset, as an ignored signal would stay ignored across the exec.
        tcsetpgrp(slave, getpid());
        ::signal(SIGTTOU, SIG_DFL);
      }
      // Closes `slave` under its old number, so it has to follow the terminal calls above.
      lay_descriptors({data, out, error_pipe[1]});
      // Status 126 tells a directory that could not be entered from 127, a program that could not
      // be started.
      if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
      // The signals that dump a core leave none behind in the tests.
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      // Soft and hard limit are set alike, so that an unprivileged program cannot raise its limit
      // again. Set only after the descriptors are laid, which needs numbers from 20 up.
      if (options.open_file_limit > 0) {
        const rlim_t limit = static_cast<rlim_t>(options.open_file_limit);
        const rlimit limits{limit, limit};
        setrlimit(RLIMIT_NOFILE, &limits);
      }
      execvpe(arguments[0], arguments.data(), environment_pointers.data());
      _exit(127);
    }
    setpgid(program_pid, program_pid);
    // It outlives a hang-up of the terminal, to report how the program ended.
    ::signal(SIGHUP, SIG_IGN);
    const int report = report_pipe[1];
    // The leader lives as long as the program, so its copies would hold the pipes open: the data
    // would not end at close_data(), nor the error output with the program.
    for (int fd = 0; fd < 1024; ++fd)
      if (fd != report) close(fd);
    // First of the two records on this pipe: the constructor reads the number, and what follows is
    // the wait status. The order must match on both sides.
    if (write(report, &program_pid, sizeof program_pid) < 0) _exit(1);
    int wait_status = 0;
    // Without WUNTRACED a stopped program does not count as ended; only an exit or a death by
    // signal gets past this loop.
    while (waitpid(program_pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    if (write(report, &wait_status, sizeof wait_status) < 0) _exit(1);
    _exit(0);
  }
  // The test gives up its copies of the program's ends. Otherwise finish() would wait forever for
  // the end of the error output, and a leader that died without a report would never show as an
  // end of file.
  terminal_.close_program_side();
  if (out != slave) close(out);
  close(error_pipe[1]);
  close(report_pipe[1]);
  error_reader_ = error_pipe[0];
  report_reader_ = report_pipe[0];
  // Blocks until the leader has forked. The program may not have reached its exec yet, so the
  // waits have to cope with a process that is not bramtok so far.
  if (read(report_reader_, &program_, sizeof program_) != sizeof program_)
    ADD_FAILURE() << "no program";
}

PtySession::~PtySession() {
  // After the end the leader has reaped the program and its number may belong to another process,
  // hence the test of ended_.
  if (program_ > 0 && !ended_) kill(program_, SIGKILL);
  // Whatever the program started and left behind: its process group.
  if (program_ > 0 && !options_.caller.empty()) kill(-program_, SIGKILL);
  // Must come after the kill: the leader exits only once the program has, so waiting first could
  // hang on a program that is still running.
  if (leader_ > 0) waitpid(leader_, nullptr, 0);
  for (int fd : {data_writer_, data_reader_, error_reader_, report_reader_})
    if (fd >= 0) close(fd);
  for (const std::string& path : {stdout_path_, data_path_})
    if (!path.empty()) unlink(path.c_str());
}

void PtySession::type(const std::string& keys) {
  terminal_.type(keys);
}

void PtySession::feed(const std::string& data) {
  write_all(data_writer_, data);
}

// Gives the program its end of input. The -1 tells wait_until_blocked() and the destructor that
// there is no pipe left to ask or close.
void PtySession::close_data() {
  close(data_writer_);
  data_writer_ = -1;
}

void PtySession::signal(int signal) const {
  kill(program_, signal);
}

void PtySession::hang_up() {
  pump(0);
  terminal_.hang_up();
}

namespace {

// The test has closed its own program side, so the terminal is opened again by name; O_NOCTTY
// keeps it from becoming the test's controlling terminal. TCOOFF suspends output, so that the
// program's writes block, until TCOON.
void flow(int master, int action) {
  const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (slave < 0 || tcflow(slave, action) != 0)
    ADD_FAILURE() << "the terminal's flow control: " << strerror(errno);
  if (slave >= 0) close(slave);
}

}  // namespace

void PtySession::stop_output() const {
  flow(terminal_.terminal_side(), TCOOFF);
}

void PtySession::start_output() const {
  flow(terminal_.terminal_side(), TCOON);
}

void PtySession::resize(int rows, int columns) {
  // Output from before the change is read first, while the old size still holds.
  pump(0);
  options_.rows = rows;
  options_.columns = columns;
  terminal_.resize(rows, columns);
}

// Reads what the terminal shows; the end of the program is told by the
// session's leader, not by the terminal, which also reports a hang-up for
// the moment the program has closed and not yet reopened it.
void PtySession::pump(int timeout_ms) {
  pollfd watch[2] = {{terminal_.terminal_side(), POLLIN, 0}, {report_reader_, POLLIN, 0}};
  // Once the end is known the report pipe is left out: at its end of file it would be ready at
  // once on each call, and the timeout would no longer wait.
  if (poll(watch, ended_ ? 1 : 2, timeout_ms) <= 0) return;
  if (!ended_ && (watch[1].revents & (POLLIN | POLLHUP)) != 0) {
    // A short read means the leader went away without a report. That counts as an end too, with -1
    // for an unknown status, so that no wait goes on for a program nobody watches.
    ended_ = read(report_reader_, &wait_status_, sizeof wait_status_) == sizeof wait_status_;
    if (!ended_) wait_status_ = -1, ended_ = true;
  }
  terminal_.read_output();
}

template <typename Done>
bool PtySession::wait_until(Done done, int poll_ms) {
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  while (std::chrono::steady_clock::now() < deadline) {
    pump(poll_ms);
    if (done()) return true;
    // After the end no condition can come true except through output still queued, so one more
    // read and a last check settle it instead of waiting out PATIENCE.
    if (ended_) {
      pump(0);
      return done();
    }
  }
  return false;
}

// bramtok, once it runs: the program itself, or the pager it started.
pid_t PtySession::pager() const {
  if (options_.caller.empty()) return program_;
  if (pager_ > 0) return pager_;
  // The links in /proc are resolved paths, so the path to compare must be resolved too. Until the
  // caller has started bramtok nothing matches and pager_ stays as it was; once found, it is kept.
  const std::string bramtok = std::filesystem::canonical(BRAMTOK_PATH).string();
  for (const pid_t member : session_members(leader_))
    if (executable(member) == bramtok) pager_ = member;
  return pager_;
}

// The system call bramtok sits in, with its first argument; -1 when it
// runs, or before it runs.
std::pair<long, long> PtySession::system_call() const {
  return ::system_call(pager());
}

// The program reads its terminal (descriptor 0), or polls it first (ppoll
// is the key wait's alone), only in a key wait; once it sits there,
// everything it wrote is in the terminal's queue.
int PtySession::blocked_read() const {
  // Gives the descriptor being read: 3 for a read of the data, 0 for a key wait in either form, -1
  // for any other call or none.
  const auto [number, first_argument] = system_call();
  if (number == SYS_ppoll) return 0;
  return number == SYS_read ? static_cast<int>(first_argument) : -1;
}

long PtySession::reads_done() const {
  std::ifstream io("/proc/" + std::to_string(pager()) + "/io");
  std::string field;
  // The file is made of pairs such as "syscr: 12"; syscr counts read calls that have returned, so
  // one still blocked is not in it. The result is -1 when the process is gone.
  long value = -1;
  while (io >> field >> value)
    if (field == "syscr:") return value;
  return -1;
}

// A read that completes after the input was given, then one the program is
// blocked in: the input was taken and answered. Polling the terminal's
// master side then gives everything the program wrote before it blocked.
bool PtySession::wait_until_blocked(long reads_before) {
  // `reads_before` has to come from reads_done() before the input is given: with 12 then, the
  // count must reach at least 13. A program that ends instead also counts as success.
  const bool blocked = wait_until(
      [&] {
        if (ended_) return true;
        int unread = 0;
        // Bytes still in the pipe mean the program has not taken all its input, so a block seen
        // now would be one from before.
        if (data_writer_ >= 0 && (ioctl(data_writer_, FIONREAD, &unread) != 0 || unread > 0))
          return false;
        return reads_done() > reads_before && blocked_read() >= 0;
      },
      1);
  pump(0);
  if (!blocked) ADD_FAILURE() << "the program never waited\n" << dump();
  return blocked;
}

// The data's duplicate is descriptor 3: the first free one past 0, 1, 2.
// The data read from the terminal or a file: a poll is the wait for the
// terminal's answer to where the cursor is.
bool PtySession::wait_for_cursor_report_wait() {
  const bool waiting = wait_until([&] { return system_call().first == SYS_poll; });
  if (!waiting) ADD_FAILURE() << "never waited for a cursor report\n" << dump();
  return waiting;
}

bool PtySession::wait_for_data_wait() {
  const bool waiting = wait_until([&] {
    const auto [number, first_argument] = system_call();
    return number == SYS_poll || (number == SYS_read && first_argument == 3);
  });
  if (!waiting) ADD_FAILURE() << "never waited for data\n" << dump();
  return waiting;
}

// As above, without reading the terminal: what the program wrote stays in
// the terminal's queue, where an interrupt can throw it away. `queued` bytes
// there at least tell the new output from the old.
bool PtySession::wait_for_data_wait_with_output_queued(int queued) {
  // A loop of its own, because wait_until() calls pump(), which would empty the very queue being
  // measured. For the same reason the end of the program is not noticed here, and only the
  // deadline stops the wait.
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  while (std::chrono::steady_clock::now() < deadline) {
    int unread = 0;
    // On the terminal's own side this counts the bytes the program wrote and the test has not
    // read.
    ioctl(terminal_.terminal_side(), FIONREAD, &unread);
    const auto [number, first_argument] = system_call();
    if (unread >= queued && (number == SYS_poll || (number == SYS_read && first_argument == 3)))
      return true;
    usleep(5000);
  }
  ADD_FAILURE() << "never waited for data with its output queued";
  return false;
}

// Meant for use after stop_output(): the wait itself keeps reading the terminal, which would
// otherwise make room and let the write go on.
bool PtySession::wait_for_blocked_write() {
  const bool blocked = wait_until([&] {
    const auto [number, first_argument] = system_call();
    return number == SYS_write && first_argument == 1;
  });
  if (!blocked) ADD_FAILURE() << "never blocked writing to the terminal\n" << dump();
  return blocked;
}

// The count of banners alone is not enough: the program must also sit in its key wait, so that a
// key typed next meets a program ready for it. The last pump() takes what it wrote before it
// blocked.
bool PtySession::wait_for_pause(int count) {
  const bool paused = wait_until([&] {
    if (pauses_seen() < count || !blocked_reading_terminal()) return false;
    pump(0);
    return true;
  });
  if (!paused) ADD_FAILURE() << "no pause " << count << "\n" << dump();
  return paused;
}

// False means the program ended or neither happened; only the second is recorded as a failure.
bool PtySession::wait_for_pause_or_end(int count) {
  bool paused = false;
  const bool settled = wait_until([&] {
    paused = pauses_seen() >= count && blocked_reading_terminal();
    return paused || ended_;
  });
  if (!settled) ADD_FAILURE() << "neither pause " << count << " nor an end\n" << dump();
  if (paused) pump(0);
  return paused;
}

bool PtySession::answer_key_waits(const std::string& key) {
  // Ten times the usual limit, 300 seconds, since this covers a whole run with all its pauses and
  // not one step.
  const auto deadline = std::chrono::steady_clock::now() + 10 * PATIENCE;
  while (!ended_ && std::chrono::steady_clock::now() < deadline) {
    pump(5);
    if (!ended_ && blocked_reading_terminal()) type(key);
  }
  if (!ended_) ADD_FAILURE() << "the program did not end\n" << dump();
  return ended_;
}

bool PtySession::wait_for_text(const std::string& text) {
  const bool found = wait_until([&] { return terminal_.shows(text); });
  if (!found) ADD_FAILURE() << "never saw \"" << text << "\"\n" << dump();
  return found;
}

bool PtySession::wait_until_row(int row_number, const std::string& text) {
  const bool found = wait_until([&] { return row(row_number).rfind(text, 0) == 0; });
  if (!found)
    ADD_FAILURE() << "row " << row_number << " never began with \"" << text << "\"\n" << dump();
  return found;
}

// Records no failure itself, nor does wait_for_echo(): the caller must check the result. A stop is
// looked up in /proc because the leader reports only the end.
bool PtySession::wait_for_stop() {
  return wait_until([&] { return process_status(program_).state == 'T'; });
}

bool PtySession::wait_for_echo(bool on) {
  return wait_until([&] { return ((settings().c_lflag & ECHO) != 0) == on; });
}

// Watches the report pipe alone, so the program's last output stays unread in the terminal.
// PATIENCE over one millisecond gives poll() its 30000.
bool PtySession::wait_for_end_unread() {
  pollfd report{report_reader_, POLLIN, 0};
  if (!ended_ && poll(&report, 1, static_cast<int>(PATIENCE / std::chrono::milliseconds(1))) > 0) {
    ended_ = read(report_reader_, &wait_status_, sizeof wait_status_) == sizeof wait_status_;
    if (!ended_) wait_status_ = -1, ended_ = true;
  }
  if (!ended_) ADD_FAILURE() << "the program did not end";
  return ended_;
}

Ending PtySession::finish() {
  if (!wait_until([&] { return ended_; })) ADD_FAILURE() << "the program did not end\n" << dump();
  pump(0);
  Ending ending;
  // For an exit with 3 this gives exited true and status 3; for a SIGKILL, exited false and status
  // 9. An unknown status leaves the Ending at its defaults.
  if (ended_ && wait_status_ != -1) {
    ending.exited = WIFEXITED(wait_status_);
    ending.status = ending.exited ? WEXITSTATUS(wait_status_) : WTERMSIG(wait_status_);
  }
  // This is what error_output() returns, so call finish() first. The read lasts until the last
  // process holding the error pipe has closed it.
  error_text_ = read_to_end(error_reader_);
  return ending;
}

bool PtySession::wait_for_no_process_left() {
  std::vector<pid_t> left;
  const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
  while (std::chrono::steady_clock::now() < deadline) {
    pump(20);
    left = session_members(leader_);
    // The leader is not waited for before the destructor, so its entry in /proc can outlast the
    // program and must not count as left behind.
    std::erase(left, leader_);
    if (left.empty()) return true;
  }
  std::ostringstream names;
  for (const pid_t pid : left) names << " " << pid << " " << executable(pid);
  ADD_FAILURE() << "left running:" << names.str();
  return false;
}

void PtySession::shown_by_another_program(const std::string& bytes) {
  pump(0);
  terminal_.show(bytes);
}

// Asked through the terminal's own side, which on Linux gives the settings of the program's side;
// the test no longer holds that one open.
termios PtySession::settings() const {
  termios now{};
  tcgetattr(terminal_.terminal_side(), &now);
  return now;
}

void PtySession::set_data_nonblocking() {
  fcntl(data_reader_, F_SETFL, fcntl(data_reader_, F_GETFL) | O_NONBLOCK);
}

int PtySession::input_flags() const {
  return data_reader_ < 0 ? -1 : fcntl(data_reader_, F_GETFL);
}

std::string PtySession::stdout_file() const {
  return read_file(stdout_path_);
}

std::string PtySession::error_output() {
  return error_text_;
}

PlainRun run_plain(const std::vector<std::string>& arguments) {
  int out_pipe[2];
  int err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return PlainRun{-1, "", ""};
  std::vector<std::string> argv_strings = {BRAMTOK_PATH};
  argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = pointers(argv_strings);
  const pid_t child = fork();
  if (child == 0) {
    const int null_input = open("/dev/null", O_RDONLY);
    lay_descriptors({null_input, out_pipe[1], err_pipe[1]});
    setsid();  // no controlling terminal: a mistaken wait for keys fails at once
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Closed before reading, or read_to_end() would wait for the test's own write ends.
  close(out_pipe[1]);
  close(err_pipe[1]);
  // Both outputs are read before the child is waited for: a child blocked on a full pipe would
  // never exit. The braces fix the order, standard output first.
  PlainRun run{-1, read_to_end(out_pipe[0]), read_to_end(err_pipe[0])};
  close(out_pipe[0]);
  close(err_pipe[0]);
  int wait_status = 0;
  waitpid(child, &wait_status, 0);
  // A death by signal gives -1, the same as pipes that could not be made.
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  return run;
}
