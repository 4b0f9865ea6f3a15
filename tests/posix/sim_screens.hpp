// The screens bramtok-sim shows for the same data and keys: what the DOS
// program shows on a PC, to hold the terminal's screens against.
#pragma once

#include <string>
#include <vector>

class PtySession;

struct SimScreen {
  std::vector<std::string> rows;  // 25 rows, each `width` cells
  std::string row24_attributes;   // "07 70 ..."
  int cursor_row = -1;
  int cursor_column = -1;
};

struct SimRun {
  std::vector<SimScreen> pauses;
  SimScreen end;
  std::string ending;  // "status 0" and the like
};

// True when the simulated PC's runner has been built.
bool sim_available();

// Runs bramtok-sim on `data` at `width` columns, one key per pause.
SimRun run_sim(const std::string& data, int width, const std::string& keys);

// Holds the terminal's screen against the DOS program's, cell for cell, with
// the bottom row's attributes and the cursor; `where` names the moment.
void expect_same_screen(const PtySession& terminal, const SimScreen& dos, int width,
                        const std::string& where);
