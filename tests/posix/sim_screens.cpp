/*
 * Runs the simulator on a temporary data file, parses the text it prints into screens and compares
 * such a screen with the one a PtySession shows. run_sim() looks for the header lines and hands
 * the same stream to read_screen(), which takes the lines that follow in their fixed order.
 */
#include "tests/posix/sim_screens.hpp"

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/posix/pty_session.hpp"

namespace {

// Each key as a C escape, as bramtok-sim takes them.
std::string escaped(const std::string& keys) {
  std::string text;
  char code[8];
  // Unsigned, or a byte above 0x7f would be sign-extended to more than two digits. Escape and q
  // become \x1b\x71; with every key escaped, a quote among them cannot end the quoted argument in
  // run_sim().
  for (const unsigned char key : keys) {
    snprintf(code, sizeof code, "\\x%02x", key);
    text += code;
  }
  return text;
}

std::string run_command(const std::string& command) {
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, got);
  pclose(pipe);
  return output;
}

SimScreen read_screen(std::istringstream& lines) {
  SimScreen screen;
  std::string line;
  // Output that ends early leaves fewer than 25 rows, which expect_same_screen() reports.
  for (int row = 0; row < 25 && std::getline(lines, line); ++row) screen.rows.push_back(line);
  std::getline(lines, line);
  const std::string attributes = "row 24 attributes: ";
  if (line.rfind(attributes, 0) == 0) screen.row24_attributes = line.substr(attributes.size());
  std::getline(lines, line);
  sscanf(line.c_str(), "cursor: %d,%d", &screen.cursor_row, &screen.cursor_column);
  return screen;
}

}  // namespace

bool sim_available() {
  return access(BRAMTOK_SIM_PATH, X_OK) == 0;
}

SimRun run_sim(const std::string& data, int width, const std::string& keys) {
  // The process id keeps tests running side by side from sharing a file.
  const std::string path = testing::TempDir() + "bramtok-sim-" + std::to_string(getpid());
  // The temporary stream closes at the end of the statement, so the data is written before the
  // simulator starts.
  std::ofstream(path, std::ios::binary) << data;
  std::istringstream lines(run_command(std::string(BRAMTOK_SIM_PATH) + " --width " +
                                       std::to_string(width) + " --keys '" + escaped(keys) + "' " +
                                       path));
  // run_command() has read to the end of the output and waited for the command, so the file is no
  // longer needed.
  unlink(path.c_str());
  SimRun run;
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("== pause", 0) == 0) run.pauses.push_back(read_screen(lines));
    if (line == "== end ==") run.end = read_screen(lines);
    if (line.rfind("ended: ", 0) == 0) run.ending = line.substr(7);
  }
  return run;
}

void expect_same_screen(const PtySession& terminal, const SimScreen& dos, int width,
                        const std::string& where) {
  // An assertion that returns, since the loop below indexes all 25 rows.
  ASSERT_EQ(dos.rows.size(), 25u) << where;
  for (int row = 0; row < 25; ++row)
    EXPECT_EQ(terminal.row(row), dos.rows[static_cast<size_t>(row)]) << where << ", row " << row;
  EXPECT_EQ(terminal.row_attributes(24), dos.row24_attributes) << where;
  EXPECT_EQ(terminal.cursor_row(), dos.cursor_row) << where;
  // Past the terminal's last column the cursor waits in that column.
  EXPECT_EQ(terminal.cursor_column(), std::min(dos.cursor_column, width - 1)) << where;
}
