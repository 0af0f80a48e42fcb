#!/usr/bin/env python3
"""What other programs read of a DXF file meravi wrote, set against what
the file holds (read with ezdxf).  Used by readers_test.cpp.

    readers.py READER FILE.dxf

READER is ezdxf, gdal, librecad or freecad.  Prints "fact NAME VALUE"
lines and one "fail: ..." line for each thing the reader got wrong;
exits 3 when the reader is not installed, 0 otherwise.
"""
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    import ezdxf
except ImportError:
    print("missing: python3-ezdxf")
    sys.exit(3)

failures = []


def fact(name, value):
    print("fact", name, value)


def fail(text):
    failures.append(text)
    print("fail:", text)


def close(a, b, scale=1.0):
    return abs(a - b) <= 1e-6 * max(1.0, abs(a), abs(b)) * max(1.0, scale)


class Written:
    """What the file holds, as ezdxf reads it."""

    def __init__(self, path):
        self.doc = ezdxf.readfile(path)
        msp = self.doc.modelspace()
        self.units = self.doc.header.get("$INSUNITS", 0)
        self.texts = []   # (x, y) where each TEXT stands
        self.exploded = 0  # entities once every INSERT is replaced by its block
        # What FreeCAD imports: a shape for each LINE, ARC, CIRCLE and
        # polyline of model space, one for each INSERT of a block with any
        # (from release 2000 on: of a release 12 file it takes no INSERT
        # of an anonymous block).
        self.curves = 0
        self.biggest_block = 0
        for e in msp:
            before = self.curves
            self.count(e, 0)
            if e.dxftype() == "INSERT" and self.curves > before:
                anonymous_r12 = self.doc.dxfversion == "AC1009" and e.dxf.name.startswith("*")
                self.curves = before + (0 if anonymous_r12 else 1)
        for b in self.doc.blocks:
            if not b.name.lower().startswith("*model") and not b.name.lower().startswith("*paper"):
                self.biggest_block = max(self.biggest_block, len(b))

    def count(self, e, depth):
        t = e.dxftype()
        if t == "INSERT" and depth < 8:
            for sub in self.doc.blocks[e.dxf.name]:
                self.count(sub, depth + 1)
            return
        self.exploded += 1
        if t in ("LINE", "ARC", "CIRCLE", "POLYLINE", "LWPOLYLINE"):
            self.curves += 1
        if t == "TEXT" and depth == 0:
            # Its first point: where meravi puts an aligned text's start too.
            p = e.dxf.insert
            self.texts.append((p[0], p[1]))


def run(cmd, **kw):
    return subprocess.run(cmd, capture_output=True, text=True, errors="replace", **kw)


def same_points(name, got, want, scale):
    """got and want as sets of points, want scaled."""
    want = sorted((x * scale, y * scale) for x, y in want)
    got = sorted(got)
    if len(got) != len(want):
        fail("%s: %d texts read, %d written" % (name, len(got), len(want)))
        return
    for g, w in zip(got, want):
        if not (close(g[0], w[0], scale) and close(g[1], w[1], scale)):
            fail("%s: a text at %.6g,%.6g, written at %.6g,%.6g" % (name, g[0], g[1], w[0], w[1]))
            return


def check_ezdxf(path, w):
    auditor = w.doc.audit()
    fact("audit-errors", len(auditor.errors))
    fact("audit-fixes", len(auditor.fixes))
    if auditor.has_errors:
        fail("ezdxf audit: " + "; ".join(str(e.message) for e in auditor.errors[:3]))
    # The drawing add-on draws every entity (matplotlib, no window).
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from ezdxf.addons.drawing import Frontend, RenderContext
    from ezdxf.addons.drawing.matplotlib import MatplotlibBackend
    fig = plt.figure()
    ax = fig.add_axes([0, 0, 1, 1])
    ctx = RenderContext(w.doc)
    backend = MatplotlibBackend(ax)
    Frontend(ctx, backend).draw_layout(w.doc.modelspace(), finalize=True)
    drawn = len(ax.lines) + len(ax.patches) + len(ax.collections) + len(ax.texts)
    fact("drawn", drawn)
    if w.exploded and drawn == 0:
        fail("ezdxf drawing add-on drew nothing")
    plt.close(fig)


def check_gdal(path, w):
    if not shutil.which("ogrinfo"):
        print("missing: gdal-bin")
        sys.exit(3)
    # Each entity of a block its own feature, as it is in the drawing.
    env = dict(os.environ, DXF_MERGE_BLOCK_GEOMETRIES="FALSE")
    r = run(["ogrinfo", "-ro", "-al", path], env=env)
    features = len(re.findall(r"^OGRFeature\(", r.stdout, re.M))
    fact("features", features)
    fact("written", w.exploded)
    for line in r.stderr.splitlines():
        if "ERROR" in line or "does not exist" in line:
            fail("ogrinfo: " + line.strip())
    if features != w.exploded:
        fail("ogrinfo read %d features of %d entities" % (features, w.exploded))
    # Texts are the features with a Text field; their point is where they stand.
    texts = []
    for block in r.stdout.split("OGRFeature(")[1:]:
        m = re.search(r"^\s*Text \(String\) = (.*)$", block, re.M)
        p = re.search(r"POINT Z? ?\(([-0-9.e+]+) ([-0-9.e+]+)", block)
        if m and m.group(1).strip() and p:
            texts.append((float(p.group(1)), float(p.group(2))))
    same_points("ogrinfo", texts, w.texts, 1.0)


def check_librecad(path, w):
    if not shutil.which("librecad") or not shutil.which("pdftoppm"):
        print("missing: librecad poppler-utils")
        sys.exit(3)
    work = tempfile.mkdtemp()
    try:
        shutil.copy(path, os.path.join(work, "d.dxf"))
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=work, HOME=work)
        run(["librecad", "dxf2pdf", "-a", "-t", work, os.path.join(work, "d.dxf")], env=env, timeout=120)
        pdf = os.path.join(work, "d.pdf")
        if not os.path.exists(pdf) or os.path.getsize(pdf) == 0:
            fail("LibreCAD wrote no PDF")
            return
        info = run(["pdfinfo", pdf]).stdout
        m = re.search(r"Page size:\s+([0-9.]+) x ([0-9.]+)", info)
        longest = max(float(m.group(1)), float(m.group(2))) if m else 842.0
        # About 600 pixels along the page's long side.
        dpi = max(1, int(600 * 72 / longest))
        run(["pdftoppm", "-gray", "-r", str(dpi), "-singlefile", pdf, os.path.join(work, "p")])
        with open(os.path.join(work, "p.pgm"), "rb") as f:
            data = f.read()
        header = re.match(rb"P5\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        pixels = data[header.end():]
        inked = sum(1 for b in pixels if b < 200)
        fact("inked-pixels", inked)
        if w.exploded and inked == 0:
            fail("LibreCAD printed a blank page")
    finally:
        shutil.rmtree(work, ignore_errors=True)


FREECAD_SCRIPT = r'''
import FreeCAD, Import
p = FreeCAD.ParamGet("User parameter:BaseApp/Preferences/Mod/Draft")
p.SetBool("dxftext", True)
doc = FreeCAD.newDocument("readers")
Import.readDXF(PATH, "readers")
shapes = [o for o in doc.Objects if o.TypeId == "Part::Feature"]
texts = [o for o in doc.Objects if o.TypeId == "App::Annotation"]
with open(OUT, "w") as f:
    f.write("shapes %d\n" % len(shapes))
    for o in texts:
        f.write("text %r %r\n" % (o.Position.x, o.Position.y))
'''


def check_freecad(path, w):
    if not shutil.which("freecadcmd"):
        print("missing: freecad")
        sys.exit(3)
    work = tempfile.mkdtemp()
    try:
        out = os.path.join(work, "out.txt")
        script = "PATH = %r\nOUT = %r\n" % (os.path.abspath(path), out) + FREECAD_SCRIPT
        env = dict(os.environ, HOME=work, XDG_RUNTIME_DIR=work)
        run(["freecadcmd", "-c", script], env=env, timeout=300)
        if not os.path.exists(out):
            fail("FreeCAD imported nothing")
            return
        shapes, texts = 0, []
        for line in open(out):
            part = line.split()
            if part[0] == "shapes":
                shapes = int(part[1])
            elif part[0] == "text":
                texts.append((float(part[1]), float(part[2])))
        fact("shapes", shapes)
        fact("texts", len(texts))
        # At least a shape for each curve (a polyline may become several);
        # FreeCAD imports no SOLID, so a raster picture shows nothing there.
        fact("curves", w.curves)
        if shapes < w.curves:
            fail("FreeCAD imported %d shapes of %d curves" % (shapes, w.curves))
        # FreeCAD imports in millimetres: a drawing in inches is scaled.
        same_points("FreeCAD", texts, w.texts, 25.4 if w.units == 1 else 1.0)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    reader, path = sys.argv[1], sys.argv[2]
    w = Written(path)
    fact("biggest-block", w.biggest_block)
    fact("units", w.units)
    {"ezdxf": check_ezdxf, "gdal": check_gdal, "librecad": check_librecad, "freecad": check_freecad}[reader](path, w)
    return 0


if __name__ == "__main__":
    sys.exit(main())
