"""BRAMTOK.COM under DOSBox, a real DOS with a real BIOS: each case runs once
in a fresh DOSBox and, where the simulated PC can say what the screen must
show, is compared with bramtok-sim cell for cell.

    dosbox_test.py CASE --com BRAMTOK.COM --driver DRIVER.COM --sim bramtok-sim
    dosbox_test.py --list

Exit status 0 passed, 1 failed, 77 skipped (DOSBox cannot start here)."""

import argparse
import ast
import os
import subprocess
import sys
import tempfile

import dosbox
import screen_text

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import steps  # noqa: E402

VERSION_MESSAGE = b"\r\nBRAMTOK requires DOS version 2.0 or greater...\r\n"


def numbered_lines(count, first=1, width=None):
    lines = []
    for number in range(first, first + count):
        line = b"Line %d: the quick brown fox jumps over the lazy dog" % number
        lines.append((line[:width] if width else line) + b"\r\n")
    return b"".join(lines)


# A text of three pages with the bytes whose display the console decides:
# tabs, a backspace that is written, one that is dropped, a bell, a lone
# carriage return, graphics above 7Fh.
MIXED_TEXT = (
    numbered_lines(10)
    + b"tab\tstops\tat\teight\r\n"
    + b"ab\bc backspace written, \bdropped at column 0\r\n"
    + b"bell\x07 rings\r\n"
    + b"overwritten\rOVER\r\n"
    + bytes(range(0xB0, 0xE0)) + b"\r\n"
    + numbered_lines(50, first=16)
)

# 23 lines, then one whose 80th character closes the 24th line and so the
# page: that character is shown again at the start of the next page.
WRAPPING_TEXT = numbered_lines(23) + bytes(range(0x41, 0x41 + 26)) * 4 + b"\r\n" + numbered_lines(3)


def marked_lines(count, shape):
    """`count` lines, each made by `shape` from its mark LINEnnn; and the marks."""
    marks = [b"LINE%03d" % number for number in range(1, count + 1)]
    return b"".join(shape(mark) + b"\r\n" for mark in marks), marks


# Lines the console wraps into two rows: a tab and 72 characters, three tabs
# and 59, by turns.
TAB_LINES, TAB_MARKS = marked_lines(
    60, lambda mark: b"\t" + mark.ljust(72, b"-") if int(mark[4:]) % 2 else
    b"\t\t\t" + mark.ljust(59, b"-"))


# Lines of control codes the console shows as glyphs: 73 NULs and a mark,
# eight 10h and a mark and 65 characters, by turns.
GLYPH_LINES, GLYPH_MARKS = marked_lines(
    60, lambda mark: b"\0" * 73 + mark if int(mark[4:]) % 2 else
    (b"\x10" * 8 + mark).ljust(80, b"-"))


# 100 numbered lines, for the taller text modes.
LINES, LINE_MARKS = marked_lines(100, lambda mark: mark)

# Mode 3 with the VGA's smaller fonts: (scan lines, font, rows).
TALL_MODES = [(None, 0x11, 28), (1, 0x12, 43), (None, 0x12, 50)]


# Typed at the console, standard input not redirected: 24 lines fill a page
# (the pager counts the lines it shows, not their echo), one key goes on,
# one line more, then a line that is only Ctrl-Z ends the input. Line 23,
# on the paused screen, is mended with backspaces before Enter.
TYPED_KEYS = (
    b"".join(b"typed line %d\r" % number for number in range(1, 23))
    + b"typed lime\b\bne 23\r"
    + b"typed line 24\r"
    + b" "
    + b"typed line 25\r"
    + b"\x1a\r"
)


def sim_keys(keys):
    """bramtok-sim's --keys form of `keys`: C escapes for the control keys."""
    return "".join(chr(key) if 0x20 <= key < 0x7F and key != ord("\\") else "\\x%02x" % key
                   for key in keys)


def ctrl_z_echoed_as_its_glyph(blocks):
    """DOSBox's line input echoes a typed Ctrl-Z as the character's own glyph,
    where DOS, and so the simulated PC, echoes a caret and a letter: the
    simulated PC's screens as DOSBox shows a line of Ctrl-Z alone."""
    for block in blocks:
        block.rows = [screen_text.glyph(0x1A) + row[2:] + " " if row.rstrip() == "^Z" else row
                      for row in block.rows]
    return blocks


class Case:
    def __init__(self, dos_case, sim_options, checks=(), sim_ending=None, as_dosbox_shows=None,
                 banner_left=False):
        self.dos_case = dos_case
        # The run ends at the banner, which stays and scrolls up with the ^C.
        self.banner_left = banner_left
        self.sim_options = sim_options
        self.checks = checks
        # bramtok-sim's last line when it differs from DOSBox's on purpose.
        self.sim_ending = sim_ending
        # bramtok-sim's screens changed where DOSBox's console differs from DOS's.
        self.as_dosbox_shows = as_dosbox_shows


def file_cases():
    """BRAMTOK FILE..., with the keyboard as standard input, which is not read:
    the driver would type Enter and Ctrl-Z into a line read of the console."""
    files = {"FIRST.TXT": numbered_lines(20), "SECOND.TXT": numbered_lines(20, first=21)}

    def named(tail, keys=b"", redirect_output=False, checks=()):
        options = ["--console-input", "--tail", tail, "--keys", keys.decode()]
        if redirect_output:
            options.append("--stdout-file")
        return Case(dosbox.Case(keys=keys, tail=tail, files=files,
                                redirect_output=redirect_output), options, checks)

    return {
        "file_named": named(" FIRST.TXT", checks=[exit_code_is(0)]),
        "two_files_named": named(" FIRST.TXT second.txt", keys=b" ", checks=[exit_code_is(0)]),
        "file_missing": named(" FIRST.TXT MISSING.TXT", checks=[exit_code_is(1)]),
        "usage_to_redirected_stdout": named(
            " /?", redirect_output=True,
            checks=[exit_code_is(0), output_file_is(b"BRAMTOK [FILE]...\r\n")]),
    }


def exit_code_is(code):
    def check(run):
        return [] if run.exit_code == code else [f"exit code {run.exit_code}, expected {code}"]

    return check


def output_file_is(expected):
    def check(run):
        got = run.files.get("OUT.TXT")
        return [] if got == expected else [f"OUT.TXT holds {got!r}, expected {expected!r}"]

    return check


def every_line_seen(marks):
    """Each mark is on a screen the user saw: at a pause above the banner's
    row, or anywhere at the end."""
    def check(run):
        texts = ["".join(chr(character) for character, _ in row)
                 for screen in run.screens[:-1] for row in screen.cells[:-1]]
        texts += ["".join(chr(character) for character, _ in row) for row in run.screens[-1].cells]
        return [f"{mark.decode()} is never seen" for mark in marks
                if not any(mark.decode() in text for text in texts)]

    return check


def type_ahead_thrown_away(run):
    return [] if run.buffer_empty else ["the typed-ahead keys are still in the BIOS buffer"]


CASES = {
    "pages_with_keys": Case(
        dosbox.Case(input=MIXED_TEXT, keys=b"ab"), ["--keys", "ab"], [exit_code_is(0)]),
    "page_filled_by_wrapping": Case(
        dosbox.Case(input=WRAPPING_TEXT, keys=b"x"), ["--keys", "x"], [exit_code_is(0)]),
    "stdout_redirected": Case(
        dosbox.Case(input=numbered_lines(30), keys=b" ", redirect_output=True),
        ["--keys", " ", "--stdout-file"], [exit_code_is(0), output_file_is(b"")]),
    "forty_columns": Case(
        dosbox.Case(input=numbered_lines(40, width=45), keys=b"qrs", video_mode=1),
        ["--keys", "qrs", "--width", "40"], [exit_code_is(0)]),
    "ctrl_z_ends": Case(
        dosbox.Case(input=b"before the mark\r\n\x1a" + numbered_lines(30)), [], [exit_code_is(0)]),
    "dos_1_refused": Case(
        dosbox.Case(input=numbered_lines(30), redirect_output=True, dos_version="1 0"),
        ["--dos", "1.0", "--stdout-file"], [exit_code_is(1), output_file_is(VERSION_MESSAGE)],
        # The simulated DOS 1 lacks 4Ch; DOSBox only reports another version.
        sim_ending="ended: dos 1 terminate"),
    "typed_text": Case(
        dosbox.Case(keys=TYPED_KEYS), ["--console-input", "--keys", sim_keys(TYPED_KEYS)],
        [exit_code_is(0)], as_dosbox_shows=ctrl_z_echoed_as_its_glyph),
    "tab_indented_lines": Case(
        dosbox.Case(input=TAB_LINES, keys=b" " * 5), ["--keys", " " * 5],
        [exit_code_is(0), every_line_seen(TAB_MARKS)]),
    "glyph_lines": Case(
        dosbox.Case(input=GLYPH_LINES, keys=b" " * 5), ["--keys", " " * 5],
        [exit_code_is(0), every_line_seen(GLYPH_MARKS)]),
    **{f"rows_{rows}": Case(
        dosbox.Case(input=LINES, keys=b" " * 4, scan_lines=scan_lines, font=font),
        ["--keys", " " * 4, "--rows", str(rows)], [exit_code_is(0), every_line_seen(LINE_MARKS)])
       for scan_lines, font, rows in TALL_MODES},
    # DOSBox's console read hands Ctrl-C over instead of acting on it.
    "ctrl_c_at_the_banner": Case(
        dosbox.Case(input=numbered_lines(100), keys=b"\x03"),
        ["--keys", "\\x03", "--key-read-passes-ctrl-c"], [exit_code_is(1)], banner_left=True),
    "type_ahead_thrown_away": Case(
        dosbox.Case(input=numbered_lines(30), keys=b" ", type_ahead=b"xyz"),
        ["--keys", " ", "--type-ahead", "xyz"], [exit_code_is(0), type_ahead_thrown_away]),
    **file_cases(),
}


def sim_blocks(sim, options, data, files=None):
    """bramtok-sim's screens paging `data`, with `files` (name -> bytes) on its
    drive."""
    with tempfile.TemporaryDirectory(prefix="bramtok-sim-") as folder:
        for name, bytes_ in (files or {}).items():
            path = os.path.join(folder, name)
            with open(path, "wb") as file:
                file.write(bytes_)
            options = [*options, "--disk", f"{name}={path}"]
        if data is None:  # typed: the keys are the data
            finished = subprocess.run([sim, *options], stdin=subprocess.DEVNULL,
                                      capture_output=True)
        else:
            text = os.path.join(folder, "standard-input")
            with open(text, "wb") as file:
                file.write(data)
            finished = subprocess.run([sim, *options, text], capture_output=True)
    blocks, tail = screen_text.parse_sim(finished.stdout.decode("utf-8"))
    return blocks, tail


def run_case(name, arguments):
    case = CASES[name]
    run = dosbox.run(case.dos_case, arguments.com, arguments.driver)
    return problems_of(case, run, arguments.sim, case.dos_case.input, case.dos_case.files)


def problems_of(case, run, sim, data, files=None):
    """What is wrong with `run`, held against bramtok-sim paging `data` where
    it is built."""
    problems = [problem for check in case.checks for problem in check(run)]
    if run.spare_waits:
        problems.append(f"{run.spare_waits} key waits more than the case has keys")
    if run.termination != 0:
        problems.append(f"termination type {run.termination}, expected 0 (normal)")
    recorded = [screen_text.from_screen(f"pause {number}", screen)
                for number, screen in enumerate(run.screens[:-1], 1)]
    recorded.append(screen_text.from_screen("end", run.screens[-1]))
    for block, screen in zip(recorded, run.screens):
        if block.title == "end" and case.banner_left:
            continue
        if any(attribute != 0x07 for row in screen.cells[:-1] for _, attribute in row):
            problems.append(f"{block.title}: rows 0-23 hold an attribute other than 07")
    if os.path.exists(sim):
        expected, tail = sim_blocks(sim, case.sim_options, data, files)
        if case.as_dosbox_shows:
            expected = case.as_dosbox_shows(expected)
        problems += screen_text.differences(expected, recorded)
        ending = case.sim_ending or f"ended: status {run.exit_code}"
        if ending not in tail:
            problems.append(f"bramtok-sim says {tail}, expected {ending!r}")
        for line in tail:
            if line.startswith("stdout file: "):
                written = ast.literal_eval("b" + line[len("stdout file: "):])
                problems += output_file_is(written)(run)
    else:
        print(f"note: {sim} not built, screens not compared")
    return problems


def main():
    if sys.argv[1:] == ["--list"]:
        print(";".join(CASES))
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--com", required=True)
    parser.add_argument("--driver", required=True)
    parser.add_argument("--sim", required=True)
    arguments = parser.parse_args()
    try:
        problems = run_case(arguments.case, arguments)
    except dosbox.DosboxUnavailable as error:
        problems = steps.skip(f"DOSBox cannot run here: {error}")
    return steps.ending(problems)


if __name__ == "__main__":
    sys.exit(main())
