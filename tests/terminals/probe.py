"""Runs inside a terminal in the place of a shell. It takes runs, one JSON
line each, on a command pipe: a program, a text for its standard input and a
locale. Before and after each run it asks the terminal for its modes,
colours and cursor style; after the run it reads, with the terminal in raw
mode, whatever the terminal typed that nobody asked for: what a shell would
have read as typed at its prompt. It answers on the result pipe, one JSON
line a run.

    probe.py COMMAND_PIPE RESULT_PIPE"""

import json
import os
import re
import select
import subprocess
import sys
import termios
import time
import tty

# Questions whose answers say how the terminal is set. A terminal leaves
# unanswered what it does not know; every terminal answers the primary
# device attributes, asked last, so its answer marks the end of the answers.
MODES = [1, 5, 6, 7, 25, 66, 1000, 1002, 1003, 1004, 1005, 1006, 1015, 1016, 1036, 1049, 2004]
STATE_QUESTIONS = (
    "".join(f"\x1b[?{mode}$p" for mode in MODES)
    + "\x1b[2$p\x1b[4$p\x1b[20$p"  # keyboard action, insert, new line
    + "\x1bP$q q\x1b\\"  # cursor style
    + "\x1b]10;?\x1b\\\x1b]11;?\x1b\\\x1b]12;?\x1b\\\x1b]4;1;?\x1b\\"
    + "\x1b[?4m"  # the modified-keys level
    + "\x1b[?u"  # the keyboard protocol's flags
)
CLEAR = "\x1b[H\x1b[2J"
END_MARK = "\x1b[c"
END_MARK_ANSWER = re.compile(rb"\x1b\[\?[0-9;]*c")
QUIET_SECONDS = 0.05
ANSWER_SECONDS = 5


def read_until_quiet(terminal, deadline_seconds):
    """What the terminal sends until the end mark's answer and a quiet
    moment after it, the last end mark's answer taken out."""
    received = b""
    deadline = time.monotonic() + deadline_seconds
    while time.monotonic() < deadline:
        marks = list(END_MARK_ANSWER.finditer(received))
        wait = QUIET_SECONDS if marks else deadline - time.monotonic()
        ready, _, _ = select.select([terminal], [], [], max(wait, 0))
        if not ready:
            if marks:
                last = marks[-1]
                return received[: last.start()] + received[last.end() :]
            continue
        received += os.read(terminal, 4096)
    return received + b"(no answer to the end mark)"


def ask(terminal, questions):
    """The answers, read in raw mode without echo; what was typed before
    the change of mode is kept, as a shell that starts reading would."""
    usual = termios.tcgetattr(terminal)
    tty.setraw(terminal, termios.TCSANOW)
    try:
        os.write(terminal, (questions + END_MARK).encode("latin-1"))
        return read_until_quiet(terminal, ANSWER_SECONDS)
    finally:
        termios.tcsetattr(terminal, termios.TCSANOW, usual)


def run(terminal, order):
    # Each run on a clear screen, from its top row, as after `clear`.
    state_before = ask(terminal, STATE_QUESTIONS + CLEAR)
    environment = dict(os.environ, **order.get("environment", {}))
    with open(order["text"], "rb") as text:
        program = subprocess.Popen(order["argv"], stdin=text, env=environment)
    yield {"pid": program.pid}
    status = program.wait()
    # Whatever came after the program's end, or it left unread: the shell's.
    typed = ask(terminal, "")
    state_after = ask(terminal, STATE_QUESTIONS)
    yield {
        "status": status,
        "typed": typed.decode("latin-1"),
        "state_before": state_before.decode("latin-1"),
        "state_after": state_after.decode("latin-1"),
    }


def main(command_pipe, result_pipe):
    terminal = os.open("/dev/tty", os.O_RDWR)
    with open(command_pipe) as orders, open(result_pipe, "w") as results:
        results.write(json.dumps({"ready": True}) + "\n")
        results.flush()
        for line in orders:
            for answer in run(terminal, json.loads(line)):
                results.write(json.dumps(answer) + "\n")
                results.flush()


if __name__ == "__main__":
    main(*sys.argv[1:])
