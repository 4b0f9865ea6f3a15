"""The terminals the tests use, each started on a display, a socket or a
pseudo-terminal of its own: one way for every kind to start it with a
command, type into it, read its screen and title where it lets them be
read, resize it and end it.

    terminal = open_terminal("tmux", "C.UTF-8")
    terminal.start(["dash", "-i"], plain=True)
    terminal.keys("echo hi", "Enter")
    rows = terminal.screen()
    terminal.close()

Keys are text, or one of the names in KEY_NAMES, or C-x for a control key.
Tests in the shell reach the same terminals through terminal.py."""

import fcntl
import os
import pty
import re
import shlex
import shutil
import signal
import struct
import subprocess
import tempfile
import termios
import threading
import time

COLUMNS, ROWS = 80, 25
TITLE = "terminal-under-test"
KEY_NAMES = {"Enter": "\r", "Space": " ", "Escape": "\x1b", "Tab": "\t", "BSpace": "\x7f"}
# A plain environment for the command, as a login would give it: the
# terminal's own TERM unless the kind names one, the shell's prompt `$ `.
PLAIN = 'path=$1 term=${2:-$TERM}; shift 2; exec env -i PATH="$path" TERM="$term" PS1="\\$ " "$@"'


class CannotStart(Exception):
    """The terminal is missing or would not start: the test is skipped."""


class CannotDo(Exception):
    """The kind of terminal cannot do what was asked (read its screen)."""


def wait_until(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise TimeoutError(what)
        time.sleep(0.02)


def control_key(name):
    """The byte of a key named C-x, or None."""
    if re.fullmatch(r"C-[@-_a-z?]", name):
        return chr(ord(name[2].upper()) & 0x1F) if name[2] != "?" else "\x7f"
    return None


def key_bytes(name):
    """What the terminal sends for a key name, or for text, the text."""
    return KEY_NAMES.get(name) or control_key(name) or name


def is_key_name(name):
    return name in KEY_NAMES or control_key(name) is not None


class Terminal:
    """A terminal of one kind. Each kind gives `launch` and `type_text`, and
    where it can `press` (a named key), `screen` (the rows as text), `title`,
    `clipboard` and `resize`. `start` and `stop` start and end the terminal;
    `close` ends whatever else it needs (an X server)."""

    programs = ()
    longest_string = None  # the longest string the terminal takes whole, if bounded
    c1_forms = True  # whether its screen is a guide to C1 controls
    plain_term = None  # the TERM of a plain environment, if not the terminal's own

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

    def start(self, command, plain=False):
        """Starts the terminal running the command: in the terminal's
        environment, or with `plain` in a plain one."""
        self.starts += 1
        if plain:
            command = ["sh", "-c", PLAIN, "sh", os.environ["PATH"], self.plain_term or "", *command]
        self.launch(command)
        self.after_start()

    def after_start(self):
        """Finds what the kind needs once the command runs."""

    def died(self):
        return any(process.poll() is not None for process in self.processes)

    def keys(self, *names):
        for name in names:
            if is_key_name(name):
                self.press(name)
            else:
                self.type_text(name)

    def press(self, name):
        self.type_text(key_bytes(name))

    def screen(self):
        """The rows, or None where the terminal's screen cannot be read."""
        return None

    def title(self):
        """The window's title, or None where it cannot be read."""
        return None

    def clipboard(self):
        """What the clipboard holds, or None where it cannot be read."""
        return None

    def resize(self, columns, rows):
        raise CannotDo(f"{self.name} cannot be resized")

    def stop(self):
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

    def spawn(self, argv, display=subprocess.DEVNULL, output=None):
        """Starts a program of the terminal's, its standard streams on the
        display given (by default none), or its output where given."""
        process = subprocess.Popen(
            argv,
            env=self.environment,
            stdin=display,
            stdout=output or display,
            stderr=output or display,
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


def set_size(terminal_fd, columns, rows):
    fcntl.ioctl(terminal_fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))


class XServer:
    """An Xvfb on a display number it picks itself among the free ones. It
    is not reset when its last client goes: the terminal is started again
    at once, and a client that came during the reset found no display."""

    def __init__(self):
        if not shutil.which("Xvfb"):
            raise CannotStart("Xvfb is not installed (xvfb)")
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"],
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


# Key names as X knows them.
X_KEYS = {"Enter": "Return", "Space": "space", "Escape": "Escape", "Tab": "Tab", "BSpace": "BackSpace"}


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

    def launch(self, command):
        self.spawn_logged([*self.command, *command])

    def spawn_logged(self, argv):
        """Starts the terminal, what it says kept in a log of each start."""
        self.log = os.path.join(self.scratch, f"{self.name}-{self.starts}.log")
        with open(self.log, "wb") as log:
            self.spawn(argv, output=log)

    def xdotool(self, *arguments):
        """Its output; nothing when it fails or waits too long."""
        try:
            return self.output_of(["xdotool", *arguments]).strip()
        except subprocess.TimeoutExpired:
            return ""

    def after_start(self):
        found = self.xdotool("search", "--sync", "--onlyvisible", *self.window_search)
        if not found:
            with open(self.log, errors="replace") as log:
                said = log.read()[-2000:]
            state = "ended" if self.died() else "still running"
            raise CannotStart(f"{self.name}: no window; the terminal is {state}, and said: {said!r}")
        self.window = found.split()[0]
        self.focus()

    def focus(self):
        self.xdotool("windowfocus", "--sync", self.window)

    def press(self, name):
        self.focus()
        self.xdotool("key", X_KEYS.get(name) or "ctrl+" + name[2].lower())

    def type_text(self, text):
        self.focus()
        self.xdotool("type", "--delay", "5", text)

    def title(self):
        return self.xdotool("getwindowname", self.window)

    def resize(self, columns, rows):
        self.xdotool("windowsize", "--sync", "--usehints", self.window, str(columns), str(rows))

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


# The key xterm writes its screen to a file at: no test types it.
XTERM_SCREEN_KEY = "F12"


class Xterm(XTerminal):
    """xterm, which writes its screen to a file at a key of its own."""

    name = "xterm"
    command = ("xterm", "-T", TITLE, "-geometry", f"{COLUMNS}x{ROWS}", "-e")

    def launch(self, command):
        resources = (
            f"*printFileImmediate: {self.screen_files()}",
            "*printOptsImmediate: 1",  # the visible screen only
            f"*VT100.translations: #override <Key>{XTERM_SCREEN_KEY}: print-immediate()",
        )
        options = [word for resource in resources for word in ("-xrm", resource)]
        self.spawn_logged([self.command[0], *options, *self.command[1:], *command])

    def screen_files(self):
        return os.path.join(self.scratch, "xterm-screen")

    def screen(self):
        folder, prefix = os.path.split(self.screen_files())
        written = lambda: [name for name in os.listdir(folder) if name.startswith(prefix)]
        for name in written():
            os.remove(os.path.join(folder, name))
        self.focus()
        self.xdotool("key", XTERM_SCREEN_KEY)
        wait_until(written, 10, "xterm's screen")
        time.sleep(0.05)  # written whole
        encoding = "utf-8" if "utf" in self.locale.lower() else "latin-1"
        with open(os.path.join(folder, written()[0]), encoding=encoding, errors="replace") as rows:
            # A wide character's second cell is written as U+FFFF.
            text = rows.read().replace("\uffff", "")
        return (text.split("\n") + [""] * ROWS)[:ROWS]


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
    """A tmux server on a socket of its own at each start, its window
    detached: one just ended may still hold its socket."""

    name = "tmux"
    programs = ("tmux",)
    plain_term = "screen"

    def launch(self, command):
        self.socket = os.path.join(self.scratch, f"tmux-{self.starts}")
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", str(COLUMNS), "-y", str(ROWS), shlex.join(command))

    def tmux(self, *arguments):
        """A tmux command on the terminal's server: what only tmux tells."""
        return self.output_of(["tmux", "-S", self.socket, *arguments])

    def press(self, name):
        self.tmux("send-keys", name)

    def type_text(self, text):
        self.tmux("send-keys", "-l", text)

    def title(self):
        return self.tmux("display", "-p", "#{pane_title}").strip()

    def screen(self):
        return self.tmux("capture-pane", "-p").split("\n")[:ROWS]

    def resize(self, columns, rows):
        self.tmux("resize-window", "-x", str(columns), "-y", str(rows))

    def end(self):
        self.tmux("kill-server")


def screen_stuffing(text):
    """Text as GNU screen's stuff command takes it, with nothing expanded."""
    return re.sub(r"([\\^$])", r"\\\1", text)


class GnuScreen(Terminal):
    """GNU screen with its sockets in a folder of the test's own."""

    name = "screen"
    programs = ("screen",)
    # Its string buffer: the rest of a longer string is shown as text.
    longest_string = 768

    def launch(self, command):
        folder = os.path.join(self.scratch, "screen-sockets")
        os.makedirs(folder, mode=0o700, exist_ok=True)
        self.environment.update(SCREENDIR=folder, TERM="vt100")
        self.screen_name = f"terminal{self.starts}"
        settings = os.path.join(self.scratch, "screenrc")
        with open(settings, "w") as out:
            out.write("startup_message off\ndeflogin off\nmsgwait 0\nmsgminwait 0\nvbell off\n")
        # A detached screen sizes its window 80x24 whatever it is told: it
        # is attached to a pseudo-terminal of the size wanted, whose output
        # nobody reads but a thread that throws it away.
        self.display, display_end = pty.openpty()
        set_size(display_end, COLUMNS, ROWS)
        self.spawn(["screen", "-S", self.screen_name, "-c", settings, *command], display=display_end)
        os.close(display_end)
        threading.Thread(target=throw_away, args=(self.display,), daemon=True).start()

    def screen_command(self, *arguments):
        return self.output_of(["screen", "-S", self.screen_name, *arguments])

    def type_text(self, text):
        self.screen_command("-X", "stuff", screen_stuffing(text))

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
            return (rows.read().split("\n") + [""] * ROWS)[: self.rows]

    @property
    def rows(self):
        return struct.unpack("HHHH", fcntl.ioctl(self.display, termios.TIOCGWINSZ, bytes(8)))[0]

    def resize(self, columns, rows):
        # screen follows its display, as when the window it runs in is
        # resized; the display is not its controlling terminal, so it is
        # told of the change here.
        set_size(self.display, columns, rows)
        for process in self.processes:
            process.send_signal(signal.SIGWINCH)

    def end(self):
        self.screen_command("-X", "quit")  # its display closes as it goes


class Libvterm(Terminal):
    """A pseudo-terminal whose screen libvterm draws, kept by the tests'
    own program (VTERM_PANE in the environment): its answers go back as
    typed, and every row can be read."""

    name = "libvterm"
    # In UTF-8 it drops the character before U+0080-U+009F and shows what
    # follows: what it shows of them tells nothing.
    c1_forms = False
    plain_term = "xterm-256color"

    def __init__(self, scratch, locale):
        super().__init__(scratch, locale)
        self.program = os.environ.get("VTERM_PANE", "")
        if not os.access(self.program, os.X_OK):
            raise CannotStart("no libvterm pane program (VTERM_PANE)")
        self.environment["TERM"] = "xterm"

    def launch(self, command):
        self.pane = os.path.join(self.scratch, f"vterm-{self.starts}")
        self.output_of([self.program, "start", self.pane, str(ROWS), str(COLUMNS), *command])

    def pane_command(self, verb, *arguments):
        return self.output_of([self.program, verb, self.pane, *arguments])

    def type_text(self, text):
        self.pane_command("keys", text)

    def screen(self):
        return self.pane_command("screen").split("\n")[:-1]

    def resize(self, columns, rows):
        self.pane_command("resize", str(rows), str(columns))

    def end(self):
        self.pane_command("end")


KINDS = {kind.name: kind for kind in (Xterm, XfceTerminal, Urxvt, St, Mlterm, Tmux, GnuScreen, Libvterm)}


def open_terminal(name, locale, scratch=None):
    """A terminal of the kind named, not yet started, in a scratch folder
    (one made for it if none is given)."""
    if name not in KINDS:
        raise ValueError(f"no terminal of the kind {name}; there are {', '.join(KINDS)}")
    scratch = scratch or tempfile.mkdtemp(prefix="terminal-")
    try:
        return KINDS[name](scratch, locale)
    except BaseException:
        shutil.rmtree(scratch, ignore_errors=True)
        raise
