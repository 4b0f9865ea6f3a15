// What of a text reaches the terminal, as a table: the locale, the columns,
// the text and where a pause falls, against the bytes sent and the column
// the layer then knows. Each case is run byte by byte and in runs, as the
// pager hands text over, which must send the same.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <new>
#include <ostream>
#include <string>

#include "system/dos.hpp"
#include "system/posix/screen/cells.hpp"
#include "system/posix/screen/text.hpp"
#include "system/posix/state.hpp"
#include "tests/posix/text_handed_over.hpp"

namespace {

using posix::state;
constexpr int UNKNOWN = posix::UNKNOWN;
constexpr int NO_PAUSE = -1;
constexpr bool UTF8 = true;
constexpr bool EIGHT_BIT = false;

struct Case {
  const char* name;
  bool utf8;
  int columns;
  std::string text;
  int pause_after;   // the pause comes after this byte, which the pager then hands over
                     // again unless it is a line feed; NO_PAUSE: none
  std::string sent;  // the pause's own drawing shows as "|"
  int column;
};

void PrintTo(const Case& test, std::ostream* out) {
  *out << test.name;
}

std::string gathered() {
  return std::string(state.output.bytes, state.output.length);
}

void start_layer(const Case& test) {
  new (&state) posix::PosixState{};
  static const int sink = open("/dev/null", O_WRONLY);
  state.terminal.out = sink;
  state.size.columns = state.size.page_columns = test.columns;
  state.size.screen_width = static_cast<uint8_t>(test.columns);
  state.text.filter.utf8 = test.utf8;
  posix::reset_bios_screen();
}

// A pause as the pager makes one: the layer's own bytes before the banner
// are kept, its drawing shown as "|".
void pause() {
  posix::start_pause();
  const size_t drawing = state.output.length;
  posix::settle_cursor();
  state.output.length = drawing;
  posix::output_byte('|');
}

struct Result {
  std::string sent;
  int column;
};

Result run(const Case& test, bool in_runs) {
  start_layer(test);
  if (test.pause_after == NO_PAUSE) {
    hand_over(test.text, in_runs);
  } else {
    const auto after = static_cast<size_t>(test.pause_after);
    hand_over(test.text.substr(0, after + 1), in_runs);
    pause();
    hand_over(test.text.substr(test.text[after] == '\n' ? after + 1 : after), in_runs);
  }
  return {gathered(), state.cursor.column};
}

class AllowedText : public testing::TestWithParam<Case> {
 protected:
  static void SetUpTestSuite() { std::setlocale(LC_CTYPE, "C.UTF-8"); }
};

TEST_P(AllowedText, SendsWhatTheAllowListLetsThroughAndKnowsTheColumn) {
  const Case& test = GetParam();
  for (const bool in_runs : {false, true}) {
    const Result result = run(test, in_runs);
    EXPECT_EQ(testing::PrintToString(result.sent), testing::PrintToString(test.sent))
        << (in_runs ? "in runs" : "byte by byte");
    EXPECT_EQ(result.column, test.column) << (in_runs ? "in runs" : "byte by byte");
  }
}

const std::string ESC = "\x1b";
const std::string ST = "\x1b\\";
const std::string LINK = ESC + "]8;id=1;http://example.com/" + ST;
const std::string LINK_BY_BEL = ESC + "]8;;http://example.com/\a";
const std::string UNLINK = ESC + "]8;;" + ST;
const std::string E_ACUTE = "\xc3\xa9";
const std::string HAN = "\xe6\xbc\xa2";  // two columns
const std::string REPLACEMENT = "\xef\xbf\xbd";

Case plain(const char* name, std::string text, std::string sent, int column) {
  return {name, UTF8, 80, std::move(text), NO_PAUSE, std::move(sent), column};
}

// Everything that is not on the list is not sent, and moves nothing.
Case dropped(const char* name, const std::string& sequence) {
  return plain(name, "ab" + sequence + "cd", "abcd", 4);
}

INSTANTIATE_TEST_SUITE_P(
    Passes, AllowedText,
    testing::Values(
        // The terminal's output returns at a line feed: a CR before it goes as the LF's.
        plain("printable_and_controls", "ab\tc\bd\r\ne\a", "ab\tc\bd\ne\a", 1),
        plain("form_feed_as_return", "abc\fd", "abc\rd", 1),
        plain("other_c0_controls_not_sent",
              std::string("a\x05\x0e\x0f\x0b\x00\x7f"
                          "b",
                          8),
              "ab", 2),
        plain("rendition_with_sub_parameters", "a\x1b[1;38:2::10:20:30mb\x1b[mc",
              "a\x1b[1;38:2::10:20:30mb\x1b[mc", 3),
        plain("erasures_keep_the_column", "abc\x1b[K\x1b[1K\x1b[2K\x1b[5X",
              "abc\x1b[K\x1b[1K\x1b[2K\x1b[5X", 3),
        plain("column_absolute", "abc\x1b[10G", "abc\x1b[10G", 9),
        plain("column_absolute_past_the_edge", "a\x1b[999G", "a\x1b[999G", 79),
        plain("forward_and_back", "abc\x1b[5C\x1b[2D\x1b[D\x1b[0C",
              "abc\x1b[5C\x1b[2D\x1b[D\x1b[0C", 6),
        plain("back_past_the_start", "ab\x1b[9D", "ab\x1b[9D", 0),
        plain("forward_past_the_edge", "ab\x1b[99C", "ab\x1b[99C", 79),
        plain("hyperlink_by_st_and_by_bel", LINK + "here" + UNLINK + LINK_BY_BEL + "x",
              LINK + "here" + UNLINK + LINK_BY_BEL + "x", 5),
        plain("st_as_a_c1_control_ends_a_link_as_esc_backslash", ESC + "]8;;http://a/\xc2\x9cx",
              ESC + "]8;;http://a/" + ST + "x", 1),
        plain("utf8_characters_with_their_widths", "a" + E_ACUTE + HAN + "b",
              "a" + E_ACUTE + HAN + "b", 5),
        plain("bytes_that_are_no_character_go_as_replacements",
              "a\xc3(b\xff\xc2\x1b\x9b"
              "6n",
              "a" + REPLACEMENT + "(b" + REPLACEMENT + REPLACEMENT + REPLACEMENT + "6n", 9)),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    NotSent, AllowedText,
    testing::Values(
        // Requests, whose answers would be typed at the shell or taken for
        // the key, in 7-bit form and as C1 controls in both encodings.
        dropped("background_colour_request", "\x1b]11;?\a"),
        dropped("cursor_report_request", "\x1b[6n"),
        dropped("c1_csi_in_utf8",
                "\xc2\x9b"
                "6n"),
        dropped("c1_osc_in_utf8",
                "\xc2\x9d"
                "11;?\xc2\x9c"),
        dropped("state_request", "\x1bP$qm\x1b\\"),
        dropped("capability_request", "\x1bP+q544e\x1b\\"),
        dropped("device_attributes", "\x1b[c\x1b[>c\x1b[=c"), dropped("answerback", "\x05"),
        dropped("identify", "\x1bZ"), dropped("focus_reports", "\x1b[?1004h"),
        dropped("mode_request", "\x1b[?2004$p"),
        // What would hide lines not yet seen.
        dropped("screen_alignment", "\x1b#8"), dropped("cursor_up", "\x1b[5A"),
        dropped("delete_and_insert_lines", "\x1b[2M\x1b[3L"), dropped("scrolls", "\x1b[4S\x1b[3T"),
        dropped("cursor_positions", "\x1b[H\x1b[2d\x1b[3;1H"),
        dropped("reverse_index", "\x1bM\x1bM\x1bM"),
        dropped("save_and_restore",
                "\x1b"
                "7\x1b"
                "8"),
        dropped("erase_display", "\x1b[2J"),
        dropped("full_reset",
                "\x1b"
                "c"),
        dropped("scroll_region", "\x1b[1;5r"),
        // What would change the terminal beyond the run.
        dropped("titles", "\x1b]0;t\a\x1b]2;t\x1b\\"),
        dropped("palette_and_default_colours",
                "\x1b]4;1;rgb:ff/00/00\a\x1b]10;red\a\x1b]11;blue\a"),
        dropped("clipboard", "\x1b]52;c;aGk=\a"), dropped("cursor_style", "\x1b[2 q"),
        dropped("keyboard_protocol", "\x1b[>1u\x1b[=1u\x1b[>4;2m"),
        dropped("character_sets", "\x1b(0\x1b)0"), dropped("keypad_mode", "\x1b=\x1b>"),
        dropped("other_strings", "\x1b_apc\x1b\\\x1b^pm\x1b\\\x1bXsos\x1b\\"),
        // Allowed kinds, but not in an allowed form.
        dropped("private_rendition", "\x1b[?1m"),
        dropped("erasure_with_two_parameters", "\x1b[1;2K"),
        dropped("erase_in_line_past_2", "\x1b[3K"), dropped("move_with_sub_parameter", "\x1b[1:2C"),
        dropped("rendition_with_intermediate", "\x1b[1 m"),
        dropped("rendition_opened_by_c1_in_utf8",
                "\xc2\x9b"
                "1m"),
        dropped("link_opened_by_c1",
                "\xc2\x9d"
                "8;;http://a/\x1b\\"),
        dropped("other_osc_ended_by_bel", "\x1b]7;file:///\a"),
        dropped("link_without_parameters", "\x1b]8;http://a/\a"),
        dropped("rendition_of_17_parameters", "\x1b[1;2;3;4;5;6;7;8;9;1;2;3;4;5;6;38:5:1m"),
        dropped("control_sequence_over_64_bytes", "\x1b[" + std::string(60, '1') + ";2m"),
        dropped("link_over_4096_bytes", "\x1b]8;;http://a/" + std::string(4090, 'x') + "\x1b\\"),
        // Cut short: never sent.
        dropped("cut_by_can", "\x1b[31\x18"), dropped("cut_by_sub", "\x1b]8;;http://a/\x1a"),
        dropped("c1_control_alone", "\xc2\x85"),
        // A string cut by an ESC that is no ST: the ESC begins what follows.
        dropped("link_cut_by_escape", "\x1b]8;;http://a/\x1b[6n")),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(HeldSequences, AllowedText,
                         testing::Values(
                             // A C0 control inside a sequence drops it and is taken as text.
                             plain("return_inside_a_rendition", "ab\x1b[3\r1m", "ab\r1m", 2),
                             plain("line_feed_inside_a_link", "a\x1b]8;;http://a/\nb", "a\nb", 1),
                             plain("tab_inside_a_title", "a\x1b]2;x\ty\a", "a\ty\a", 9),
                             // A character inside a control sequence likewise.
                             plain("character_inside_a_control_sequence", "a\x1b[3" + E_ACUTE + "m",
                                   "a" + E_ACUTE + "m", 3),
                             // ESC begins anew: what was held is dropped.
                             plain("escape_inside_a_rendition", "a\x1b[3\x1b[1mb", "a\x1b[1mb", 2),
                             plain("delete_inside_a_rendition_is_dropped",
                                   "a\x1b[3\x7f"
                                   "1mb",
                                   "a\x1b[31mb", 2),
                             // The text's own unfinished sequence at its end is never sent.
                             plain("unfinished_at_the_end", "ab\x1b[3", "ab", 2),
                             plain("unfinished_link_at_the_end", "ab\x1b]8;;http://a/", "ab", 2)),
                         [](const auto& info) { return std::string(info.param.name); });

// At the last column a wrap is held back: a move left, an erasure and a
// character of no width leave the column to each terminal.
Case narrow(const char* name, std::string text, std::string sent, int column) {
  return {name, UTF8, 4, std::move(text), NO_PAUSE, std::move(sent), column};
}

INSTANTIATE_TEST_SUITE_P(
    WrapHeldBack, AllowedText,
    testing::Values(narrow("filled_row", "abcd", "abcd", 4),
                    narrow("back_from_it", "abcd\x1b[D", "abcd\x1b[D", UNKNOWN),
                    narrow("forward_from_it", "abcd\x1b[C", "abcd\x1b[C", 3),
                    narrow("absolute_from_it", "abcd\x1b[2G", "abcd\x1b[2G", 1),
                    narrow("erasure_at_it", "abcd\x1b[K", "abcd\x1b[K", UNKNOWN),
                    narrow("mark_at_it", "abcd\xcc\x81", "abcd\xcc\x81", UNKNOWN),
                    narrow("wide_character_wraps", "abc" + HAN, "abc" + HAN, 2),
                    narrow("next_character_wraps", "abcde", "abcde", 1)),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    EightBitLocale, AllowedText,
    testing::Values(Case{"bytes_a0_up_are_characters", EIGHT_BIT, 80, "a\xa0\xe9\xff", NO_PAUSE,
                         "a\xa0\xe9\xff", 4},
                    Case{"c1_csi_opens_a_request_dropped_whole", EIGHT_BIT, 80,
                         "a\x9b"
                         "6nb",
                         NO_PAUSE, "ab", 2},
                    Case{"c1_controls_are_not_sent", EIGHT_BIT, 80,
                         "a\x85\x8d\x9c"
                         "b",
                         NO_PAUSE, "ab", 2},
                    // UTF-8 text read outside UTF-8: its bytes 80h..9Fh are C1 controls.
                    Case{"utf8_text_outside_utf8", EIGHT_BIT, 80, "\xc5\x9b\n", NO_PAUSE, "\xc5\n",
                         0},
                    Case{"st_as_a_byte_ends_a_link", EIGHT_BIT, 80, "\x1b]8;;http://a/\x9cx",
                         NO_PAUSE, "\x1b]8;;http://a/\x1b\\x", 1}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Pauses, AllowedText,
    testing::Values(
        // Cut by the pause, a sequence is not sent, and its rest after the pause
        // is read to its end and dropped with it, not shown as text.
        Case{"pause_inside_a_rendition", UTF8, 80, "ab\x1b[31mc", 3, "ab\r\n|c", 1},
        Case{"pause_inside_the_parameters", UTF8, 80, "ab\x1b[31mc", 4, "ab\r\n|c", 1},
        Case{"pause_at_the_escape", UTF8, 80, "ab\x1b[31mc", 2, "ab\r\n|c", 1},
        Case{"pause_inside_a_link", UTF8, 80, "a\x1b]8;;http://a/\x1b\\b", 5, "a\r\n|b", 1},
        // The text's rendition is sent again after the banner.
        Case{"rendition_put_back", UTF8, 80, "\x1b[1;31mab\ncd", 9, "\x1b[1;31mab\n|\x1b[1;31mcd",
             2},
        // A link open at a pause is closed before the banner and opened again.
        Case{"link_closed_and_opened_again", UTF8, 80, LINK + "ab", int(LINK.size()) + 1,
             LINK + "ab" + UNLINK + "\r\n|" + LINK + "b", 1},
        Case{"link_closed_by_the_text_stays_closed", UTF8, 80, LINK + "a" + UNLINK + "b",
             int(LINK.size() + UNLINK.size()) + 1, LINK + "a" + UNLINK + "b\r\n|b", 1},
        // A character cut by the pause starts the new page whole.
        Case{"character_cut_by_the_pause", UTF8, 80, "a" + HAN + "b", 2, "a\r\n|" + HAN + "b", 3},
        Case{"character_completed_by_the_filling_byte", UTF8, 80, "a" + E_ACUTE + "b", 2,
             "a" + E_ACUTE + "\r\n|" + E_ACUTE + "b", 2}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
