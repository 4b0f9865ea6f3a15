// A real interactive shell (dash) as the leader of a session on a
// pseudo-terminal, its screen read through libvterm: bramtok run, stopped,
// continued and resized through the shell's own job control, as users meet it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/posix/vterm_terminal.hpp"

class ShellSession {
 public:
  ShellSession(int rows, int columns);
  ~ShellSession();
  ShellSession(const ShellSession&) = delete;
  ShellSession& operator=(const ShellSession&) = delete;

  // False where the shell cannot be started; the test then skips.
  static bool available();

  void type(const std::string& keys) { terminal_.type(keys); }
  // Types `command` and Enter once the shell waits for a command.
  bool run(const std::string& command);
  // Runs `command` and waits until the shell has done with it.
  bool complete(const std::string& command);
  // The terminal is resized, as a window would be.
  void resize(int rows, int columns) { terminal_.resize(rows, columns); }

  // The shell reads its terminal for the next command.
  bool wait_for_prompt();
  // bramtok waits for a key at its `count`-th banner (counted from the
  // start of the session).
  bool wait_for_pause(int count);
  // The same, or bramtok's end; says whether it paused.
  bool wait_for_pause_or_end(int count);
  // bramtok has stopped after running past `switches` (program_switches()
  // before the step that leads to the stop): a fresh stop, not the last one.
  bool wait_for_stop(long switches = -1);
  // bramtok is gone from the session.
  bool wait_for_end();
  bool wait_for_text(const std::string& text);
  bool wait_until(const std::function<bool()>& done);

  // bramtok's process in this session, or -1.
  pid_t program() const;
  // The terminal's foreground process group.
  pid_t foreground() const;
  // bramtok's context switches so far: they grow whenever it runs.
  long program_switches() const;

  // What the terminal shows.
  const VtermTerminal& terminal() const { return terminal_; }
  std::string row(int row) const { return terminal_.row(row); }
  std::vector<std::string> screen() const { return terminal_.screen(); }
  bool row_has_reverse_video(int row) const { return terminal_.row_has_reverse_video(row); }
  int rows() const { return terminal_.rows(); }
  int cursor_row() const { return terminal_.cursor_row(); }
  int pauses_seen() const { return terminal_.pauses_seen(); }
  termios settings() const;  // the terminal's settings now
  std::string dump() const { return terminal_.dump(); }
  // A file in the session's own directory.
  std::string path(const std::string& name) const { return directory_ + "/" + name; }

 private:
  VtermTerminal terminal_;
  pid_t shell_ = -1;
  std::string directory_;
  int commands_completed_ = 0;
};
