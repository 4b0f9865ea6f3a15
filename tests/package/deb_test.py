"""The Debian package, built by CPack into a scratch folder and looked at as
a user's machine would: its files and control fields, lintian's verdict, and
bramtok and its manual page run from the package unpacked with dpkg-deb -x.
Nothing is installed.

    deb_test.py build|contents|runs|lintian --scratch DIR --version VERSION
        [--cpack CPACK --config CPackConfig.cmake] [--license LICENSE]

build makes DIR/bramtok_VERSION-1_ARCH.deb and unpacks it in DIR/root; the
other steps read those. Exit status 0 passed, 1 failed, 77 skipped."""

import argparse
import fcntl
import gzip
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import termios
import time

SKIPPED = 77
DEBIAN_REVISION = "1"

# Path, mode: what the package holds, directories included.
FILES = {
    "./usr/": "drwxr-xr-x",
    "./usr/bin/": "drwxr-xr-x",
    "./usr/bin/bramtok": "-rwxr-xr-x",
    "./usr/share/": "drwxr-xr-x",
    "./usr/share/bramtok/": "drwxr-xr-x",
    "./usr/share/bramtok/BRAMTOK.COM": "-rw-r--r--",
    "./usr/share/doc/": "drwxr-xr-x",
    "./usr/share/doc/bramtok/": "drwxr-xr-x",
    "./usr/share/doc/bramtok/changelog.Debian.gz": "-rw-r--r--",
    "./usr/share/doc/bramtok/copyright": "-rw-r--r--",
    "./usr/share/man/": "drwxr-xr-x",
    "./usr/share/man/man1/": "drwxr-xr-x",
    "./usr/share/man/man1/bramtok.1.gz": "-rw-r--r--",
}

COPYRIGHT_FORMAT = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"


def architecture():
    return subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                          check=True).stdout.strip()


def package_path(arguments):
    name = f"bramtok_{arguments.version}-{DEBIAN_REVISION}_{architecture()}.deb"
    return os.path.join(arguments.scratch, name)


def root(arguments):
    return os.path.join(arguments.scratch, "root")


def build(arguments):
    shutil.rmtree(arguments.scratch, ignore_errors=True)
    os.makedirs(arguments.scratch)
    finished = subprocess.run([arguments.cpack, "--config", arguments.config, "-G", "DEB",
                               "-B", arguments.scratch], capture_output=True, text=True)
    print(finished.stdout + finished.stderr)
    if finished.returncode != 0:
        return [f"cpack ended with status {finished.returncode}"]
    package = package_path(arguments)
    if not os.path.exists(package):
        return [f"no {os.path.basename(package)}: {sorted(os.listdir(arguments.scratch))}"]
    subprocess.run(["dpkg-deb", "-x", package, root(arguments)], check=True)
    return []


def control_fields(package):
    text = subprocess.run(["dpkg-deb", "-f", package], capture_output=True, text=True,
                          check=True).stdout
    fields, name = {}, None
    for line in text.splitlines():
        if line.startswith(" ") and name:
            fields[name] += "\n" + line
        else:
            name, _, value = line.partition(":")
            fields[name] = value.strip()
    return fields


def listed_files(package):
    listing = subprocess.run(["dpkg-deb", "-c", package], capture_output=True, text=True,
                             check=True).stdout
    files = {}
    for line in listing.splitlines():
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        files[path] = (mode, owner)
    return files


def has_symbols(binary):
    sections = subprocess.run(["readelf", "--section-headers", "--wide", binary],
                              capture_output=True, text=True, check=True).stdout
    return re.search(r"\.symtab|\.debug_", sections) is not None


def check_contents(arguments):
    package = package_path(arguments)
    problems = []

    files = listed_files(package)
    if sorted(files) != sorted(FILES):
        problems.append(f"files {sorted(files)}, expected {sorted(FILES)}")
    for path, (mode, owner) in files.items():
        if path in FILES and mode != FILES[path]:
            problems.append(f"{path}: mode {mode}, expected {FILES[path]}")
        if owner != "root/root":
            problems.append(f"{path}: owned by {owner}")

    fields = control_fields(package)
    expected = {"Package": "bramtok", "Version": f"{arguments.version}-{DEBIAN_REVISION}",
                "Architecture": architecture(), "Section": "utils"}
    for name, value in expected.items():
        if fields.get(name) != value:
            problems.append(f"control field {name}: {fields.get(name)!r}, expected {value!r}")
    if not re.search(r"(^|, )libc6 \(>= [0-9.]+\)(,|$)", fields.get("Depends", "")):
        problems.append(f"Depends {fields.get('Depends')!r} is not worked out from the binary")
    if not re.fullmatch(r"[^<>]+ <[^@\s]+@[^@\s]+>", fields.get("Maintainer", "")):
        problems.append(f"Maintainer {fields.get('Maintainer')!r} is no name and address")
    summary, _, long_description = fields.get("Description", "").partition("\n")
    if not summary or len(long_description.splitlines()) < 2:
        problems.append(f"Description has no summary and long text: {fields.get('Description')!r}")

    unpacked = root(arguments)
    if has_symbols(os.path.join(unpacked, "usr/bin/bramtok")):
        problems.append("usr/bin/bramtok is not stripped")
    with open(os.path.join(unpacked, "usr/share/bramtok/BRAMTOK.COM"), "rb") as packed, \
            open(arguments.com, "rb") as built:
        if packed.read() != built.read():
            problems.append("usr/share/bramtok/BRAMTOK.COM is not the BRAMTOK.COM built")

    with gzip.open(os.path.join(unpacked, "usr/share/doc/bramtok/changelog.Debian.gz"), "rt") as file:
        first = file.readline()
    if not first.startswith(f"bramtok ({arguments.version}-{DEBIAN_REVISION}) "):
        problems.append(f"the changelog's latest entry is {first.strip()!r}, "
                        f"not version {arguments.version}-{DEBIAN_REVISION}")

    with open(os.path.join(unpacked, "usr/share/doc/bramtok/copyright")) as file:
        copyright = file.read()
    with open(arguments.license) as file:
        licence = file.read()
    holder, _, body = licence.partition("Copyright (c) ")[2].partition("\n\n")
    as_field = "\n".join(" " + line if line else " ." for line in body.rstrip("\n").split("\n"))
    if not copyright.startswith(COPYRIGHT_FORMAT + "\n"):
        problems.append("copyright is not in the machine-readable format")
    if f"\nCopyright: {holder}\nLicense: Expat\n{as_field}\n" not in copyright:
        problems.append("copyright does not carry LICENSE's holder and licence text as Expat")
    return problems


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


BANNER = b"BRAMTOK - press any key to continue"


def check_runs(arguments):
    unpacked = root(arguments)
    bramtok = os.path.join(unpacked, "usr/bin/bramtok")
    problems = []

    version = subprocess.run([bramtok, "--version"], capture_output=True, text=True)
    if version.stdout != f"bramtok {arguments.version}\n" or version.returncode != 0:
        problems.append(f"--version printed {version.stdout!r}, status {version.returncode}")

    text = os.path.join(arguments.scratch, "thirty-lines.txt")
    with open(text, "w") as file:
        file.writelines(f"line {number} of thirty\n" for number in range(1, 31))
    session = Pty([bramtok], stdin_path=text, environment=dict(os.environ, TERM="xterm"))
    if not session.read_until(BANNER):
        problems.append(f"no banner after the first page: {session.output[-400:]!r}")
    first_page = session.output
    if b"line 24 of thirty" not in first_page or b"line 25 of thirty" in first_page:
        problems.append(f"the first page is not lines 1 to 24: {first_page[-400:]!r}")
    session.type(b" ")
    session.read_until(b"line 30 of thirty")
    status = session.wait()
    if b"line 30 of thirty" not in session.output[len(first_page):] or status != 0:
        problems.append(f"after a key, status {status} and {session.output[len(first_page):]!r}")

    manual = os.path.join(unpacked, "usr/share/man/man1/bramtok.1.gz")
    environment = dict(os.environ, MANPAGER="cat", PAGER="cat", MANWIDTH="200", LC_ALL="C")
    page = subprocess.run(["man", "-l", "-P", "cat", manual], capture_output=True, text=True,
                          env=environment)
    for wanted in ("show text one screenful at a time", f"bramtok {arguments.version}",
                   "/usr/share/bramtok/BRAMTOK.COM"):
        if wanted not in page.stdout:
            problems.append(f"man -l shows no {wanted!r} (status {page.returncode}, "
                            f"{page.stderr.strip()!r})")
    return problems


def check_lintian(arguments):
    if shutil.which("lintian") is None:
        print("SKIPPED: lintian is not installed (scripts/install-deps installs it)")
        return None
    finished = subprocess.run(["lintian", "--info", "--fail-on", "error",
                               package_path(arguments)], capture_output=True, text=True)
    print(finished.stdout + finished.stderr)
    errors = [line for line in finished.stdout.splitlines() if line.startswith("E:")]
    if finished.returncode != 0 and not errors:
        errors.append(f"lintian ended with status {finished.returncode}")
    return errors


STEPS = {"build": build, "contents": check_contents, "runs": check_runs, "lintian": check_lintian}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("step", choices=sorted(STEPS))
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--cpack")
    parser.add_argument("--config")
    parser.add_argument("--license")
    parser.add_argument("--com")
    arguments = parser.parse_args()
    problems = STEPS[arguments.step](arguments)
    if problems is None:
        return SKIPPED
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
