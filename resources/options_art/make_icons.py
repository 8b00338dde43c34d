#!/usr/bin/env python3
"""Draws the Appearance page's seven window icons (32x32, 32-bit with a mask)
into this directory. Run by hand when a picture changes; the .ico files are
kept with the sources.

Usage: make_icons.py [output directory]
"""
import os
import struct
import sys

SIZE = 32
K, W, S, D = (0, 0, 0), (255, 255, 255), (192, 192, 192), (128, 128, 128)
NAVY, BLUE, TEAL, GREEN = (0, 0, 128), (0, 0, 255), (0, 128, 128), (0, 255, 0)
YELLOW, OLIVE, RED, MAROON = (255, 255, 0), (128, 128, 0), (255, 0, 0), (128, 0, 0)


class Canvas:
    def __init__(self):
        self.pixels = [[None] * SIZE for _ in range(SIZE)]

    def rect(self, x0, y0, x1, y1, colour):
        """Fills x0..x1, y0..y1 inclusive."""
        for y in range(max(y0, 0), min(y1, SIZE - 1) + 1):
            for x in range(max(x0, 0), min(x1, SIZE - 1) + 1):
                self.pixels[y][x] = colour

    def frame(self, x0, y0, x1, y1, colour):
        self.rect(x0, y0, x1, y0, colour)
        self.rect(x0, y1, x1, y1, colour)
        self.rect(x0, y0, x0, y1, colour)
        self.rect(x1, y0, x1, y1, colour)

    def box(self, x0, y0, x1, y1, fill, edge=K):
        self.rect(x0, y0, x1, y1, fill)
        self.frame(x0, y0, x1, y1, edge)

    def window(self, x0, y0, x1, y1, title=NAVY):
        self.box(x0, y0, x1, y1, W)
        self.rect(x0 + 1, y0 + 1, x1 - 1, y0 + 4, title)


def reading_window():
    c = Canvas()
    c.window(1, 2, 30, 29)
    c.rect(2, 7, 29, 8, S)                      # info bar
    for i, colour in enumerate([K, BLUE, TEAL, D]):
        c.rect(4, 10 + 2 * i, 26 - 3 * i, 10 + 2 * i, colour)
    c.rect(2, 18, 29, 18, D)                    # pane edge
    for i in range(4):
        c.rect(4, 20 + 2 * i, 27 - (i % 2) * 6, 20 + 2 * i, K)
    return c


def message_base():
    c = Canvas()
    for i, y in enumerate((3, 13, 23)):
        x = 2 + (i % 2) * 6
        c.box(x, y + 1, x + 18, y + 7, YELLOW, OLIVE)
        c.rect(x, y, x + 6, y + 1, OLIVE)
        c.rect(x + 21, y + 3, x + 23, y + 4, K)
    c.rect(4, 9, 4, 26, D)
    return c


def message_editor():
    c = Canvas()
    c.box(4, 2, 24, 29, W)
    for i in range(6):
        c.rect(7, 6 + 3 * i, 21 - (i % 3) * 3, 6 + 3 * i, K)
    for i in range(10):                         # the pencil, lower left to upper right
        c.rect(16 + i, 25 - 2 * i, 18 + i, 26 - 2 * i, YELLOW if i < 8 else RED)
    c.rect(15, 26, 16, 27, K)
    return c


def terminal():
    c = Canvas()
    c.box(2, 3, 29, 23, S)
    c.box(5, 6, 26, 20, K, D)
    for i, width in enumerate((14, 9, 17, 6)):
        c.rect(7, 8 + 3 * i, 7 + width, 8 + 3 * i, GREEN)
    c.rect(12, 24, 19, 25, D)
    c.box(7, 26, 24, 29, S)
    return c


def address_book():
    c = Canvas()
    c.box(5, 2, 26, 29, MAROON)
    c.rect(6, 3, 8, 28, RED)
    c.box(11, 6, 23, 12, W)
    c.rect(13, 8, 21, 8, K)
    c.rect(13, 10, 18, 10, K)
    for i, colour in enumerate((YELLOW, GREEN, BLUE)):
        c.rect(27, 5 + 7 * i, 29, 9 + 7 * i, colour)
    return c


def review_outbasket():
    c = Canvas()
    c.box(5, 4, 24, 17, W)                      # the letter going out
    for x in range(6, 24):
        y = 5 + abs(x - 14) * 6 // 9
        c.rect(x, y, x, y, K)
    c.box(1, 16, 30, 29, OLIVE)
    c.rect(2, 17, 29, 19, YELLOW)
    c.rect(9, 23, 22, 24, K)
    return c


def printer():
    c = Canvas()
    c.box(8, 2, 23, 14, W)
    for i in range(3):
        c.rect(10, 5 + 3 * i, 20 - 3 * i, 5 + 3 * i, K)
    c.box(2, 13, 29, 25, S)
    c.rect(3, 14, 28, 15, W)
    c.rect(24, 18, 26, 19, GREEN)
    c.box(7, 22, 24, 29, W)
    return c


ICONS = [
    (14287, 'reading.ico', reading_window),
    (14286, 'mbase.ico', message_base),
    (14289, 'editor.ico', message_editor),
    (14288, 'terminal.ico', terminal),
    (14290, 'address.ico', address_book),
    (14291, 'outbasket.ico', review_outbasket),
    (14292, 'printer.ico', printer),
]


def ico_bytes(canvas):
    xor = bytearray()
    for row in reversed(canvas.pixels):        # bottom-up
        for p in row:
            r, g, b = p if p else (0, 0, 0)
            xor += bytes((b, g, r, 255 if p else 0))
    stride = ((SIZE + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(canvas.pixels):
        line = bytearray(stride)
        for x, p in enumerate(row):
            if p is None:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    info = struct.pack('<IiiHHIIiiII', 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = info + xor + mask
    header = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return header + entry + image


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for _, name, draw in ICONS:
        with open(os.path.join(out, name), 'wb') as f:
            f.write(ico_bytes(draw()))


if __name__ == '__main__':
    main()
