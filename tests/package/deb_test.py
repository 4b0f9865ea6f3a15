"""The Debian package, built by packaging/build-deb (dpkg-buildpackage) into a
scratch folder from a tarball or a clone of the source, and looked at as a
user's machine would: its files and control fields, its pager alternative,
lintian's verdict, hardening-check's, and bramtok and its manual page run from
the package unpacked with dpkg-deb -x. Nothing is installed.

    deb_test.py build|contents|alternative|runs|lintian|hardening
        --scratch DIR --source SOURCE [--from tarball|clone] [--nocheck]
        [--com BRAMTOK.COM] [--version VERSION]

build makes DIR/bramtok_<version>_<arch>.deb and unpacks it in DIR/root; the
other steps read those. Exit status 0 passed, 1 failed, 77 skipped."""

import glob
import gzip
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import steps  # noqa: E402

# Path, mode: what the package holds, directories included; BRAMTOK.COM
# where the build makes it.
FILES = {
    "./": "drwxr-xr-x",
    "./usr/": "drwxr-xr-x",
    "./usr/bin/": "drwxr-xr-x",
    "./usr/bin/bramtok": "-rwxr-xr-x",
    "./usr/share/": "drwxr-xr-x",
    "./usr/share/doc/": "drwxr-xr-x",
    "./usr/share/doc/bramtok/": "drwxr-xr-x",
    "./usr/share/doc/bramtok/changelog.Debian.gz": "-rw-r--r--",
    "./usr/share/doc/bramtok/changelog.gz": "-rw-r--r--",
    "./usr/share/doc/bramtok/copyright": "-rw-r--r--",
    "./usr/share/man/": "drwxr-xr-x",
    "./usr/share/man/man1/": "drwxr-xr-x",
    "./usr/share/man/man1/bramtok.1.gz": "-rw-r--r--",
}
COM_FILES = {
    "./usr/share/bramtok/": "drwxr-xr-x",
    "./usr/share/bramtok/BRAMTOK.COM": "-rw-r--r--",
}

COPYRIGHT_FORMAT = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"


def architecture():
    return subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                          check=True).stdout.strip()


def debian_version(arguments):
    """The version of debian/changelog's latest entry."""
    with open(os.path.join(arguments.source, "debian/changelog")) as file:
        match = re.match(r"bramtok \(([^()\s]+)\) ", file.readline())
    return match.group(1) if match else None


def package_path(arguments):
    found = [path for path in glob.glob(os.path.join(arguments.scratch, "bramtok_*.deb"))]
    return found[0] if len(found) == 1 else None


def root(arguments):
    return os.path.join(arguments.scratch, "root")


def skip_reason(arguments):
    """Why the build step made no package on purpose, or None."""
    try:
        with open(os.path.join(arguments.scratch, "SKIPPED")) as file:
            return file.read().strip()
    except FileNotFoundError:
        return None


def build(arguments):
    shutil.rmtree(arguments.scratch, ignore_errors=True)
    build_deb = os.path.join(arguments.source, "packaging/build-deb")
    options = ["parallel=8"] + (["nocheck"] if arguments.nocheck else [])
    environment = dict(os.environ, DEB_BUILD_OPTIONS=" ".join(options))
    command = [build_deb, "--from", arguments.source_kind, arguments.source, arguments.scratch]
    if arguments.nocheck:
        command.append("-Pnocheck")
    finished, problems = steps.run(command, "packaging/build-deb", env=environment)
    if finished.returncode == steps.SKIPPED:
        os.makedirs(arguments.scratch, exist_ok=True)
        with open(os.path.join(arguments.scratch, "SKIPPED"), "w") as file:
            file.write(finished.stdout)
        return None
    if problems:
        return problems
    package = package_path(arguments)
    if package is None:
        return [f"no single bramtok_*.deb: {sorted(os.listdir(arguments.scratch))}"]
    subprocess.run(["dpkg-deb", "-x", package, root(arguments)], check=True)
    # Under nocheck nothing of the test stack is configured or built; else
    # the tests ran inside the package build.
    with open(os.path.join(arguments.scratch, "build.log")) as file:
        log = file.read()
    if arguments.nocheck and "Tests: off (BRAMTOK_TESTS is OFF)" not in log:
        return ["under nocheck, configure did not say the tests are off"]
    if not arguments.nocheck and \
            not re.search(r"100% tests passed, 0 tests failed out of [1-9]", log):
        return ["no test ran inside the package build"]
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

    expected_files = dict(FILES, **(COM_FILES if arguments.com else {}))
    files = listed_files(package)
    if sorted(files) != sorted(expected_files):
        problems.append(f"files {sorted(files)}, expected {sorted(expected_files)}")
    for path, (mode, owner) in files.items():
        if path in expected_files and mode != expected_files[path]:
            problems.append(f"{path}: mode {mode}, expected {expected_files[path]}")
        if owner != "root/root":
            problems.append(f"{path}: owned by {owner}")

    version = debian_version(arguments)
    if os.path.basename(package) != f"bramtok_{version}_{architecture()}.deb":
        problems.append(f"{os.path.basename(package)} is not named for version {version}")
    fields = control_fields(package)
    expected = {"Package": "bramtok", "Version": version,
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
    # Built with the package's hardening flags, the image is still byte for
    # byte the one the plain build makes.
    if arguments.com and "./usr/share/bramtok/BRAMTOK.COM" in files:
        with open(os.path.join(unpacked, "usr/share/bramtok/BRAMTOK.COM"), "rb") as packed, \
                open(arguments.com, "rb") as built:
            if packed.read() != built.read():
                problems.append("usr/share/bramtok/BRAMTOK.COM is not the BRAMTOK.COM built")

    documents = os.path.join(unpacked, "usr/share/doc/bramtok")
    for name, source in (("changelog.Debian.gz", "debian/changelog"), ("changelog.gz", "NEWS")):
        if os.path.exists(os.path.join(documents, name)):
            with gzip.open(os.path.join(documents, name), "rt") as packed, \
                    open(os.path.join(arguments.source, source)) as text:
                if packed.read() != text.read():
                    problems.append(f"{name} is not {source}")

    with open(os.path.join(unpacked, "usr/share/doc/bramtok/copyright")) as file:
        copyright = file.read()
    with open(os.path.join(arguments.source, "LICENSE")) as file:
        licence = file.read()
    holder, _, body = licence.partition("Copyright (c) ")[2].partition("\n\n")
    as_field = "\n".join(" " + line if line else " ." for line in body.rstrip("\n").split("\n"))
    if not copyright.startswith(COPYRIGHT_FORMAT + "\n"):
        problems.append("copyright is not in the machine-readable format")
    if f"\nCopyright: {holder}\nLicense: Expat\n{as_field}\n" not in copyright:
        problems.append("copyright does not carry LICENSE's holder and licence text as Expat")
    return problems


def check_runs(arguments):
    unpacked = root(arguments)
    bramtok = os.path.join(unpacked, "usr/bin/bramtok")
    problems = []

    version = subprocess.run([bramtok, "--version"], capture_output=True, text=True)
    # The version's line, then the copyright and the licence.
    if version.stdout.split("\n")[0] != f"bramtok {arguments.version}" or version.returncode != 0:
        problems.append(f"--version printed {version.stdout!r}, status {version.returncode}")

    text = os.path.join(arguments.scratch, "thirty-lines.txt")
    with open(text, "w") as file:
        file.writelines(f"line {number} of thirty\n" for number in range(1, 31))
    session = steps.Pty([bramtok], stdin_path=text, environment=dict(os.environ, TERM="xterm"))
    if not session.read_until(steps.BANNER):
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


def maintainer_script(arguments, name):
    scripts = os.path.join(arguments.scratch, "control")
    if not os.path.isdir(scripts):
        subprocess.run(["dpkg-deb", "-e", package_path(arguments), scripts], check=True)
    return os.path.join(scripts, name)


def check_alternative(arguments):
    """The package's own maintainer scripts run against the unpacked tree as
    the root (DPKG_ROOT), beside a pager registered before it."""
    unpacked = root(arguments)
    for folder in ("etc/alternatives", "var/lib/dpkg/alternatives", "bin"):
        os.makedirs(os.path.join(unpacked, folder), exist_ok=True)
    other = os.path.join(unpacked, "bin/other-pager")
    open(other, "w").close()
    environment = dict(os.environ, DPKG_ROOT=unpacked)
    link = os.path.join(unpacked, "etc/alternatives/pager")
    manual_link = os.path.join(unpacked, "etc/alternatives/pager.1.gz")
    problems = []

    def run(*command):
        problems.extend(steps.run(list(command), env=environment)[1])

    run("sh", maintainer_script(arguments, "postinst"), "configure")
    if os.readlink(link) != "/usr/bin/bramtok" or \
            os.readlink(manual_link) != "/usr/share/man/man1/bramtok.1.gz":
        problems.append(f"the pager alternative is {os.readlink(link)}, its manual page "
                        f"{os.readlink(manual_link)}")
    if os.readlink(os.path.join(unpacked, "usr/bin/pager")) != "/etc/alternatives/pager":
        problems.append("/usr/bin/pager is not the alternative's link")
    # Any pager of a usual priority wins over bramtok's low one.
    run("update-alternatives", "--install", "/usr/bin/pager", "pager", "/bin/other-pager", "20")
    if os.readlink(link) != "/bin/other-pager":
        problems.append(f"a pager of priority 20 does not take over from bramtok: {os.readlink(link)}")
    run("sh", maintainer_script(arguments, "prerm"), "remove")
    run("update-alternatives", "--remove", "pager", "/bin/other-pager")
    if os.path.lexists(link) or os.path.lexists(manual_link):
        problems.append("the alternative is still there after the package's prerm")
    return problems


def check_lintian(arguments):
    if shutil.which("lintian") is None:
        return steps.skip("lintian is not installed (scripts/install-deps installs it)")
    changes = glob.glob(os.path.join(arguments.scratch, "bramtok_*.changes"))
    # Every tag shown, info and pedantic ones too; an error or a warning fails.
    finished, failure = steps.run(["lintian", "--pedantic", "--info", "--display-experimental",
                                   "--show-overrides"] + changes, "lintian")
    problems = [line for line in finished.stdout.splitlines() if re.match(r"[EW]: ", line)]
    return problems or failure


def start_files_mark_branch_protection():
    """Whether the C library's start files carry the x86 IBT and SHSTK marks,
    without which the linker drops them from every program."""
    for name in ("Scrt1.o", "crti.o", "crtn.o"):
        path = subprocess.run(["cc", f"-print-file-name={name}"], capture_output=True,
                              text=True).stdout.strip()
        notes = subprocess.run(["readelf", "--notes", path], capture_output=True, text=True).stdout
        if "x86 feature: IBT, SHSTK" not in notes:
            print(f"{path} carries no IBT and SHSTK marks: control flow integrity cannot show")
            return False
    return True


def check_hardening(arguments):
    if shutil.which("hardening-check") is None:
        return steps.skip("hardening-check is not installed (devscripts; scripts/install-deps)")
    bramtok = os.path.join(root(arguments), "usr/bin/bramtok")
    command = ["hardening-check", bramtok]
    if architecture() in ("amd64", "i386") and not start_files_mark_branch_protection():
        command.insert(1, "--nocfprotection")
    finished, problems = steps.run(command, "hardening-check")
    for check in ("Position Independent Executable", "Stack protected", "Fortify Source functions",
                  "Read-only relocations", "Immediate binding"):
        if not re.search(rf"^ {check}: yes", finished.stdout, re.M):
            problems.append(f"{check} is not yes")
    # Branch protection reached the compiler even where the mark cannot show.
    if architecture() == "amd64":
        code = subprocess.run(["objdump", "-d", bramtok], capture_output=True, text=True).stdout
        if "endbr64" not in code:
            problems.append("no endbr64 in bramtok: built without -fcf-protection")
    return problems


STEPS = {"build": build, "contents": check_contents, "alternative": check_alternative,
         "runs": check_runs, "lintian": check_lintian, "hardening": check_hardening}


def add_options(parser):
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--from", dest="source_kind", choices=["tarball", "clone"],
                        default="tarball")
    parser.add_argument("--nocheck", action="store_true")
    parser.add_argument("--com")
    parser.add_argument("--version")


def ready(arguments):
    """The steps after the build need its package: skipped when the build
    skipped, failed when it failed."""
    if arguments.step == "build":
        return None
    reason = skip_reason(arguments)
    if reason:
        print(reason)
        return steps.SKIPPED
    if package_path(arguments) is None:
        print("no package: the build step failed")
        return 1
    return None


if __name__ == "__main__":
    sys.exit(steps.main(STEPS, add_options, ready))
