#!/usr/bin/python3
"""Compares meravi's geometry with hp2xx's, vector by vector.

For each HPGL file: meravi converts it at --scale 1016 (one drawing unit is
one plotter unit); hp2xx writes its simplified HP-GL (-m hpgl, true size,
no fills) with the same default P1-P2 as meravi (10000 x 7200 plotter
units, -W/-H).  The two are laid over each other by translation only (the
offset most point pairs agree on: no turning, no mirroring, no scaling),
and each of hp2xx's pen-down vectors is looked for on meravi's lines, arcs,
circles and polyline edges (its ends and its middle within TOL plotter
units).  meravi writes labels as TEXT, hp2xx strokes them, and hp2xx fills
rectangles and wedges with lines even without fills: the line share is
measured again on hp2xx's drawing of the file without its labels (every LB
and its text up to the terminator left out) and with RA, RR, WG drawn as
EA, ER, EW.

Printed per file: hp2xx's vectors, the share found on our geometry (all,
and without the label strokes), our drawing's size over hp2xx's (line
geometry only), and closed outlines written twice with the same vertices.

    bench/compare_hp2xx.py build/meravi FILE...          # a table
    bench/compare_hp2xx.py --json build/meravi FILE...   # one JSON line per file
    bench/compare_hp2xx.py build/meravi F.pcl=F.hpgl2-extract.hpgl   # hp2xx reads another file

Needs hp2xx and python3-ezdxf (Debian packages).
"""
import collections
import json
import math
import os
import re
import subprocess
import sys
import tempfile

import ezdxf

TOL = 3.0        # plotter units (0.075 mm)
CELL = 64.0      # grid cell of the segment index, plotter units
HP2XX_WINDOW = 1e6


def line_art(path, tmp):
    """A copy of the plot file without its labels' text (LB or BL ... ETX, or up
    to the DT terminator when one is defined), with rectangle and wedge
    fills drawn as their edges (hp2xx's -n leaves them filled with lines)."""
    data = open(path, "rb").read()
    terminator = b"\x03"
    m = re.search(rb"DT(.)", data)
    if m and m.group(1) not in b";":
        terminator = m.group(1)
    pattern = re.compile(rb"(?:LB|BL)[^" + re.escape(terminator) + rb"]*" + re.escape(terminator), re.I)
    data = pattern.sub(b"", data)
    for fill, edge in ((b"RA", b"EA"), (b"RR", b"ER"), (b"WG", b"EW")):
        data = re.sub(rb"(?<![A-Za-z])" + fill + rb"(?=[-+\d. ,])", edge, data)
    copy = os.path.join(tmp, "lineart" + os.path.splitext(path)[1])
    open(copy, "wb").write(data)
    return copy


def hp2xx_vectors(path, tmp, name="ref.hpgl"):
    out = os.path.join(tmp, name)
    w = str(HP2XX_WINDOW)
    cmd = ["hp2xx", "-q", "-m", "hpgl", "-t", "-n", "-W", "10000", "-H", "7200",
           "-x", "-" + w, "-X", w, "-y", "-" + w, "-Y", w, "-f", out, path]
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
    if not os.path.exists(out):
        return None
    text = open(out, encoding="latin-1").read()
    vectors, pen = [], None
    for stmt in text.replace("\n", "").split(";"):
        op, args = stmt[:2], stmt[2:]
        if op not in ("PU", "PD") or not args:
            continue
        nums = [float(v) for v in args.split(",") if v]
        for i in range(0, len(nums) - 1, 2):
            p = (nums[i] - HP2XX_WINDOW, nums[i + 1] - HP2XX_WINDOW)
            if op == "PD" and pen is not None and p != pen:
                vectors.append((pen, p))
            pen = p
    return vectors


def flatten_arc(cx, cy, r, a0, a1, out):
    if a1 < a0:
        a1 += 2 * math.pi
    step = 2 * math.acos(max(-1.0, 1 - 0.05 / r)) if r > 0.05 else math.pi / 2
    n = max(1, int(math.ceil((a1 - a0) / step)))
    n = min(n, 100000)
    prev = None
    for i in range(n + 1):
        a = a0 + (a1 - a0) * i / n
        p = (cx + r * math.cos(a), cy + r * math.sin(a))
        if prev:
            out.append((prev, p))
        prev = p


def bulge_arc(a, b, bulge, out):
    """The arc of a polyline edge with a bulge (tan of a quarter of its
    sweep, counter-clockwise when positive) as fine chords."""
    sweep = 4 * math.atan(bulge)
    chord = math.hypot(b[0] - a[0], b[1] - a[1])
    if chord == 0:
        return
    r = chord / (2 * math.sin(abs(sweep) / 2))
    mx, my = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
    h = r * math.cos(sweep / 2)   # centre's distance from the chord, signed by the sweep
    nx, ny = -(b[1] - a[1]) / chord, (b[0] - a[0]) / chord
    side = 1 if sweep > 0 else -1   # left of a-b for a counter-clockwise arc
    cx, cy = mx + nx * h * side, my + ny * h * side
    a0 = math.atan2(a[1] - cy, a[0] - cx)
    if sweep > 0:
        flatten_arc(cx, cy, r, a0, a0 + sweep, out)
    else:
        flatten_arc(cx, cy, r, a0 + sweep, a0, out)


def our_geometry(dxf_path):
    doc = ezdxf.readfile(dxf_path)
    segs, closed_outlines = [], []
    for e in doc.modelspace():
        t = e.dxftype()
        if t == "LINE":
            segs.append(((e.dxf.start.x, e.dxf.start.y), (e.dxf.end.x, e.dxf.end.y)))
        elif t == "ARC":
            flatten_arc(e.dxf.center.x, e.dxf.center.y, e.dxf.radius,
                        math.radians(e.dxf.start_angle), math.radians(e.dxf.end_angle), segs)
        elif t == "CIRCLE":
            flatten_arc(e.dxf.center.x, e.dxf.center.y, e.dxf.radius, 0.0, 2 * math.pi, segs)
        elif t in ("POLYLINE", "LWPOLYLINE"):
            if t == "LWPOLYLINE":
                pts = [(v[0], v[1]) for v in e.get_points("xy")]
                bulges = [v[4] for v in e.get_points("xyseb")]
            else:
                pts = [(v.dxf.location.x, v.dxf.location.y) for v in e.vertices]
                bulges = [v.dxf.get("bulge", 0.0) for v in e.vertices]
            closed = e.is_closed
            edges = list(zip(pts, pts[1:], bulges))
            if closed and len(pts) > 2:
                edges.append((pts[-1], pts[0], bulges[-1]))
            for a, b, bulge in edges:
                if bulge:
                    bulge_arc(a, b, bulge, segs)
                else:
                    segs.append((a, b))
            if closed:
                ring = pts[:-1] if pts[0] == pts[-1] else pts
                closed_outlines.append((e.dxf.layer, tuple(sorted((round(x, 3), round(y, 3)) for x, y in ring))))  # per pen
        elif t == "SOLID":
            c = [(e.dxf.vtx0.x, e.dxf.vtx0.y), (e.dxf.vtx1.x, e.dxf.vtx1.y),
                 (e.dxf.vtx3.x, e.dxf.vtx3.y), (e.dxf.vtx2.x, e.dxf.vtx2.y)]
            for i in range(4):
                segs.append((c[i], c[(i + 1) % 4]))
    dup = sum(n - 1 for n in collections.Counter(closed_outlines).values() if n > 1)
    return segs, dup


class Index:
    def __init__(self, segs):
        self.grid = collections.defaultdict(list)
        self.segs = segs
        for i, (a, b) in enumerate(segs):
            x0, x1 = sorted((a[0], b[0]))
            y0, y1 = sorted((a[1], b[1]))
            cx0, cx1 = int(math.floor((x0 - TOL) / CELL)), int(math.floor((x1 + TOL) / CELL))
            cy0, cy1 = int(math.floor((y0 - TOL) / CELL)), int(math.floor((y1 + TOL) / CELL))
            if (cx1 - cx0 + 1) * (cy1 - cy0 + 1) > 40000:
                continue
            for cx in range(cx0, cx1 + 1):
                for cy in range(cy0, cy1 + 1):
                    self.grid[(cx, cy)].append(i)

    def near(self, p, tol=TOL):
        reach = int(math.ceil(max(0.0, tol - TOL) / CELL))
        kx, ky = int(math.floor(p[0] / CELL)), int(math.floor(p[1] / CELL))
        for cx in range(kx - reach, kx + reach + 1):
            for cy in range(ky - reach, ky + reach + 1):
                for i in self.grid.get((cx, cy), ()):
                    a, b = self.segs[i]
                    if point_segment(p, a, b) <= tol:
                        return True
        return False


def point_segment(p, a, b):
    dx, dy = b[0] - a[0], b[1] - a[1]
    l2 = dx * dx + dy * dy
    t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2))
    return math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy)


def best_offset(ref, segs):
    """The translation from hp2xx's frame to ours that most point pairs share."""
    ours = [p for s in segs[:20000] for p in s]
    if not ours or not ref:
        return (0.0, 0.0)
    sample = [v[0] for v in ref[:: max(1, len(ref) // 150)]][:150]
    stride = max(1, len(ours) // 4000)
    votes = collections.Counter()
    for r in sample:
        for o in ours[::stride]:
            votes[(round(o[0] - r[0]), round(o[1] - r[1]))] += 1
    (dx, dy), _ = votes.most_common(1)[0]
    # Refine on the neighbours of the winner.
    best, bestn = (dx, dy), -1
    for ddx in (-1, 0, 1):
        for ddy in (-1, 0, 1):
            n = votes.get((dx + ddx, dy + ddy), 0)
            if n > bestn:
                best, bestn = (dx + ddx, dy + ddy), n
    return best


def bbox(points):
    xs = [p[0] for p in points]
    ys = [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys))


def compare(meravi, arg):
    # FILE, or FILE=HP2XX_INPUT: hp2xx is given another file (the HP-GL/2
    # taken out of a PCL file, say) while meravi converts FILE.
    path, _, ref_input = arg.partition("=")
    ref_input = ref_input or path
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.dxf")
        r = subprocess.run([meravi, path, "-o", out, "--scale", "1016", "-q"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=600)
        if r.returncode != 0 or not os.path.exists(out):
            return {"file": path, "error": "meravi status %d" % r.returncode}
        segs, dup = our_geometry(out)
        ref = hp2xx_vectors(ref_input, tmp)
        lines = hp2xx_vectors(line_art(ref_input, tmp), tmp, "lines.hpgl")
    if ref is None:
        return {"file": path, "error": "hp2xx wrote nothing", "duplicates": dup}
    dx, dy = best_offset(lines or ref, segs)
    index = Index(segs)

    def on_ours(vectors):
        found = 0
        for a, b in vectors:
            pa, pb = (a[0] + dx, a[1] + dy), (b[0] + dx, b[1] + dy)
            mid = ((pa[0] + pb[0]) / 2, (pa[1] + pb[1]) / 2)
            # hp2xx flattens arcs with the file's chord angle (up to 30
            # degrees or more): a chord's middle may lie that far inside.
            length = math.hypot(pb[0] - pa[0], pb[1] - pa[1])
            found += index.near(pa) and index.near(pb) and index.near(mid, TOL + 0.1 * length)
        return found

    found = on_ours(ref)
    lines = lines or []
    result = {"file": path, "vectors": len(ref), "on_ours": found, "duplicates": dup,
              "line_vectors": len(lines)}
    result["share"] = found / len(ref) if ref else 1.0
    result["share_lines"] = on_ours(lines) / len(lines) if lines else 1.0
    if lines and segs:
        rb = bbox([p for v in lines for p in v])
        ob = bbox([p for s in segs for p in s])
        rw, rh = rb[2] - rb[0], rb[3] - rb[1]
        ow, oh = ob[2] - ob[0], ob[3] - ob[1]
        result["size_x"] = ow / rw if rw else None
        result["size_y"] = oh / rh if rh else None
    return result


def main(argv):
    as_json = "--json" in argv
    argv = [a for a in argv if a != "--json"]
    if len(argv) < 2:
        print(__doc__)
        return 2
    meravi, files = argv[0], argv[1:]
    if not as_json:
        print("%-45s %8s %8s %8s %7s %7s %4s" % ("file", "vectors", "on ours", "lines", "size x", "size y", "dup"))
    for f in files:
        r = compare(meravi, f)
        f = f.partition("=")[0]
        if as_json:
            print(json.dumps(r))
            continue
        if "error" in r:
            print("%-45s %s" % (os.path.basename(f), r["error"]))
            continue
        fmt = lambda v: "%7.4f" % v if v is not None else "    n/a"
        print("%-45s %8d %7.2f%% %7.2f%% %s %s %4d" % (
            os.path.basename(f)[:45], r["vectors"], 100 * r["share"], 100 * r["share_lines"],
            fmt(r.get("size_x")), fmt(r.get("size_y")), r["duplicates"]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
