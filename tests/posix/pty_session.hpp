// Runs bramtok on a pseudo-terminal of a fixed size and reads its screen
// through libvterm, as a person at that terminal would see it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/posix/vterm_terminal.hpp"

// Where the program's standard input comes from.
enum class Input {
  File,       // a file holding the data
  Pipe,       // a pipe the test writes the data into
  Terminal,   // the terminal itself: the data is typed
  Closed,     // no descriptor 0 at all
  Directory,  // a directory
  WriteOnly,  // a file opened for writing only
  DevNull,    // the null device
};

struct SessionOptions {
  int rows = 25;
  int columns = 80;
  bool size_unknown = false;  // the terminal reports 0 by 0, as some serial lines do
  bool answers = true;        // the terminal answers a cursor position request (DSR 6)
  Input input = Input::File;
  std::string data;             // the file's content, for Input::File
  bool stdout_to_file = false;  // standard output redirected to a file
  std::string stdout_device;    // or to this device, such as /dev/full
  bool controlling_terminal = true;
  bool line_feed_returns = true;       // the terminal's output turns LF into CR LF (stty onlcr)
  bool nonblocking_input = false;      // the shell left O_NONBLOCK on the data's descriptor
  std::vector<std::string> arguments;  // the command line after the program's name
  std::optional<std::string> terminal_type = "xterm-256color";  // TERM; none: unset
  std::optional<std::string> locale = "C.UTF-8";                // LANG; none: unset
  std::string directory;    // the program's working directory, if not ours
  int open_file_limit = 0;  // RLIMIT_NOFILE for the program, if not 0
  // A program that starts bramtok as its pager, with its own arguments, run
  // in bramtok's place (found on PATH); empty: bramtok itself.
  std::vector<std::string> caller;
  // Changes to the program's environment: "NAME=value" sets, "NAME" unsets.
  std::vector<std::string> environment;
  // What an earlier program left on the terminal (the cursor hidden, say),
  // shown before bramtok starts.
  std::string shown_before;

  SessionOptions& size(int r, int c) {
    rows = r, columns = c;
    return *this;
  }
  SessionOptions& after_a_program_that_wrote(const std::string& bytes) {
    shown_before = bytes;
    return *this;
  }
  SessionOptions& not_answering() {
    answers = false;
    return *this;
  }
  SessionOptions& of_unknown_size() {
    size_unknown = true;
    return *this;
  }
  SessionOptions& paging(const std::string& d) {
    data = d;
    return *this;
  }
  SessionOptions& reading(Input i) {
    input = i;
    return *this;
  }
  SessionOptions& stdout_in_file() {
    stdout_to_file = true;
    return *this;
  }
  SessionOptions& without_terminal() {
    controlling_terminal = false;
    return *this;
  }
  SessionOptions& without_onlcr() {
    line_feed_returns = false;
    return *this;
  }
  SessionOptions& nonblocking() {
    nonblocking_input = true;
    return *this;
  }
  SessionOptions& with_arguments(const std::vector<std::string>& a) {
    arguments = a;
    return *this;
  }
  SessionOptions& of_type(const std::optional<std::string>& type) {
    terminal_type = type;
    return *this;
  }
  SessionOptions& in_locale(const std::optional<std::string>& name) {
    locale = name;
    return *this;
  }
  SessionOptions& called_by(const std::vector<std::string>& c) {
    caller = c;
    return *this;
  }
  SessionOptions& with_environment(const std::vector<std::string>& e) {
    environment = e;
    return *this;
  }
};

// How the program ended, as its parent saw it.
struct Ending {
  bool exited = false;
  int status = -1;  // exit status, or the signal's number when !exited
};

class PtySession {
 public:
  explicit PtySession(const SessionOptions& options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Keys typed at the terminal.
  void type(const std::string& keys);
  // Data for Input::Pipe; close_data() ends it.
  void feed(const std::string& data);
  void close_data();
  void signal(int signal) const;
  // The terminal goes away, as when its window is closed.
  void hang_up();
  // The terminal is resized, as a window would be.
  void resize(int rows, int columns);
  // The terminal's output stopped and started again, as Ctrl-S and Ctrl-Q
  // do, but at once: typed keys reach the terminal's driver a little later,
  // when the program may already have written.
  void stop_output() const;
  void start_output() const;

  // Waits until the program shows its banner for the `count`-th time and
  // waits for a key (it reads the terminal); false after a long time-out.
  bool wait_for_pause(int count);
  // Waits for the `count`-th pause as above, or for the program's end; says
  // whether it paused.
  bool wait_for_pause_or_end(int count);
  // Types `key` whenever the program waits for a key, however narrow the
  // terminal shows the banner, until it ends; false after a long time-out.
  // A key that comes early is thrown away by the next pause, which then
  // gets one of its own.
  bool answer_key_waits(const std::string& key);
  // Waits until `text` is somewhere on the screen.
  bool wait_for_text(const std::string& text);
  // Waits until row `row` begins with `text`.
  bool wait_until_row(int row, const std::string& text);
  // Waits until the program has stopped (SIGTSTP took effect).
  bool wait_for_stop();
  // Waits until the program waits for more data.
  bool wait_for_data_wait();
  // Waits until the program waits for the terminal to say where the cursor
  // is (the data read from the terminal or a file, which it never polls).
  bool wait_for_cursor_report_wait();
  // The same, while what the program wrote stays unread by the terminal,
  // `queued` bytes of it at least.
  bool wait_for_data_wait_with_output_queued(int queued);
  // Waits until the program sits in a write to its terminal that cannot
  // go on (the output stopped by Ctrl-S).
  bool wait_for_blocked_write();
  // Waits until the terminal's settings satisfy `echo_off`.
  bool wait_for_echo(bool on);
  // Waits for the program's end without reading the terminal meanwhile.
  bool wait_for_end_unread();
  // Reads the terminal to the program's end and says how it ended.
  Ending finish();
  // Waits until nothing the program started is left (its pager, a
  // formatter); false, with what is left, after a long time-out.
  bool wait_for_no_process_left();

  // The read calls the program has completed so far; -1 once it has ended.
  long reads_done() const;
  // Waits until the program has completed a read since `reads_before` was
  // taken (none is needed when it is negative), has taken all the data fed,
  // and sits in a read that waits, for data or for a key; or until it has
  // ended. Then everything it wrote before is on the screen. False after a
  // long time-out.
  bool wait_until_blocked(long reads_before);
  bool waiting_for_key() const { return blocked_read() == 0; }
  bool has_ended() const { return ended_; }

  // What the terminal shows.
  const VtermTerminal& terminal() const { return terminal_; }
  std::string row(int row) const { return terminal_.row(row); }
  std::string row_attributes(int row) const { return terminal_.row_attributes(row); }
  std::string rendition_at(int row, int column) const {
    return terminal_.rendition_at(row, column);
  }
  std::vector<std::string> screen() const { return terminal_.screen(); }
  int cursor_row() const { return terminal_.cursor_row(); }
  int cursor_column() const { return terminal_.cursor_column(); }
  bool cursor_visible() const { return terminal_.cursor_visible(); }
  // What the terminal shows of `bytes` written after the program's, by the
  // shell for instance: they go to the screen the test reads, not to the
  // program.
  void shown_by_another_program(const std::string& bytes);
  int pauses_seen() const { return terminal_.pauses_seen(); }
  // Every byte sent to the terminal.
  const std::string& output() const { return terminal_.output(); }

  termios settings() const;  // the terminal's settings now
  termios found_settings() const { return found_; }
  int input_flags() const;  // the data descriptor's file status flags, as the shell sees them
  // Another holder of the data's pipe or terminal sets O_NONBLOCK on it.
  void set_data_nonblocking();
  std::string stdout_file() const;
  std::string error_output();
  std::string dump() const { return terminal_.dump(); }

 private:
  void pump(int timeout_ms);
  std::pair<long, long> system_call() const;
  int blocked_read() const;  // the descriptor of the read bramtok is blocked in, or -1
  pid_t pager() const;
  bool blocked_reading_terminal() const { return blocked_read() == 0; }
  template <typename Done>
  bool wait_until(Done done, int poll_ms = 20);

  SessionOptions options_;
  VtermTerminal terminal_;
  int data_writer_ = -1;    // the test's end of the data pipe
  int data_reader_ = -1;    // the program's end, kept to read and set its flags
  int error_reader_ = -1;   // the program's standard error
  int report_reader_ = -1;  // the pid and the wait status, from the session's leader
  pid_t leader_ = -1;
  pid_t program_ = -1;
  mutable pid_t pager_ = -1;  // bramtok: the program, or the process it started as its pager
  termios found_{};
  bool ended_ = false;  // the wait status has come
  int wait_status_ = 0;
  std::string stdout_path_;
  std::string data_path_;
  std::string error_text_;
};

// Runs bramtok without a terminal with `arguments`; gives its status and
// what it wrote to standard output and standard error.
struct PlainRun {
  int status;
  std::string out;
  std::string err;
};
PlainRun run_plain(const std::vector<std::string>& arguments);
