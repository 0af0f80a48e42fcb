#!/usr/bin/env python3
"""Writes a large PCL raster file to standard output: full pages at 300 dpi
(8.5 x 11 inches, 2550 x 3300 dots), 50 pages by default (first argument:
pages), as a printer driver sends them.

Each page is a picture of outlines, filled shapes, halftone bands and rows
of text-like marks.  Rows are sent in compression modes that change from
row to row (0 unencoded, 1 run-length, 2 TIFF PackBits, 3 delta row
against the previous row), blank stretches are skipped with ESC*b#Y and
with relative cursor moves, and every page ends with a form feed."""
import math
import random
import sys

WIDTH, HEIGHT, DPI = 2550, 3300, 300
ROW_BYTES = (WIDTH + 7) // 8


def runs_to_row(runs):
    row = bytearray(ROW_BYTES)
    for a, b in runs:
        a = max(0, a)
        b = min(WIDTH, b)
        for x in range(a, b):
            row[x >> 3] |= 0x80 >> (x & 7)
    return bytes(row)


def page_rows(seed):
    """The page's rows, each as the list of its runs of set dots."""
    rnd = random.Random(seed)
    circles = [(rnd.randrange(300, 2250), rnd.randrange(300, 3000), rnd.randrange(80, 300))
               for _ in range(6)]
    boxes = [(rnd.randrange(100, 2000), rnd.randrange(100, 3000), rnd.randrange(100, 500),
              rnd.randrange(50, 300)) for _ in range(8)]
    marks = {}
    for line in range(40):                      # lines of text-like marks
        y0 = 200 + line * 70
        xs, x = [], 150
        while x < 2400:
            w = rnd.randrange(8, 40)
            xs.append((x, x + w))
            x += w + rnd.randrange(6, 30)
        for y in range(y0, y0 + 30):
            marks[y] = xs
    rows = []
    for y in range(HEIGHT):
        runs = list(marks.get(y, []))
        for cx, cy, r in circles:               # ring outlines, 4 dots thick
            dy = y - cy
            if abs(dy) <= r:
                outer = int(math.sqrt(r * r - dy * dy))
                inner2 = (r - 4) * (r - 4) - dy * dy
                inner = int(math.sqrt(inner2)) if inner2 > 0 else 0
                runs.append((cx - outer, cx - inner))
                runs.append((cx + inner, cx + outer))
        for bx, by, bw, bh in boxes:            # filled boxes
            if by <= y < by + bh:
                runs.append((bx, bx + bw))
        if 2900 <= y < 3100 and y % 3 == 0:      # a halftone band
            runs.extend((x, x + 2) for x in range(200, 2300, 5))
        if 1500 <= y < 1540 or 2600 <= y < 2640:  # blank stretches
            runs = []
        rows.append(sorted(runs))
    return rows


def packbits(data):
    out = bytearray()
    i, n = 0, len(data)
    while i < n:
        j = i
        while j + 1 < n and data[j + 1] == data[i] and j - i < 127:
            j += 1
        if j > i:
            out += bytes([(257 - (j - i + 1)) & 0xFF, data[i]])
            i = j + 1
            continue
        j = i
        while j < n and j - i < 128 and not (j + 1 < n and data[j + 1] == data[j]):
            j += 1
        out.append(j - i - 1)
        out += data[i:j]
        i = j
    return bytes(out)


def runlength(data):
    out = bytearray()
    i, n = 0, len(data)
    while i < n:
        j = i
        while j + 1 < n and data[j + 1] == data[i] and j - i < 255:
            j += 1
        out += bytes([j - i, data[i]])
        i = j + 1
    return bytes(out)


def delta(seed, data):
    out = bytearray()
    i, n, last = 0, len(data), 0
    while i < n:
        if data[i] == seed[i]:
            i += 1
            continue
        j = i
        while j < n and j - i < 8 and data[j] != seed[j]:
            j += 1
        offset = i - last
        count = j - i
        if offset < 31:
            out.append(((count - 1) << 5) | offset)
        else:
            out.append(((count - 1) << 5) | 31)
            offset -= 31
            while offset >= 255:
                out.append(255)
                offset -= 255
            out.append(offset)
        out += data[i:j]
        last = j
        i = j
    return bytes(out)


def encode_page(rows):
    """The page's raster data with modes changing from row to row."""
    out = bytearray(b"\x1b*r1A")
    mode = None
    seed = bytes(ROW_BYTES)
    blank = 0
    for y, runs in enumerate(rows):
        if not runs:
            blank += 1
            continue
        if blank:
            out += b"\x1b*b%dY" % blank     # blank rows; the seed row is cleared
            seed = bytes(ROW_BYTES)
            blank = 0
        data = runs_to_row(runs)
        want = (0, 2, 1, 3, 2, 3)[y % 6]
        if want == 3 and seed == bytes(ROW_BYTES):
            want = 2
        body = {0: lambda: data, 1: lambda: runlength(data), 2: lambda: packbits(data),
                3: lambda: delta(seed, data)}[want]()
        if want != mode:
            out += b"\x1b*b%dm%dW" % (want, len(body))
            mode = want
        else:
            out += b"\x1b*b%dW" % len(body)
        out += body
        seed = data
    out += b"\x1b*rB"
    return bytes(out)


def main():
    pages = int(sys.argv[1]) if len(sys.argv) > 1 else 50
    w = sys.stdout.buffer
    w.write(b"\x1bE\x1b&l0O\x1b&l0E\x1b*t300R\x1b&u300D")
    variants = [encode_page(page_rows(seed)) for seed in range(5)]
    for p in range(pages):
        w.write(b"\x1b*p0x0Y\x1b*p+%dY" % (p % 3 * 10))
        w.write(variants[p % len(variants)])
        w.write(b"\x0c")
    w.write(b"\x1bE")


if __name__ == "__main__":
    main()
