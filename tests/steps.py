"""What the Python tests share. Such a test is a script of steps, one step a
run: a function of the command line's arguments that gives the problems it
found, an empty list when it passed, or None when it cannot run here. The
exit status tells ctest: 0 passed, 1 failed, 77 skipped.

    import steps
    def check_this(arguments): ...
    if __name__ == "__main__":
        sys.exit(steps.main({"this": check_this}, add_options))"""

import argparse
import fcntl
import os
import pty
import select
import signal
import struct
import subprocess
import termios
import time

SKIPPED = 77


def skip(reason):
    """A step's result when it cannot run here, with the reason shown."""
    print(f"SKIPPED: {reason}")
    return None


def ending(problems):
    """Shows a step's problems; the exit status they make."""
    if problems is None:
        return SKIPPED
    for problem in problems:
        print(problem)
    return 1 if problems else 0


def main(steps, add_options, ready=None):
    """Runs the step named first on the command line, with the options that
    add_options(parser) declares. ready(arguments), where given, may end the
    run before the step with an exit status (a step that needs another's
    output, which is missing). Gives the exit status."""
    parser = argparse.ArgumentParser()
    parser.add_argument("step", choices=sorted(steps))
    add_options(parser)
    arguments = parser.parse_args()
    status = ready(arguments) if ready else None
    return status if status is not None else ending(steps[arguments.step](arguments))


def run(command, what=None, **options):
    """Runs `command` and shows what it wrote. Gives the finished process and
    the problem of a status other than 0, named `what` (the command line by
    default), in a list."""
    finished = subprocess.run(command, capture_output=True, text=True, **options)
    print(" ".join(command) + "\n" + finished.stdout + finished.stderr)
    if finished.returncode == 0:
        return finished, []
    return finished, [f"{what or ' '.join(command)} ended with status {finished.returncode}"]


# What bramtok shows at a pause, as the bytes of its output hold it.
BANNER = b"BRAMTOK - press any key to continue"


class Pty:
    """A program on a pseudo-terminal of 80x25 as its controlling terminal."""

    def __init__(self, argv, stdin_path=None, environment=None):
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            try:
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
                if stdin_path:
                    os.dup2(os.open(stdin_path, os.O_RDONLY), 0)
                os.execve(argv[0], argv, environment or os.environ)
            finally:
                os._exit(127)
        self.output = b""

    def read_until(self, wanted, timeout=10):
        """Reads the terminal until `wanted` is in its output or it closes."""
        deadline = time.monotonic() + timeout
        while wanted not in self.output and time.monotonic() < deadline:
            ready, _, _ = select.select([self.master], [], [], 0.1)
            if ready:
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:  # EIO: every descriptor of the terminal is closed
                    break
                if not chunk:
                    break
                self.output += chunk
        return wanted in self.output

    def type(self, keys):
        os.write(self.master, keys)

    def wait(self, timeout=10):
        """The exit status, or None when the program is still running."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.read_until(b"\0never\0", timeout=0.1)
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                os.close(self.master)
                return os.waitstatus_to_exitcode(status)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        os.close(self.master)
        return None
