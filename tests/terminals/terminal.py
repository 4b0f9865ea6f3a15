"""The terminals of terminals.py for tests written in the shell, with the
same verbs. `start` leaves a keeper (terminal_keeper.py) behind that holds
the terminal in a folder and answers the other verbs.

    terminal.py start KIND FOLDER COMMAND...   an 80x25 terminal running
                                               COMMAND in a plain environment
    terminal.py keys FOLDER KEY...             text, Enter, Space, C-c, ...
    terminal.py screen FOLDER                  its rows
    terminal.py title FOLDER
    terminal.py resize FOLDER COLUMNS ROWS
    terminal.py end FOLDER
    terminal.py tmux FOLDER ARGUMENT...        a tmux command on its server

Exit status 77 where the kind cannot start or cannot do what is asked, 1
on another failure. The locale is the caller's (LANG), C if none."""

import json
import os
import socket
import sys

KEEPER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "terminal_keeper.py")
VERBS = ("keys", "screen", "title", "resize", "end", "tmux")
SKIP = 77


def keeper_socket(folder):
    """Where the keeper of the terminal in `folder` listens."""
    return os.path.join(folder, "keeper")


def start(kind, folder, command):
    """Starts the keeper, and waits for it to say how the start went."""
    os.makedirs(folder)
    told, telling = os.pipe()
    if os.fork() == 0:
        os.close(told)
        os.setsid()
        os.dup2(os.open(os.devnull, os.O_RDWR), 0)
        os.dup2(os.open(os.path.join(folder, "keeper.log"), os.O_WRONLY | os.O_CREAT, 0o600), 1)
        os.dup2(1, 2)
        os.set_inheritable(telling, True)
        os.execv(sys.executable, [sys.executable, KEEPER, kind, folder, str(telling), *command])
    os.close(telling)
    with os.fdopen(told) as said:
        status, _, reason = said.readline().strip().partition(" ")
    if reason:
        print(reason)
    return int(status or 1)


def ask(folder, verb, arguments):
    """One request to the keeper; its answer shown."""
    try:
        with socket.socket(socket.AF_UNIX) as keeper:
            keeper.connect(keeper_socket(folder))
            with keeper.makefile("rwb") as stream:
                stream.write((json.dumps({"verb": verb, "arguments": arguments}) + "\n").encode())
                stream.flush()
                reply = json.loads(stream.readline())
    except OSError as reason:
        print(f"no terminal in {folder}: {reason}", file=sys.stderr)
        return 1
    if "error" in reply:
        print(reply["error"], file=sys.stderr)
        return reply["status"]
    sys.stdout.write(reply["output"])
    return 0


def main(arguments):
    if len(arguments) >= 4 and arguments[0] == "start":
        return start(arguments[1], arguments[2], arguments[3:])
    if len(arguments) >= 2 and arguments[0] in VERBS:
        return ask(arguments[1], arguments[0], arguments[2:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
