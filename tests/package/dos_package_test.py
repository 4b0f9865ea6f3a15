"""The FreeDOS package, BRAMTOK.ZIP, built into a scratch folder by the
build's own script and looked at as a DOS user would: its layout and names,
its texts, its sources, and BIN\\BRAMTOK.COM paging DOC\\BRAMTOK\\BRAMTOK.TXT
from the unpacked tree under DOSBox, every screen held against bramtok-sim.

    dos_package_test.py build|contents|dosbox --scratch DIR --version VERSION
        [--script dos_package.cmake --cmake CMAKE] [--source DIR --com COM]
        [--driver DRIVER.COM --sim bramtok-sim]

build makes DIR/BRAMTOK.ZIP and unpacks it in DIR/root; the other steps read
those. Exit status 0 passed, 1 failed, 77 skipped (DOSBox cannot start)."""

import os
import re
import shutil
import subprocess
import sys
import zipfile

TESTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
sys.path[:0] = [TESTS, os.path.join(TESTS, "dos")]
import dosbox  # noqa: E402
import dosbox_test  # noqa: E402
import steps  # noqa: E402

FILES = [
    "APPINFO/BRAMTOK.LSM",
    "BIN/BRAMTOK.COM",
    "DOC/BRAMTOK/BRAMTOK.TXT",
    "DOC/BRAMTOK/LICENSE.TXT",
    "SOURCE/BRAMTOK/SOURCES.ZIP",
]
DOS_TEXTS = ["APPINFO/BRAMTOK.LSM", "DOC/BRAMTOK/BRAMTOK.TXT", "DOC/BRAMTOK/LICENSE.TXT"]
LSM_FIELDS = ["Title", "Version", "Entered-date", "Description", "Keywords", "Author",
              "Maintained-by", "Primary-site", "Platforms", "Copying-policy"]
NAME_8_3 = re.compile(r"[A-Z0-9_-]{1,8}(\.[A-Z0-9_-]{1,3})?")


def package_path(arguments):
    return os.path.join(arguments.scratch, "BRAMTOK.ZIP")


def root(arguments):
    return os.path.join(arguments.scratch, "root")


def build(arguments):
    shutil.rmtree(arguments.scratch, ignore_errors=True)
    os.makedirs(arguments.scratch)
    _, problems = steps.run([arguments.cmake, f"-DOUTPUT={package_path(arguments)}", "-P",
                             arguments.script], "the package script")
    if problems:
        return problems
    with zipfile.ZipFile(package_path(arguments)) as package:
        package.extractall(root(arguments))
    return []


def dos_text_problems(name, data):
    problems = []
    if re.search(rb"[^\r]\n|\r[^\n]|^\n", data) or not data.endswith(b"\r\n"):
        problems.append(f"{name}: a line not ended by CR LF")
    for number, line in enumerate(data.split(b"\r\n"), 1):
        if re.search(rb"[^\x20-\x7e]", line):
            problems.append(f"{name}, line {number}: not plain ASCII: {line!r}")
        if len(line) > 79:
            problems.append(f"{name}, line {number}: {len(line)} columns")
    return problems


def lsm_problems(data, version):
    lines = data.decode("ascii", "replace").split("\r\n")
    if lines[0] != "Begin3" or lines[-2:] != ["End", ""]:
        return [f"the LSM does not run from Begin3 to End: {lines!r}"]
    fields = [line.partition(":") for line in lines[1:-2]]
    names = [name for name, _, _ in fields]
    problems = [] if names == LSM_FIELDS else [f"LSM fields {names}, expected {LSM_FIELDS}"]
    values = {name: value.strip() for name, _, value in fields}
    problems += [f"LSM field {name} is empty" for name in names if not values[name]]
    if values.get("Version") != version:
        problems.append(f"LSM Version {values.get('Version')!r}, expected {version!r}")
    if not re.fullmatch(r"\d{4}-\d{2}-\d{2}", values.get("Entered-date", "")):
        problems.append(f"LSM Entered-date {values.get('Entered-date')!r} is not YYYY-MM-DD")
    return problems


def tracked_files(source):
    """The files git tracks, or None where the source is no checkout of its own
    (an unpacked tarball, perhaps inside another checkout)."""
    toplevel = subprocess.run(["git", "-C", source, "rev-parse", "--show-toplevel"],
                              capture_output=True, text=True)
    if toplevel.returncode != 0 or \
            os.path.realpath(toplevel.stdout.strip()) != os.path.realpath(source):
        return None
    listed = subprocess.run(["git", "-C", source, "ls-files"], capture_output=True, text=True,
                            check=True).stdout.splitlines()
    return sorted(path for path in listed if os.path.exists(os.path.join(source, path)))


def untracked_sources_problems(source, listed, read):
    """Outside a checkout: the sources are all there, and nothing a build made."""
    wanted = ["CMakeLists.txt", "LICENSE", "NEWS", "debian/control", "debian/changelog"]
    wanted += [f"pager/{name}" for name in os.listdir(os.path.join(source, "pager"))]
    problems = [f"SOURCES.ZIP lacks {name}" for name in wanted if name not in listed]
    for name in listed:
        folder = os.path.dirname(name)
        while folder:
            if os.path.exists(os.path.join(source, folder, "CMakeCache.txt")):
                problems.append(f"SOURCES.ZIP has {name}, from the build folder {folder}")
                break
            folder = os.path.dirname(folder)
        if read(name).startswith(b"\x7fELF"):
            problems.append(f"SOURCES.ZIP has {name}, a program or an object file")
    return problems


def check_contents(arguments):
    problems = []
    with zipfile.ZipFile(package_path(arguments)) as package:
        names = package.namelist()
        for name in names:
            if not all(NAME_8_3.fullmatch(part) for part in name.rstrip("/").split("/")):
                problems.append(f"{name} is not upper-case 8.3 names")
        files = sorted(name for name in names if not name.endswith("/"))
        if files != FILES:
            problems.append(f"files {files}, expected {FILES}")
            return problems
        for name in DOS_TEXTS:
            problems += dos_text_problems(name, package.read(name))
        problems += lsm_problems(package.read("APPINFO/BRAMTOK.LSM"), arguments.version)
        with open(os.path.join(arguments.source, "LICENSE"), "rb") as licence:
            if package.read("DOC/BRAMTOK/LICENSE.TXT") != licence.read().replace(b"\n", b"\r\n"):
                problems.append("LICENSE.TXT is not LICENSE as a DOS text")
        with open(arguments.com, "rb") as com:
            if package.read("BIN/BRAMTOK.COM") != com.read():
                problems.append("BIN/BRAMTOK.COM is not the BRAMTOK.COM built")

    with zipfile.ZipFile(os.path.join(root(arguments), "SOURCE/BRAMTOK/SOURCES.ZIP")) as sources:
        listed = sorted(sources.namelist())
        expected = tracked_files(arguments.source)
        if expected is None:
            print("no git checkout: SOURCES.ZIP checked for the sources and no build output")
            problems += untracked_sources_problems(arguments.source, listed, sources.read)
            expected = listed
        if listed != expected:
            problems.append(f"SOURCES.ZIP lacks {sorted(set(expected) - set(listed))} "
                            f"and has {sorted(set(listed) - set(expected))} besides")
        for name in set(listed) & set(expected):
            with open(os.path.join(arguments.source, name), "rb") as file:
                if sources.read(name) != file.read():
                    problems.append(f"SOURCES.ZIP: {name} differs from the tree's")
    return problems


def check_dosbox(arguments):
    unpacked = root(arguments)
    with open(os.path.join(unpacked, "DOC/BRAMTOK/BRAMTOK.TXT"), "rb") as file:
        text = file.read()
    # One key for each pause bramtok-sim makes on the text.
    blocks, _ = dosbox_test.sim_blocks(arguments.sim, ["--keys", " " * 100], text)
    keys = b" " * sum(block.title.startswith("pause") for block in blocks)
    if not keys:
        return ["bramtok-sim shows BRAMTOK.TXT in one page: nothing to compare"]
    case = dosbox_test.Case(
        dosbox.Case(program="BIN\\BRAMTOK.COM", input_file="DOC\\BRAMTOK\\BRAMTOK.TXT", keys=keys),
        ["--keys", keys.decode()], [dosbox_test.exit_code_is(0)])
    try:
        run = dosbox.run(case.dos_case, None, arguments.driver, tree=unpacked)
    except dosbox.DosboxUnavailable as error:
        return steps.skip(f"DOSBox cannot run here: {error}")
    return dosbox_test.problems_of(case, run, arguments.sim, text)


STEPS = {"build": build, "contents": check_contents, "dosbox": check_dosbox}


def add_options(parser):
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--cmake")
    parser.add_argument("--script")
    parser.add_argument("--source")
    parser.add_argument("--com")
    parser.add_argument("--driver")
    parser.add_argument("--sim")


if __name__ == "__main__":
    sys.exit(steps.main(STEPS, add_options))
