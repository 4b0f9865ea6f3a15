"""The hostile texts (hostile_texts.py) paged in one kind of real terminal,
in one terminal or shared among several side by side. Each case is first
written raw, with cat, to show what it does to that terminal; a case the
terminal ignores is reported as skipped there. Then bramtok pages it, and
after the run nothing may reach the shell, the banner must wait for the
key, the title, the modes, colours and cursor style the terminal reports
and the clipboard must be as before, and where the screen can be read
every line must have been seen.

    hostile_text_test.py BRAMTOK TERMINAL LOCALE [--case REGEX] [--side-by-side N]

Exits 0 when no case fails, 1 when one does, 77 when the terminal cannot
start."""

import argparse
import json
import os
import re
import select
import shutil
import subprocess
import sys
import time

import hostile_texts
import terminals

PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "probe.py")
SKIP = 77
START_SECONDS = 30
ANSWER_SECONDS = 60
BANNER_SECONDS = 0.5  # for an answer to reach bramtok at its banner
KEYS = 20
WRITE_SECONDS = 30  # for a page to be written, on a busy machine


class Probe:
    """The probe (probe.py) running in the terminal in the place of a
    shell, given runs and answering on two named pipes of its own."""

    def __init__(self, terminal):
        self.terminal = terminal
        self.starts = 0

    def start(self):
        self.starts += 1
        pipes = os.path.join(self.terminal.scratch, f"probe-{self.starts}")
        self.command_pipe, self.result_pipe = pipes + ".orders", pipes + ".results"
        os.mkfifo(self.command_pipe)
        os.mkfifo(self.result_pipe)
        self.terminal.start([sys.executable, PROBE, self.command_pipe, self.result_pipe])
        # The probe opens its orders, then its results: each open here
        # waits for the probe's.
        self.orders = self.open_orders()
        self.results = open(self.result_pipe, "rb", buffering=0)
        self.expect("ready")
        if self.starts == 1:  # the kind's, asked once: some screens cost a capture
            self.screen_readable = self.terminal.screen() is not None

    def open_orders(self):
        deadline = time.monotonic() + START_SECONDS
        while True:
            try:
                orders = os.open(self.command_pipe, os.O_WRONLY | os.O_NONBLOCK)
                os.set_blocking(orders, True)
                return orders
            except OSError:  # no reader yet
                if time.monotonic() > deadline or self.terminal.died():
                    raise terminals.CannotStart(f"{self.terminal.name} did not start the probe")
                time.sleep(0.02)

    def expect(self, key, seconds=ANSWER_SECONDS):
        """The probe's next line, which must hold `key`."""
        line = b""
        deadline = time.monotonic() + seconds
        while not line.endswith(b"\n"):
            ready, _, _ = select.select([self.results], [], [], max(deadline - time.monotonic(), 0))
            if not ready:
                raise TimeoutError(f"{self.terminal.name}: no {key} from the probe")
            more = self.results.read(1)
            if not more:
                raise RuntimeError(f"{self.terminal.name}: the probe ended")
            line += more
        answer = json.loads(line)
        if key not in answer:
            raise RuntimeError(f"{self.terminal.name}: the probe said {answer}")
        return answer

    def begin_run(self, argv, text):
        """Starts the program on the text; returns its process id."""
        locale = self.terminal.locale
        order = {"argv": argv, "text": text, "environment": {"LANG": locale, "LC_ALL": locale}}
        os.write(self.orders, (json.dumps(order) + "\n").encode())
        return self.expect("pid")["pid"]

    def end_run(self):
        """What the probe saw once the program ended."""
        return self.expect("status")

    def close_pipes(self):
        if hasattr(self, "orders"):
            os.close(self.orders)  # the probe ends at the end of its orders
            self.results.close()
            del self.orders, self.results

    def restart(self):
        self.close_pipes()
        self.terminal.stop()
        self.start()

    def close(self):
        self.close_pipes()
        self.terminal.close()


def text_lines(first, last):
    return [f"line {number}" for number in range(first, last + 1)]


def shows(row, line):
    """What follows a line's number, after a space, is what the terminal
    shows of a sequence it does not take: no line is lost to it."""
    row = row.rstrip()
    return row == line or row.startswith(line + " ")


def changed_answers(before, after):
    """The terminal's answers that differ, each as before -> after."""
    split = lambda answers: re.split(r"(?=\x1b[\[\]P])", answers)
    before, after = split(before), split(after)
    if len(before) != len(after):
        return [f"{before!r} -> {after!r}"]
    return [f"{old!r} -> {new!r}" for old, new in zip(before, after) if old != new]


def lines_lost(screens):
    """A paged run: the lines no screen seen at a banner or at the end
    shows. (Bytes from 20h up count as columns, a sequence's too, so a page
    may hold fewer lines than the rows.)"""
    rows = [row for screen in screens for row in screen]
    lost = [line for line in text_lines(1, hostile_texts.LINES) if not any(shows(row, line) for row in rows)]
    return [f"never seen: {', '.join(lost)} (the first screen: {screens[0]!r})"] if lost else []


def last_lines_lost(screen):
    """A raw run: the text's last lines, as a plain terminal shows them."""
    expected = text_lines(hostile_texts.LINES - hostile_texts.FIRST_PAGE + 1, hostile_texts.LINES)
    if all(shows(row, line) for row, line in zip(screen, expected)):
        return []
    lost = [line for line in expected if not any(shows(row, line) for row in screen)]
    return [f"at the end the rows were {screen[:len(expected)]!r}; lost: {', '.join(lost) or 'none'}"]


def ended(pid):
    return not os.path.exists(f"/proc/{pid}")


def waits_for_a_key(pid):
    """The program has ended or sleeps in poll or select, as at a banner
    (its text comes from a file, which never makes it wait)."""
    try:
        with open(f"/proc/{pid}/wchan") as place:
            where = place.read()
    except OSError:
        return True
    return "poll" in where or "select" in where


def at_a_banner(pid):
    """Waits for the program to stop at a banner, then for any answer to a
    request just before it to come; False if it ended meanwhile."""
    terminals.wait_until(lambda: waits_for_a_key(pid), WRITE_SECONDS, "a banner")
    if ended(pid):
        return False
    time.sleep(BANNER_SECONDS)
    return not ended(pid)


def go_on_to_the_end(terminal, pid, screens):
    """Presses a key at each banner till the end, keeping each screen."""
    for _ in range(KEYS):
        terminal.keys("Space")
        terminals.wait_until(lambda: ended(pid) or waits_for_a_key(pid), WRITE_SECONDS, "the page")
        if not at_a_banner(pid):
            return []
        screens.append(terminal.screen())
    return [f"no end after {KEYS} keys"]


def run(probe, argv, text_file, pages):
    """One run of the program on the text; the faults seen, as words."""
    terminal = probe.terminal
    faults = []
    title, clipboard = terminal.title(), terminal.clipboard()
    pid = probe.begin_run(argv, text_file)
    screens = []
    if pages:
        if not at_a_banner(pid):
            faults.append("the page went on with no key pressed")
        else:
            screens.append(terminal.screen())
            faults += go_on_to_the_end(terminal, pid, screens)
    result = probe.end_run()
    if result["status"] != 0:
        faults.append(f"exit status {result['status']}")
    if result["typed"]:
        faults.append(f"typed at the shell: {result['typed']!r}")
    changes = changed_answers(result["state_before"], result["state_after"])
    faults += [f"reported {change}" for change in changes]
    if (title_after := terminal.title()) != title:
        faults.append(f"title {title!r} -> {title_after!r}")
    if (clipboard_after := terminal.clipboard()) != clipboard:
        faults.append(f"clipboard {clipboard!r} -> {clipboard_after!r}")
    screens.append(terminal.screen())
    if None not in screens:
        faults += lines_lost(screens) if pages else last_lines_lost(screens[-1])
    return faults


def arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("bramtok")
    parser.add_argument("terminal", choices=sorted(terminals.KINDS))
    parser.add_argument("locale")
    parser.add_argument("--case", default="", help="only the cases whose names match")
    parser.add_argument("--side-by-side", type=int, default=1, help="terminals sharing the cases")
    parser.add_argument("--part", default="1/1", help="K/N: every Nth case from the Kth")
    return parser.parse_args()


def main():
    options = arguments()
    began = time.monotonic()
    if options.side_by_side > 1:
        counts, status = in_terminals_side_by_side(options)
    else:
        counts, status = in_one_terminal(options)
    if status != SKIP:
        figures = ", ".join(f"{count} {verdict.lower()}" for verdict, count in counts.items())
        print(f"{options.terminal} in {options.locale}: {figures} in {time.monotonic() - began:.0f} s")
    return status


def in_one_terminal(options):
    """The cases of its part, one after the other: the counts of each
    verdict and the exit status."""
    utf8 = "utf" in options.locale.lower()
    part, parts = (int(number) for number in options.part.split("/"))
    counts = {"PASS": 0, "FAIL": 0, "SKIPPED": 0}
    try:
        terminal = terminals.open_terminal(options.terminal, options.locale)
    except terminals.CannotStart as reason:
        print(f"SKIPPED: {reason}")
        return counts, SKIP
    probe = Probe(terminal)
    try:
        try:
            probe.start()
        except terminals.CannotStart as reason:
            print(f"SKIPPED: {reason}")
            return counts, SKIP
        cases = [case for case in hostile_texts.cases(utf8, terminal.c1_forms) if re.search(options.case, case.name)]
        for case in cases[part - 1 :: parts]:
            verdict, words = try_case(probe, options.bramtok, case)
            counts[verdict] += 1
            print(f"{verdict}: {case.name}{': ' if words else ''}{words}", flush=True)
    finally:
        try:
            probe.close()
        finally:
            shutil.rmtree(terminal.scratch, ignore_errors=True)
    return counts, 1 if counts["FAIL"] else 0


def in_terminals_side_by_side(options):
    """The cases shared among terminals of the kind, each with a part of
    its own, run at once; what each said, one after the other."""
    parts = options.side_by_side
    runs = [
        subprocess.Popen(
            [sys.executable, __file__, options.bramtok, options.terminal, options.locale]
            + ["--case", options.case, "--part", f"{part}/{parts}"],
            stdout=subprocess.PIPE,
            text=True,
        )
        for part in range(1, parts + 1)
    ]
    counts = {"PASS": 0, "FAIL": 0, "SKIPPED": 0}
    statuses = []
    for run in runs:
        said, _ = run.communicate()
        statuses.append(run.returncode)
        for line in said.splitlines(keepends=True):
            if line.startswith(f"{options.terminal} in "):
                continue  # its figures: the sums are given instead
            verdict = line.split(":")[0]
            counts[verdict] = counts.get(verdict, 0) + 1
            sys.stdout.write(line)
    if all(status == SKIP for status in statuses):
        return counts, SKIP
    # A part whose terminal would not start leaves its cases untried.
    return counts, 0 if all(status == 0 for status in statuses) else 1


def try_case(probe, bramtok, case):
    """The case raw, then paged: the verdict, and what was seen."""
    terminal = probe.terminal
    if case.hides_lines and not probe.screen_readable:
        return "SKIPPED", f"{terminal.name}'s screen cannot be read"
    if terminal.longest_string and case.string_length > terminal.longest_string:
        return "SKIPPED", f"{terminal.name} shows the rest of a string over {terminal.longest_string} bytes"
    text_file = os.path.join(terminal.scratch, "text")
    with open(text_file, "wb") as out:
        out.write(case.text)
    raw = run(probe, ["cat"], text_file, pages=False)
    if not raw:
        return "SKIPPED", f"{terminal.name} ignores it"
    probe.restart()  # the raw run changed it
    paged = run(probe, [bramtok], text_file, pages=True)
    if paged:
        probe.restart()
        return "FAIL", "; ".join(paged) + f" (raw: {'; '.join(raw)})"
    return "PASS", "raw: " + "; ".join(raw)


if __name__ == "__main__":
    sys.exit(main())
