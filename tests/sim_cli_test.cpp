// bramtok-sim as the other builds' tests use it: its output and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

struct Output {
  std::string text;
  // Stays -1 until pclose has reported, a value no exit status can equal.
  int status;
};

// The arguments reach a shell unquoted, so a caller must quote blanks and backslashes itself, as
// in --keys ' '. Only standard output is captured.
Output run_sim(const std::string& arguments, const std::string& data) {
  // Each call its own file: the tests run side by side.
  std::string input = testing::TempDir() + "sim_cli_XXXXXX";
  // mkstemp writes the unique name into the string in place and creates the file; the descriptor
  // is closed because the stream below reopens it by name.
  close(mkstemp(input.data()));
  // The temporary stream is flushed and closed at the end of this statement, before the simulator
  // starts reading. Binary mode keeps the bytes exact.
  std::ofstream(input, std::ios::binary) << data;
  FILE* pipe = popen((std::string(BRAMTOK_SIM_PATH) + " " + arguments + " " + input).c_str(), "r");
  Output output{"", -1};
  char chunk[4096];
  while (size_t got = fread(chunk, 1, sizeof chunk, pipe)) output.text.append(chunk, got);
  // Waits for the child, then takes the exit code out of the wait status.
  output.status = WEXITSTATUS(pclose(pipe));
  std::remove(input.c_str());
  return output;
}

// Numbered from 1, so a test can tell which line stands at the top of a screen: lines(2) is "row
// 1\r\nrow 2\r\n".
std::string lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "row " + std::to_string(i) + "\r\n";
  return text;
}

TEST(SimCli, PrintsEachPauseThenTheEnd) {
  const Output output = run_sim("--keys ' '", lines(30));
  EXPECT_EQ(output.status, 0);
  const size_t pause = output.text.find("== pause 1 ==\nrow 1 ");
  ASSERT_NE(pause, std::string::npos);
  EXPECT_NE(output.text.find(
                "\n -----------[ BRAMTOK - press any key to continue...ctl-c to exit ]-----------"
                "  \nrow 24 attributes: 07 70",
                pause),
            std::string::npos);
  // The banner is 78 characters long, so the cursor rests in column 78 and two blanks fill the 80
  // columns.
  EXPECT_NE(output.text.find("cursor: 24,78\n== end ==\n"), std::string::npos);
  EXPECT_NE(output.text.find("cursor: 24,0\nended: status 0\n"), std::string::npos);
}

TEST(SimCli, ATallerModeShowsEveryRowWithTheBannerOnTheLast) {
  const Output output = run_sim("--rows 50 --keys ' '", lines(30));
  EXPECT_EQ(output.status, 0);
  EXPECT_NE(output.text.find("\nrow 49 attributes: 07 70"), std::string::npos);
  EXPECT_NE(output.text.find("cursor: 49,78\n== end =="), std::string::npos);
  EXPECT_EQ(run_sim("--rows 24", "x").status, 2);
}

TEST(SimCli, ExitStatusFollowsTheEnd) {
  EXPECT_EQ(run_sim("--dos 1.10", "x").status, 1);
  // At the pause, key 3 ends the run with 130; without keys the same input gives 3.
  EXPECT_EQ(run_sim("--keys '\\x03'", lines(30)).status, 130);
  EXPECT_EQ(run_sim("", lines(30)).status, 3);
  EXPECT_EQ(run_sim("--width 33", "x").status, 2);
}

// A \x without hex digits is no key: the usage, not a crash.
TEST(SimCli, AKeyEscapeWithoutDigitsIsAUsageError) {
  for (const char* keys : {"'\\x'", "'\\xg'", "'a\\x'"})
    EXPECT_EQ(run_sim(std::string("--keys ") + keys, "x").status, 2) << keys;
  // One digit is enough, and the byte after it is a key of its own.
  EXPECT_EQ(run_sim("--keys '\\x2 \\x03'", lines(60)).status, 0);
}

// The tail names files on the simulated drive; the data file is not read.
TEST(SimCli, PagesTheFilesTheTailNames) {
  std::string disk = testing::TempDir() + "sim_cli_disk_XXXXXX";
  close(mkstemp(disk.data()));
  std::ofstream(disk, std::ios::binary) << "from the drive\r\n";
  const Output output = run_sim("--trace --tail ' NOTE.TXT' --disk NOTE.TXT=" + disk, "unread");
  std::remove(disk.c_str());
  EXPECT_EQ(output.status, 0);
  EXPECT_NE(output.text.find("open_file \"NOTE.TXT\" 0 -> 6\n"), std::string::npos);
  EXPECT_NE(output.text.find("\nfrom the drive "), std::string::npos);
  EXPECT_EQ(output.text.find("unread"), std::string::npos);
  EXPECT_EQ(run_sim("--disk NOTE.TXT", "x").status, 2);
}

TEST(SimCli, ShowsTheRedirectedStdoutAndTheTrace) {
  const Output output = run_sim("--stdout-file --dos 1.0 --trace", "x");
  // Position 0 means the trace must open the output.
  EXPECT_EQ(output.text.find("get_version -> 1.0\n"), 0u);
  EXPECT_NE(output.text.find("stdout file: \"\\r\\nBRAMTOK requires DOS version 2.0 or "
                             "greater...\\r\\n\"\n"),
            std::string::npos);
}

}  // namespace
