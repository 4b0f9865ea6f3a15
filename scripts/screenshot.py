#!/usr/bin/env python3
"""Makes the README's picture: BRAMTOK.COM pages the pager's own sources under
DOSBox, and the first paused screen, as the driver recorded it from video
memory, is drawn with the video BIOS's own 8x16 font and the 16 CGA colours,
9 dots a character as a VGA shows text.

    screenshot.py --build build --output doc/screenshot.png"""

import argparse
import glob
import os
import struct
import sys
import zlib

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(SOURCE, "tests", "dos"))
import dosbox  # noqa: E402

CGA_COLOURS = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
]
CELL_WIDTH, CELL_HEIGHT = 9, 16
CURSOR_LINES = (13, 14)  # the VGA's default underline cursor


def dot(font, character, line, x):
    """Whether dot x (0-8) of `line` of `character` is lit. The ninth dot is
    blank but for the line-drawing characters C0h-DFh, which repeat the
    eighth so that their lines join."""
    bits = font[character * CELL_HEIGHT + line]
    if x == 8:
        return 0xC0 <= character <= 0xDF and bits & 1
    return bits & (0x80 >> x)


def render(screen, font):
    """The screen as rows of RGB bytes. Attribute bit 7 is taken as
    blinking, shown here in its lit phase."""
    width = screen.columns * CELL_WIDTH
    rows = []
    for text_row, cells in enumerate(screen.cells):
        for line in range(CELL_HEIGHT):
            pixels = bytearray()
            for column, (character, attribute) in enumerate(cells):
                foreground = CGA_COLOURS[attribute & 0x0F]
                background = CGA_COLOURS[(attribute >> 4) & 0x07]
                cursor_here = (text_row, column) == screen.cursor and line in CURSOR_LINES
                for x in range(CELL_WIDTH):
                    lit = cursor_here or dot(font, character, line, x)
                    pixels += bytes(foreground if lit else background)
            rows.append(bytes(pixels))
    return width, rows


def png(width, rows):
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    header = struct.pack(">IIBBBBB", width, len(rows), 8, 2, 0, 0, 0)
    image = zlib.compress(b"".join(b"\0" + row for row in rows), 9)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", image)
            + chunk(b"IEND", b""))


def pager_sources():
    text = b""
    for name in sorted(glob.glob(os.path.join(SOURCE, "pager", "*.cpp"))):
        with open(name, "rb") as file:
            text += file.read()
    return text.replace(b"\n", b"\r\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default="build")
    parser.add_argument("--output", default=os.path.join(SOURCE, "doc", "screenshot.png"))
    arguments = parser.parse_args()
    case = dosbox.Case(input=pager_sources(), keys=b" " * 14, save_font=True)
    run = dosbox.run(case, os.path.join(arguments.build, "BRAMTOK.COM"),
                     os.path.join(arguments.build, "tests", "dos", "DRIVER.COM"))
    if len(run.screens) < 2:
        sys.exit("the run never paused")
    width, rows = render(run.screens[0], run.files["FONT.BIN"])
    with open(arguments.output, "wb") as file:
        file.write(png(width, rows))
    print(f"{arguments.output}: {width}x{len(rows)}, the first pause of {len(run.screens) - 1}")


if __name__ == "__main__":
    main()
