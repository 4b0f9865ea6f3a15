/*
 * Sets out, run by run, what the pager must do on a simulated PC. Each row pairs a machine
 * configuration with the expected end, number of pauses and bytes on standard output and handle 2,
 * and may add a check of the finished machine. The checks compare its call trace with lists joined
 * from small builders for start-up, reads, output and pauses, or look at the screen at a pause and
 * at the end. The table is built on the first request and shared from then on.
 */
#include "tests/scenarios.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "system/model/trace_format.hpp"

namespace scenarios {

namespace {

using model::End;
using model::EndKind;
using model::Machine;
using model::MachineConfig;

// 78 characters, the first a space. The expectations below depend on that length: the cursor rests
// at column 78, 77 cells from column 1 are reversed, and 78 cells are cleared after the key.
const std::string BANNER =
    " -----------[ BRAMTOK - press any key to continue...ctl-c to exit ]-----------";
// The leading line end puts a message on a row of its own, so on an empty screen it is looked for
// on row 1, not row 0.
const std::string VERSION_TEXT = "\r\nBRAMTOK requires DOS version 2.0 or greater...\r\n";
const std::string CONSOLE_TEXT = "\r\nBRAMTOK cannot bind the console...\r\n";
const std::string READ_TEXT = "\r\nBRAMTOK cannot read its input...\r\n";
const std::string USAGE_TEXT = "BRAMTOK [FILE]...\r\n";
// Has no line end of its own: the pager writes the file's name and the line end in a second call.
// These 22 bytes are the count in the trace of a failed open.
const std::string CANNOT_READ = "\r\nBRAMTOK cannot read ";

const End STATUS_0{EndKind::Status, 0};
const End STATUS_1{EndKind::Status, 1};
// An end, not a key: the key of the same name is written model::CTRL_C in the rows.
const End CTRL_C{EndKind::CtrlC, 0};

// Adding 100 and dropping the first digit pads the number to two places, 7 giving 107 and then
// "07", so it holds for 0 to 99. With the default line end each line is 9 bytes, which is where a
// read of 270 for 30 lines comes from.
std::string lines(int first, int last, const char* eol = "\r\n") {
  std::string text;
  for (int i = first; i <= last; ++i) text += "line " + std::to_string(i + 100).substr(1) + eol;
  return text;
}

// The keys that type `text` at the console: Enter for each line end.
std::vector<model::Key> typed(const std::string& text) {
  std::vector<model::Key> keys;
  // Enter gives the carriage return only, so the line feeds are left out. Going through unsigned
  // char keeps bytes above 7Fh from turning negative as keys.
  for (const unsigned char c : text)
    if (c != '\n') keys.push_back(c);
  return keys;
}

// The keys answer the banners in order. With none left, a run stops at its next banner and ends as
// WaitingForKey.
MachineConfig with_data(std::string data, std::vector<model::Key> keys = {}) {
  MachineConfig config;
  config.data = std::move(data);
  config.keys = std::move(keys);
  return config;
}

// `tail` on the command line, `files` on the drive, and standard input a
// file that must never be read.
MachineConfig with_files(std::string tail, std::vector<model::DiskFile> files,
                         std::vector<model::Key> keys = {}) {
  MachineConfig config = with_data("standard input, never read\r\n", std::move(keys));
  config.command_tail = std::move(tail);
  config.files = std::move(files);
  return config;
}

// The configuration is taken by value, so the change works on a copy and the result can stand
// inline in a row of the table.
MachineConfig modified(MachineConfig config, const std::function<void(MachineConfig&)>& change) {
  change(config);
  return config;
}

std::vector<std::string> refusal_calls(dos::Version version, const std::string& tail) {
  return {"get_version -> " + std::to_string(version.major) + "." + std::to_string(version.minor),
          "display_string " + model::quoted(VERSION_TEXT), tail};
}

// The whole trace is compared, so an additional, missing or reordered call fails as surely as a
// wrong one.
void expect_trace(const Machine& machine, const std::vector<std::string>& expected) {
  EXPECT_EQ(machine.trace(), expected);
}

void expect_dos1_refusal(const Machine& machine, dos::Version version) {
  // The call that ends with a return code is tried first. Only when it comes back as lacking does
  // the pager fall back on terminate_program, so both must be in the trace, in this order.
  expect_trace(machine, join({refusal_calls(version, "terminate_with_return_code 1 -> lacking"),
                              {"terminate_program", "end dos 1 terminate"}}));
  EXPECT_EQ(row(machine.screen(), 1), "BRAMTOK requires DOS version 2.0 or greater...");
  EXPECT_EQ(machine.data_read(), 0u);
}

// The binding, then an open of each file named, from handle 6 on.
std::vector<std::string> opens(const std::vector<std::string>& names) {
  std::vector<std::string> calls;
  for (size_t i = 0; i < names.size(); ++i) {
    // Handles 0 to 4 are taken at the start and 5 is the duplicate of standard input, so the first
    // file gets 6, the second 7.
    calls.push_back("open_file " + model::quoted(names[i]) + " 0 -> " + std::to_string(6 + i));
  }
  return calls;
}

std::vector<std::string> start_with_files(const std::vector<std::string>& names) {
  const std::vector<std::string> start = start_calls();
  // The last start-up call, which asks for the video mode, comes after the files are opened. The
  // opens are therefore put in before it: six calls, one for each name, then the mode.
  return join({{start.begin(), start.end() - 1}, opens(names), {start.back()}});
}

// The calls of a run that ends before the console is bound.
void expect_answer(const Machine& machine, const std::string& call, uint8_t status) {
  expect_trace(machine,
               {"get_version -> 5.0", call, "terminate_with_return_code " + std::to_string(status),
                "end status " + std::to_string(status)});
}

void expect_unbound(const Machine& machine, const std::vector<std::string>& calls) {
  // `calls` is the whole trace up to the failure. Whatever step of the binding failed, the message
  // must still go out on handle 2, complete, and the status must be 1.
  expect_trace(machine, join({calls,
                              {"write_handle 2 " + model::quoted(CONSOLE_TEXT) + " -> " +
                                   std::to_string(CONSOLE_TEXT.size()),
                               "terminate_with_return_code 1", "end status 1"}}));
}

// Each mark is on a screen the user saw: at a pause, above the banner, or
// at the end.
void expect_every_line_seen(const Machine& machine, const std::vector<std::string>& marks) {
  std::vector<const model::Screen*> screens;
  for (const model::Snapshot& pause : machine.pauses()) screens.push_back(&pause.screen);
  screens.push_back(&machine.screen());
  for (const std::string& mark : marks) {
    bool seen = false;
    for (const model::Screen* screen : screens) {
      // At a pause the bottom row belongs to the banner and is left out. The final screen has no
      // banner, so all its rows count; it is told from the snapshots by its address.
      const uint8_t above =
          screen == &machine.screen() ? screen->rows() : static_cast<uint8_t>(screen->rows() - 1);
      for (uint8_t r = 0; r < above && !seen; ++r)
        seen = row(*screen, r).find(mark) != std::string::npos;
    }
    EXPECT_TRUE(seen) << mark << " is never seen";
  }
}

// `count` lines, each one of the indents by turns, then its mark, filled up
// to `length` bytes.
std::string marked_lines(int count, const std::vector<std::string>& indents, size_t length,
                         std::vector<std::string>& marks) {
  // The marks are appended to `marks` for the caller to look for later. `length` counts bytes
  // without the line end, and must be at least the indent plus the 7 characters of the mark, or
  // the subtraction for the dashes wraps round to a huge size.
  std::string text;
  for (int i = 1; i <= count; ++i) {
    marks.push_back("LINE" + std::to_string(i + 1000).substr(1));
    // Since `i` starts at 1, the first line takes the second indent when there are two.
    std::string line = indents[i % indents.size()] + marks.back();
    text += line + std::string(length - line.size(), '-') + "\r\n";
  }
  return text;
}

// 22 lines of 18 bytes and one of 36 end at 432; 80 printable bytes then
// close the 24th line with the block's last byte.
std::string page_filled_by_last_byte_of_block() {
  // 22 * 18 is 396, plus 36 is 432, plus 80 is 512, one whole read. The page is then full at the
  // very moment the buffer is used up.
  std::string text;
  for (int i = 0; i < 22; ++i) text += std::string(16, 'a' + i % 26) + "\r\n";
  text += std::string(34, 'y') + "\r\n";
  text += std::string(80, 'W');
  return text + "next\r\n";
}

// Each row gives, in order, the name, the configuration, the end, the number of pauses, the bytes
// on standard output, those on handle 2, and the check or nullptr. The checks run long after this
// function has returned, so they must capture its locals by value.
std::vector<Scenario> build() {
  std::vector<Scenario> table;

  const std::string road = [] {
    std::string text;
    for (int i = 1; i <= 30; ++i) text += std::string(10, static_cast<char>('A' + i % 26)) + "\r\n";
    return text;
  }();
  // 30 lines of 12 bytes make one read of 360. The 24th line feed, at byte 288, fills the page and
  // brings the banner; the key lets the other 72 bytes out, and a read of 0 ends the run.
  table.push_back({"road_of_one_file", with_data(road, {' '}), STATUS_0, 1, "", "",
                   [road](const Machine& machine) {
                     expect_trace(machine,
                                  join({start_calls(),
                                        read_call(360),
                                        output_calls(road.substr(0, 288)),
                                        pause_calls(' '),
                                        output_calls(road.substr(288)),
                                        read_call(0),
                                        {"terminate_with_return_code 0", "end status 0"}}));
                     const model::Screen& paused = machine.pauses()[0].screen;
                     for (uint8_t r = 0; r < 24; ++r) {
                       EXPECT_EQ(row(paused, r), road.substr(r * 12, 10)) << "row " << int(r);
                     }
                     EXPECT_EQ(row(paused, 24), BANNER);
                     EXPECT_EQ(paused.cell(24, 0).attribute, 0x07);
                     // The banner's attribute is set on 77 cells from column 1, so the leading
                     // space at column 0 and the cell under the cursor at column 78 keep the usual
                     // 07h.
                     for (uint8_t c = 1; c <= 77; ++c)
                       EXPECT_EQ(paused.cell(24, c).attribute, 0x70);
                     EXPECT_EQ(paused.cell(24, 78).attribute, 0x07);
                     EXPECT_EQ(paused.cursor(), (model::Cursor{24, 78}));
                     const model::Screen& last = machine.screen();
                     // The six lines after the pause scroll the screen six rows: the 30th line
                     // ends on row 23 and the 7th on row 0. Row 24 holds only the cursor, with the
                     // banner's colours gone.
                     EXPECT_EQ(row(last, 23), road.substr(29 * 12, 10));
                     EXPECT_EQ(row(last, 0), road.substr(6 * 12, 10));
                     EXPECT_EQ(row(last, 24), "");
                     for (uint8_t c = 0; c < 80; ++c) EXPECT_EQ(last.cell(24, c).attribute, 0x07);
                     EXPECT_EQ(last.cursor(), (model::Cursor{24, 0}));
                   },
                   ON_A_TERMINAL});

  table.push_back(
      {"empty_input", with_data(""), STATUS_0, 0, "", "",
       [](const Machine& machine) {
         expect_trace(
             machine,
             join({start_calls(), read_call(0), {"terminate_with_return_code 0", "end status 0"}}));
       },
       ON_A_TERMINAL});

  // Nothing is shown, and no second read is made to look for more. The literal is split because
  // the "a" and "f" of "after" are hex digits and would be taken into the escape.
  table.push_back(
      {"ctrl_z_first",
       with_data("\x1a"
                 "after"),
       STATUS_0, 0, "", "",
       [](const Machine& machine) {
         expect_trace(
             machine,
             join({start_calls(), read_call(6), {"terminate_with_return_code 0", "end status 0"}}));
       },
       ON_A_TERMINAL});

  // The data is 1014 bytes, so the first read is full and more is waiting. The end mark at byte 8
  // must still end the run without another read.
  table.push_back(
      {"ctrl_z_in_the_middle", with_data("shown\r\n\x1ahidden" + std::string(1000, '\x1a')),
       STATUS_0, 0, "", "",
       [](const Machine& machine) {
         expect_trace(machine, join({start_calls(),
                                     read_call(512),
                                     output_calls("shown\r\n"),
                                     {"terminate_with_return_code 0", "end status 0"}}));
         EXPECT_EQ(row(machine.screen(), 0), "shown");
         EXPECT_EQ(row(machine.screen(), 1), "");
       },
       ON_A_TERMINAL});

  const std::string block(512, 'x');
  // A full block does not tell whether the data ends there. Only a read that places 0 bytes does,
  // so two reads are expected.
  table.push_back({"exactly_one_block", with_data(block), STATUS_0, 0, "", "",
                   [](const Machine& machine) {
                     std::vector<std::string> reads;
                     for (const std::string& call : machine.trace()) {
                       if (call.rfind("read_handle", 0) == 0) reads.push_back(call);
                     }
                     EXPECT_EQ(reads, join({read_call(512), read_call(0)}));
                   },
                   ON_A_TERMINAL});

  const std::string filled = page_filled_by_last_byte_of_block();
  // The pause falls between two reads. The last "W" is written again after the key, from the old
  // block, before the next read replaces it with the 6 bytes left.
  table.push_back(
      {"page_filled_by_last_byte_of_block", with_data(filled, {'k'}), STATUS_0, 1, "", "",
       [filled](const Machine& machine) {
         expect_trace(machine, join({start_calls(),
                                     read_call(512),
                                     output_calls(filled.substr(0, 512)),
                                     pause_calls('k'),
                                     output_calls("W"),
                                     read_call(6),
                                     output_calls("next\r\n"),
                                     read_call(0),
                                     {"terminate_with_return_code 0", "end status 0"}}));
       },
       ON_A_TERMINAL});

  // 23 line feeds and one wrap make the 24 advances, so the banner comes right after the 80th "W",
  // before its line end.
  const std::string wrapped = lines(1, 23) + std::string(80, 'W') + "\r\nafter\r\n";
  table.push_back({"page_filled_by_wrapping", with_data(wrapped, {' '}), STATUS_0, 1, "", "",
                   [](const Machine& machine) {
                     const model::Screen& paused = machine.pauses()[0].screen;
                     EXPECT_EQ(row(paused, 22), "line 23");
                     EXPECT_EQ(row(paused, 23), std::string(80, 'W'));
                     EXPECT_EQ(row(paused, 24), BANNER);
                     // Shown again at the start of the new page.
                     const model::Screen& last = machine.screen();
                     // The character that closed the page is written once more after the key. Its
                     // line end and that of "after" scroll two rows, which takes the full row of
                     // "W" from 23 to 21.
                     EXPECT_EQ(row(last, 21), std::string(80, 'W'));
                     EXPECT_EQ(row(last, 22), "W");
                     EXPECT_EQ(row(last, 23), "after");
                   },
                   ON_A_TERMINAL});

  // The pager pauses as soon as the page is full, before it knows whether more follows. With no
  // key given, the run is left at the banner even though the text is over.
  table.push_back(
      {"ends_on_the_page_filling_line_feed",
       with_data(lines(1, 24)),
       {EndKind::WaitingForKey, 0},
       1,
       "",
       "",
       [](const Machine& machine) { EXPECT_EQ(row(machine.pauses()[0].screen, 23), "line 24"); },
       ON_A_TERMINAL});

  table.push_back({"ends_after_the_key_at_the_last_page", with_data(lines(1, 24), {'z'}), STATUS_0,
                   1, "", "",
                   [](const Machine& machine) {
                     const auto& trace = machine.trace();
                     ASSERT_GE(trace.size(), 3u);
                     // Third from the end, before the terminate call and the end itself: the end
                     // of the data is found only after the key.
                     EXPECT_EQ(trace[trace.size() - 3], "read_handle 5 512 -> 0");
                     EXPECT_EQ(row(machine.screen(), 24), "");
                   },
                   ON_A_TERMINAL});

  // The page takes 24 * 9 = 216 bytes, so the keys typed at bytes 10 and 200 come before the
  // banner, as do the two typed ahead. The flush in the key wait drops all four, and the run is
  // left waiting.
  table.push_back({"keys_typed_ahead_are_thrown_away",
                   modified(with_data(lines(1, 30)),
                            [](MachineConfig& config) {
                              config.type_ahead = {'a', 'b'};
                              config.keys_during_output = {{10, 'c'}, {200, 'd'}};
                            }),
                   {EndKind::WaitingForKey, 0},
                   1,
                   "",
                   "",
                   nullptr,
                   ON_A_TERMINAL});

  // The expected file is empty: handle 1 is closed and opened again on the console, so the pages
  // and the banner go to the screen whatever standard output was.
  table.push_back({"stdout_redirected_to_a_file",
                   modified(with_data(lines(1, 30), {' '}),
                            [](MachineConfig& config) { config.stdout_file = true; }),
                   STATUS_0, 1, "", "",
                   [](const Machine& machine) {
                     EXPECT_EQ(row(machine.pauses()[0].screen, 0), "line 01");
                     EXPECT_EQ(row(machine.screen(), 23), "line 30");
                   },
                   // bramtok copies the text to an output that is no terminal.
                   !ON_A_TERMINAL});

  // The backspace takes back the "x" while the line is still being edited, so the read gives 4
  // bytes, "hi" and its line end. The second line is 1Ah with a line end, 3 bytes, and ends the
  // run at its first.
  table.push_back({"stdin_from_the_console",
                   modified(MachineConfig{},
                            [](MachineConfig& config) {
                              config.stdin_console = true;
                              config.keys = {'h', 'i', 'x', 0x08, '\r', 0x1a, '\r'};
                            }),
                   STATUS_0, 0, "", "",
                   [](const Machine& machine) {
                     expect_trace(machine,
                                  join({start_calls(),
                                        read_call(4),
                                        output_calls("hi\r\n"),
                                        read_call(3),
                                        {"terminate_with_return_code 0", "end status 0"}}));
                     EXPECT_EQ(row(machine.screen(), 0), "hi");  // the echo
                     EXPECT_EQ(row(machine.screen(), 1), "hi");  // the page
                     EXPECT_EQ(row(machine.screen(), 2), "^Z");
                   },
                   ON_A_TERMINAL});

  // Typed lines fill a page; after the key the next typed line is echoed on
  // the cleared row and nothing typed is lost.
  table.push_back({"typed_text_fills_a_page",
                   modified(MachineConfig{},
                            [](MachineConfig& config) {
                              config.stdin_console = true;
                              config.keys = typed(lines(1, 24) + "k" + "abc\r\n\x1a\r\n");
                            }),
                   STATUS_0, 1, "", "",
                   [](const Machine& machine) {
                     // Each typed line takes two rows, one for the echo and one for the page, but
                     // only the pager's own output counts towards the 24 advances. So the banner
                     // comes after 24 typed lines, not 12, and the "k" that follows them answers
                     // it.
                     const model::Screen& paused = machine.pauses()[0].screen;
                     EXPECT_EQ(row(paused, 22), "line 24");  // the echo
                     EXPECT_EQ(row(paused, 23), "line 24");  // the page
                     EXPECT_EQ(row(paused, 24), BANNER);
                     const model::Screen& last = machine.screen();
                     EXPECT_EQ(row(last, 0), "line 14");
                     EXPECT_EQ(row(last, 19), "line 24");
                     EXPECT_EQ(row(last, 20), "line 24");
                     EXPECT_EQ(row(last, 21), "abc");
                     EXPECT_EQ(row(last, 22), "abc");
                     EXPECT_EQ(row(last, 23), "^Z");
                     EXPECT_EQ(last.cursor(), (model::Cursor{24, 0}));
                   },
                   ON_A_TERMINAL});

  // 24 rows of 40 characters fill the page by wrapping alone. After the key the last "b" is
  // repeated in front of the rest, giving "btail".
  table.push_back(
      {"forty_columns",
       modified(with_data(std::string(40 * 23, 'a') + std::string(40, 'b') + "tail", {' '}),
                [](MachineConfig& config) { config.width = 40; }),
       STATUS_0, 1, "", "",
       [](const Machine& machine) {
         const auto& trace = machine.trace();
         EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + 7),
                   start_calls(5, 40, 1));
         const model::Screen& paused = machine.pauses()[0].screen;
         EXPECT_EQ(row(paused, 23), std::string(40, 'b'));
         EXPECT_EQ(row(paused, 24), BANNER.substr(0, 40));
         EXPECT_EQ(paused.cell(24, 0).attribute, 0x07);
         EXPECT_EQ(paused.cell(24, 39).attribute, 0x70);
         // The pager draws the banner as on 80 columns. Only its first 40 characters show, but the
         // cursor is still set to column 78.
         EXPECT_EQ(paused.cursor(), (model::Cursor{24, 78}));
         EXPECT_EQ(row(machine.screen(), 24), "btail");
       },
       ON_A_TERMINAL});

  // A tab and 72 characters fill an 80-column row on the console, which
  // then wraps: the count must close the line there too, or each page
  // scrolls its first half away before the banner.
  {
    std::vector<std::string> marks;
    // The tab goes to column 8, and 72 characters more reach 80. Each line then takes two
    // advances, the wrap and its line feed, so a page holds 12 lines and 60 lines give 5 pauses. A
    // tab counted as one column would give 24 lines to a page, and only 2 pauses.
    const std::string text = marked_lines(60, {"\t"}, 73, marks);
    table.push_back({"tab_indented_lines_that_fill_the_row",
                     with_data(text, std::vector<model::Key>(5, ' ')), STATUS_0, 5, "", "",
                     [marks](const Machine& machine) { expect_every_line_seen(machine, marks); }});
  }

  // The console shows the control codes without a rule of their own as
  // glyphs: 76 NULs and 4 characters, or 8 times 10h and 72, fill a row.
  {
    std::vector<std::string> marks;
    // 73 NULs and the 7 characters of the mark are 80 already, so those lines get no dashes; the
    // others have 8 bytes of 10h, the mark and 65 dashes. At two advances a line, 60 lines again
    // give 5 pauses.
    const std::string text =
        marked_lines(60, {std::string(73, '\0'), std::string(8, '\x10')}, 80, marks);
    table.push_back({"glyph_lines_that_fill_the_row",
                     with_data(text, std::vector<model::Key>(5, ' ')), STATUS_0, 5, "", "",
                     [marks](const Machine& machine) { expect_every_line_seen(machine, marks); }});
  }

  // After mode 3 and a smaller font (EGA and VGA), 28, 43 or 50 rows: a
  // page is still 24 line advances, the banner goes on the bottom row, and
  // the next page starts there.
  for (const uint8_t rows : {28, 43, 50}) {
    // 100 lines make four full pages of 24 and leave four lines, hence 4 keys and 4 pauses. The
    // BIOS byte holds the number of the last row, one less than the count.
    std::vector<std::string> marks;
    const std::string text = marked_lines(100, {""}, 20, marks);
    table.push_back({"rows_" + std::to_string(rows),
                     modified(with_data(text, std::vector<model::Key>(4, ' ')),
                              [rows](MachineConfig& config) { config.bios_rows_byte = rows - 1; }),
                     STATUS_0, 4, "", "", [marks, rows](const Machine& machine) {
                       expect_every_line_seen(machine, marks);
                       const uint8_t bottom = rows - 1;
                       const auto& trace = machine.trace();
                       const auto pause = pause_calls(' ', bottom);
                       // Searched for as one unbroken run of calls, so the banner must be drawn
                       // and cleared on the bottom row with nothing in between.
                       EXPECT_NE(
                           std::search(trace.begin(), trace.end(), pause.begin(), pause.end()),
                           trace.end());
                       const model::Screen& paused = machine.pauses()[0].screen;
                       EXPECT_EQ(row(paused, 23), "LINE024-------------");
                       // The first page ends on row 23, so on these taller screens the row after
                       // it stays blank and the banner stands apart, further down.
                       EXPECT_EQ(row(paused, 24), "");
                       EXPECT_EQ(row(paused, bottom), BANNER);
                       EXPECT_EQ(paused.cursor(), (model::Cursor{bottom, 78}));
                       const model::Screen& last = machine.screen();
                       EXPECT_EQ(row(last, bottom - 1), "LINE100-------------");
                       EXPECT_EQ(last.cursor(), (model::Cursor{bottom, 0}));
                     }});
  }

  // An MDA's or a CGA's BIOS leaves the byte 0; one that is below 24 or FFh
  // tells no rows either: 25, exactly as on any 25-row screen.
  for (const uint8_t byte : {0x00, 0x17, 0xFF}) {
    // 17h is 23, just below the lowest value that is believed. The trace must be that of a plain
    // 25-row run, with the banner on row 24.
    table.push_back({"rows_byte_" + model::hex(byte) + "_gives_25",
                     modified(with_data(lines(1, 30), {' '}),
                              [byte](MachineConfig& config) { config.bios_rows_byte = byte; }),
                     STATUS_0, 1, "", "", [](const Machine& machine) {
                       expect_trace(machine,
                                    join({start_calls(),
                                          read_call(270),
                                          output_calls(lines(1, 24)),
                                          pause_calls(' '),
                                          output_calls(lines(25, 30)),
                                          read_call(0),
                                          {"terminate_with_return_code 0", "end status 0"}}));
                     }});
  }

  for (const dos::Version version : {dos::Version{1, 0}, dos::Version{1, 10}, dos::Version{0, 0}}) {
    table.push_back(
        {"dos_" + std::to_string(version.major) + "_" + std::to_string(version.minor) + "_refused",
         modified(with_data(lines(1, 30)),
                  [version](MachineConfig& config) { config.version = version; }),
         {EndKind::TerminateProgram, 0},
         0,
         "",
         "",
         [version](const Machine& machine) { expect_dos1_refusal(machine, version); }});
  }

  // The refusal comes before the console is bound, through the standard output as it was
  // inherited, so here the message lands in the file.
  table.push_back({"dos_1_refusal_follows_stdout",
                   modified(with_data("text"),
                            [](MachineConfig& config) {
                              config.version = {1, 25};
                              config.stdout_file = true;
                            }),
                   {EndKind::TerminateProgram, 0},
                   0,
                   VERSION_TEXT,
                   "",
                   nullptr});

  table.push_back({"dos_2_0_accepted",
                   modified(with_data("ok"),
                            [](MachineConfig& config) {
                              config.version = {2, 0};
                            }),
                   STATUS_0, 0, "", "", nullptr});

  table.push_back({"ctrl_c_at_the_banner", with_data(lines(1, 30), {model::CTRL_C}), CTRL_C, 1, "",
                   "",
                   [](const Machine& machine) {
                     EXPECT_EQ(machine.trace().back(), "end ctrl-c");
                     // The banner stays: nothing is written after the key wait.
                     EXPECT_EQ(machine.trace()[machine.trace().size() - 2], "flush_and_read_key");
                     // DOS echoes ^C after it, at the cursor, and goes to a new line.
                     EXPECT_EQ(row(machine.screen(), 22), BANNER + "^C");
                   },
                   ON_A_TERMINAL});

  // DOSBox's console read hands Ctrl-C over as 03h: the program ends as
  // DOS does when it acts on it, ^C and a new line after the banner, with
  // status 1 rather than the next page.
  table.push_back({"ctrl_c_handed_over_at_the_banner",
                   modified(with_data(lines(1, 30), {model::CTRL_C}),
                            [](MachineConfig& config) { config.key_read_passes_ctrl_c = true; }),
                   STATUS_1, 1, "", "", [](const Machine& machine) {
                     const auto& trace = machine.trace();
                     // Seven entries: the key read, four bytes of output, the terminate call and
                     // the end. Here the pager itself writes what DOS echoes in the row above, so
                     // the screen comes out the same.
                     const std::vector<std::string> tail(trace.end() - 7, trace.end());
                     EXPECT_EQ(tail, join({{"flush_and_read_key -> 03"},
                                           output_calls("^C\r\n"),
                                           {"terminate_with_return_code 1", "end status 1"}}));
                     EXPECT_EQ(row(machine.screen(), 22), BANNER + "^C");
                     EXPECT_EQ(machine.screen().cursor(), (model::Cursor{24, 0}));
                   }});

  table.push_back({"ctrl_break_at_the_banner", with_data(lines(1, 30), {model::CTRL_BREAK}), CTRL_C,
                   1, "", "", nullptr});

  // The key arrives at the fifth byte and is acted on before that byte is shown, so "e" is
  // missing.
  table.push_back({"ctrl_c_during_output",
                   modified(with_data("abcdefgh"),
                            [](MachineConfig& config) {
                              config.keys_during_output = {{5, model::CTRL_C}};
                            }),
                   CTRL_C, 0, "", "",
                   [](const Machine& machine) { EXPECT_EQ(row(machine.screen(), 0), "abcd^C"); },
                   ON_A_TERMINAL});

  // The duplicate is the first step of the binding, so when it fails no handle has been closed
  // yet.
  table.push_back(
      {"handle_0_closed_at_start",
       modified(with_data("text"), [](MachineConfig& config) { config.handle0_closed = true; }),
       STATUS_1, 0, "", CONSOLE_TEXT, [](const Machine& machine) {
         expect_unbound(machine, {"get_version -> 5.0", "duplicate_handle 0 -> error 6"});
       }});

  table.push_back(
      {"handle_table_full",
       modified(with_data("text"), [](MachineConfig& config) { config.handle_table_full = true; }),
       STATUS_1, 0, "", CONSOLE_TEXT, [](const Machine& machine) {
         expect_unbound(machine, {"get_version -> 5.0", "duplicate_handle 0 -> error 4"});
       }});

  // Handles 0 and 1 are closed by the time the open fails, which is why the message has to go to
  // handle 2.
  table.push_back(
      {"console_missing",
       modified(with_data("text"), [](MachineConfig& config) { config.console_missing = true; }),
       STATUS_1, 0, "", CONSOLE_TEXT, [](const Machine& machine) {
         expect_unbound(machine,
                        {"get_version -> 5.0", "duplicate_handle 0 -> 5", "close_handle 0 -> 0",
                         "close_handle 1 -> 0", "open_file \"CON\" 0 -> error 2"});
       }});

  // An open that succeeds is not enough. With 0 and 1 still in use and 5 taken by the duplicate,
  // the console gets handle 6, and the pager must treat this as a failed binding, since it needs
  // the console on 0.
  table.push_back(
      {"closes_fail_so_the_open_misses_handle_0",
       modified(with_data("text"), [](MachineConfig& config) { config.closes_fail = true; }),
       STATUS_1, 0, "", CONSOLE_TEXT, [](const Machine& machine) {
         expect_unbound(
             machine, {"get_version -> 5.0", "duplicate_handle 0 -> 5", "close_handle 0 -> error 6",
                       "close_handle 1 -> error 6", "open_file \"CON\" 0 -> 6"});
       }});

  table.push_back({"read_error_at_once",
                   modified(with_data("text"),
                            [](MachineConfig& config) { config.read_error_after_blocks = 0; }),
                   STATUS_1, 0, "", READ_TEXT, [](const Machine& machine) {
                     expect_trace(machine,
                                  join({start_calls(),
                                        {"read_handle 5 512 -> error 30",
                                         "write_handle 2 " + model::quoted(READ_TEXT) + " -> " +
                                             std::to_string(READ_TEXT.size()),
                                         "terminate_with_return_code 1", "end status 1"}}));
                   }});

  // The first 512 of the 600 bytes are shown before the second read fails. They stay on the
  // screen, and the status is 1 all the same.
  table.push_back({"read_error_after_one_block",
                   modified(with_data(std::string(600, 'r')),
                            [](MachineConfig& config) { config.read_error_after_blocks = 1; }),
                   STATUS_1, 0, "", READ_TEXT, [](const Machine& machine) {
                     EXPECT_EQ(row(machine.screen(), 0), std::string(80, 'r'));
                   }});

  // 16 bytes are read and 14 written. The third backspace follows "B", at column 2, and goes
  // through like the other control bytes.
  table.push_back(
      {"control_bytes_reach_the_console", with_data(std::string("\bA\bB\b\a\x1b[0m\tC\fD\r\n")),
       STATUS_0, 0, "", "", [](const Machine& machine) {
         // The first two backspaces stand at column 0 and 1: dropped.
         expect_trace(machine, join({start_calls(),
                                     read_call(16),
                                     output_calls("AB\b\a\x1b[0m\tC\fD\r\n"),
                                     read_call(0),
                                     {"terminate_with_return_code 0", "end status 0"}}));
         EXPECT_EQ(machine.screen().bells(), 1u);
       }});

  // ---- file names on the command tail --------------------------------------

  table.push_back({"one_file_named", with_files(" ROAD.TXT", {{"ROAD.TXT", road}}, {' '}), STATUS_0,
                   1, "", "", [road](const Machine& machine) {
                     expect_trace(machine,
                                  join({start_with_files({"ROAD.TXT"}),
                                        read_call(360, 6),
                                        output_calls(road.substr(0, 288)),
                                        pause_calls(' '),
                                        output_calls(road.substr(288)),
                                        read_call(0, 6),
                                        {"terminate_with_return_code 0", "end status 0"}}));
                     // Standard input is still duplicated as handle 5 at the start, but nothing is
                     // ever read from it.
                     EXPECT_EQ(machine.data_read(), 0u);
                   }});

  // One text: the second file goes on with the first's line and page, and
  // the first's last line, which has no line end, with the second's first.
  table.push_back(
      {"two_files_as_one_text",
       with_files("A.TXT b.txt",
                  {{"a.txt", lines(1, 20) + "half"}, {"B.TXT", "way\r\n" + lines(22, 40)}}, {' '}),
       STATUS_0, 1, "", "", [](const Machine& machine) {
         const auto& trace = machine.trace();
         EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + 9),
                   start_with_files({"A.TXT", "b.txt"}));
         std::vector<std::string> reads;
         for (const std::string& call : trace)
           if (call.rfind("read_handle", 0) == 0) reads.push_back(call);
         EXPECT_EQ(reads,
                   join({read_call(184, 6), read_call(0, 6), read_call(176, 7), read_call(0, 7)}));
         const model::Screen& paused = machine.pauses()[0].screen;
         EXPECT_EQ(row(paused, 19), "line 20");
         EXPECT_EQ(row(paused, 20), "halfway");
         EXPECT_EQ(row(paused, 23), "line 24");
         EXPECT_EQ(row(machine.screen(), 23), "line 40");
         EXPECT_EQ(machine.data_read(), 0u);
       }});

  // B is opened, as every name is, but never read: the end mark ends the whole run, not just the
  // file it stands in.
  table.push_back({"ctrl_z_in_a_file_ends_the_run",
                   with_files("A B", {{"A", "shown\r\n\x1ahidden"}, {"B", "never read"}}), STATUS_0,
                   0, "", "", [](const Machine& machine) {
                     expect_trace(machine,
                                  join({start_with_files({"A", "B"}),
                                        read_call(14, 6),
                                        output_calls("shown\r\n"),
                                        {"terminate_with_return_code 0", "end status 0"}}));
                   }});

  // Each open reads from the file's start: a file named twice is shown twice.
  table.push_back({"file_named_twice", with_files("A a", {{"A", "once\r\n"}}), STATUS_0, 0, "", "",
                   [](const Machine& machine) {
                     EXPECT_EQ(row(machine.screen(), 0), "once");
                     EXPECT_EQ(row(machine.screen(), 1), "once");
                   }});

  // Spaces, tabs and runs of them part the names; a tail of nothing else
  // names none, and the run is the run without a command tail, call for call.
  table.push_back({"names_parted_by_spaces_and_tabs",
                   with_files("\t A \t\tB  ", {{"A", "a\r\n"}, {"B", "b\r\n"}}), STATUS_0, 0, "",
                   "", [](const Machine& machine) {
                     const auto& trace = machine.trace();
                     EXPECT_EQ(std::vector<std::string>(trace.begin(), trace.begin() + 9),
                               start_with_files({"A", "B"}));
                     EXPECT_EQ(row(machine.screen(), 1), "b");
                   }});
  table.push_back({"blank_tail_pages_standard_input",
                   modified(with_data("text\r\n"),
                            [](MachineConfig& config) { config.command_tail = " \t  "; }),
                   STATUS_0, 0, "", "", [](const Machine& machine) {
                     expect_trace(machine,
                                  join({start_calls(),
                                        read_call(6),
                                        output_calls("text\r\n"),
                                        read_call(0),
                                        {"terminate_with_return_code 0", "end status 0"}}));
                   }});

  // Every file is opened before anything is paged: one that does not open
  // is named, and nothing is read.
  table.push_back({"file_that_does_not_open",
                   with_files(" A.TXT MISSING.TXT B.TXT", {{"A.TXT", "a"}, {"B.TXT", "b"}}),
                   STATUS_1, 0, "", CANNOT_READ + "MISSING.TXT\r\n", [](const Machine& machine) {
                     const std::vector<std::string> start = start_calls();
                     // The files are opened before the video mode is asked for, so that call is
                     // missing. A.TXT opens, and B.TXT is not tried after the failure.
                     expect_trace(machine,
                                  join({{start.begin(), start.end() - 1},
                                        opens({"A.TXT"}),
                                        {"open_file \"MISSING.TXT\" 0 -> error 2",
                                         "write_handle 2 " + model::quoted(CANNOT_READ) + " -> 22",
                                         "write_handle 2 \"MISSING.TXT\\r\\n\" -> 13",
                                         "terminate_with_return_code 1", "end status 1"}}));
                     EXPECT_EQ(row(machine.screen(), 1), "BRAMTOK cannot read MISSING.TXT");
                   }});

  // A default handle table of 20 leaves 14 for the files after the console
  // binding's: the 15th does not open.
  {
    std::vector<model::DiskFile> files;
    std::string tail;
    for (char name = 'A'; name <= 'O'; ++name) {
      files.push_back({std::string(1, name), "x"});
      tail += std::string(" ") + name;
    }
    table.push_back({"more_files_than_handles", with_files(tail, files), STATUS_1, 0, "",
                     CANNOT_READ + "O\r\n", [](const Machine& machine) {
                       const auto& trace = machine.trace();
                       // The failed open is fifth from the end: two writes for the message, the
                       // terminate call and the end come after it.
                       EXPECT_EQ(trace[trace.size() - 5], "open_file \"O\" 0 -> error 4");
                     }});
  }

  // DOS keeps 126 bytes of the text; the pager takes 125 of them, and
  // writes the line end after a name that ends there without leaving them.
  table.push_back({"name_at_the_end_of_a_full_tail",
                   with_files(std::string(119, ' ') + "MISSING", {}), STATUS_1, 0, "",
                   CANNOT_READ + "MISSIN\r\n", nullptr});
  // The same cut makes FILEX of FILEXX. Such a file exists, so it is opened and shown. The open is
  // entry 6 of the trace, after the six calls that bind the console.
  table.push_back({"name_cut_at_the_end_of_a_full_tail",
                   with_files(std::string(120, ' ') + "FILEXX", {{"FILEX", "cut\r\n"}}), STATUS_0,
                   0, "", "", [](const Machine& machine) {
                     EXPECT_EQ(machine.trace()[6], "open_file \"FILEX\" 0 -> 6");
                   }});

  // /? alone: the usage on the standard output as it was inherited, before
  // the console is bound.
  table.push_back(
      {"usage_asked_for",
       modified(with_files(" /?", {}), [](MachineConfig& config) { config.stdout_file = true; }),
       STATUS_0, 0, USAGE_TEXT, "", [](const Machine& machine) {
         expect_answer(machine, "display_string " + model::quoted(USAGE_TEXT), 0);
       }});

  // Any other switch, or /? among other operands: the usage on standard
  // error, before any file is opened.
  for (const auto& [name, tail] :
       std::vector<std::pair<std::string, std::string>>{{"unknown_switch", " /X"},
                                                        {"lone_slash", " /"},
                                                        {"usage_among_files", " /? A"},
                                                        {"switch_after_a_file", " A /?"},
                                                        {"usage_and_more", " /??"},
                                                        {"two_switches", "/? /?"}}) {
    // A exists and would open, so a file opened too early would show in the trace. The usage goes
    // to handle 2 with status 1; asked for alone, it goes to standard output with status 0.
    table.push_back({"switch_refused_" + name, with_files(tail, {{"A", "a"}}), STATUS_1, 0, "",
                     USAGE_TEXT, [](const Machine& machine) {
                       expect_answer(machine,
                                     "write_handle 2 " + model::quoted(USAGE_TEXT) + " -> 19", 1);
                     }});
  }

  // The version is checked before the command tail is looked at, so even a request for the usage
  // gets the refusal.
  table.push_back({"dos_1_refused_before_the_operands",
                   modified(with_files(" /?", {}),
                            [](MachineConfig& config) {
                              config.version = {1, 0};
                            }),
                   {EndKind::TerminateProgram, 0},
                   0,
                   "",
                   "",
                   [](const Machine& machine) {
                     expect_dos1_refusal(machine, {1, 0});
                   }});

  return table;
}

}  // namespace

const std::vector<Scenario>& all() {
  // Built on the first call and kept until the program ends, so references to its rows stay valid.
  // The strings above must be initialised by then, so it must not be called from another file's
  // static initialisers.
  static const std::vector<Scenario> table = build();
  return table;
}

std::string row(const model::Screen& screen, uint8_t row) {
  std::string text;
  for (uint8_t column = 0; column < screen.width(); ++column) {
    text += static_cast<char>(screen.cell(row, column).character);
  }
  // Trailing spaces are dropped, so a row compares equal to its bare text. On a blank row the
  // search gives npos, and npos + 1 is 0, which leaves the empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// `input_handle` is where the duplicate of standard input lands. Both handles are closed before
// either open, so that the two opens of CON get 0 and then 1, the lowest free handles.
std::vector<std::string> start_calls(uint16_t input_handle, uint8_t columns, uint8_t mode) {
  return {"get_version -> 5.0",
          "duplicate_handle 0 -> " + std::to_string(input_handle),
          "close_handle 0 -> 0",
          "close_handle 1 -> 0",
          "open_file \"CON\" 0 -> 0",
          "open_file \"CON\" 1 -> 1",
          "get_video_mode -> " + model::hex(mode) + " " + std::to_string(columns) + " 0"};
}

std::vector<std::string> pause_calls(uint8_t key, uint8_t row) {
  const std::string at = "set_cursor 0 " + std::to_string(row) + " ";
  // The reversed cells are laid first, from column 1; the characters then go over them by a call
  // that carries no attribute. That call does not move the cursor, so each character is followed
  // by a move to the next column, ending at 78.
  std::vector<std::string> calls = {at + "1", "write_char_attr 0 20 70 77", at + "0"};
  for (size_t i = 0; i < BANNER.size(); ++i) {
    calls.push_back("write_char 0 " + model::hex(static_cast<uint8_t>(BANNER[i])) + " 1");
    calls.push_back(at + std::to_string(i + 1));
  }
  calls.push_back("flush_and_read_key -> " + model::hex(key));
  calls.push_back(at + "0");
  // All 78 cells, the leading space included, go back to blanks in the usual attribute, with the
  // cursor left at column 0 for the next page.
  calls.push_back("write_char_attr 0 20 07 78");
  return calls;
}

std::vector<std::string> output_calls(const std::string& bytes) {
  std::vector<std::string> calls;
  // One call for each byte. The unsigned type keeps bytes above 7Fh from being widened as negative
  // numbers before they are written in hex.
  for (unsigned char byte : bytes) calls.push_back("display_output " + model::hex(byte));
  return calls;
}

std::vector<std::string> read_call(size_t placed, uint16_t handle) {
  // The pager asks for 512 bytes whatever is left; only the number placed differs. A vector of one
  // call lets it stand among the parts of a join.
  return {"read_handle " + std::to_string(handle) + " 512 -> " + std::to_string(placed)};
}

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  // The parts keep their order and an empty one adds nothing, so a run with no output or no files
  // can use the same expression.
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace scenarios
