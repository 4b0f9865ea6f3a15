// bramtok as the pager of the programs that start one: git, which hands it a
// pipe and keeps the terminal on its own standard output, and man, which
// pipes its formatter's output into it. The real programs run on a
// pseudo-terminal in a scratch home, told to take bramtok as their pager and
// nothing else; their pages are held against the DOS program's for the same
// bytes.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/posix/expected_rows.hpp"
#include "tests/posix/pty_session.hpp"
#include "tests/posix/sim_screens.hpp"
#include "tests/posix/terminal_settings.hpp"
#include "tests/table_rows.hpp"

namespace {

using table_rows::PrintTo;

constexpr int WIDTH = 80;
// History enough for several pages of `git log`, and a first commit whose
// patch is larger than a pipe holds, so that `git log -p` is still writing
// when the first page pauses.
constexpr int COMMITS = 25;
constexpr int NUMBERED_LINES = 20000;

bool installed(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text as the DOS program gets it: each bare LF a CR LF, as bramtok
// hands it to the pager.
std::string dos_lines(const std::string& text) {
  std::string dos;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) dos += '\r';
    dos += text[i];
  }
  return dos;
}

// A home of its own with a git history whose every byte is fixed: names,
// dates and configuration come from here, not from the machine.
class Scratch {
 public:
  Scratch() { std::filesystem::create_directories(home_); }
  ~Scratch() { std::filesystem::remove_all(home_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  bool make_history() const {
    std::string exports;
    for (const std::string& variable : isolation()) exports += " '" + variable + "'";
    const std::string script =
        "set -e; export" + exports +
        " GIT_AUTHOR_NAME='Ada Pager' GIT_AUTHOR_EMAIL=ada@example.org"
        " GIT_AUTHOR_DATE='2001-02-03T04:05:06+0000' GIT_COMMITTER_NAME='Ada Pager'"
        " GIT_COMMITTER_EMAIL=ada@example.org GIT_COMMITTER_DATE='2001-02-03T04:05:06+0000';"
        " unset GIT_DIR GIT_WORK_TREE;"
        " git -c init.defaultBranch=main init -q '" +
        repository() + "'; cd '" + repository() + "'; seq " + std::to_string(NUMBERED_LINES) +
        " > numbers; git add numbers; i=1; while [ $i -le " + std::to_string(COMMITS) +
        " ]; do git commit -q --allow-empty -m \"Change number $i\"; i=$((i+1)); done";
    return std::system(script.c_str()) == 0;
  }

  std::string home() const { return home_; }
  std::string repository() const { return home_ + "/history"; }
  std::string capture_path() const { return home_ + "/pager-input"; }
  // The environment that keeps git and man to this home.
  std::vector<std::string> isolation() const {
    return {"HOME=" + home_, "XDG_CONFIG_HOME=" + home_, "GIT_CONFIG_NOSYSTEM=1",
            "GIT_CONFIG_GLOBAL=/dev/null"};
  }

 private:
  std::string home_ = testing::TempDir() + "bramtok-callers-" + std::to_string(getpid()) + "-home";
};

enum class Program { Git, Man };
enum class Naming {
  GitPager,  // GIT_PAGER=pager
  Pager,     // PAGER=pager, the variable both programs fall back to
  Option,    // man -P pager
};

struct Caller {
  const char* name;
  Program program;
  Naming naming;
  std::vector<std::string> arguments;  // after the program's name
};

// The session that runs the caller with `pager` as its pager: the only
// pager it can find, bramtok found on PATH as a user's would be.
SessionOptions caller_session(const Caller& caller, const Scratch& scratch,
                              const std::string& pager) {
  const std::string bramtok_directory = std::filesystem::path(BRAMTOK_PATH).parent_path().string();
  std::vector<std::string> command;
  // Unset first: what the machine's user may have chosen.
  std::vector<std::string> environment = {"GIT_PAGER", "PAGER",   "MANPAGER",
                                          "MANOPT",    "GIT_DIR", "GIT_WORK_TREE"};
  for (const std::string& variable : scratch.isolation()) environment.push_back(variable);
  environment.push_back("MANWIDTH=" + std::to_string(WIDTH));
  environment.push_back("PATH=" + bramtok_directory + ":" +
                        (getenv("PATH") != nullptr ? getenv("PATH") : ""));
  if (caller.program == Program::Git) {
    command = {"git", "-C", scratch.repository()};
  } else {
    command = {"man"};
    if (caller.naming == Naming::Option) command.insert(command.end(), {"-P", pager});
  }
  command.insert(command.end(), caller.arguments.begin(), caller.arguments.end());
  if (caller.naming == Naming::GitPager) environment.push_back("GIT_PAGER=" + pager);
  if (caller.naming == Naming::Pager) environment.push_back("PAGER=" + pager);
  return SessionOptions()
      .size(25, WIDTH)
      .reading(Input::Terminal)  // started from a shell at the terminal
      .called_by(command)
      .with_environment(environment);
}

// The bytes the caller hands its pager, caught by a pager that only copies
// them to a file.
std::string pager_input(const Caller& caller, const Scratch& scratch) {
  PtySession copy(caller_session(caller, scratch, "tee " + scratch.capture_path()));
  const Ending ending = copy.finish();
  EXPECT_TRUE(ending.exited && ending.status == 0) << "the copy did not end well";
  return read_file(scratch.capture_path());
}

class Callers : public testing::TestWithParam<Caller> {
 protected:
  void SetUp() override {
    const bool git = GetParam().program == Program::Git;
    for (const char* program :
         git ? std::vector<const char*>{"git"} : std::vector<const char*>{"man", "groff"}) {
      if (!installed(program)) GTEST_SKIP() << program << " is not installed";
    }
    if (!sim_available()) GTEST_SKIP() << "bramtok-sim is not built";
    if (git) {
      ASSERT_TRUE(scratch_.make_history()) << "the scratch history could not be made";
    }
  }

  Scratch scratch_;
};

// The caller's text, paged with a key at every pause, shows what the DOS
// program shows; at its end the caller ends by itself with status 0 and
// leaves nothing running.
class PagesOfACaller : public Callers {};

TEST_P(PagesOfACaller, AreTheDosProgramsAndTheCallerEndsWell) {
  const std::string text = pager_input(GetParam(), scratch_);
  const SimRun dos = run_sim(dos_lines(text), WIDTH, std::string(40, ' '));
  ASSERT_EQ(dos.ending, "status 0");
  ASSERT_GE(dos.pauses.size(), 3u) << "not several pages:\n" << text;

  PtySession terminal(caller_session(GetParam(), scratch_, "bramtok"));
  for (size_t pause = 0; pause < dos.pauses.size(); ++pause) {
    ASSERT_TRUE(terminal.wait_for_pause(static_cast<int>(pause + 1)));
    expect_same_screen(terminal, dos.pauses[pause], WIDTH, "pause " + std::to_string(pause + 1));
    terminal.type(" ");
  }
  const Ending ending = terminal.finish();
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.status, 0);
  EXPECT_TRUE(terminal.wait_for_no_process_left());
  EXPECT_EQ(terminal.pauses_seen(), static_cast<int>(dos.pauses.size()));
  expect_same_screen(terminal, dos.end, WIDTH, "the end");
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

// Plain output, so that the DOS program shows it as the terminal does: git
// without colours, man's pages in ASCII (its overstruck bold and underline
// look alike on both). The manual page is the tests' own, a few screens
// long, with bold, underlined and tagged text.
const std::string MANUAL = PAGED_MANUAL_PATH;
const std::vector<std::string> PLAIN_LOG = {"-c", "color.ui=never", "log"};
const std::vector<std::string> PLAIN_MANUAL = {"-E", "ascii", "-l", MANUAL};

INSTANTIATE_TEST_SUITE_P(
    Programs, PagesOfACaller,
    testing::Values(Caller{"git_log_with_GIT_PAGER", Program::Git, Naming::GitPager, PLAIN_LOG},
                    Caller{"git_log_with_PAGER", Program::Git, Naming::Pager, PLAIN_LOG},
                    Caller{"man_with_its_pager_option", Program::Man, Naming::Option, PLAIN_MANUAL},
                    Caller{"man_with_PAGER", Program::Man, Naming::Pager, PLAIN_MANUAL}),
    table_rows::by_name);

// Ctrl-C at the first banner ends bramtok by the signal below its banner,
// and the caller with it: git still writing a patch larger than the pipe,
// in colour, and man with its page in the terminal's own characters.
class CtrlCAtTheBanner : public Callers {};

TEST_P(CtrlCAtTheBanner, EndsTheCallerAndLeavesTheTerminalAsFound) {
  PtySession terminal(caller_session(GetParam(), scratch_, "bramtok"));
  ASSERT_TRUE(terminal.wait_for_pause(1));
  terminal.type("\x03");
  const Ending ending = terminal.finish();
  EXPECT_FALSE(ending.exited);
  EXPECT_EQ(ending.status, SIGINT);
  EXPECT_TRUE(terminal.wait_for_no_process_left());
  EXPECT_EQ(terminal.pauses_seen(), 1);
  EXPECT_EQ(terminal.row(23), banner_row(WIDTH)) << terminal.dump();
  EXPECT_EQ(terminal.cursor_row(), 24);
  EXPECT_EQ(terminal.cursor_column(), 0);
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

INSTANTIATE_TEST_SUITE_P(
    Programs, CtrlCAtTheBanner,
    testing::Values(Caller{"git_log_patches", Program::Git, Naming::GitPager, {"log", "-p"}},
                    Caller{"man", Program::Man, Naming::Option, {"-l", MANUAL}}),
    table_rows::by_name);

}  // namespace
