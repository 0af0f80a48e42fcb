#!/usr/bin/env python3
"""Writes a fill-heavy HP-GL/2 file to standard output: thousands of
hatched areas, as a plot of a shaded floor plan or a filled chart makes.

Each area is one of:
  - a rectangle filled with RA (absolute corner) or RR (relative corner),
  - a polygon gathered in polygon mode (PM0 ... PM2) and filled with FP:
    star-shaped ones of 6 to 60 vertices, concave combs, and polygons
    with an island (PM1 between the outer and the inner ring),
under FT3 (single hatch) and FT4 (double hatch) with spacings of 0.02 to
0.1 drawing units (1 unit is 1 inch at plot scale 1; written in plotter
units, which FT takes while scaling is off) and angles of 0 to
165 degrees, and now and then FT1 (solid: a SOLID for small ones, a
double hatch for the rest).  Every area is also edged (EP) on another
pen, as plotting programs do.

    gen_fills.py [areas]       (default 20000)
"""
import math
import random
import sys


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 20000
    rnd = random.Random(11)
    out = []
    w = out.append
    w("IN;IP0,0,40640,30480;SC;SP1;PW0.25;\n")
    cols = max(1, int(math.sqrt(count * 4 / 3)))
    cell = 1400   # plotter units per grid cell (1016 = 1 inch)
    for i in range(count):
        cx = (i % cols) * cell + cell // 2
        cy = (i // cols) * cell + cell // 2
        kind = rnd.random()
        r = rnd.randrange(300, 650)
        ft = rnd.choice((3, 3, 4, 4, 4, 1)) if kind > 0.3 else rnd.choice((3, 4))
        spacing = rnd.choice((0.02, 0.03, 0.05, 0.05, 0.08, 0.1))
        angle = rnd.choice((0, 15, 30, 45, 45, 60, 90, 120, 135, 165))
        # FT takes its spacing in the current units: plotter units here
        # (scaling is off), 1016 to the drawing unit.
        w("SP%d;FT%d,%g,%g;" % (i % 6 + 2, ft, spacing * 1016, angle))
        if kind < 0.3:
            # Rectangle from the pen position.
            w("PU%d,%d;" % (cx - r, cy - r))
            if rnd.random() < 0.5:
                w("RA%d,%d;" % (cx + r, cy + r // 2))
            else:
                w("RR%d,%d;" % (2 * r, r + r // 2))
            w("SP1;EA%d,%d;\n" % (cx + r, cy + r // 2))
            continue
        pts = []
        if kind < 0.75:
            n = rnd.randrange(6, 61)
            for k in range(n):
                a = 2 * math.pi * k / n
                rr = r * rnd.uniform(0.55, 1.0)
                pts.append((cx + int(rr * math.cos(a)), cy + int(rr * math.sin(a))))
        elif kind < 0.9:
            # A comb: teeth pointing up, open at the top.
            teeth = rnd.randrange(2, 9)
            x0, x1, y0, y1 = cx - r, cx + r, cy - r, cy + r
            step = (x1 - x0) / (2 * teeth - 1)
            pts.append((x0, y0))
            pts.append((x1, y0))
            for t in range(teeth):
                right = x1 - int(2 * t * step)
                left = x1 - int((2 * t + 1) * step)
                pts.append((right, y1))
                pts.append((left, y1))
                if t < teeth - 1:
                    pts.append((left, y0 + r // 3))
                    pts.append((x1 - int((2 * t + 2) * step), y0 + r // 3))
        else:
            # A square with a square island: the island comes out as a hole.
            w("PU%d,%d;PM0;PD%d,%d,%d,%d,%d,%d,%d,%d;PM1;" % (
                cx - r, cy - r, cx + r, cy - r, cx + r, cy + r, cx - r, cy + r, cx - r, cy - r))
            q = r // 3
            w("PU%d,%d;PD%d,%d,%d,%d,%d,%d,%d,%d;PM2;FP;SP1;EP;\n" % (
                cx - q, cy - q, cx + q, cy - q, cx + q, cy + q, cx - q, cy + q, cx - q, cy - q))
            continue
        w("PU%d,%d;PM0;PD" % pts[0])
        w(",".join("%d,%d" % p for p in pts[1:] + pts[:1]))
        w(";PM2;FP;SP1;EP;\n")
    w("PU;SP0;\n")
    sys.stdout.write("".join(out))


main()
