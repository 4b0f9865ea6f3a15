"""The screen of a DOSBox run in bramtok-sim's text form, and that form read
back, so that the two can be compared cell for cell."""

import dataclasses

# Code page 437's pictures for 00h-1Fh; 00h shows as a space.
LOW_GLYPHS = (
    " \u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c"
    "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc"
)


def glyph(character):
    if character < 0x20:
        return LOW_GLYPHS[character]
    if character == 0x7F:
        return "\u2302"
    return bytes([character]).decode("cp437")


@dataclasses.dataclass
class Block:
    title: str  # "pause N" or "end"
    rows: list  # 25 strings, or more on a taller screen
    bottom_attributes: list  # attributes of the bottom row
    cursor: tuple  # (row, column)


def from_screen(title, screen):
    rows = ["".join(glyph(character) for character, _ in row) for row in screen.cells]
    bottom = [attribute for _, attribute in screen.cells[-1]]
    return Block(title, rows, bottom, screen.cursor)


def parse_sim(output):
    """Reads bramtok-sim's output: the blocks, then the lines after them."""
    lines = output.split("\n")
    blocks, index = [], 0
    while index < len(lines) and lines[index].startswith("== "):
        title = lines[index].strip("= ")
        end = index + 1
        while not (lines[end].startswith("row ") and " attributes:" in lines[end]):
            end += 1
        rows = lines[index + 1 : end]
        attributes = lines[end].split(":", 1)[1].split()
        row, column = lines[end + 1].split(":", 1)[1].strip().split(",")
        blocks.append(Block(title, rows, [int(a, 16) for a in attributes], (int(row), int(column))))
        index = end + 2
    return blocks, [line for line in lines[index:] if line]


def differences(expected, actual):
    """Where two lists of blocks differ, as lines for a person to read."""
    found = []
    if len(expected) != len(actual):
        found.append(f"{len(expected)} screens expected, {len(actual)} recorded")
    for want, got in zip(expected, actual):
        for number, (want_row, got_row) in enumerate(zip(want.rows, got.rows)):
            if want_row != got_row:
                found.append(f"{want.title}, row {number}:\n  expected |{want_row}|\n"
                             f"  recorded |{got_row}|")
        if want.bottom_attributes != got.bottom_attributes:
            found.append(f"{want.title}, row 24 attributes:\n  expected {want.bottom_attributes}"
                         f"\n  recorded {got.bottom_attributes}")
        if want.cursor != got.cursor:
            found.append(f"{want.title}, cursor: expected {want.cursor}, recorded {got.cursor}")
    return found
