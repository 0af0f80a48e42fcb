#!/usr/bin/env python3
"""Writes a large HP-GL file of lines on 8 pens to standard output.

Each run selects a pen, lifts it to a start point (PU, absolute), then
draws polylines with PD and stray coordinate pairs after it, in absolute
(PA) and relative (PR) mode, some of the pairs beginning with a sign.
About 100 MB by default (first argument: megabytes)."""
import random
import sys


def main():
    target = int(float(sys.argv[1]) * 1e6) if len(sys.argv) > 1 else 100_000_000
    rnd = random.Random(11)
    w = sys.stdout.buffer
    head = b"IN;IP0,0,16000,12000;SP1;PW0.25;\n"
    w.write(head)
    size = len(head)
    chunk = []
    pen = 0
    while size < target:
        pen = pen % 8 + 1
        x, y = rnd.randrange(0, 16000), rnd.randrange(0, 12000)
        parts = [b"SP%d;PA;PU%d,%d;" % (pen, x, y)]
        for _ in range(rnd.randrange(4, 12)):
            if rnd.random() < 0.5:
                # absolute: PD and stray pairs
                pts = []
                for _ in range(rnd.randrange(2, 9)):
                    x = min(16000, max(0, x + rnd.randrange(-400, 401)))
                    y = min(12000, max(0, y + rnd.randrange(-400, 401)))
                    pts.append(b"%d,%d" % (x, y))
                parts.append(b"PA;PD" + b",".join(pts) + b";\n")
            else:
                # relative: signed pairs, some starting with "-" or "+"
                pts = []
                for _ in range(rnd.randrange(2, 9)):
                    dx, dy = rnd.randrange(-300, 301), rnd.randrange(-300, 301)
                    x, y = x + dx, y + dy
                    pts.append((b"+%d,%d" if dx > 0 and rnd.random() < 0.2 else b"%d,%d") % (dx, dy))
                parts.append(b"PR;PD" + b",".join(pts) + b";\n")
            if rnd.random() < 0.3:
                parts.append(b"PU;PA%d,%d;" % (x, y))
        piece = b"".join(parts)
        chunk.append(piece)
        size += len(piece)
        if len(chunk) > 2000:
            w.write(b"".join(chunk))
            chunk = []
    w.write(b"".join(chunk))
    w.write(b"PU;SP0;\n")


main()
