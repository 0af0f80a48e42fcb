/*
 * trace_test.cpp - the tracer on its own: bitmaps made here, traced as
 * outlines, centre lines and both, drawn back onto dots and compared with
 * the bitmap; the fitting of lines, arcs and bulges; the thinning.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "printer/trace.h"
#include "tests/harness/trace_render.h"

using namespace tracetest;

namespace {

const double kPi = 3.14159265358979323846;

TraceBitmap paint(long w, long h, const std::function<bool(long, long)> &inked) {
    TraceBitmap bm;
    bm.resize(w, h);
    for (long y = 0; y < h; ++y)
        for (long x = 0; x < w; ++x)
            if (inked(x, y)) bm.set(x, y);
    return bm;
}

// A stroke of a width (dots) from (x0, y0) to (x1, y1), dot centres within half the width.
std::function<bool(long, long)> stroke(double x0, double y0, double x1, double y1, double width) {
    return [=](long x, long y) {
        return segDistance({x + 0.5, y + 0.5}, {x0, y0}, {x1, y1}) <= width / 2;
    };
}

int countKind(const TraceResult &r, ShapeKind k) {
    int n = 0;
    for (const TraceShape &s : r.strokes) n += s.kind == k;
    return n;
}

TraceOptions modeOptions(TraceMode m) {
    TraceOptions o;
    o.mode = m;
    return o;
}

} // namespace

// The edge cases, each traced three ways: what comes out, and how well it
// covers the dots again.
TEST(Trace, EdgeCasesInEveryMode) {
    struct Case {
        const char *name;
        TraceBitmap bm;
        size_t regions, loops;      // outlines: regions and all their loops
        size_t strokes;             // centre lines
        const char *strokeKinds;    // L line, A arc, C circle, P polyline, in order
        double centreIou;           // what the centre lines cover at least
    };
    auto ring = [](long x, long y) {
        double d = std::hypot(x + 0.5 - 40, y + 0.5 - 40);
        return d >= 27 && d <= 31;
    };
    std::vector<Case> cases = {
        {"empty page", paint(50, 40, [](long, long) { return false; }), 0, 0, 0, "", 0.95},
        {"a single dot", paint(9, 9, [](long x, long y) { return x == 4 && y == 4; }), 1, 1, 1, "L", 0.95},
        {"a one-dot line", paint(60, 9, [](long x, long y) { return y == 4 && x >= 5 && x < 55; }), 1, 1, 1, "L", 0.95},
        {"a ring", paint(80, 80, ring), 1, 2, 1, "C", 0.95},
        // No stroke: its centre line, as wide as the page, leaves the corners out.
        {"a filled page", paint(64, 48, [](long, long) { return true; }), 1, 1, 1, nullptr, 0.85},
        {"a checkerboard", paint(16, 16, [](long x, long y) { return (x + y) % 2 == 0; }), 0, 0, 0, nullptr, 0.95},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TraceResult outline = traceBitmap(c.bm, modeOptions(TraceMode::Outline));
        ASSERT_TRUE(outline.ok);
        EXPECT_TRUE(outline.strokes.empty());
        if (c.strokeKinds) {
            EXPECT_EQ(outline.regions.size(), c.regions);
            size_t loops = 0;
            for (const TraceRegion &r : outline.regions) loops += r.loops.size();
            EXPECT_EQ(loops, c.loops);
        }
        EXPECT_GE(traceIou(c.bm, outline), 0.98);

        TraceResult centre = traceBitmap(c.bm, modeOptions(TraceMode::Centreline));
        EXPECT_TRUE(centre.regions.empty());
        if (c.strokeKinds) {
            ASSERT_EQ(centre.strokes.size(), c.strokes);
            std::string kinds;
            for (const TraceShape &s : centre.strokes) kinds += "LACP"[(int)s.kind];
            EXPECT_EQ(kinds, c.strokeKinds);
        }
        EXPECT_GE(traceIou(c.bm, centre), c.centreIou);

        // auto: the filled page is an area, the rest strokes.
        TraceResult both = traceBitmap(c.bm, modeOptions(TraceMode::Auto));
        EXPECT_GE(traceIou(c.bm, both), 0.98);
        bool area = std::string(c.name) == "a filled page";
        EXPECT_EQ(both.regions.empty(), !area);
        EXPECT_EQ(both.strokes.empty(), area || c.bm.width * c.bm.height == 2000);
    }
}

TEST(Trace, OutlineOfAFilledPageIsItsRectangle) {
    TraceBitmap bm = paint(64, 48, [](long, long) { return true; });
    TraceResult r = traceOutlines(bm, TraceOptions());
    ASSERT_EQ(r.regions.size(), 1u);
    const TraceShape &loop = r.regions[0].loops[0];
    EXPECT_EQ(loop.vertices.size(), 4u);
    for (const TraceVertex &v : loop.vertices) {
        EXPECT_EQ(v.bulge, 0);
        EXPECT_TRUE(v.p.x == 0 || v.p.x == 64) << v.p.x;
        EXPECT_TRUE(v.p.y == 0 || v.p.y == -48) << v.p.y;
    }
}

TEST(Trace, DiscOutlineIsAFewBulgesOnItsCircle) {
    const double r = 20;
    TraceBitmap bm = paint(50, 50, [&](long x, long y) { return std::hypot(x + 0.5 - 25, y + 0.5 - 25) <= r; });
    TraceResult t = traceOutlines(bm, TraceOptions());
    ASSERT_EQ(t.regions.size(), 1u);
    const std::vector<TraceVertex> &v = t.regions[0].loops[0].vertices;
    EXPECT_LE(v.size(), 12u);
    int bulged = 0;
    for (const TraceVertex &x : v) {
        bulged += x.bulge != 0;
        EXPECT_NEAR(std::hypot(x.p.x - 25, x.p.y + 25), r, 0.75);
    }
    EXPECT_GE(bulged, (int)v.size() - 1);
    EXPECT_GE(traceIou(bm, t), 0.99);
}

TEST(Trace, BezierBulgesStayWithinTheTolerance) {
    // Quarter circles (as potrace would give them), an S and a flat curve.
    const double k = 0.5523 * 30;
    struct Piece {
        TracePoint p0, p1, p2, p3;
        size_t most;   // vertices at most
    } pieces[] = {
        {{30, 0}, {30, k}, {k, 30}, {0, 30}, 1},
        {{0, 0}, {40, 30}, {-10, 30}, {30, 60}, 40},
        {{0, 0}, {10, 0.1}, {20, -0.1}, {30, 0}, 1},
    };
    for (const Piece &p : pieces) {
        std::vector<TraceVertex> out;
        bezierToBulges(p.p0, p.p1, p.p2, p.p3, 0.5, out);
        EXPECT_LE(out.size(), p.most);
        ASSERT_FALSE(out.empty());
        out.push_back({p.p3, 0});
        std::vector<TracePoint> flat = flatten(out, false);
        // Every point of the curve lies within half a dot of the polyline.
        for (int s = 0; s <= 200; ++s) {
            double t = s / 200.0, u = 1 - t;
            TracePoint q = {u * u * u * p.p0.x + 3 * u * u * t * p.p1.x + 3 * u * t * t * p.p2.x + t * t * t * p.p3.x,
                            u * u * u * p.p0.y + 3 * u * u * t * p.p1.y + 3 * u * t * t * p.p2.y + t * t * t * p.p3.y};
            double best = 1e9;
            for (size_t i = 0; i + 1 < flat.size(); ++i) best = std::min(best, segDistance(q, flat[i], flat[i + 1]));
            EXPECT_LE(best, 0.5 + 1e-6) << "t=" << t;
        }
    }
}

TEST(Trace, ThinningLeavesOneDotWideConnectedLines) {
    // A thick cross and a thick ring: one dot wide after, each still one
    // piece, the ring still round its hole.
    TraceBitmap bm = paint(70, 70, [](long x, long y) {
        bool cross = (std::abs(x - 20) <= 3 && y >= 5 && y <= 35) || (std::abs(y - 20) <= 3 && x >= 5 && x <= 35);
        double d = std::hypot(x - 50, y - 50);
        return cross || (d >= 8 && d <= 14);
    });
    TraceGrid g = gridOf(bm);
    thinGrid(g);
    long blocks = 0, on = 0;
    for (long y = 1; y + 2 < g.height; ++y)
        for (long x = 1; x + 2 < g.width; ++x) {
            on += g.at(x, y);
            blocks += g.at(x, y) && g.at(x + 1, y) && g.at(x, y + 1) && g.at(x + 1, y + 1);
        }
    EXPECT_EQ(blocks, 0);   // nowhere two dots thick
    EXPECT_GT(on, 100);
    TraceOptions o;
    TraceResult r = traceCentrelines(bm, o);
    EXPECT_EQ(countKind(r, ShapeKind::Circle), 1);
    EXPECT_EQ(countKind(r, ShapeKind::Line), 4);   // the cross's four arms meet at its middle
    for (const TraceShape &s : r.strokes) {
        if (s.kind == ShapeKind::Line) {
            double midX = 20.5, midY = -20.5;
            bool meets = std::hypot(s.a.x - midX, s.a.y - midY) < 1.5 || std::hypot(s.b.x - midX, s.b.y - midY) < 1.5;
            EXPECT_TRUE(meets);
            EXPECT_NEAR(s.width, 7, 1);
        }
        if (s.kind == ShapeKind::Circle) {
            EXPECT_NEAR(s.radius, 11, 1);
            EXPECT_NEAR(s.width, 7, 1);
        }
    }
}

TEST(Trace, StrokesBecomeLinesArcsAndPolylines) {
    struct Case {
        const char *name;
        std::function<bool(long, long)> ink;
        const char *kinds;
        double width;
    } cases[] = {
        {"a slanted stroke", stroke(5, 8, 90, 40, 3), "L", 3},
        {"a thick vertical", stroke(20, 5, 20, 80, 6), "L", 6},
        {"a half circle", [](long x, long y) {
             double d = std::hypot(x + 0.5 - 50, y + 0.5 - 50);
             return y + 0.5 <= 50 && d >= 28.5 && d <= 31.5;
         }, "A", 3},
        {"a corner", [](long x, long y) { return stroke(10, 10, 70, 10, 3)(x, y) || stroke(70, 10, 70, 60, 3)(x, y); }, "P", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TraceBitmap bm = paint(100, 100, c.ink);
        TraceResult r = traceCentrelines(bm, TraceOptions());
        std::string kinds;
        for (const TraceShape &s : r.strokes) kinds += "LACP"[(int)s.kind];
        EXPECT_EQ(kinds, c.kinds);
        for (const TraceShape &s : r.strokes) EXPECT_NEAR(s.width, c.width, 1);
        if (!r.strokes.empty() && r.strokes[0].kind == ShapeKind::Polyline) {
            EXPECT_EQ(r.strokes[0].vertices.size(), 3u);
        }
        EXPECT_GE(traceIou(bm, r), 0.95);
    }
}

TEST(Trace, DespeckleDropsSmallRegions) {
    // Specks of 1, 4 and 9 dots beside a large square.
    TraceBitmap bm = paint(60, 20, [](long x, long y) {
        return (x == 2 && y == 2) || (x >= 6 && x < 8 && y >= 2 && y < 4) || (x >= 12 && x < 15 && y >= 2 && y < 5) ||
               (x >= 30 && x < 50 && y >= 2 && y < 18);
    });
    for (long despeckle : {0L, 2L, 5L, 10L, 401L}) {
        SCOPED_TRACE(despeckle);
        TraceOptions o;
        o.despeckle = despeckle;
        size_t expected = despeckle <= 1 ? 4 : despeckle <= 4 ? 3 : despeckle <= 9 ? 2 : despeckle <= 400 ? 1 : 0;
        o.mode = TraceMode::Outline;
        EXPECT_EQ(traceBitmap(bm, o).regions.size(), expected);
        o.mode = TraceMode::Centreline;
        EXPECT_EQ(traceBitmap(bm, o).strokes.empty(), expected == 0);
    }
}

TEST(Trace, AutoOutlinesAreasAndThinsStrokes) {
    TraceBitmap bm = paint(120, 60, [](long x, long y) {
        return stroke(5, 10, 60, 10, 3)(x, y) || (x >= 80 && x < 110 && y >= 20 && y < 50);
    });
    TraceOptions o;
    o.mode = TraceMode::Auto;
    TraceResult r = traceBitmap(bm, o);
    EXPECT_EQ(r.regions.size(), 1u);
    ASSERT_EQ(r.strokes.size(), 1u);
    EXPECT_EQ(r.strokes[0].kind, ShapeKind::Line);
    EXPECT_GE(traceIou(bm, r), 0.97);
    // A stroke wider than the width counts as an area.
    o.strokeWidth = 2;
    r = traceBitmap(bm, o);
    EXPECT_EQ(r.regions.size(), 2u);
    EXPECT_TRUE(r.strokes.empty());
}

TEST(Trace, CircleFitAndSimplification) {
    std::vector<TracePoint> arc;
    for (int i = 0; i <= 20; ++i) arc.push_back({3 + 10 * std::cos(i * kPi / 20), -4 + 10 * std::sin(i * kPi / 20)});
    TracePoint c;
    double r;
    ASSERT_TRUE(fitCircle(arc, c, r));
    EXPECT_NEAR(c.x, 3, 1e-9);
    EXPECT_NEAR(c.y, -4, 1e-9);
    EXPECT_NEAR(r, 10, 1e-9);
    std::vector<TracePoint> line = {{0, 0}, {1, 0.001}, {2, 0}};
    EXPECT_FALSE(fitCircle({{0, 0}, {1, 0}, {2, 0}}, c, r));
    EXPECT_EQ(simplifyPolyline(line, 0.5).size(), 2u);
    std::vector<TracePoint> zig = {{0, 0}, {5, 0.4}, {10, 0}, {10, 10}, {10.3, 15}, {10, 20}};
    std::vector<TracePoint> s = simplifyPolyline(zig, 0.5);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[1].x, 10);
    EXPECT_EQ(s[1].y, 0);
    // A stroke's fit: an arc runs counter-clockwise from its start angle.
    TraceShape shape = fitStroke(arc, false, 0.5);
    EXPECT_EQ(shape.kind, ShapeKind::Arc);
    EXPECT_NEAR(shape.startAngle, 0, 1e-6);
    EXPECT_NEAR(shape.endAngle, kPi, 1e-6);
    std::reverse(arc.begin(), arc.end());
    shape = fitStroke(arc, false, 0.5);
    EXPECT_EQ(shape.kind, ShapeKind::Arc);
    EXPECT_NEAR(shape.startAngle, 0, 1e-6);
}
