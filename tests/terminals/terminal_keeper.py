"""The keeper terminal.py leaves behind at `start`: it holds a terminal of
terminals.py, says on a pipe whether it started, then answers the other
verbs, one a connection on a socket in the terminal's folder, until `end`
or until nobody has asked it anything for five minutes.

    terminal_keeper.py KIND FOLDER PIPE_FD COMMAND..."""

import json
import os
import socket
import sys

import terminals
from terminal import SKIP, keeper_socket

IDLE_SECONDS = 300


def answer(terminal, verb, arguments):
    """What a verb asks of the terminal, as text."""
    if verb == "keys":
        terminal.keys(*arguments)
    elif verb == "screen":
        rows = terminal.screen()
        if rows is None:
            raise terminals.CannotDo(f"the screen of {terminal.name} cannot be read")
        return "".join(row.rstrip() + "\n" for row in rows)
    elif verb == "title":
        return (terminal.title() or "") + "\n"
    elif verb == "resize":
        terminal.resize(int(arguments[0]), int(arguments[1]))
    elif verb == "tmux":
        if terminal.name != "tmux":
            raise terminals.CannotDo(f"{terminal.name} is not tmux")
        return terminal.tmux(*arguments)
    else:
        raise ValueError(f"no verb {verb}")
    return ""


def reply_to(terminal, request):
    try:
        return {"output": answer(terminal, request.get("verb"), request.get("arguments", []))}
    except terminals.CannotDo as reason:
        return {"error": str(reason), "status": SKIP}
    except Exception as reason:
        return {"error": f"{type(reason).__name__}: {reason}", "status": 1}


def serve(terminal, listening):
    listening.settimeout(IDLE_SECONDS)
    while True:
        try:
            connection, _ = listening.accept()
        except socket.timeout:
            return
        with connection, connection.makefile("rwb") as stream:
            request = json.loads(stream.readline() or "{}")
            ending = request.get("verb") == "end"
            reply = {"output": ""} if ending else reply_to(terminal, request)
            try:
                stream.write((json.dumps(reply) + "\n").encode())
                stream.flush()
            except OSError:  # the one who asked has gone
                pass
        if ending:
            return


def main(kind, folder, told, command):
    told = int(told)
    try:
        terminal = terminals.open_terminal(kind, os.environ.get("LANG", "C"), folder)
        terminal.start(command, plain=True)
    except terminals.CannotStart as reason:
        os.write(told, f"{SKIP} {reason}\n".encode())
        return
    except Exception as reason:
        os.write(told, f"1 {type(reason).__name__}: {reason}\n".encode())
        return
    try:
        with socket.socket(socket.AF_UNIX) as listening:
            listening.bind(keeper_socket(folder))
            listening.listen()
            os.write(told, b"0\n")
            os.close(told)
            serve(terminal, listening)
    finally:
        terminal.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:])
