#!/usr/bin/env python3
"""Measures a screenshot of the dialog (read through ImageMagick's convert).

  measure.py lines FILE X0 Y0 X1 Y1
      The text lines in the rectangle, one a line of output: the band's top
      and bottom row, the leftmost and rightmost column of any ink, and
      those of the ink right of the line's widest gap (the value of a
      "LABEL: value" line, whose column gap is wider than any space).
  measure.py contrast FILE X0 Y0 X1 Y1
      What is behind the text in the rectangle (its most common colour), the
      text's colour (of the pixels the one that stands furthest from it: a
      glyph's core) and WCAG 2's contrast ratio between them.
"""
import collections
import subprocess
import sys


def pixels(path):
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True,
                          capture_output=True, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    raw = subprocess.run(["convert", path, "-alpha", "off", "-depth", "8", "rgb:-"],
                         check=True, capture_output=True).stdout
    return width, height, raw


def rgb_at(raw, width, x, y):
    i = 3 * (y * width + x)
    return raw[i], raw[i + 1], raw[i + 2]


def luminance(rgb):
    def linear(c):
        c = c / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def ratio(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


def region(raw, width, x0, y0, x1, y1):
    return {(x, y): rgb_at(raw, width, x, y) for y in range(y0, y1) for x in range(x0, x1)}


def lines(raw, width, x0, y0, x1, y1):
    area = region(raw, width, x0, y0, x1, y1)
    behind = collections.Counter(area.values()).most_common(1)[0][0]
    # Ink: a pixel that stands 1.5:1 from what is behind it.
    ink = {p for p, c in area.items() if ratio(c, behind) >= 1.5}
    rows = sorted({y for _, y in ink})
    bands, start, last = [], None, None
    for y in rows:
        if start is None:
            start = last = y
        elif y == last + 1:
            last = y
        else:
            bands.append((start, last))
            start = last = y
    if start is not None:
        bands.append((start, last))
    for top, bottom in bands:
        xs = sorted({x for x, y in ink if top <= y <= bottom})
        gap, after = max((b - a, b) for a, b in zip(xs, xs[1:])) if len(xs) > 1 else (0, xs[0])
        print(top, bottom, xs[0], xs[-1], after, xs[-1])


def contrast(raw, width, x0, y0, x1, y1):
    area = region(raw, width, x0, y0, x1, y1)
    behind = collections.Counter(area.values()).most_common(1)[0][0]
    text = max(area.values(), key=lambda c: ratio(c, behind))
    print("#%02x%02x%02x" % behind, "#%02x%02x%02x" % text, "%.2f" % ratio(text, behind))


def main():
    command, path = sys.argv[1], sys.argv[2]
    x0, y0, x1, y1 = (int(v) for v in sys.argv[3:7])
    width, _, raw = pixels(path)
    {"lines": lines, "contrast": contrast}[command](raw, width, x0, y0, x1, y1)


if __name__ == "__main__":
    main()
