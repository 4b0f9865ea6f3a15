"""The cross build for arm64 with Debian's cross compiler, in a scratch folder:
GoogleTest built for the target from Debian's sources of it, then the project
with packaging/cross/aarch64-linux-gnu.cmake. It must build bramtok for arm64,
leave BRAMTOK.COM out and say so, pass its own tests under qemu-user, and
bramtok must page on a pseudo-terminal under qemu-user.

    cross_test.py build|tests|runs --scratch DIR --source SOURCE
        [--googletest /usr/src/googletest] [--cmake CMAKE] [--ctest CTEST] [--werror ON|OFF]

Exit status 0 passed, 1 failed."""

import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import steps  # noqa: E402

TARGET_ROOT = "/usr/aarch64-linux-gnu"
LEFT_OUT = "BRAMTOK.COM: left out, as"


def toolchain(arguments):
    return os.path.join(arguments.source, "packaging/cross/aarch64-linux-gnu.cmake")


def build_folder(arguments):
    return os.path.join(arguments.scratch, "build")


def run_logged(command, log_name, arguments):
    """Runs a command, its output in a log in the scratch folder; the log's
    end is shown when it fails. Returns the output."""
    finished = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    with open(os.path.join(arguments.scratch, log_name), "w") as log:
        log.write(finished.stdout)
    if finished.returncode != 0:
        print("\n".join(finished.stdout.splitlines()[-40:]))
        raise RuntimeError(f"{' '.join(command[:3])}... ended with status {finished.returncode}")
    return finished.stdout


def machine(path):
    header = subprocess.run(["readelf", "--file-header", path], capture_output=True, text=True)
    for line in header.stdout.splitlines():
        if line.strip().startswith("Machine:"):
            return line.split(":", 1)[1].strip()
    return None


def build(arguments):
    shutil.rmtree(arguments.scratch, ignore_errors=True)
    os.makedirs(arguments.scratch)
    jobs = ["-j", "8"]
    googletest = os.path.join(arguments.scratch, "googletest")
    try:
        run_logged([arguments.cmake, "-S", arguments.googletest, "-B", googletest + "-build",
                    f"-DCMAKE_TOOLCHAIN_FILE={toolchain(arguments)}", "-DBUILD_GMOCK=OFF",
                    "-DCMAKE_BUILD_TYPE=Release", f"-DCMAKE_INSTALL_PREFIX={googletest}"],
                   "googletest-configure.log", arguments)
        run_logged([arguments.cmake, "--build", googletest + "-build"] + jobs,
                   "googletest-build.log", arguments)
        run_logged([arguments.cmake, "--install", googletest + "-build"],
                   "googletest-install.log", arguments)
        configured = run_logged(
            [arguments.cmake, "-S", arguments.source, "-B", build_folder(arguments),
             f"-DCMAKE_TOOLCHAIN_FILE={toolchain(arguments)}",
             f"-DBRAMTOK_TARGET_PREFIXES={googletest}", "-DBRAMTOK_TESTS=ON",
             "-DBRAMTOK_REBUILD_TESTS=OFF", f"-DBRAMTOK_WERROR={arguments.werror}"],
            "configure.log", arguments)
        run_logged([arguments.cmake, "--build", build_folder(arguments)] + jobs, "build.log",
                   arguments)
    except RuntimeError as error:
        return [str(error)]

    problems = []
    said = [line for line in configured.splitlines() if LEFT_OUT in line]
    print("\n".join(said))
    if not said:
        problems.append(f"configure did not say that BRAMTOK.COM is left out")
    if os.path.exists(os.path.join(build_folder(arguments), "BRAMTOK.COM")):
        problems.append("the arm64 build made a BRAMTOK.COM")
    # Installed, it is bramtok and its manual page alone.
    staged = os.path.join(arguments.scratch, "installed")
    try:
        run_logged([arguments.cmake, "--install", build_folder(arguments), "--prefix", staged],
                   "install.log", arguments)
    except RuntimeError as error:
        return [str(error)]
    installed = sorted(os.path.relpath(os.path.join(folder, name), staged)
                       for folder, folders, names in os.walk(staged) for name in folders + names)
    if installed != ["bin", "bin/bramtok", "share", "share/man", "share/man/man1",
                     "share/man/man1/bramtok.1"]:
        problems.append(f"the arm64 build installs {installed}")
    for program in ("bramtok", "bramtok-sim"):
        found = machine(os.path.join(build_folder(arguments), program))
        print(f"{program}: {found}")
        if found != "AArch64":
            problems.append(f"{program} is built for {found}, not AArch64")
    return problems


def tests(arguments):
    finished = subprocess.run([arguments.ctest, "--test-dir", build_folder(arguments),
                               "--output-on-failure", "--no-tests=error", "-j", "8"],
                              capture_output=True, text=True)
    print(finished.stdout[-6000:] + finished.stderr)
    if finished.returncode != 0:
        return [f"the arm64 build's tests under qemu-user ended with status {finished.returncode}"]
    return []


def runs(arguments):
    """bramtok itself under qemu-user: its version, and a page, a key, the end."""
    qemu = shutil.which("qemu-aarch64") or shutil.which("qemu-aarch64-static")
    bramtok = [qemu, "-L", TARGET_ROOT, os.path.join(build_folder(arguments), "bramtok")]
    problems = []
    version = subprocess.run(bramtok + ["--version"], capture_output=True, text=True)
    if not version.stdout.startswith("bramtok ") or version.returncode != 0:
        problems.append(f"--version printed {version.stdout!r}, status {version.returncode}")

    text = os.path.join(arguments.scratch, "thirty-lines.txt")
    with open(text, "w") as file:
        file.writelines(f"line {number} of thirty\n" for number in range(1, 31))
    session = steps.Pty(bramtok, stdin_path=text, environment=dict(os.environ, TERM="xterm"))
    if not session.read_until(steps.BANNER, timeout=30):
        problems.append(f"no banner after the first page: {session.output[-400:]!r}")
    first_page = session.output
    if b"line 24 of thirty" not in first_page or b"line 25 of thirty" in first_page:
        problems.append(f"the first page is not lines 1 to 24: {first_page[-400:]!r}")
    session.type(b" ")
    session.read_until(b"line 30 of thirty", timeout=30)
    status = session.wait(timeout=30)
    if b"line 30 of thirty" not in session.output[len(first_page):] or status != 0:
        problems.append(f"after a key, status {status} and {session.output[len(first_page):]!r}")
    return problems


STEPS = {"build": build, "tests": tests, "runs": runs}


def add_options(parser):
    parser.add_argument("--scratch", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--googletest", default="/usr/src/googletest")
    parser.add_argument("--cmake", default="cmake")
    parser.add_argument("--ctest", default="ctest")
    parser.add_argument("--werror", default="OFF")


def ready(arguments):
    """The steps after the build need its bramtok."""
    if arguments.step != "build" and not os.path.exists(
            os.path.join(build_folder(arguments), "bramtok")):
        print("no arm64 bramtok: the build step failed")
        return 1
    return None


if __name__ == "__main__":
    sys.exit(steps.main(STEPS, add_options, ready))
