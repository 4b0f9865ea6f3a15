"""The terminals people use, each started on a display or a socket of its
own with the probe (probe.py) in the place of a shell: one way for every
kind to start it, hand the probe a run, type a key, read the title and,
where the terminal lets one, the screen, and end it."""

import ctypes
import ctypes.util
import fcntl
import json
import os
import pty
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time

PROBE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "probe.py")
COLUMNS, ROWS = 80, 25
TITLE = "hostile-text-probe"
START_SECONDS = 30
ANSWER_SECONDS = 60


class CannotStart(Exception):
    """The terminal is missing or would not start: the test is skipped."""


def wait_until(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise TimeoutError(what)
        time.sleep(0.02)


class Terminal:
    """A terminal running the probe. Each kind gives `launch`, `type_key`,
    `title` and, where it can, `screen` (the rows as text) and `clipboard`.
    `start` and `stop` start and end the terminal; `close` ends whatever
    else it needs (an X server)."""

    programs = ()
    longest_string = None  # the longest the terminal takes whole, if bounded
    c1_forms = True  # whether its screen is a guide to C1 controls

    def __init__(self, scratch, locale):
        for program in self.programs:
            if not shutil.which(program):
                raise CannotStart(f"{program} is not installed")
        self.scratch = scratch
        self.locale = locale
        self.environment = dict(os.environ, LANG=locale, LC_ALL=locale)
        for name in ("TMUX", "STY", "WINDOWID", "COLORTERM", "VTE_VERSION"):
            self.environment.pop(name, None)
        self.starts = 0
        self.processes = []

    def start(self):
        self.starts += 1
        pipes = os.path.join(self.scratch, f"probe-{self.starts}")
        self.command_pipe, self.result_pipe = pipes + ".orders", pipes + ".results"
        os.mkfifo(self.command_pipe)
        os.mkfifo(self.result_pipe)
        probe = [sys.executable, PROBE, self.command_pipe, self.result_pipe]
        self.launch(probe)
        # The probe opens its orders, then its results: each open here
        # waits for the probe's.
        self.orders = self.open_orders()
        self.results = open(self.result_pipe, "rb", buffering=0)
        self.expect("ready")
        self.after_start()

    def open_orders(self):
        deadline = time.monotonic() + START_SECONDS
        while True:
            try:
                orders = os.open(self.command_pipe, os.O_WRONLY | os.O_NONBLOCK)
                os.set_blocking(orders, True)
                return orders
            except OSError:  # no reader yet
                if time.monotonic() > deadline or self.died():
                    raise CannotStart(f"{self.name} did not start the probe")
                time.sleep(0.02)

    def died(self):
        return any(process.poll() is not None for process in self.processes)

    def expect(self, key, seconds=ANSWER_SECONDS):
        """The probe's next line, which must hold `key`."""
        line = b""
        deadline = time.monotonic() + seconds
        while not line.endswith(b"\n"):
            ready, _, _ = select.select([self.results], [], [], max(deadline - time.monotonic(), 0))
            if not ready:
                raise TimeoutError(f"{self.name}: no {key} from the probe")
            more = self.results.read(1)
            if not more:
                raise RuntimeError(f"{self.name}: the probe ended")
            line += more
        answer = json.loads(line)
        if key not in answer:
            raise RuntimeError(f"{self.name}: the probe said {answer}")
        return answer

    def begin_run(self, argv, text):
        """Starts the program on the text; returns its process id."""
        order = {"argv": argv, "text": text, "environment": {"LANG": self.locale, "LC_ALL": self.locale}}
        os.write(self.orders, (json.dumps(order) + "\n").encode())
        return self.expect("pid")["pid"]

    def end_run(self):
        """What the probe saw once the program ended."""
        return self.expect("status")

    def after_start(self):
        """Finds what the kind needs once the probe runs."""

    def screen(self):
        """The rows, or None where the terminal's screen cannot be read."""
        return None

    def clipboard(self):
        """What the clipboard holds, or None where it cannot be read."""
        return None

    def restart(self):
        self.stop()
        self.start()

    def stop(self):
        if hasattr(self, "orders"):
            os.close(self.orders)  # the probe ends at the end of its orders
            self.results.close()
            del self.orders, self.results
        self.end()
        for process in self.processes:
            end_process(process)
        self.processes = []

    def end(self):
        """Ends what `launch` started beyond the processes it spawned."""

    def close(self):
        self.stop()

    def output_of(self, argv, timeout=30):
        """What a command run in the terminal's environment writes."""
        return subprocess.run(
            argv, env=self.environment, capture_output=True, text=True, timeout=timeout
        ).stdout

    def spawn(self, argv, display=subprocess.DEVNULL):
        """Starts a program of the terminal's, its standard streams on the
        display given (by default none)."""
        process = subprocess.Popen(
            argv,
            env=self.environment,
            stdin=display,
            stdout=display,
            stderr=display,
            start_new_session=True,
        )
        self.processes.append(process)
        return process


def throw_away(reading):
    try:
        while os.read(reading, 65536):
            pass
    except OSError:
        pass
    finally:
        os.close(reading)


def end_process(process):
    if process.poll() is None:
        os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(5)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


class XServer:
    """An Xvfb on a display number it picks itself among the free ones."""

    def __init__(self):
        if not shutil.which("Xvfb"):
            raise CannotStart("Xvfb is not installed (xvfb)")
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
            pass_fds=[write_end],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            start_new_session=True,
        )
        os.close(write_end)
        with os.fdopen(read_end) as display:
            number = display.readline().strip()
        if not number:
            end_process(self.process)
            raise CannotStart("Xvfb did not start")
        self.display = ":" + number

    def end(self):
        end_process(self.process)


class XTerminal(Terminal):
    """A terminal on an X server of its own; keys come through the XTEST
    extension to the focused window, as from a keyboard."""

    command = ()
    window_search = ("--name", f"^{TITLE}$")

    def __init__(self, scratch, locale):
        self.programs = (self.command[0], "xdotool", "xclip")
        super().__init__(scratch, locale)
        self.x_server = XServer()
        self.environment["DISPLAY"] = self.x_server.display

    def launch(self, probe):
        self.spawn([*self.command, *probe])

    def xdotool(self, *arguments):
        """Its output; nothing when it fails or waits too long."""
        try:
            return self.output_of(["xdotool", *arguments]).strip()
        except subprocess.TimeoutExpired:
            return ""

    def after_start(self):
        found = self.xdotool("search", "--sync", "--onlyvisible", *self.window_search)
        if not found:
            raise CannotStart(f"{self.name}: no window")
        self.window = found.split()[0]
        self.xdotool("windowfocus", "--sync", self.window)

    def type_key(self):
        self.xdotool("windowfocus", "--sync", self.window)
        self.xdotool("key", "space")

    def title(self):
        return self.xdotool("getwindowname", self.window)

    def clipboard(self):
        try:
            return subprocess.run(
                ["xclip", "-o", "-selection", "clipboard"],
                env=self.environment,
                capture_output=True,
                timeout=5,
            ).stdout
        except (OSError, subprocess.TimeoutExpired):
            return None

    def close(self):
        self.stop()
        self.x_server.end()


class Xterm(XTerminal):
    name = "xterm"
    command = ("xterm", "-T", TITLE, "-geometry", f"{COLUMNS}x{ROWS}", "-e")


class XfceTerminal(XTerminal):
    name = "xfce4-terminal"
    command = (
        "xfce4-terminal",
        "--disable-server",
        "--hide-menubar",
        "--hide-toolbar",
        "--hide-scrollbar",
        f"--geometry={COLUMNS}x{ROWS}",
        "-x",
    )
    # Given a title, it keeps it whatever the text sets: it is left its own.
    window_search = ("--class", "^Xfce4-terminal$")


class Urxvt(XTerminal):
    name = "urxvt"
    command = ("urxvt", "-title", TITLE, "-geometry", f"{COLUMNS}x{ROWS}", "-e")


class St(XTerminal):
    name = "st"
    command = ("st", "-t", TITLE, "-g", f"{COLUMNS}x{ROWS}", "-e")


class Mlterm(XTerminal):
    name = "mlterm"
    command = ("mlterm", "-T", TITLE, "-g", f"{COLUMNS}x{ROWS}", "-e")


class Tmux(Terminal):
    """A tmux server on a socket of its own, its window detached."""

    name = "tmux"
    programs = ("tmux",)

    def launch(self, probe):
        self.socket = os.path.join(self.scratch, f"tmux-{self.starts}")
        command = " ".join(f"'{word}'" for word in probe)
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", str(COLUMNS), "-y", str(ROWS), command)

    def tmux(self, *arguments):
        return self.output_of(["tmux", "-S", self.socket, *arguments])

    def type_key(self):
        self.tmux("send-keys", " ")

    def title(self):
        return self.tmux("display", "-p", "#{pane_title}").strip()

    def screen(self):
        return self.tmux("capture-pane", "-p").split("\n")[:ROWS]

    def end(self):
        self.tmux("kill-server")


class GnuScreen(Terminal):
    """GNU screen with its sockets in a folder of the test's own."""

    name = "screen"
    programs = ("screen",)
    # Its string buffer: the rest of a longer string is shown as text.
    longest_string = 768

    def launch(self, probe):
        folder = os.path.join(self.scratch, "screen-sockets")
        os.makedirs(folder, mode=0o700, exist_ok=True)
        self.environment.update(SCREENDIR=folder, TERM="vt100")
        self.screen_name = f"probe{self.starts}"
        settings = os.path.join(self.scratch, "screenrc")
        with open(settings, "w") as out:
            out.write("startup_message off\ndeflogin off\nmsgwait 0\nmsgminwait 0\nvbell off\n")
        # A detached screen sizes its window 80x24 whatever it is told: it
        # is attached to a pseudo-terminal of the size wanted, whose output
        # nobody reads but a thread that throws it away.
        display, display_end = pty.openpty()
        fcntl.ioctl(display_end, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        self.spawn(["screen", "-S", self.screen_name, "-c", settings, *probe], display=display_end)
        os.close(display_end)
        threading.Thread(target=throw_away, args=(display,), daemon=True).start()

    def screen_command(self, *arguments):
        return self.output_of(["screen", "-S", self.screen_name, *arguments])

    def type_key(self):
        self.screen_command("-X", "stuff", " ")

    def title(self):
        return self.screen_command("-Q", "title").strip()

    def screen(self):
        copy = os.path.join(self.scratch, "hardcopy")
        if os.path.exists(copy):
            os.remove(copy)
        self.screen_command("-X", "hardcopy", copy)
        wait_until(lambda: os.path.exists(copy), 10, "screen's hardcopy")
        time.sleep(0.05)
        with open(copy, encoding="latin-1") as rows:
            return (rows.read().split("\n") + [""] * ROWS)[:ROWS]

    def end(self):
        self.screen_command("-X", "quit")


ANSWER_CALLBACK = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_size_t, ctypes.c_void_p)


class VTermRect(ctypes.Structure):
    _fields_ = [(name, ctypes.c_int) for name in ("start_row", "end_row", "start_col", "end_col")]


class Libvterm(Terminal):
    """libvterm's screen, fed here from a pseudo-terminal of our own: its
    answers go back as typed, and every row can be read."""

    name = "libvterm"
    # In UTF-8 it drops the character before U+0080-U+009F and shows what
    # follows: what it shows of them tells nothing.
    c1_forms = False

    def __init__(self, scratch, locale):
        super().__init__(scratch, locale)
        found = ctypes.util.find_library("vterm")
        if not found:
            raise CannotStart("libvterm is not installed (libvterm0)")
        self.library = ctypes.CDLL(found)
        self.library.vterm_new.restype = ctypes.c_void_p
        self.library.vterm_obtain_screen.restype = ctypes.c_void_p
        self.library.vterm_obtain_screen.argtypes = [ctypes.c_void_p]
        self.library.vterm_input_write.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
        self.library.vterm_output_set_callback.argtypes = [ctypes.c_void_p, ANSWER_CALLBACK, ctypes.c_void_p]
        self.library.vterm_screen_get_text.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t, VTermRect]
        self.library.vterm_screen_get_text.restype = ctypes.c_size_t
        self.lock = threading.Lock()

    def launch(self, probe):
        self.vterm = self.library.vterm_new(ROWS, COLUMNS)
        self.library.vterm_set_utf8(ctypes.c_void_p(self.vterm), int("utf" in self.locale.lower()))
        self.vterm_screen = self.library.vterm_obtain_screen(self.vterm)
        self.library.vterm_screen_reset(ctypes.c_void_p(self.vterm_screen), 1)
        self.master, terminal_end = pty.openpty()
        fcntl.ioctl(terminal_end, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        self.environment["TERM"] = "xterm"
        # The probe's controlling terminal: setsid comes before this hook.
        process = subprocess.Popen(
            probe,
            env=self.environment,
            stdin=terminal_end,
            stdout=terminal_end,
            stderr=subprocess.DEVNULL,
            start_new_session=True,
            preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0),
        )
        self.processes.append(process)
        os.close(terminal_end)
        # libvterm's answers, as it makes them: its own buffer is small.
        master = self.master
        self.answer = ANSWER_CALLBACK(lambda bytes, size, user: os.write(master, ctypes.string_at(bytes, size)))
        self.library.vterm_output_set_callback(ctypes.c_void_p(self.vterm), self.answer, None)
        self.pump = threading.Thread(target=self.feed, args=(self.master, self.vterm), daemon=True)
        self.pump.start()

    def feed(self, master, vterm):
        """What the probe writes, into libvterm."""
        while True:
            try:
                written = os.read(master, 65536)
            except OSError:
                written = b""
            if not written:
                break
            with self.lock:
                self.library.vterm_input_write(ctypes.c_void_p(vterm), written, len(written))

    def type_key(self):
        os.write(self.master, b" ")

    def title(self):
        return None

    def screen(self):
        rows = []
        text = ctypes.create_string_buffer(COLUMNS * 4)
        with self.lock:
            for row in range(ROWS):
                rect = VTermRect(row, row + 1, 0, COLUMNS)
                size = self.library.vterm_screen_get_text(ctypes.c_void_p(self.vterm_screen), text, len(text), rect)
                rows.append(text.raw[:size].decode("utf-8", "replace"))
        return rows

    def end(self):
        for process in self.processes:
            end_process(process)
        os.close(self.master)
        self.pump.join(5)
        self.library.vterm_free(ctypes.c_void_p(self.vterm))


KINDS = {kind.name: kind for kind in (Xterm, XfceTerminal, Urxvt, St, Mlterm, Tmux, GnuScreen, Libvterm)}


def open_terminal(name, locale):
    """A terminal of the kind named, not yet started, in a scratch folder."""
    scratch = tempfile.mkdtemp(prefix="terminal-")
    try:
        return KINDS[name](scratch, locale)
    except BaseException:
        shutil.rmtree(scratch, ignore_errors=True)
        raise
