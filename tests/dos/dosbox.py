"""Runs a DOS program under DOSBox, headless, through DRIVER.COM, and reads
back what the driver recorded: the screen at each key wait and at the end,
the exit code and the files left on drive C."""

import dataclasses
import os
import shutil
import struct
import subprocess
import tempfile

SLOT_SIZE = 8192
HEADER = struct.Struct("<4sBBBBB3x")

DOSBOX_CONFIG = """\
[sdl]
output=surface
[dosbox]
machine=svga_s3
memsize=4
captures={drive}
[cpu]
core=normal
cputype=386
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
tandy=off
disney=false
[sblaster]
sbtype=none
[gus]
gus=false
[midi]
mpu401=none
[joystick]
joysticktype=none
[dos]
xms=false
ems=false
umb=false
keyboardlayout=none
[autoexec]
mount c "{drive}"
c:
echo started>STARTED.TXT
{commands}
exit
"""


class DosboxUnavailable(Exception):
    """DOSBox is not installed or could not start here."""


@dataclasses.dataclass
class Screen:
    columns: int
    cursor: tuple  # (row, column)
    cells: list  # 25 or more rows of `columns` (character, attribute) pairs


@dataclasses.dataclass
class Run:
    exit_code: int
    termination: int  # 0 normal, 1 Ctrl-C, 2 critical error, 3 resident
    screens: list  # one per key wait, then the screen at the end
    spare_waits: int  # key waits after the case's keys had run out
    buffer_empty: bool  # the BIOS keyboard buffer at the end
    files: dict  # name -> bytes of every file on drive C after the run


@dataclasses.dataclass
class Case:
    input: bytes = None  # standard input from a file of these bytes; None inherits
    keys: bytes = b""  # one key per key wait, or per key the console's line input reads
    type_ahead: bytes = b""  # keys in the BIOS buffer before the program starts
    video_mode: int = 3  # set before the run; 3 is 80x25 colour, 1 is 40x25
    scan_lines: int = None  # selected before the mode: 1 is 350, for 43 rows with the 8x8 font
    font: int = 0  # loaded after the mode: 0x11 8x14 (28 rows on a VGA), 0x12 8x8 (50)
    redirect_output: bool = False  # standard output to OUT.TXT
    dos_version: str = None  # "1 0": DOSBox reports DOS 1.0
    save_font: bool = False  # the video BIOS's 8x16 font to FONT.BIN
    program: str = "BRAMTOK.COM"  # the path on drive C that the driver runs
    input_file: str = None  # or standard input from this file already on drive C
    tail: str = ""  # the program's command tail, the text after its name
    files: dict = dataclasses.field(default_factory=dict)  # name -> bytes laid on drive C


def key_words(keys):
    return b"".join(struct.pack("<H", key) for key in keys)


def case_file(case):
    def asciiz(name):
        return name.encode("ascii") + b"\0"

    return (
        bytes([case.video_mode, 0xFF if case.scan_lines is None else case.scan_lines, case.font,
               len(case.type_ahead)])
        + key_words(case.type_ahead)
        + struct.pack("<H", len(case.keys))
        + key_words(case.keys)
        + asciiz(case.program)
        + asciiz(case.tail)
        + asciiz("IN.TXT" if case.input is not None else case.input_file or "")
        + asciiz("OUT.TXT" if case.redirect_output else "")
        + asciiz("RESULT.BIN")
        + asciiz("FONT.BIN" if case.save_font else "")
    )


def parse_results(data):
    magic, exit_code, termination, count, spare, empty = HEADER.unpack_from(data)
    if magic != b"BTKR":
        raise ValueError("not a driver result file")
    screens = []
    for index in range(count):
        slot = data[HEADER.size + index * SLOT_SIZE :][:SLOT_SIZE]
        columns, row, column, rows = slot[0], slot[1], slot[2], slot[3]
        cells = [
            [(slot[4 + 2 * (r * columns + c)], slot[5 + 2 * (r * columns + c)])
             for c in range(columns)]
            for r in range(rows)
        ]
        screens.append(Screen(columns, (row, column), cells))
    return Run(exit_code, termination, screens, spare, bool(empty), {})


def read_drive(drive):
    files = {}
    for name in os.listdir(drive):
        if os.path.isfile(os.path.join(drive, name)):
            with open(os.path.join(drive, name), "rb") as file:
                files[name.upper()] = file.read()
    return files


def run(case, program, driver, dosbox="dosbox", timeout=120, tree=None):
    """Runs `program` (BRAMTOK.COM's path) for `case`, or the case's program
    in `tree`, a folder laid on drive C first; raises DosboxUnavailable when
    DOSBox cannot start, RuntimeError when the driver left no result."""
    if shutil.which(dosbox) is None:
        raise DosboxUnavailable(f"{dosbox} is not installed")
    with tempfile.TemporaryDirectory(prefix="bramtok-dosbox-") as home:
        drive = os.path.join(home, "c")
        os.mkdir(drive)
        if tree is not None:
            shutil.copytree(tree, drive, dirs_exist_ok=True)
        if program is not None:
            shutil.copy(program, os.path.join(drive, case.program))
        shutil.copy(driver, os.path.join(drive, "DRIVER.COM"))
        with open(os.path.join(drive, "CASE.BIN"), "wb") as file:
            file.write(case_file(case))
        if case.input is not None:
            with open(os.path.join(drive, "IN.TXT"), "wb") as file:
                file.write(case.input)
        for name, data in case.files.items():
            with open(os.path.join(drive, name), "wb") as file:
                file.write(data)
        commands = []
        if case.dos_version:
            commands.append(f"ver set {case.dos_version}")
        commands.append("DRIVER CASE.BIN")
        config = os.path.join(home, "dosbox.conf")
        with open(config, "w") as file:
            file.write(DOSBOX_CONFIG.format(drive=drive, commands="\n".join(commands)))
        environment = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                           HOME=home)
        try:
            finished = subprocess.run(
                [dosbox, "-conf", config, "-noconsole"], env=environment,
                stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
        except OSError as error:
            raise DosboxUnavailable(str(error))
        log = (finished.stdout + finished.stderr).decode(errors="replace")
        files = read_drive(drive)
        if "STARTED.TXT" not in files:
            raise DosboxUnavailable(f"DOSBox did not start (status {finished.returncode}):\n{log}")
        if "RESULT.BIN" not in files:
            raise RuntimeError(f"the driver left no result (status {finished.returncode}):\n{log}")
        result = parse_results(files["RESULT.BIN"])
        result.files = files
        return result
