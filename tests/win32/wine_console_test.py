#!/usr/bin/env python3
"""bramtok.exe under Wine, in a tmux pane that Wine's console draws on.

    wine_console_test.py prefix   --prefix P                 makes the Wine prefix, timed
    wine_console_test.py cases    --prefix P --scratch S --exe E --probe X [--case NAME]...
    wine_console_test.py imports  --exe E --objdump O        kernel32.dll is the one import
    wine_console_test.py resource --exe E --version V        the version resource
    wine_console_test.py package  --prefix P --scratch S --zip Z --version V

Exit status 77 is a skip. Where Wine's console departs from Windows' own,
the case says so; the program follows Windows.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import time
import zipfile

BANNER = " -----------[ BRAMTOK - press any key to continue...ctl-c to exit ]-----------"
# What Windows' own Ctrl-C handling ends a console program with, and the
# low byte of it that Wine gives the shell as the exit status.
CTRL_C_EXIT = 0xC000013A
CTRL_C_SHELL_STATUS = CTRL_C_EXIT & 0xFF


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wine_environment(prefix):
    environment = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all")
    # No window of Wine's own: the console is the terminal the program runs in.
    environment.pop("DISPLAY", None)
    environment.pop("WAYLAND_DISPLAY", None)
    return environment


def make_prefix(arguments):
    if shutil.which("wine") is None:
        print("wine is missing (scripts/install-deps installs it)")
        return 77
    if os.path.exists(os.path.join(arguments.prefix, "system.reg")):
        print(f"Wine prefix {arguments.prefix}: already made")
        return 0
    start = time.monotonic()
    subprocess.run(["wineboot", "-i"], env=wine_environment(arguments.prefix), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wineserver", "-w"], env=wine_environment(arguments.prefix), check=True)
    print(f"Wine prefix {arguments.prefix}: made in {time.monotonic() - start:.1f} s")
    return 0


class Cell:
    __slots__ = ("character", "style")

    def __init__(self, character, style):
        self.character = character
        self.style = style


def parse_row(line):
    """The cells of one row of capture-pane -e, each with its (fg, bg, reverse)."""
    cells = []
    style = [None, None, False]
    i = 0
    while i < len(line):
        if line[i] == "\x1b" and line[i + 1:i + 2] == "[":
            end = i + 2
            while end < len(line) and not line[end].isalpha():
                end += 1
            if line[end] == "m":
                codes = [int(code) if code else 0 for code in line[i + 2:end].split(";")]
                apply_sgr(style, codes)
            i = end + 1
            continue
        cells.append(Cell(line[i], tuple(style)))
        i += 1
    return cells


def apply_sgr(style, codes):
    k = 0
    while k < len(codes):
        code = codes[k]
        if code == 0:
            style[:] = [None, None, False]
        elif code == 7:
            style[2] = True
        elif code == 27:
            style[2] = False
        elif 30 <= code <= 37 or 90 <= code <= 97:
            style[0] = code
        elif code == 39:
            style[0] = None
        elif 40 <= code <= 47 or 100 <= code <= 107:
            style[1] = code
        elif code == 49:
            style[1] = None
        elif code in (38, 48) and k + 2 < len(codes) and codes[k + 1] == 5:
            style[0 if code == 38 else 1] = (code, codes[k + 2])
            k += 2
        k += 1


# PC attribute 70h, black on light grey, as tmux is told it.
BAR_STYLE = (30, 47, False)


class Pane:
    """One tmux server of the test's own, a session at a time."""

    def __init__(self, scratch, prefix):
        self.scratch = scratch
        self.prefix = prefix
        self.server = f"bramtok-win32-{os.getpid()}"
        self.config = os.path.join(scratch, "tmux.conf")
        with open(self.config, "w") as config:
            config.write("set -g status off\nset -g history-limit 0\n")
        self.status_file = os.path.join(scratch, "status")

    def tmux(self, *words, capture=False):
        result = subprocess.run(["tmux", "-L", self.server, "-f", self.config, *words],
                                capture_output=True, text=True)
        if capture:
            return result.stdout
        return result.returncode

    def start(self, columns, rows, command):
        """Runs `command` by sh in the scratch folder, in a pane of that size."""
        self.tmux("kill-session", "-t", "run")
        if os.path.exists(self.status_file):
            os.remove(self.status_file)
        environment = f"WINEPREFIX='{self.prefix}' WINEDEBUG=-all DISPLAY= WAYLAND_DISPLAY="
        # The shell outlives a SIGINT that the terminal sends its group, which
        # Wine turns into the program's Ctrl-C where its console reads no keys.
        script = (f"trap : INT; cd '{self.scratch}' && export {environment} && {{ {command} ; }}; "
                  f"echo $? > '{self.status_file}'; exec sleep 3600")
        self.tmux("new-session", "-d", "-s", "run", "-x", str(columns), "-y", str(rows),
                  "sh", "-c", script)

    def rows(self):
        return self.tmux("capture-pane", "-p", "-t", "run", capture=True).split("\n")[:-1]

    def cells(self):
        text = self.tmux("capture-pane", "-p", "-e", "-t", "run", capture=True)
        return [parse_row(line) for line in text.split("\n")[:-1]]

    def keys(self, *keys):
        self.tmux("send-keys", "-t", "run", *keys)

    def literal(self, text):
        self.tmux("send-keys", "-t", "run", "-l", text)

    def resize(self, columns, rows):
        self.tmux("resize-window", "-t", "run", "-x", str(columns), "-y", str(rows))

    def wait_for(self, what, test, timeout=30):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if test():
                return
            time.sleep(0.2)
        raise Failure(f"timed out waiting for {what}; the pane shows:\n" + "\n".join(self.rows()))

    def status(self, timeout=30):
        self.wait_for("the end of the run", lambda: os.path.exists(self.status_file)
                      and open(self.status_file).read().strip() != "", timeout)
        return int(open(self.status_file).read())

    def still_running(self, seconds=1.5):
        time.sleep(seconds)
        return not os.path.exists(self.status_file)

    def close(self):
        self.tmux("kill-server")


def banner_shown(pane, row):
    rows = pane.rows()
    return len(rows) > row and rows[row].rstrip() == BANNER[:len(rows[row])].rstrip() and \
        "BRAMTOK" in rows[row]


def lines(prefix, first, last, end="\n"):
    return "".join(f"{prefix} {n}{end}" for n in range(first, last + 1))


def write_file(pane, name, text):
    with open(os.path.join(pane.scratch, name), "wb") as file:
        file.write(text.encode("latin-1") if isinstance(text, str) else text)


def expect_page(pane, rows, text_rows, first, prefix="line"):
    """The page's text rows show lines first.. and the banner is on the bottom row."""
    pane.wait_for(f"the banner after {prefix} {first + text_rows - 1}",
                  lambda: banner_shown(pane, rows - 1)
                  and pane.rows()[text_rows - 1].rstrip() == f"{prefix} {first + text_rows - 1}")
    shown = [row.rstrip() for row in pane.rows()]
    wanted = [f"{prefix} {n}" for n in range(first, first + text_rows)]
    check(shown[:text_rows] == wanted, f"rows {shown[:text_rows]}, not {wanted}")
    past_type_ahead()


def past_type_ahead():
    """A key sent as soon as the banner shows would be taken for one typed
    ahead: the key wait throws away what comes within its first 50 ms."""
    time.sleep(0.3)


def expect_banner_cells(pane, rows, columns):
    cells = pane.cells()
    banner = cells[rows - 1]
    text_style = cells[0][0].style
    width = min(columns, len(BANNER))
    check("".join(cell.character for cell in banner[:width]) == BANNER[:width],
          "the banner's characters")
    check(banner[0].style == text_style, f"column 0 in {banner[0].style}, not the text's")
    bar = [cell.style for cell in banner[1:min(columns, 78)]]
    check(all(style == BAR_STYLE for style in bar), f"the bar's cells in {set(bar)}")
    past = [cell.style for cell in banner[78:]]
    check(all(style != BAR_STYLE for style in past), "cells past column 77 in the bar")
    for number, row in enumerate(cells[:rows - 1]):
        check(all(cell.style != BAR_STYLE for cell in row), f"row {number} keeps a bar cell")


# Each case takes the pane and the paths it needs.


def case_pages(pane, paths, columns, rows):
    text_rows = 24 if rows >= 25 else rows - 1
    total = 3 * text_rows - 5
    write_file(pane, "text.txt", lines("line", 1, total))
    pane.start(columns, rows, f"wine '{paths.exe}' text.txt")
    for page in range(2):
        expect_page(pane, rows, text_rows, 1 + page * text_rows)
        expect_banner_cells(pane, rows, columns)
        pane.keys("Space" if page == 0 else "Enter")
    check(pane.status() == 0, "status")
    shown = [row.rstrip() for row in pane.rows()]
    last = shown.index(f"line {total}")
    tail = [f"line {n}" for n in range(total - last, total + 1)]
    check(shown[:last + 1] == tail, f"the last page shows {shown[:last + 1]}")
    check(all("BRAMTOK" not in row for row in shown), "the banner stays at the end")


def open_fifo(pane):
    """A FIFO in the scratch folder, held open for writing by the test: Wine
    reads a FIFO without a writer as at its end. Closing it ends the data."""
    fifo = os.path.join(pane.scratch, "fifo")
    if os.path.exists(fifo):
        os.remove(fifo)
    os.mkfifo(fifo)
    return os.open(fifo, os.O_RDWR)


def case_type_ahead(pane, paths):
    writer = open_fifo(pane)
    pane.start(80, 25, f"wine '{paths.exe}' fifo")
    time.sleep(3)  # Wine has started and waits on the FIFO
    pane.literal("abc")
    pane.keys("Enter")
    os.write(writer, lines("line", 1, 30).encode())
    os.close(writer)
    expect_page(pane, 25, 24, 1)
    check(pane.still_running(), "keys typed before the banner went on to the next page")
    check(banner_shown(pane, 24), "the banner went away without a key")
    pane.keys("x")
    check(pane.status() == 0, "status")


def case_keys(pane, paths):
    write_file(pane, "text.txt", lines("line", 1, 100))
    pane.start(80, 25, f"wine '{paths.exe}' text.txt")
    expect_page(pane, 25, 24, 1)
    # A character past the BMP comes as a surrogate pair: one key, one page.
    pane.literal("\U0001F600")
    expect_page(pane, 25, 24, 25)
    check(pane.still_running(), "the pair's second half went on to another page")
    check(pane.rows()[23].rstrip() == "line 48", "the pair's second half turned a page")
    for key, first in (("Escape", 49), ("F1", 73)):
        pane.keys(key)
        expect_page(pane, 25, 24, first)
    pane.keys("q")
    check(pane.status() == 0, "status")


def case_ctrl_z(pane, paths):
    write_file(pane, "text.txt", lines("line", 1, 10, "\r\n") + "\x1a" + lines("line", 11, 40))
    pane.start(80, 25, f"wine '{paths.exe}' text.txt")
    check(pane.status() == 0, "status")
    shown = [row.rstrip() for row in pane.rows()]
    check(shown[:10] == [f"line {n}" for n in range(1, 11)], f"rows {shown[:10]}")
    check(all(row == "" for row in shown[10:]), "text after the Ctrl-Z is shown")


def case_empty(pane, paths):
    write_file(pane, "empty.txt", "")
    pane.start(80, 25, f"wine '{paths.exe}' empty.txt")
    check(pane.status() == 0, "status")
    check(all(row.strip() == "" for row in pane.rows()), "something is shown")


def case_two_files(pane, paths):
    write_file(pane, "a.txt", lines("a", 1, 20))
    write_file(pane, "b.txt", lines("b", 1, 20))
    pane.start(80, 25, f"wine '{paths.exe}' a.txt b.txt")
    pane.wait_for("the banner", lambda: banner_shown(pane, 24))
    past_type_ahead()
    shown = [row.rstrip() for row in pane.rows()]
    check(shown[:24] == [f"a {n}" for n in range(1, 21)] + [f"b {n}" for n in range(1, 5)],
          f"the files as one text: {shown[:24]}")
    pane.keys("Space")
    check(pane.status() == 0, "status")
    check(pane.rows()[23].rstrip() == "b 20", "the second file's end")


def case_refused(pane, paths, operands, wanted_in_error):
    write_file(pane, "text.txt", lines("line", 1, 30))
    pane.start(80, 25, f"wine '{paths.exe}' {operands} 2> error.txt")
    check(pane.status() == 1, "status")
    error = open(os.path.join(pane.scratch, "error.txt"), "rb").read().decode()
    check(error.count("\n") == 1 and wanted_in_error in error, f"standard error: {error!r}")
    check(all("line" not in row for row in pane.rows()), "something was paged")


def case_usage(pane, paths, redirected):
    target = "> usage.txt" if redirected else ""
    pane.start(80, 25, f"wine '{paths.exe}' /? {target}")
    check(pane.status() == 0, "status")
    if redirected:
        text = open(os.path.join(pane.scratch, "usage.txt"), "rb").read()
        check(text == b"BRAMTOK [FILE]...\r\n", f"standard output: {text!r}")
    else:
        check(pane.rows()[0].rstrip() == "BRAMTOK [FILE]...", "the usage line")


def case_standard_input(pane, paths, how):
    # Wine's console reads no keys when standard input is redirected (its
    # host reads /dev/null): the run is followed to its first banner and
    # ended there by Ctrl-C. On Windows the keys come from CONIN$ all the same.
    write_file(pane, "text.txt", lines("line", 1, 60))
    command = {"file": f"wine '{paths.exe}' < text.txt",
               "pipe": f"cat text.txt | wine '{paths.exe}'"}[how]
    pane.start(80, 25, command)
    expect_page(pane, 25, 24, 1)
    expect_banner_cells(pane, 25, 80)
    pane.keys("C-c")
    check(pane.status() == CTRL_C_SHELL_STATUS, "the status of a run ended by Ctrl-C")


def case_typed_text(pane, paths):
    # The console echoes the line, then the pager shows it. Wine's line input
    # drops a typed Ctrl-Z, which on Windows ends the typed text: the run is
    # ended by Ctrl-C.
    pane.start(80, 25, f"wine '{paths.exe}'")
    time.sleep(3)
    for words in ("typed words", "more words"):
        pane.literal(words)
        pane.keys("Enter")
        pane.wait_for(f"{words!r} paged",
                      lambda: [row.rstrip() for row in pane.rows()].count(words) == 2)
    pane.keys("C-c")
    check(pane.status() == CTRL_C_SHELL_STATUS, "the status of a run ended by Ctrl-C")


def case_copy_through(pane, paths, how):
    data = bytes(range(256)) + b"after\r\nthe end\n" + b"\x1a" * 3 + b"tail"
    write_file(pane, "data.bin", data)
    command = {"file": f"wine '{paths.exe}' data.bin > out.bin",
               "stdin": f"wine '{paths.exe}' < data.bin > out.bin",
               "pipe": f"cat data.bin | wine '{paths.exe}' | cat > out.bin",
               "two": f"wine '{paths.exe}' data.bin data.bin > out.bin"}[how]
    pane.start(80, 25, command)
    check(pane.status() == 0, "status")
    copied = open(os.path.join(pane.scratch, "out.bin"), "rb").read()
    wanted = data * 2 if how == "two" else data
    check(copied == wanted, f"{len(copied)} bytes copied, not the {len(wanted)} given")


def case_write_failure(pane, paths):
    write_file(pane, "text.txt", lines("line", 1, 30))
    pane.start(80, 25, f"wine '{paths.exe}' text.txt > /dev/full 2> error.txt")
    check(pane.status() == 1, "status")
    error = open(os.path.join(pane.scratch, "error.txt"), "rb").read().decode()
    check(error.count("\n") == 1 and "cannot write" in error, f"standard error: {error!r}")


def console_report(pane):
    report = open(os.path.join(pane.scratch, "report.txt")).read().split("\n")
    return {line.split(":")[0]: line for line in report if line}


def case_ctrl_c(pane, paths, where):
    shutil.copy(paths.exe, os.path.join(pane.scratch, "bramtok.exe"))
    probe = f"wine '{paths.probe}' report.txt"
    if where == "banner":
        write_file(pane, "text.txt", lines("line", 1, 60))
        pane.start(80, 25, f"{probe} bramtok.exe text.txt")
        expect_page(pane, 25, 24, 1)
    else:
        # Mid-page, in text that changes the colours where the console reads
        # escape sequences: the console gets back the attribute it had.
        writer = open_fifo(pane)
        pane.start(80, 25, f"{probe} --escapes bramtok.exe fifo")
        os.write(writer, b"\x1b[31;44mred on blue\n" * 10)
        pane.wait_for("the text", lambda: pane.rows()[9].rstrip() == "red on blue")
    pane.keys("C-c")
    check(pane.status() == 0, "the probe's status")
    if where != "banner":
        os.close(writer)
    report = console_report(pane)
    check("status" in report, f"the probe's report: {report}")
    check(report["status"] == f"status: {CTRL_C_EXIT:x}", report["status"])
    before = report["before"].split(": ", 1)[1]
    after = report["after"].split(": ", 1)[1]
    check(before == after, f"the console was {before}, and is {after}")


def case_escape_text(pane, paths):
    # Where the console reads escape sequences, the text passes the
    # allow-list: its colours reach the console, while a title string, a
    # screen erasure and a cursor move, which would hide lines 1 to 20, do not.
    shutil.copy(paths.exe, os.path.join(pane.scratch, "bramtok.exe"))
    text = lines("line", 1, 60).replace("line 3\n", "\x1b[31mline 3\x1b[0m\n")
    text = text.replace("line 10\n", "line 10\x1b]0;retitled\x07\n")
    text = text.replace("line 20\n", "line 20\x1b[2J\x1b[H\n")
    write_file(pane, "text.txt", text)
    pane.start(80, 25, f"wine '{paths.probe}' report.txt --escapes bramtok.exe text.txt")
    expect_page(pane, 25, 24, 1)
    row = pane.cells()[2]
    check(all(cell.style[0] == 31 for cell in row[:6]), "line 3 in red")
    for first in (25, 49):
        pane.keys("Space")
        if first == 25:
            expect_page(pane, 25, 24, first)
    check(pane.status() == 0, "the probe's status")
    check(console_report(pane)["status"] == "status: 0", "bramtok's status")


def case_resize(pane, paths):
    # Wine's console follows neither its terminal's size nor sends a
    # window-size event: the probe resizes the console through the console
    # API, as a user resizing the window on Windows does. The size is read at
    # each page, since a resize need not send an event.
    shutil.copy(paths.exe, os.path.join(pane.scratch, "bramtok.exe"))
    write_file(pane, "text.txt", lines("line", 1, 100))
    pane.start(80, 25, f"wine '{paths.probe}' report.txt --resize 80 20 bramtok.exe text.txt")
    expect_page(pane, 25, 24, 1)
    resize_now = os.path.join(pane.scratch, "resize-now")
    open(resize_now, "w").close()
    pane.wait_for("the resize", lambda: not os.path.exists(resize_now))
    time.sleep(1)
    # Wine redraws its terminal after the resize only where the cells change:
    # what was beyond them on a row may stay in the pane.
    for first in (25, 44):
        pane.keys("Space")
        page = [f"line {n}" for n in range(first, first + 19)] + [BANNER]
        pane.wait_for(f"a page of 19 lines from line {first}",
                      lambda: all(row.startswith(wanted) for row, wanted in
                                  zip(pane.rows()[-20:], page)))
        past_type_ahead()
    pane.keys("C-c")
    check(pane.status() == 0, "the probe's status")


CASES = {
    "pages_80x25": lambda pane, paths: case_pages(pane, paths, 80, 25),
    "pages_lower_window_80x20": lambda pane, paths: case_pages(pane, paths, 80, 20),
    "pages_40_columns": lambda pane, paths: case_pages(pane, paths, 40, 25),
    "type_ahead_thrown_away": case_type_ahead,
    "keys_alike_and_a_pair_whole": case_keys,
    "ctrl_z_ends": case_ctrl_z,
    "empty_input": case_empty,
    "two_files_as_one_text": case_two_files,
    "missing_file": lambda pane, paths: case_refused(pane, paths, "missing.txt", "missing.txt"),
    "missing_file_after_one_that_opens":
        lambda pane, paths: case_refused(pane, paths, "text.txt missing.txt", "missing.txt"),
    "unknown_option": lambda pane, paths: case_refused(pane, paths, "text.txt /x", "/x"),
    "usage_among_files": lambda pane, paths: case_refused(pane, paths, "/? text.txt", "/?"),
    "usage": lambda pane, paths: case_usage(pane, paths, False),
    "usage_redirected": lambda pane, paths: case_usage(pane, paths, True),
    "standard_input_from_a_file": lambda pane, paths: case_standard_input(pane, paths, "file"),
    "standard_input_from_a_pipe": lambda pane, paths: case_standard_input(pane, paths, "pipe"),
    "standard_input_typed": case_typed_text,
    "copy_through_file": lambda pane, paths: case_copy_through(pane, paths, "file"),
    "copy_through_stdin": lambda pane, paths: case_copy_through(pane, paths, "stdin"),
    "copy_through_pipe": lambda pane, paths: case_copy_through(pane, paths, "pipe"),
    "copy_through_two_files": lambda pane, paths: case_copy_through(pane, paths, "two"),
    "copy_through_write_failure": case_write_failure,
    "ctrl_c_at_the_banner": lambda pane, paths: case_ctrl_c(pane, paths, "banner"),
    "ctrl_c_mid_page": lambda pane, paths: case_ctrl_c(pane, paths, "mid-page"),
    "resize": case_resize,
    "escape_text_through_the_allow_list": case_escape_text,
}


def run_cases(arguments):
    for tool in ("wine", "tmux"):
        if shutil.which(tool) is None:
            print(f"{tool} is missing (scripts/install-deps installs it)")
            return 77
    names = arguments.case or list(CASES)
    os.makedirs(arguments.scratch, exist_ok=True)
    pane = Pane(arguments.scratch, arguments.prefix)
    failed = []
    try:
        for name in names:
            start = time.monotonic()
            try:
                CASES[name](pane, arguments)
                print(f"ok    {name} ({time.monotonic() - start:.1f} s)", flush=True)
            except Failure as failure:
                failed.append(name)
                print(f"FAIL  {name}: {failure}", flush=True)
    finally:
        pane.close()
        subprocess.run(["wineserver", "-k"], env=wine_environment(arguments.prefix))
    if failed:
        print(f"{len(failed)} of {len(names)} cases failed: {' '.join(failed)}")
        return 1
    return 0


def check_imports(arguments):
    dump = subprocess.run([arguments.objdump, "-p", arguments.exe], capture_output=True,
                          text=True, check=True).stdout
    dlls = [line.split(":", 1)[1].strip().lower() for line in dump.split("\n")
            if "DLL Name:" in line]
    if dlls != ["kernel32.dll"]:
        print(f"bramtok.exe imports {dlls}, not kernel32.dll alone")
        return 1
    return 0


def check_resource(arguments):
    image = open(arguments.exe, "rb").read()
    signature = image.find(struct.pack("<I", 0xFEEF04BD))
    if signature < 0:
        print("no version resource")
        return 1
    major, minor, patch = (int(part) for part in arguments.version.split("."))
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<4I", image, signature + 8)
    wanted = ((major << 16) | minor, patch << 16)
    if (file_ms, file_ls) != wanted or (product_ms, product_ls) != wanted:
        print(f"the version resource gives {file_ms:x}.{file_ls:x}, not {arguments.version}")
        return 1
    for name in ("FileVersion", "ProductVersion"):
        text = f"{name}\0".encode("utf-16-le")
        at = image.find(text)
        if at < 0:
            print(f"no {name} string")
            return 1
        value = image[at + len(text):at + len(text) + 64].decode("utf-16-le", "replace")
        if arguments.version not in value:
            print(f"{name} is not {arguments.version}")
            return 1
    return 0


def check_package(arguments):
    with zipfile.ZipFile(arguments.zip) as package:
        names = sorted(package.namelist())
        if names != ["LICENSE.txt", "bramtok.exe", "bramtok.txt"]:
            print(f"the package holds {names}")
            return 1
        folder = os.path.join(arguments.scratch, "unpacked")
        shutil.rmtree(folder, ignore_errors=True)
        package.extractall(folder)
    for text in ("LICENSE.txt", "bramtok.txt"):
        content = open(os.path.join(folder, text), "rb").read()
        if b"\n" in content.replace(b"\r\n", b""):
            print(f"{text} has a line end without CR")
            return 1
    if shutil.which("wine") is None:
        print("wine is missing: the package's program is not run")
        return 77
    # The packaged program, run from its folder: the usage line, then a file copied through.
    environment = wine_environment(arguments.prefix)
    usage = subprocess.run(["wine", "bramtok.exe", "/?"], cwd=folder, env=environment,
                           capture_output=True)
    copied = subprocess.run(["wine", "bramtok.exe", "LICENSE.txt"], cwd=folder, env=environment,
                            capture_output=True)
    subprocess.run(["wineserver", "-k"], env=environment)
    if usage.returncode != 0 or usage.stdout != b"BRAMTOK [FILE]...\r\n":
        print(f"bramtok.exe /? gives {usage.returncode} and {usage.stdout!r}")
        return 1
    licence = open(os.path.join(folder, "LICENSE.txt"), "rb").read()
    if copied.returncode != 0 or copied.stdout != licence:
        print(f"bramtok.exe LICENSE.txt gives {copied.returncode} and no copy of it")
        return 1
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("step", choices=["prefix", "cases", "imports", "resource", "package"])
    parser.add_argument("--prefix")
    parser.add_argument("--scratch")
    parser.add_argument("--exe")
    parser.add_argument("--probe")
    parser.add_argument("--objdump")
    parser.add_argument("--version")
    parser.add_argument("--zip")
    parser.add_argument("--case", action="append", choices=list(CASES))
    arguments = parser.parse_args()
    for name in ("prefix", "scratch", "exe", "probe", "zip"):
        if getattr(arguments, name):
            setattr(arguments, name, os.path.abspath(getattr(arguments, name)))
    steps = {"prefix": make_prefix, "cases": run_cases, "imports": check_imports,
             "resource": check_resource, "package": check_package}
    return steps[arguments.step](arguments)


if __name__ == "__main__":
    sys.exit(main())
