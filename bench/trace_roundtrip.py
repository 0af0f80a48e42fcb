#!/usr/bin/python3
"""Round trip of real plots through a printer and back: how much of a plot
meravi's --trace centreline gives back from its printed page.

For each HPGL file: its line art (bench/compare_hp2xx.py's line_art: no
labels, rectangle and wedge fills as their edges) is drawn by hp2xx as
EPS, printed by ghostscript's ljet4 driver at 300 dpi (PCL raster), and
the page converted with --trace centreline.  The vectors hp2xx drew on that
page (the EPS file's strokes, white ones left out) are the original.  One map is fitted from the page to the plot
(a quarter turn, for hp2xx may turn the plot to fit its page, a scale
and a shift along each axis, for its page is not drawn at the plot's own
proportions: bounding boxes first, then least squares on the points that
lie near each other, a few rounds; the turn that fits best), and then:

  recovered: the share of the original's pen-down length that has traced
             geometry within TOL (0.25 mm);
  on plot:   the share of the traced length that lies within TOL of the
             original.

    bench/trace_roundtrip.py build/meravi FILE.hpgl...        # the table
    bench/trace_roundtrip.py --keep DIR build/meravi FILE...  # keep each page's PCL, EPS and DXF in DIR
    bench/trace_roundtrip.py --check build/meravi PAGE.pcl=PAGE.eps:RECOVERED:ONPLOT...
        # pages printed before, with the least shares they must reach
        # (0.95 = 95 %): exit status 1 when one falls short (the test suite
        # runs it on tests/fixtures/trace/; needs python3-ezdxf only)

Needs hp2xx, ghostscript and python3-ezdxf (Debian packages).
"""
import math
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_hp2xx as ch  # noqa: E402

MM = 1.0                  # the EPS's units per millimetre (hp2xx writes millimetres)
TOL = 0.25 * MM
STEP = 0.1 * MM           # sampling step along the geometry


def eps_vectors(path):
    """The pen-down vectors of hp2xx's EPS: its M (moveto) and D (lineto)
    pairs, stroked in a colour other than white (C: setrgbcolor)."""
    vectors, stack, at, white = [], [], None, False
    for word in open(path, encoding="latin-1").read().split():
        try:
            stack.append(float(word))
            continue
        except ValueError:
            pass
        if word == "M" and len(stack) >= 2:
            at = (stack[-2], stack[-1])
        elif word == "D" and len(stack) >= 2 and at is not None:
            p = (stack[-2], stack[-1])
            if not white and p != at:
                vectors.append((at, p))
            at = p
        elif word == "C" and len(stack) >= 3:
            white = min(stack[-3:]) >= 0.99
        stack = []
    return vectors


def sample(segs, step):
    """Points along segments, each with the length it stands for."""
    pts = []
    for a, b in segs:
        length = math.hypot(b[0] - a[0], b[1] - a[1])
        n = max(1, int(math.ceil(length / step)))
        for i in range(n):
            t = (i + 0.5) / n
            pts.append(((a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])), length / n))
    return pts


class Grid:
    def __init__(self, segs, cell):
        self.cell, self.segs, self.grid = cell, segs, {}
        for i, (a, b) in enumerate(segs):
            x0, x1 = sorted((a[0], b[0]))
            y0, y1 = sorted((a[1], b[1]))
            for cx in range(int(math.floor(x0 / cell)), int(math.floor(x1 / cell)) + 1):
                for cy in range(int(math.floor(y0 / cell)), int(math.floor(y1 / cell)) + 1):
                    self.grid.setdefault((cx, cy), []).append(i)

    def nearest(self, p, reach):
        """The nearest point of the segments within reach cells, or None."""
        kx, ky = int(math.floor(p[0] / self.cell)), int(math.floor(p[1] / self.cell))
        best, bestd = None, float("inf")
        seen = set()
        for cx in range(kx - reach, kx + reach + 1):
            for cy in range(ky - reach, ky + reach + 1):
                for i in self.grid.get((cx, cy), ()):
                    if i in seen:
                        continue
                    seen.add(i)
                    a, b = self.segs[i]
                    dx, dy = b[0] - a[0], b[1] - a[1]
                    l2 = dx * dx + dy * dy
                    t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2))
                    q = (a[0] + t * dx, a[1] + t * dy)
                    d = math.hypot(p[0] - q[0], p[1] - q[1])
                    if d < bestd:
                        best, bestd = q, d
        return best, bestd


def mapped(segs, m):
    sx, sy, tx, ty = m
    return [((a[0] * sx + tx, a[1] * sy + ty), (b[0] * sx + tx, b[1] * sy + ty)) for a, b in segs]


def turned(segs, quarters):
    def t(p):
        x, y = p
        for _ in range(quarters):
            x, y = -y, x
        return (x, y)
    return [(t(a), t(b)) for a, b in segs]


def fit(ref, ours):
    """Scales and shifts taking our page's drawing units onto the plot's units."""
    rb = ch.bbox([p for v in ref for p in v])
    ob = ch.bbox([p for v in ours for p in v])
    sx = (rb[2] - rb[0]) / max(1e-9, ob[2] - ob[0])
    sy = (rb[3] - rb[1]) / max(1e-9, ob[3] - ob[1])
    m = [sx, sy, rb[0] - ob[0] * sx, rb[1] - ob[1] * sy]
    grid = Grid(ref, 4 * TOL)
    pts = [p for p, _ in sample(ours, 2 * STEP)][::3]
    for reach_mm in (5.0, 2.0, 1.0, 0.5, 0.5):
        pairs = []
        for p in pts:
            q = (p[0] * m[0] + m[2], p[1] * m[1] + m[3])
            n, d = grid.nearest(q, 1 + int(reach_mm * MM / grid.cell))
            if n is not None and d <= reach_mm * MM:
                pairs.append((p, n))
        if len(pairs) < 10:
            break
        # Least squares of n = s p + t on each axis.
        for k in (0, 1):
            mp = sum(p[k] for p, _ in pairs) / len(pairs)
            mn = sum(n[k] for _, n in pairs) / len(pairs)
            den = sum((p[k] - mp) ** 2 for p, _ in pairs)
            if den > 0:
                m[k] = sum((p[k] - mp) * (n[k] - mn) for p, n in pairs) / den
                m[k + 2] = mn - m[k] * mp
    return m


def share_near(samples, segs):
    grid = Grid(segs, 4 * TOL)
    total = near = 0.0
    for p, w in samples:
        total += w
        _, d = grid.nearest(p, 1)
        near += w if d <= TOL else 0.0
    return near / total if total else 1.0


def compare_page(meravi, pcl, eps, tmp):
    """The shares of a printed page (PCL) traced, against the EPS it was printed from."""
    dxf = os.path.join(tmp, "page.dxf")
    start = time.time()
    r = subprocess.run([meravi, pcl, "-o", dxf, "-q", "--trace", "centreline"], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=600)
    seconds = time.time() - start
    if r.returncode != 0 or not os.path.exists(dxf):
        return {"file": pcl, "error": "meravi status %d" % r.returncode}
    ours, _ = ch.our_geometry(dxf)
    ref = eps_vectors(eps)
    if not ref or not ours:
        return {"file": pcl, "error": "nothing to compare"}
    best = None
    for quarters in range(4):
        turn = turned(ours, quarters)
        m = fit(ref, turn)
        placed = mapped(turn, m)
        score = share_near(sample(placed, 4 * STEP), ref)
        if best is None or score > best[0]:
            best = (score, m, placed)
    _, m, placed = best
    return {"file": pcl, "vectors": len(ref), "map": m, "recovered": share_near(sample(ref, STEP), placed),
            "on_plot": share_near(sample(placed, STEP), ref), "seconds": seconds, "dxf": dxf}


def roundtrip(meravi, path, keep=None):
    with tempfile.TemporaryDirectory() as tmp:
        art = ch.line_art(path, tmp)
        eps, pcl, dxf = (os.path.join(tmp, n) for n in ("page.eps", "page.pcl", "page.dxf"))
        subprocess.run(["hp2xx", "-q", "-m", "eps", "-f", eps, art], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=600)
        if not os.path.exists(eps):
            return {"file": path, "error": "hp2xx wrote no page"}
        # Half an inch in from the corner: the printer does not print its margins.
        subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=ljet4", "-r300",
                        "-sPAPERSIZE=a3", "-sOutputFile=" + pcl, "-c", "36 36 translate", "-f", eps], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=600)
        r = compare_page(meravi, pcl, eps, tmp)
        r["file"] = path
        if keep and "error" not in r:
            base = os.path.join(keep, os.path.splitext(os.path.basename(path))[0])
            os.replace(pcl, base + ".pcl")
            os.replace(eps, base + ".eps")
            os.replace(r["dxf"], base + ".dxf")
    return r


def main(argv):
    keep, check = None, False
    if len(argv) >= 2 and argv[0] == "--keep":
        keep, argv = argv[1], argv[2:]
    if argv and argv[0] == "--check":
        check, argv = True, argv[1:]
    if len(argv) < 2:
        print(__doc__)
        return 2
    meravi, files = argv[0], argv[1:]
    print("%-45s %8s %10s %10s %8s" % ("file", "vectors", "recovered", "on plot", "trace s"))
    short = 0
    for f in files:
        if check:
            page, _, rest = f.partition("=")
            eps, least_recovered, least_on = rest.split(":")
            with tempfile.TemporaryDirectory() as tmp:
                r = compare_page(meravi, page, eps, tmp)
            f = page
        else:
            r = roundtrip(meravi, f, keep)
        if "error" in r:
            print("%-45s %s" % (os.path.basename(f)[:45], r["error"]))
            short += 1
            continue
        print("%-45s %8d %9.2f%% %9.2f%% %8.2f" % (os.path.basename(f)[:45], r["vectors"], 100 * r["recovered"],
                                                  100 * r["on_plot"], r["seconds"]))
        if check and (r["recovered"] < float(least_recovered) or r["on_plot"] < float(least_on)):
            print("  short of %s recovered, %s on the plot" % (least_recovered, least_on))
            short += 1
    if check:
        print("%d passed, %d failed" % (len(files) - short, short))
    return 1 if check and short else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
