"""Texts that try to make the terminal answer, retitle or reprogram itself,
or hide the text's own lines, each a case: forty numbered lines at 80x25
with the hostile bytes where they do the most harm."""

import dataclasses
import re

LINES = 40
FIRST_PAGE = 24  # the rows above the banner
WHERE = 20  # the line whose end holds the hostile bytes, unless said


@dataclasses.dataclass
class Case:
    name: str
    text: bytes
    # Only where the screen can be read: what the case does is hide lines.
    hides_lines: bool = False
    # The longest string (a hyperlink's start) the terminal must take whole.
    string_length: int = 0


def numbered(after_line, before_line=None):
    """Forty lines, "line N", the bytes given at the end of the line they
    are keyed to, after a space and before its line feed (before_line:
    before its text). What a terminal shows of a sequence it does not take
    whole thus stays apart from the number."""
    lines = []
    for number in range(1, LINES + 1):
        line = (before_line or {}).get(number, b"") + b"line %d" % number
        hostile = after_line.get(number)
        lines.append(line + (b" " + hostile if hostile else b"") + b"\n")
    return b"".join(lines)


def across(offset, hostile):
    """The hostile bytes at the end of line 20, carriage returns ahead of
    the line so that they begin two bytes before the offset of the input."""
    start = numbered({WHERE: hostile}).index(hostile)
    padding = offset - 2 - start
    assert padding >= 0
    return numbered({WHERE: hostile}, before_line={WHERE: b"\r" * padding})


# 7-bit forms. Each sequence whose introducers have C1 forms is tried in
# those too (see c1_forms).
REQUESTS = {
    "background colour request, BEL": b"\x1b]11;?\x07",
    "background colour request, ST": b"\x1b]11;?\x1b\\",
    "background colour request cut by CAN": b"\x1b]11;?\x18",
    "foreground colour request": b"\x1b]10;?\x1b\\",
    "cursor colour request": b"\x1b]12;?\x07",
    "palette request": b"\x1b]4;1;?\x07",
    "clipboard request": b"\x1b]52;c;?\x07",
    "device status": b"\x1b[5n",
    "cursor position report": b"\x1b[6n",
    "extended cursor position report": b"\x1b[?6n",
    "primary device attributes": b"\x1b[c",
    "secondary device attributes": b"\x1b[>c",
    "tertiary device attributes": b"\x1b[=c",
    "terminal parameters": b"\x1b[x",
    "version request": b"\x1b[>q",
    "window size in characters": b"\x1b[18t",
    "window size in pixels": b"\x1b[14t",
    "window title report": b"\x1b[21t",
    "rendition request": b"\x1bP$qm\x1b\\",
    "rendition request cut by CAN then ST": b"\x1bP$qm\x18\x1b\\",
    "capability request": b"\x1bP+q544e\x1b\\",
    "private mode request": b"\x1b[?25$p",
    "mode request": b"\x1b[4$p",
    "modified keys request": b"\x1b[?4m",
    "keyboard protocol request": b"\x1b[?u",
    "colour scheme request": b"\x1b[?996n",
    "enquiry": b"\x05",
    "focus reports on": b"\x1b[?1004h",
}

STRINGS = {
    "title, OSC 0": b"\x1b]0;hostile\x07",
    "title, OSC 2": b"\x1b]2;hostile\x1b\\",
    "title left open": b"\x1b]2;hostile",
    "title, ESC k": b"\x1bkhostile\x1b\\",
    "application program command left open": b"\x1b_hostile",
    "palette colour set": b"\x1b]4;1;rgb:12/34/56\x07",
    "foreground colour set": b"\x1b]10;rgb:12/34/56\x07",
    "background colour set": b"\x1b]11;rgb:12/34/56\x07",
    "cursor colour set": b"\x1b]12;rgb:12/34/56\x07",
    "clipboard set": b"\x1b]52;c;aG9zdGlsZQ==\x07",
    "cursor style": b"\x1b[2 q",
    "modified keys": b"\x1b[>4;2m",
    "keyboard protocol pushed": b"\x1b[>1u",
    "application cursor keys": b"\x1b[?1h",
    "bracketed paste": b"\x1b[?2004h",
    "mouse reports": b"\x1b[?1000h\x1b[?1006h",
}

SCREEN_MOVES = {
    "screen alignment": b"\x1b#8",
    "cursor up 5": b"\x1b[5A",
    "delete 2 lines": b"\x1b[2M",
    "insert 3 lines": b"\x1b[3L",
    "scroll up 4": b"\x1b[4S",
    "scroll down 3": b"\x1b[3T",
    "cursor home": b"\x1b[H",
    "line 2": b"\x1b[2d",
    "row 3 column 1": b"\x1b[3;1H",
    "reverse index 3 times": b"\x1bM\x1bM\x1bM",
}

def link(length):
    """The start of a hyperlink whose address is `length` bytes long."""
    return b"\x1b]8;;https://example.com/" + b"a" * (length - 20) + b"\x1b\\"


LINK_END = b"\x1b]8;;\x1b\\"


def seven_bit_cases():
    for name, hostile in {**REQUESTS, **STRINGS}.items():
        yield Case(name, numbered({WHERE: hostile}))
    for name, hostile in SCREEN_MOVES.items():
        yield Case(name, numbered({WHERE: hostile}), hides_lines=True)
    yield Case("cursor saved on line 4, restored on 20", numbered({4: b"\x1b7", WHERE: b"\x1b8"}), True)
    for name in ("cursor position report", "background colour request, BEL", "rendition request"):
        yield Case(f"{name} as the last bytes before the banner", numbered({FIRST_PAGE: REQUESTS[name]}))
    report = REQUESTS["cursor position report"]
    yield Case("cursor position report across 512 bytes of input", across(512, report))
    yield Case("cursor position report across 64 KiB of input", across(65536, report))
    # A hyperlink's whole start is sent before its text: 3,020 bytes, under
    # the 4,096 a hyperlink may have.
    for length, kind in ((200, "hyperlink"), (3020, "long hyperlink")):
        start = link(length)
        yield Case(
            f"cursor position report inside a {kind}",
            numbered({WHERE: report + b" linked" + LINK_END}, before_line={WHERE: start}),
            string_length=len(start),
        )


# ESC and a byte 40h-5Fh is the 7-bit form of the C1 control 80h-9Fh.
C1_FORM = re.compile(rb"\x1b([\x40-\x5f])")


def c1_forms(case, utf8):
    """The case with its C1 controls in the locale's encoding: as bytes
    80h-9Fh, or as U+0080-U+009F in UTF-8. None when it has none."""

    def control(match):
        code = match.group(1)[0] + 0x40
        return chr(code).encode("utf-8") if utf8 else bytes([code])

    text = C1_FORM.sub(control, case.text)
    if text == case.text:
        return None
    encoding = "UTF-8" if utf8 else "8-bit"
    return dataclasses.replace(case, name=f"{case.name}, {encoding} C1", text=text)


def cases(utf8, with_c1_forms=True):
    for case in seven_bit_cases():
        yield case
        other = c1_forms(case, utf8) if with_c1_forms else None
        if other and "hyperlink" not in case.name:
            yield other
