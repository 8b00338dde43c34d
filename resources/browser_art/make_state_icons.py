#!/usr/bin/env python3
"""Draws the thread list's 18 state icons (8x8, 24-bit) into this directory.
Magenta (255, 0, 255) is the background: the list puts the row's colour in
its place. Run by hand when a picture changes; the .bmp files are kept with
the sources.

Usage: make_state_icons.py [output directory]
"""
import os
import struct
import sys

# k black, w white, r red, g green, b blue, y yellow, o orange, a grey, . background.
COLOURS = {
    'k': (0, 0, 0), 'w': (255, 255, 255), 'r': (200, 0, 0), 'g': (0, 160, 0),
    'b': (0, 0, 200), 'y': (230, 200, 0), 'o': (240, 150, 40), 'a': (150, 150, 150),
    '.': (255, 0, 255),
}

ICONS = {
    'folder': ["........", ".yyy....", "yyyyyyyy", "yooooooy", "yooooooy", "yooooooy", "yyyyyyyy", "........"],
    'openfold': ["........", ".yyy....", "yyyyyyy.", "yo......", "yoyyyyyy", "yyoooooy", "yyyyyyy.", "........"],
    'down': ["...bb...", "...bb...", "...bb...", "...bb...", ".bbbbbb.", "..bbbb..", "...bb...", "........"],
    'header': ["........", "kkkkkkkk", "k......k", "kkkkkkkk", "........", "........", "........", "........"],
    'unread': ["........", "..gggg..", ".gggggg.", ".gggggg.", ".gggggg.", ".gggggg.", "..gggg..", "........"],
    'keep': ["........", ".bbbbbb.", ".bbbbbb.", ".bb..bb.", ".bb..bb.", ".bbbbbb.", ".bbbbbb.", "........"],
    'pdelete': ["........", ".rr..rr.", "..rrrr..", "...rr...", "..rrrr..", ".rr..rr.", "........", "........"],
    'mark': ["..rrrr..", "..rrrr..", "..rrrr..", "..rrrr..", "..rrrr..", "..r..r..", "..r..r..", "........"],
    'ghost': ["..aaaa..", ".aaaaaa.", ".akaaka.", ".aaaaaa.", ".aaaaaa.", ".aaaaaa.", ".a.aa.a.", "........"],
    'withdraw': ["........", "rrrrrrrr", "r......r", "r.rrrr.r", "r......r", "rrrrrrrr", "........", "........"],
    'unreadt': ["........", "..gggg..", ".g....g.", ".g....g.", ".g....g.", ".g....g.", "..gggg..", "........"],
    'filedown': [".kkkkk..", ".kwwwkk.", ".kwwwwk.", ".kwgwwk.", ".kgggwk.", ".kwgwwk.", ".kkkkkk.", "........"],
    'keept': ["........", ".bbbbbb.", ".b....b.", ".b....b.", ".b....b.", ".b....b.", ".bbbbbb.", "........"],
    'deletet': ["........", ".r....r.", "..r..r..", "...rr...", "..r..r..", ".r....r.", "........", "........"],
    'keepdelt': ["........", ".bbb.r.r", ".b.b..r.", ".bbb.r.r", "........", "........", "........", "........"],
    'download': [".kkkkk..", ".kwwwkk.", ".kwbwwk.", ".kwbwwk.", ".kbbbwk.", ".kwbwwk.", ".kkkkkk.", "........"],
    'readlock': ["...kk...", "..k..k..", "..k..k..", ".oooooo.", ".oooooo.", ".oookoo.", ".oooooo.", "........"],
    'readlockt': ["...kk...", "..k..k..", "..k..k..", ".oooooo.", ".o....o.", ".o..k.o.", ".oooooo.", "........"],
}


def bitmap(rows):
    """A bottom-up 24-bit BMP; each row padded to 4 bytes."""
    width, height = len(rows[0]), len(rows)
    stride = (width * 3 + 3) & ~3
    pixels = b''
    for row in reversed(rows):
        line = b''.join(bytes((b, g, r)) for r, g, b in (COLOURS[c] for c in row))
        pixels += line + b'\0' * (stride - len(line))
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack('<2sIHHI', b'BM', 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    return header + info + pixels


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, rows in ICONS.items():
        with open(os.path.join(out, name + '.bmp'), 'wb') as f:
            f.write(bitmap(rows))


if __name__ == '__main__':
    main()
