/*
 * curves.cpp - cubic Béziers (BZ, BR), three-point arcs (AT, RT) and
 * wedges (WG, EW).
 *
 * A Bézier becomes one POLYLINE of chords that stay within the curve
 * tolerance (0.05 mm on the plot) of the true curve; in polygon mode its
 * chord points join the polygon buffer.  It continues from the pen, with
 * the pen state in force: with the pen up the pen only moves to the last
 * point.  A three-point arc becomes an ARC from the pen through the
 * intermediate point to the end point, a CIRCLE when the end point is the
 * start, a LINE when the three are collinear; the pen ends at the end
 * point.  A wedge's edge (EW) is one closed POLYLINE: the centre, the
 * arc's start with the arc as its bulge, the arc's end (a CIRCLE for a
 * sweep of 360 degrees or more); a filled wedge (WG) is that area filled
 * as the fill type in force fills a polygon.  Wedges leave the pen at the
 * centre.
 *
 * Control points are taken in the current units (relative to the pen for
 * BR and RT) and mapped into drawing units point by point: the transform
 * is affine, so the curve through the mapped points is the mapped curve.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "driver/run.h"
#include "hpgl/interp.h"
#include "hpgl/output.h"
#include "hpgl/parse.h"
#include "hpgl/plotcmds.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"

namespace {

const double PI = 3.141592653589793;
const double CURVE_TOLERANCE_MM = 0.05;
const long MAX_CHORDS = 4096;   // per curve

// A point read in the current mode: absolute (relative to P1) or an
// offset from base (plotter units).
bool readControlPoint(const ads_point base, bool relative, PathPoint &out) {
    ads_point p;
    if (!readPoint(parsePtr, p)) return false;
    if (relative) {
        out.x = base[X] + p[X];
        out.y = base[Y] + p[Y];
    } else {
        out.x = p[X] - hpglState.p1[X];
        out.y = p[Y] - hpglState.p1[Y];
    }
    return std::isfinite(out.x) && std::isfinite(out.y);
}

PathPoint toDrawing(const PathPoint &plot) {
    ads_point p = {plot.x, plot.y, 0.0};
    plotToDrawing(p);
    return {p[X], p[Y]};
}

void setPen(const PathPoint &plot, const PathPoint &drawn) {
    HpglState &s = hpglState;
    s.penPos[X] = plot.x;
    s.penPos[Y] = plot.y;
    s.penPos[Z] = 0.0;
    if (!inLimitsPass()) {
        s.drawPos[X] = drawn.x;
        s.drawPos[Y] = drawn.y;
        s.drawPos[Z] = elevation;
    }
}

void widen(const PathPoint &plot) {
    ads_point p = {plot.x, plot.y, 0.0};
    widenExtents(p);
}

// Chords of an arc around c from angle a0 over the sweep (radians): the
// points after the start, the end last.
PointList arcPointsWithin(const PathPoint &c, double radius, double a0, double sweep, double tolerance) {
    long n = 1;
    if (radius > tolerance && tolerance > 0.0) {
        double step = 2.0 * std::acos(1.0 - tolerance / radius);
        if (step > 0.0) n = (long)std::ceil(std::fabs(sweep) / step);
    } else {
        n = (long)std::ceil(std::fabs(sweep) / (PI / 4));
    }
    n = std::max(1L, std::min(n, MAX_CHORDS));
    PointList out;
    for (long i = 1; i <= n; ++i) {
        double a = a0 + sweep * (double)i / (double)n;
        out.push_back({c.x + radius * std::cos(a), c.y + radius * std::sin(a)});
    }
    return out;
}

// The Bézier instructions: triples of control points, each curve from
// the end of the last.
short drawBeziers(bool relative) {
    HpglState &s = hpglState;
    const bool limits = inLimitsPass();
    short drawn = 0;
    for (;;) {
        PathPoint c[4];
        c[0] = {s.penPos[X], s.penPos[Y]};
        // BR: every control point of a curve is relative to its start.
        ads_point base = {s.penPos[X], s.penPos[Y], 0.0};
        char *before = parsePtr;
        if (!readControlPoint(base, relative, c[1])) break;
        if (!readControlPoint(base, relative, c[2]) || !readControlPoint(base, relative, c[3])) {
            (void)before;
            break;   // an incomplete curve is not drawn
        }
        ++drawn;
        if (limits) {
            if (s.penDown == 1) {
                widen(c[0]);
                for (const PathPoint &p : bezierPoints(c[0], c[1], c[2], c[3], 0.0)) widen(p);
            }
            if (s.inPolygonMode == 1) {
                for (const PathPoint &p : bezierPoints(c[0], c[1], c[2], c[3], 0.0)) {
                    ads_point q = {p.x, p.y, 0.0};
                    polyAdd(q);
                }
            }
            setPen(c[3], c[3]);
            s.havePosition = 1;
            continue;
        }
        PathPoint d[4];
        for (int i = 0; i < 4; ++i) d[i] = toDrawing(c[i]);
        d[0] = {s.drawPos[X], s.drawPos[Y]};
        PointList points = bezierPoints(d[0], d[1], d[2], d[3], curveTolerance());
        if (s.inPolygonMode == 1) {
            for (const PathPoint &p : points) {
                ads_point q = {p.x, p.y, s.drawPos[Z]};
                polyAdd(q);
            }
        } else if (s.penDown == 1 && s.havePosition == 1) {
            PointList line;
            line.push_back(d[0]);
            line.insert(line.end(), points.begin(), points.end());
            strokePolyline(line);
        }
        setPen(c[3], d[3]);
        s.havePosition = 1;
    }
    return drawn ? 1 : 0;
}

// AT / RT: intermediate and end point, then an optional chord tolerance
// (not used: the arc is exact).
short drawThreePointArc(bool relative) {
    HpglState &s = hpglState;
    ads_point base = {s.penPos[X], s.penPos[Y], 0.0};
    PathPoint mid, end;
    if (!readControlPoint(base, relative, mid) || !readControlPoint(base, relative, end)) return 0;
    double tolerance;
    readReal(parsePtr, tolerance);
    PathPoint start = {s.penPos[X], s.penPos[Y]};
    if (inLimitsPass()) {
        if (s.penDown == 1 && s.havePosition == 1) {
            widen(start);
            widen(mid);
            widen(end);
        }
        setPen(end, end);
        s.havePosition = 1;
        return 1;
    }
    if (s.havePosition == 0) {
        // No position to start from: the pen only moves to the end.
        setPen(end, toDrawing(end));
        s.havePosition = 1;
        return 1;
    }
    PathPoint a = {s.drawPos[X], s.drawPos[Y]}, b = toDrawing(mid), e = toDrawing(end);
    enum { NOTHING, CIRCLE, ARC, LINE } kind = NOTHING;
    PathPoint centre = {0, 0};
    double radius = 0, a0 = 0, a1 = 0;
    PointList chords;   // the points after the start, for polygon mode
    if (a.x == e.x && a.y == e.y) {
        // The end is the start: a full circle through the intermediate
        // point, which lies opposite the start (all three equal: a dot).
        if (a.x != b.x || a.y != b.y) {
            kind = CIRCLE;
            centre = {(a.x + b.x) / 2.0, (a.y + b.y) / 2.0};
            radius = std::hypot(a.x - centre.x, a.y - centre.y);
            chords = arcChords(centre, radius, std::atan2(a.y - centre.y, a.x - centre.x), 2 * PI);
        }
    } else if (circleThrough(a, b, e, centre, radius)) {
        kind = ARC;
        double cross = (b.x - a.x) * (e.y - a.y) - (b.y - a.y) * (e.x - a.x);
        double sa = std::atan2(a.y - centre.y, a.x - centre.x);
        double se = std::atan2(e.y - centre.y, e.x - centre.x);
        double sweep = se - sa;
        if (cross > 0) {   // counter-clockwise through the intermediate point
            while (sweep <= 0) sweep += 2 * PI;
        } else {
            while (sweep >= 0) sweep -= 2 * PI;
        }
        chords = arcChords(centre, radius, sa, sweep);
        a0 = sweep > 0 ? sa : se;
        a1 = sweep > 0 ? sa + sweep : se - sweep;
    } else {
        kind = LINE;   // collinear: a straight line to the end
        chords.push_back(e);
    }
    if (s.inPolygonMode == 1) {
        for (const PathPoint &p : chords) {
            ads_point q = {p.x, p.y, s.drawPos[Z]};
            polyAdd(q);
        }
    } else if (s.penDown == 1) {
        ads_point cc = {centre.x, centre.y, 0.0};
        if (kind == CIRCLE) {
            writeCircle(cc, radius, s.layer);
        } else if (kind == ARC) {
            if (writeArc(cc, radius, a0, a1, s.layer) != RTNORM) reportError("creating ARC");
        } else if (kind == LINE) {
            ads_point from = {a.x, a.y, 0.0}, to = {e.x, e.y, 0.0};
            strokeLine(from, to);
        }
    }
    setPen(end, e);
    return 1;
}

// The wedge's outline in drawing units: centre, arc points (start first),
// from the pen position as centre.  Empty when the wedge cannot be read.
struct Wedge {
    PathPoint centre, start, end, middle;   // drawing units
    double radius = 0, sweep = 0;           // drawing units, radians (sign as drawn)
    bool full = false;                      // 360 degrees or more: a circle
    PointList outline;                      // limits pass: plotter units
};

bool readWedge(Wedge &w) {
    HpglState &s = hpglState;
    double r, startDeg, sweepDeg, chord;
    if (!readReal(parsePtr, r) || !readReal(parsePtr, startDeg) || !readReal(parsePtr, sweepDeg)) return false;
    readReal(parsePtr, chord);
    if (!std::isfinite(r) || !std::isfinite(startDeg) || !std::isfinite(sweepDeg) || r == 0.0 || sweepDeg == 0.0)
        return false;
    // A negative radius puts the start on the other side of the centre.
    if (r < 0) {
        r = -r;
        startDeg += 180.0;
    }
    w.full = std::fabs(sweepDeg) >= 360.0;
    if (w.full) sweepDeg = sweepDeg > 0 ? 360.0 : -360.0;
    double a0 = startDeg * PI / 180.0, sw = sweepDeg * PI / 180.0;
    PathPoint c = {s.penPos[X], s.penPos[Y]};
    // Plotter-unit outline: centre, then the arc by 5-degree chords or finer.
    long n = std::max(2L, (long)std::ceil(std::fabs(sweepDeg) / 5.0));
    PointList plot;
    if (!w.full) plot.push_back(c);
    for (long i = 0; i <= n; ++i) {
        double a = a0 + sw * (double)i / (double)n;
        plot.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    w.outline = plot;
    if (inLimitsPass()) return true;
    w.centre = {s.drawPos[X], s.drawPos[Y]};
    w.start = toDrawing(plot[w.full ? 0 : 1]);
    w.end = toDrawing(plot.back());
    PathPoint mid = {c.x + r * std::cos(a0 + sw / 2), c.y + r * std::sin(a0 + sw / 2)};
    w.middle = toDrawing(mid);
    w.radius = std::hypot(w.start.x - w.centre.x, w.start.y - w.centre.y);
    // The sweep as drawn: the transform may turn an axis round.
    double sa = std::atan2(w.start.y - w.centre.y, w.start.x - w.centre.x);
    double sm = std::atan2(w.middle.y - w.centre.y, w.middle.x - w.centre.x);
    double half = sm - sa;
    while (half > PI) half -= 2 * PI;
    while (half < -PI) half += 2 * PI;
    w.sweep = (half >= 0 ? 1.0 : -1.0) * std::fabs(sw);
    return true;
}

// The wedge's outline in drawing units, chords within the curve tolerance.
PointList wedgeOutline(const Wedge &w) {
    PointList p;
    if (!w.full) p.push_back(w.centre);
    double sa = std::atan2(w.start.y - w.centre.y, w.start.x - w.centre.x);
    p.push_back(w.start);
    PointList arc = arcChords(w.centre, w.radius, sa, w.sweep);
    p.insert(p.end(), arc.begin(), arc.end());
    if (!w.full) p.push_back(w.centre);
    return p;
}

}  // namespace

double curveTolerance() { return CURVE_TOLERANCE_MM / 25.4 * userScale; }

PointList arcChords(const PathPoint &centre, double radius, double startAngle, double sweep) {
    return arcPointsWithin(centre, radius, startAngle, sweep, curveTolerance());
}

PointList bezierPoints(const PathPoint &p0, const PathPoint &p1, const PathPoint &p2, const PathPoint &p3,
                       double tolerance) {
    // The distance from the chords of n equal steps in t to the curve is
    // at most max|B''| / (8 n^2), and |B''| <= 6 max(|p0 - 2 p1 + p2|,
    // |p1 - 2 p2 + p3|).
    double m = std::max(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                        std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
    long n = 16;
    if (tolerance > 0.0) {
        double need = std::sqrt(0.75 * m / tolerance);
        n = std::isfinite(need) ? (long)std::ceil(need) : MAX_CHORDS;
    }
    n = std::max(1L, std::min(n, MAX_CHORDS));
    PointList out;
    out.reserve((size_t)n);
    for (long i = 1; i <= n; ++i) {
        double t = (double)i / (double)n, u = 1.0 - t;
        double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
        out.push_back({b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x, b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y});
    }
    out.back() = p3;
    return out;
}

bool circleThrough(const PathPoint &a, const PathPoint &b, const PathPoint &c, PathPoint &centre, double &radius) {
    double bx = b.x - a.x, by = b.y - a.y, cx = c.x - a.x, cy = c.y - a.y;
    double d = 2.0 * (bx * cy - by * cx);
    double scale = std::max({std::fabs(bx), std::fabs(by), std::fabs(cx), std::fabs(cy)});
    if (scale == 0.0 || std::fabs(d) <= 1e-12 * scale * scale) return false;
    double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    double ux = (cy * b2 - by * c2) / d, uy = (bx * c2 - cx * b2) / d;
    centre = {a.x + ux, a.y + uy};
    radius = std::hypot(ux, uy);
    return std::isfinite(radius);
}

short instrBZ() { return drawBeziers(false); }
short instrBR() { return drawBeziers(true); }
short instrAT() { return drawThreePointArc(false); }
short instrRT() { return drawThreePointArc(true); }

// EW radius, start angle, sweep [, chord angle]: the wedge's edge.
short instrEW() {
    Wedge w;
    if (!readWedge(w)) return 0;
    HpglState &s = hpglState;
    if (inLimitsPass()) {
        for (const PathPoint &p : w.outline) widen(p);
        return 1;
    }
    if (w.full) {
        ads_point c = {w.centre.x, w.centre.y, s.drawPos[Z]};
        writeCircle(c, w.radius, s.layer);
        return 1;
    }
    PointList outline = wedgeOutline(w);
    double low[2], high[2];
    bool clipped = false;
    if (clipWindow(low, high))
        for (const PathPoint &p : outline)
            if (p.x < low[0] || p.x > high[0] || p.y < low[1] || p.y > high[1]) clipped = true;
    if (clipped) {
        strokePolyline(outline);
        return 1;
    }
    // Centre, start with the arc's bulge, end: closed.
    flushPath();
    const char *linetype = currentLinetype();
    double bulge = std::tan(w.sweep / 4.0);
    resbuf *header =
        linetype ? ads_buildlist(RTDXF0, "POLYLINE", 40, s.penWidth, 41, s.penWidth, 66, 1, 70, 1 | 128, 8, s.layer,
                                 6, linetype, RTNONE)
                 : ads_buildlist(RTDXF0, "POLYLINE", 40, s.penWidth, 41, s.penWidth, 66, 1, 70, 1, 8, s.layer, RTNONE);
    if (!header) return 0;
    int status = ads_entmake(header);
    ads_relrb(header);
    if (status != RTNORM) return 0;
    ads_point c = {w.centre.x, w.centre.y, elevation}, a = {w.start.x, w.start.y, elevation},
              e = {w.end.x, w.end.y, elevation};
    writeVertex(c);
    resbuf *vertex = ads_buildlist(RTDXF0, "VERTEX", 10, a, 42, bulge, 8, s.layer, RTNONE);
    if (vertex) {
        ads_entmake(vertex);
        ads_relrb(vertex);
    }
    writeVertex(e);
    resbuf *seqend = ads_buildlist(RTDXF0, "SEQEND", 8, s.layer, RTNONE);
    if (seqend) {
        ads_entmake(seqend);
        ads_relrb(seqend);
    }
    return 1;
}

// WG radius, start angle, sweep [, chord angle]: the wedge filled.  The
// polygon buffer takes the wedge, as a rectangle fill's does.
short instrWG() {
    Wedge w;
    if (!readWedge(w)) return 0;
    if (inLimitsPass()) {
        for (const PathPoint &p : w.outline) widen(p);
        return 1;
    }
    PointList outline = wedgeOutline(w);
    double z = hpglState.drawPos[Z];
    polyClear();
    for (const PathPoint &p : outline) {
        ads_point q = {p.x, p.y, z};
        polyAdd(q);
    }
    fillPolygon();
    return 1;
}
