#!/usr/bin/env python3
"""Draws the rich-text control's format-toolbar button faces: for each button
an up face (raised) and a down face (pressed), from 14x12 text pictures, one
character a pixel ('k' ink, anything else background)."""
import os
import struct
import sys

GLYPHS = {
    "bold": ["..............", "...kkkkkk.....", "....kk..kk....", "....kk..kk....", "....kkkkk.....",
             "....kk..kk....", "....kk...kk...", "....kk...kk...", "....kk..kk....", "...kkkkkk.....",
             "..............", ".............."],
    "italic": ["..............", ".....kkkkk....", ".......kk.....", ".......kk.....", "......kk......",
               "......kk......", ".....kk.......", ".....kk.......", "....kk........", "...kkkkk......",
               "..............", ".............."],
    "under": ["..............", "...kk....kk...", "...kk....kk...", "...kk....kk...", "...kk....kk...",
              "...kk....kk...", "...kk....kk...", "....kk..kk....", ".....kkkk.....", "..............",
              "..kkkkkkkkkk..", ".............."],
    "right": ["..............", "..kkkkkkkkkk..", "..............", "......kkkkkk..", "..............",
              "..kkkkkkkkkk..", "..............", "......kkkkkk..", "..............", "..kkkkkkkkkk..",
              "..............", ".............."],
    "centre": ["..............", "..kkkkkkkkkk..", "..............", "....kkkkkk....", "..............",
               "..kkkkkkkkkk..", "..............", "....kkkkkk....", "..............", "..kkkkkkkkkk..",
               "..............", ".............."],
    "double": ["..............", "..kkkkkkkkkk..", "..............", "..............", "..kkkkkkkkkk..",
               "..............", "..............", "..kkkkkkkkkk..", "..............", "..............",
               "..kkkkkkkkkk..", ".............."],
    "lindent": ["..............", "..kkkkkkkkkk..", "..............", "k.....kkkkkk..", "kk............",
                "kkk...kkkkkk..", "kk............", "k.....kkkkkk..", "..............", "..kkkkkkkkkk..",
                "..............", ".............."],
    "rindent": ["..............", "..kkkkkkkkkk..", "..............", "..kkkkkk.....k", "............kk",
                "..kkkkkk....kk", "............kk", "..kkkkkk.....k", "..............", "..kkkkkkkkkk..",
                "..............", ".............."],
    "hanging": ["..............", "..kkkkkkkkkk..", "..............", "....kkkkkkkk..", "..............",
                "....kkkkkkkk..", "..............", "..kkkkkkkkkk..", "..............", "....kkkkkkkk..",
                "..............", ".............."],
}

W, H = 20, 18
FACE, LIGHT, SHADE, DARK, INK = (192, 192, 192), (255, 255, 255), (128, 128, 128), (0, 0, 0), (0, 0, 0)
DOWN_FACE = (224, 224, 224)


def face(glyph, down):
    rows = [[DOWN_FACE if down else FACE] * W for _ in range(H)]
    top_left, bottom_right = (DARK, LIGHT) if down else (LIGHT, DARK)
    for x in range(W):
        rows[0][x] = top_left
        rows[H - 1][x] = bottom_right
    for y in range(H):
        rows[y][0] = top_left
        rows[y][W - 1] = bottom_right
    if not down:
        for x in range(1, W - 1):
            rows[H - 2][x] = SHADE
        for y in range(1, H - 1):
            rows[y][W - 2] = SHADE
    shift = 1 if down else 0
    for gy, line in enumerate(glyph):
        for gx, c in enumerate(line):
            if c == "k":
                rows[3 + gy + shift][3 + gx + shift] = INK
    return rows


def write_bmp(path, rows):
    h, w = len(rows), len(rows[0])
    stride = (w * 3 + 3) & ~3
    data = b""
    for row in reversed(rows):
        line = b"".join(bytes((b, g, r)) for r, g, b in row)
        data += line + b"\0" * (stride - len(line))
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources", "wrx_toolbar")
    os.makedirs(out, exist_ok=True)
    for name, glyph in GLYPHS.items():
        write_bmp(os.path.join(out, name + "_up.bmp"), face(glyph, False))
        write_bmp(os.path.join(out, name + "_down.bmp"), face(glyph, True))


if __name__ == "__main__":
    main()
