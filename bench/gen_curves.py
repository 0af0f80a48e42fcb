#!/usr/bin/env python3
"""Writes an HP-GL/2 file of dashed lines and Béziers to standard output,
as a plotted chart with styled series and smooth curves makes: runs of
pen-down vectors under the line types 1 to 8 and their adaptive forms
(LT with lengths of 1 to 6 percent, now and then in millimetres, and a
user pattern from UL), and cubic Bézier chains (BZ, BR) on six pens.

    gen_curves.py [runs]       (default 40000)
"""
import random
import sys


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 40000
    rnd = random.Random(7)
    out = []
    w = out.append
    w("IN;IP0,0,40640,30480;SP1;UL1,4,2,1,2;\n")
    for i in range(runs):
        x, y = rnd.randrange(0, 40000), rnd.randrange(0, 30000)
        w("SP%d;" % (i % 6 + 1))
        if i % 3 == 0:
            # A Bézier chain of 4 curves.
            w("PU%d,%d;PD;BR" % (x, y))
            w(",".join("%d,%d,%d,%d,%d,%d" % (rnd.randrange(-400, 400), rnd.randrange(0, 600),
                                             rnd.randrange(200, 800), rnd.randrange(-600, 600),
                                             rnd.randrange(600, 1000), rnd.randrange(-300, 300))
                       for _ in range(4)))
            w(";\n")
            continue
        t = rnd.randrange(-8, 9)
        if rnd.random() < 0.1:
            w("LT%d,%d,1;" % (t, rnd.randrange(2, 9)))
        else:
            w("LT%d,%d;" % (t, rnd.randrange(1, 7)))
        w("PU%d,%d;PD" % (x, y))
        pts = []
        for _ in range(12):
            x += rnd.randrange(-300, 300)
            y += rnd.randrange(-300, 300)
            pts.append("%d,%d" % (x, y))
        w(",".join(pts))
        w(";LT;\n")
    w("PU;SP0;\n")
    sys.stdout.write("".join(out))


if __name__ == "__main__":
    main()
