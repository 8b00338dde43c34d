#!/usr/bin/env python3
"""Draws the demo's GIF picture, the walking club's badge: a hill under a sun."""
import sys

from PIL import Image, ImageDraw


def main(path):
    image = Image.new("P", (96, 64), 0)
    image.putpalette([40, 110, 200, 250, 210, 40, 40, 140, 60, 250, 250, 250, 20, 20, 20] + [0] * (251 * 3))
    draw = ImageDraw.Draw(image)
    draw.ellipse((58, 6, 82, 30), fill=1)  # the sun
    draw.polygon([(0, 63), (34, 20), (70, 63)], fill=2)  # the hill
    draw.polygon([(28, 28), (34, 20), (40, 28)], fill=3)  # its snowy top
    draw.rectangle((0, 0, 95, 63), outline=4)
    image.save(path, "GIF")


if __name__ == "__main__":
    main(sys.argv[1])
