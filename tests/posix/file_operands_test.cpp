// bramtok given file names: the files are one stream, shown exactly as the
// same bytes on standard input are; every name is checked before anything is
// shown; and the command line's options.
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/posix/expected_rows.hpp"
#include "tests/posix/pty_session.hpp"
#include "tests/posix/scratch_folder.hpp"
#include "tests/posix/terminal_settings.hpp"
#include "tests/table_rows.hpp"

namespace {

using table_rows::PrintTo;

// What a person sees at every pause and at the end.
struct Screen {
  std::vector<std::string> rows;
  // The attributes are kept for the bottom row alone, where the banner stands. Rows above it are
  // compared by their characters.
  std::string bottom_attributes;
  int cursor_row;
  int cursor_column;
  // Member by member, so two screens with the same rows still differ if the cursor stands
  // elsewhere or the bottom row has other attributes.
  bool operator==(const Screen&) const = default;
};

// One run of the program, from its first pause to its exit. `error` is its error output, kept
// apart from the screens, so that two runs can be compared on both.
struct PagedRun {
  std::vector<Screen> pauses;
  Screen end;
  bool exited;
  int status;
  std::string error;
};

// `rows` must be the height the terminal was started with. Rows count from 0, so the bottom one of
// 25 is row 24.
Screen screen_of(const PtySession& terminal, int rows) {
  return Screen{terminal.screen(), terminal.row_attributes(rows - 1), terminal.cursor_row(),
                terminal.cursor_column()};
}

// Runs bramtok to its end with a key at every pause.
PagedRun run_with_keys(const SessionOptions& options) {
  PtySession terminal(options);
  PagedRun run{};
  // Pauses count from 1. The number of keys need not be known beforehand: the loop goes on until
  // the program ends instead of pausing again.
  for (int pause = 1; terminal.wait_for_pause_or_end(pause); ++pause) {
    // Taken before the key is typed, because the key lets the program go on and change the screen.
    run.pauses.push_back(screen_of(terminal, options.rows));
    terminal.type(" ");
  }
  const Ending ending = terminal.finish();
  // The last screen is taken after finish() has the exit status, so it holds what was written
  // after the last key too.
  run.end = screen_of(terminal, options.rows);
  run.exited = ending.exited;
  run.status = ending.status;
  run.error = terminal.error_output();
  // Checked here for each run, so the tests that only compare two runs need not look at the
  // terminal settings themselves.
  expect_same_settings(terminal.found_settings(), terminal.settings());
  return run;
}

std::string dump(const Screen& screen) {
  std::string text;
  // The bars show where a row ends, so a difference in trailing blanks can be seen in a failure
  // message.
  for (const std::string& row : screen.rows) text += "|" + row + "|\n";
  return text + "cursor " + std::to_string(screen.cursor_row) + "," +
         std::to_string(screen.cursor_column) + "\n";
}

void expect_same_run(const PagedRun& files, const PagedRun& one_stream) {
  // Fatal, because the loop below indexes both vectors with one counter. Runs with different
  // numbers of pauses stop here, before an element that one of them lacks is read.
  ASSERT_EQ(files.pauses.size(), one_stream.pauses.size());
  for (size_t pause = 0; pause < files.pauses.size(); ++pause)
    EXPECT_EQ(files.pauses[pause], one_stream.pauses[pause])
        << "pause " << pause + 1 << ", files:\n"
        << dump(files.pauses[pause]) << "one stream:\n"
        << dump(one_stream.pauses[pause]);
  EXPECT_EQ(files.end, one_stream.end) << "files:\n"
                                       << dump(files.end) << "one stream:\n"
                                       << dump(one_stream.end);
  EXPECT_EQ(files.exited, one_stream.exited);
  EXPECT_EQ(files.status, one_stream.status);
  EXPECT_EQ(files.error, one_stream.error);
}

// ---------------------------------------------------------------------------
// bramtok FILE... shows what the files' bytes, one after the other, show on
// standard input.

constexpr char STANDARD_INPUT[] = "-";

// A case of the table. The members from `standard_input` on have defaults and may be left off at
// the end. One that changes the last must write those before it, as the /dev/stdin case does with
// its 80 columns.
struct Stream {
  const char* name;
  std::vector<std::string> files;   // their contents; STANDARD_INPUT stands for "-"
  std::string standard_input = "";  // what "-" reads
  int columns = 80;
  std::string standard_input_name = STANDARD_INPUT;  // the name "-" is given by
};

class OneStream : public testing::TestWithParam<Stream> {};

// Builds two things side by side from the table's parts: the names for the command line and
// `joined`, the bytes those names stand for. One run gets the names, the other gets `joined` on
// standard input, and every screen of the two must agree.
TEST_P(OneStream, ShowsWhatTheBytesOnStandardInputShow) {
  const Stream& test = GetParam();
  ScratchFolder folder;
  std::vector<std::string> names;
  std::string joined;
  for (size_t i = 0; i < test.files.size(); ++i) {
    const std::string& content = test.files[i];
    // A part that is just "-" is the marker, not a file's content. `joined` takes the standard
    // input's text at that place, so the order of the parts is the order of the stream. The
    // table's cases use the marker at most once.
    if (content == STANDARD_INPUT) {
      names.push_back(test.standard_input_name);
      joined += test.standard_input;
    } else {
      // The index keeps the names apart (part0, part1 and so on), even where two parts have the
      // same content, such as the empty ones.
      names.push_back(folder.file("part" + std::to_string(i), content));
      joined += content;
    }
  }
  const PagedRun files = run_with_keys(
      SessionOptions().size(25, test.columns).paging(test.standard_input).with_arguments(names));
  const PagedRun one_stream = run_with_keys(SessionOptions().size(25, test.columns).paging(joined));
  // Two runs that failed alike, or that never paused, would still compare equal. These two checks
  // rule that out before the comparison.
  EXPECT_EQ(files.status, 0) << files.error;
  EXPECT_FALSE(files.pauses.empty());
  expect_same_run(files, one_stream);
}

// The alphabet starts again after 26 letters: 28 from 'a' end in "zab". A byte lost or doubled
// where two files meet therefore shifts all the letters after it.
std::string letters(int count, char first) {
  std::string text;
  for (int i = 0; i < count; ++i) text += static_cast<char>(first + i % 26);
  return text;
}

// Each file is a number and a blank, without a line end, so the text runs on from file to file and
// the program has to close the lines at the screen's width.
std::vector<std::string> many_small_files(int count) {
  std::vector<std::string> files;
  for (int n = 1; n <= count; ++n) files.push_back(std::to_string(n) + " ");
  return files;
}

// `joined` also holds what follows the Ctrl-Z in that case, so both runs have to stop at the same
// byte. In the 40-column case 30 and 60 letters make one line of 90, shown on three rows: 40, 40
// and 10.
INSTANTIATE_TEST_SUITE_P(
    Files, OneStream,
    testing::Values(Stream{"several_files",
                           {numbered_lines(1, 10), numbered_lines(11, 40), numbered_lines(41, 60)}},
                    // The count goes on: 70 and 20 bytes make a line of 90, wider than
                    // the screen, and its 80th byte fills the page.
                    Stream{"a_line_running_on_into_the_next_file",
                           {numbered_lines(1, 23) + letters(70, 'a'),
                            letters(20, 'A') + "\n" + numbered_lines(25, 50)}},
                    Stream{"cr_and_lf_split_between_two_files",
                           {numbered_lines(1, 20) + "split\r",
                            "\nafter the split\r\n" + numbered_lines(22, 40)}},
                    Stream{"empty_files_among_them",
                           {"", numbered_lines(1, 15), "", "", numbered_lines(16, 30), ""}},
                    Stream{"ctrl_z_ends_the_stream_in_its_file",
                           {numbered_lines(1, 20), numbered_lines(21, 30) + "\x1a" + "hidden\n",
                            "never shown\n"}},
                    Stream{"standard_input_among_files",
                           {numbered_lines(1, 12), STANDARD_INPUT, numbered_lines(37, 50)},
                           numbered_lines(13, 36)},
                    // Standard input by another of its names, opened after the
                    // console binding: still the inherited one, not the terminal.
                    Stream{"standard_input_as_dev_stdin",
                           {numbered_lines(1, 12), STANDARD_INPUT, numbered_lines(37, 50)},
                           numbered_lines(13, 36),
                           80,
                           "/dev/stdin"},
                    Stream{"standard_input_as_dev_fd_0",
                           {numbered_lines(1, 30), STANDARD_INPUT},
                           numbered_lines(31, 50),
                           80,
                           "/dev/fd/0"},
                    Stream{"standard_input_as_proc_self_fd_0",
                           {STANDARD_INPUT, numbered_lines(25, 50)},
                           numbered_lines(1, 24),
                           80,
                           "/proc/self/fd/0"},
                    Stream{"on_40_columns",
                           {letters(30, 'a'), letters(60, 'A') + "\n", numbered_lines(2, 40)},
                           "",
                           40}),
    table_rows::by_name);

// Thousands of names, as a shell's glob gives them, with far fewer
// descriptors allowed than there are files.
TEST(ManyFiles, AreReadInTurnWithoutHoldingThemAllOpen) {
  ScratchFolder folder;
  std::vector<std::string> names;
  std::string joined;
  for (const std::string& content : many_small_files(3000)) {
    names.push_back(folder.file("f" + std::to_string(names.size()), content));
    joined += content;
  }
  SessionOptions options = SessionOptions().with_arguments(names);
  // With 3000 files, a program that kept each one open would run out of descriptors after at most
  // 16.
  options.open_file_limit = 16;
  const PagedRun files = run_with_keys(options);
  EXPECT_EQ(files.status, 0) << files.error;
  EXPECT_EQ(files.error, "");
  // The 3000 numbers with their blanks are 13893 bytes, about 174 rows of 80 columns. That is well
  // over three pages, so files are still being opened after the first pauses.
  EXPECT_GE(files.pauses.size(), 3u);
  // The run it is compared with reads the same bytes from standard input and has no lowered limit.
  expect_same_run(files, run_with_keys(SessionOptions().paging(joined)));
}

// ---------------------------------------------------------------------------
// After a Ctrl-Z nothing is read: a later file that has become unreadable
// meanwhile does no harm. Without the Ctrl-Z it is a read error.

struct LaterFile {
  const char* name;
  bool ctrl_z_first;
  bool replaced_by_directory;  // otherwise removed
  int status;
  const char* reason;  // of the error line, when status is 1
};

class FileGoneWhilePaging : public testing::TestWithParam<LaterFile> {};

// The later file passes the check of the names and is spoilt during the first pause, before its
// turn comes. Whether that matters depends on the Ctrl-Z in the first file.
TEST_P(FileGoneWhilePaging, MattersOnlyIfItIsReached) {
  const LaterFile& test = GetParam();
  ScratchFolder folder;
  const std::string first =
      folder.file("first", numbered_lines(1, 30) + (test.ctrl_z_first ? "\x1a" : "") + "end\n");
  const std::string later = folder.file("later", "later text\n");
  PtySession terminal(SessionOptions().with_arguments({first, later}));
  ASSERT_TRUE(terminal.wait_for_pause(1));  // every name was checked by now
  std::filesystem::remove(later);
  // The name exists again, but as a directory. The reason expected is then "Is a directory" and
  // not a missing file.
  if (test.replaced_by_directory) std::filesystem::create_directory(later);
  terminal.type(" ");
  const Ending ending = terminal.finish();
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.status, test.status);
  EXPECT_TRUE(terminal.wait_for_text("line 30"));
  const std::string error = test.status == 0 ? "" : "bramtok: " + later + ": " + test.reason + "\n";
  EXPECT_EQ(terminal.error_output(), error);
  for (const std::string& row : terminal.screen())
    EXPECT_EQ(row.find("later text"), std::string::npos) << terminal.dump();
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileGoneWhilePaging,
    testing::Values(LaterFile{"after_ctrl_z_removed", true, false, 0, ""},
                    LaterFile{"after_ctrl_z_a_directory", true, true, 0, ""},
                    LaterFile{"reached_removed", false, false, 1, "No such file or directory"},
                    LaterFile{"reached_a_directory", false, true, 1, "Is a directory"}),
    table_rows::by_name);

// ---------------------------------------------------------------------------
// A name that cannot be read, wherever it stands, ends the program before
// anything reaches the terminal.

enum class Bad {
  Missing,
  Directory,
  NoReadPermission,
  Socket,
  // In this case and the next the name is "-" itself, and what is wrong is the standard input the
  // program is started with.
  ClosedStandardInput,
  DirectoryStandardInput
};

struct BadName {
  const char* name;
  Bad bad;
};

// A socket cannot be opened, not even by root, who may read any file.
std::string make_socket(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zeroed and one byte is left over, so the path stays terminated. It must be
  // shorter than sun_path, or the socket would get a cut name and not the one returned.
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  // Not a fatal assertion, since those need a function returning void and this one returns the
  // path.
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    ADD_FAILURE() << "bind " << path;
  // bind() made the name in the folder, and closing the descriptor does not remove it. The socket
  // stays there for the program to find.
  close(fd);
  return path;
}

class UnreadableName : public testing::TestWithParam<BadName> {};

TEST_P(UnreadableName, EndsTheProgramBeforeAnythingIsShown) {
  const BadName& test = GetParam();
  ScratchFolder folder;
  const std::string good = folder.file("good", numbered_lines(1, 60));
  SessionOptions options;
  // Stays "-" for the two standard input cases, which change `options` instead. The other cases
  // put a path here.
  std::string bad = STANDARD_INPUT;
  std::string error;
  switch (test.bad) {
    case Bad::Missing:
      bad = folder.path() + "/missing";
      error = "bramtok: " + bad + ": No such file or directory";
      break;
    case Bad::Directory:
      bad = folder.path();
      error = "bramtok: " + bad + ": Is a directory";
      break;
    case Bad::NoReadPermission:
      if (geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its mode";
      bad = folder.file("private", "secret\n");
      // Write permission for the owner and nothing else: the file is there, but opening it to read
      // is refused.
      chmod(bad.c_str(), 0200);
      error = "bramtok: " + bad + ": Permission denied";
      break;
    case Bad::Socket:
      bad = make_socket(folder.path() + "/socket");
      error = "bramtok: " + bad + ": No such device or address";
      break;
    case Bad::ClosedStandardInput:
      options.reading(Input::Closed);
      // The message speaks of standard input, where the other cases give the name as it was typed.
      error = "bramtok: standard input is closed";
      break;
    case Bad::DirectoryStandardInput:
      options.reading(Input::Directory);
      error = "bramtok: cannot read standard input: Is a directory";
      break;
  }
  // The bad name stands between two good ones. A program that checked each name only on reaching
  // it would first show the 60 lines of `good`, and the check for empty output below would fail.
  PtySession terminal(options.with_arguments({good, bad, good}));
  const Ending ending = terminal.finish();
  EXPECT_TRUE(ending.exited);
  EXPECT_EQ(ending.status, 1);
  EXPECT_EQ(terminal.error_output(), error + "\n");
  EXPECT_EQ(terminal.output(), "");  // not a byte, not a sequence
  expect_same_settings(terminal.found_settings(), terminal.settings());
}

INSTANTIATE_TEST_SUITE_P(
    Causes, UnreadableName,
    testing::Values(BadName{"missing", Bad::Missing}, BadName{"directory", Bad::Directory},
                    BadName{"no_read_permission", Bad::NoReadPermission},
                    BadName{"socket", Bad::Socket},
                    BadName{"dash_with_standard_input_closed", Bad::ClosedStandardInput},
                    BadName{"dash_with_standard_input_a_directory", Bad::DirectoryStandardInput}),
    table_rows::by_name);

// ---------------------------------------------------------------------------
// The command line.

TEST(Arguments, NoFileADashOrADoubleDashReadStandardInput) {
  // The first element is spelled out as a vector to give the whole list its type; the bare braces
  // after it could not.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"-"}, {"--"}, {"--", "-"}}) {
    PtySession terminal(SessionOptions().paging(numbered_lines(1, 30)).with_arguments(arguments));
    ASSERT_TRUE(terminal.wait_for_pause(1));
    terminal.type(" ");
    EXPECT_EQ(terminal.finish().status, 0);
    EXPECT_TRUE(terminal.wait_for_text("line 30"));
  }
}

TEST(Arguments, AfterADoubleDashANameMayBeginWithADash) {
  ScratchFolder folder;
  folder.file("-x", "the file named -x\n");
  folder.file("--help", "the file named --help\n");
  SessionOptions options = SessionOptions().with_arguments({"--", "-x", "--help"});
  // The names have to reach the program with their leading dash, which a path through the folder
  // would hide. So it is started in the folder and given them bare.
  options.directory = folder.path();
  PtySession terminal(options);
  EXPECT_EQ(terminal.finish().status, 0);
  EXPECT_EQ(terminal.error_output(), "");
  EXPECT_TRUE(terminal.wait_for_text("the file named -x"));
  EXPECT_TRUE(terminal.wait_for_text("the file named --help"));
}

TEST(Arguments, HelpAndVersionAnswerAndAnyOtherOptionIsRefused) {
  for (const std::vector<std::string>& asking_help :
       {std::vector<std::string>{"--help"}, {"notes.txt", "--help"}, {"--help", "-x"}}) {
    const PlainRun help = run_plain(asking_help);
    EXPECT_EQ(help.status, 0);
    // rfind() from position 0 can match only at the very start, so this asks whether the help
    // begins with the usage line.
    EXPECT_EQ(help.out.rfind("usage: bramtok [FILE]...\n", 0), 0u) << help.out;
    // It ends with where to report faults.
    const size_t last_line = help.out.rfind('\n', help.out.size() - 2) + 1;
    // The search for the last line starts before the final line end: in "a\nb\n" it starts at
    // index 2, finds the line end at 1 and gives 2, the "b". Twenty characters are compared, so
    // the rest of the line may change freely.
    EXPECT_EQ(help.out.compare(last_line, 20, "Report faults at htt"), 0) << help.out;
    EXPECT_EQ(help.err, "");
  }

  const PlainRun version = run_plain({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("bramtok ", 0), 0u);
  // Without a line end find() gives npos, and adding 1 makes it 0. The comparison then looks at
  // the first line, which starts with "bramtok ", and fails as it should.
  const size_t second_line = version.out.find('\n') + 1;
  EXPECT_EQ(version.out.compare(second_line, 14, "Copyright (c) "), 0) << version.out;
  EXPECT_NE(version.out.find("\nMIT licence"), std::string::npos) << version.out;

  // Each refusal in the words POSIX programs use, the first option deciding.
  const std::string try_help = "Try 'bramtok --help' for more information.\n";
  // `error` is the first line alone. The hint in `try_help` is the same for each refusal and is
  // added at the comparison.
  struct Refusal {
    std::vector<std::string> arguments;
    std::string error;
  };
  // Of "-nx" the first letter is named. "--versio" is not taken as short for "--version", and
  // "--help=me" is not taken as "--help". "-x --help" is refused although "--help -x" was answered
  // above, since the first option decides.
  for (const Refusal& wrong :
       {Refusal{{"-x"}, "bramtok: invalid option -- 'x'\n"},
        Refusal{{"-nx"}, "bramtok: invalid option -- 'n'\n"},
        Refusal{{"notes.txt", "-n"}, "bramtok: invalid option -- 'n'\n"},
        Refusal{{"-x", "--help"}, "bramtok: invalid option -- 'x'\n"},
        Refusal{{"--versio"}, "bramtok: unrecognized option '--versio'\n"},
        Refusal{{"--foo"}, "bramtok: unrecognized option '--foo'\n"},
        Refusal{{"--help=me"}, "bramtok: unrecognized option '--help=me'\n"}}) {
    const PlainRun refused = run_plain(wrong.arguments);
    EXPECT_EQ(refused.status, 1) << wrong.error;
    EXPECT_EQ(refused.out, "") << wrong.error;
    EXPECT_EQ(refused.err, wrong.error + try_help);
  }

  // A lone dash is standard input, not an option: here the null device,
  // copied to an output that is no terminal.
  const PlainRun dash = run_plain({"-"});
  EXPECT_EQ(dash.status, 0);
  EXPECT_EQ(dash.out, "");
  EXPECT_EQ(dash.err, "") << dash.err;
}

TEST(Arguments, AnAnswerThatCannotBeWrittenIsAFailure) {
  for (const char* option : {"--help", "--version"}) {
    SessionOptions options = SessionOptions().with_arguments({option});
    // Each write to this device fails as on a full disk. The program must notice that its answer
    // was lost and not exit with 0.
    options.stdout_device = "/dev/full";
    PtySession terminal(options);
    const Ending ending = terminal.finish();
    EXPECT_TRUE(ending.exited);
    EXPECT_EQ(ending.status, 1) << option;
    EXPECT_EQ(terminal.error_output(), "bramtok: write error: No space left on device\n");
  }
}

}  // namespace
