/*
 * curves.cpp - cubic Béziers (BZ, BR) and wedges (WG, EW), and the steps
 * that the curve instructions share with the three-point arcs (AT, RT in
 * arcs.cpp).
 *
 * A Bézier becomes one POLYLINE of chords that stay within the curve
 * tolerance (0.05 mm on the plot) of the true curve; in polygon mode its
 * chord points join the polygon buffer.  It continues from the pen, with
 * the pen state in force: with the pen up the pen only moves to the last
 * point.  A wedge's edge (EW) is one closed POLYLINE: the centre, the
 * arc's start with the arc as its bulge, the arc's end (a CIRCLE for a
 * sweep of 360 degrees or more); a filled wedge (WG) is that area filled
 * as the fill type in force fills a polygon.  Wedges leave the pen at the
 * centre.
 *
 * Control points are read in user units (relative to the pen for BR and
 * RT) and mapped into the plot frame, where Béziers are flattened (the
 * maps are affine: the curve through mapped points is the mapped curve)
 * and the polygon buffer takes them; wedges' arcs are worked out in the
 * drawing, which the plot frame maps onto without distortion.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "dialogf/emit.h"
#include "driver/run.h"
#include "host/constants.h"
#include "hpgl/clip.h"
#include "hpgl/curves.h"
#include "hpgl/interp.h"
#include "hpgl/linetypes.h"
#include "hpgl/output.h"
#include "hpgl/parse.h"
#include "hpgl/paths.h"
#include "hpgl/plot_settings.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"

namespace {

const double CURVE_TOLERANCE_MM = 0.05;
const double PLOT_TOLERANCE = CURVE_TOLERANCE_MM / 25.4 * PLOTTER_UNITS_PER_INCH;   // plot frame
const long MAX_CHORDS = 4096;   // per curve

// A chord count, held to 1 .. MAX_CHORDS before it is made a whole number.
long chordCount(double wanted) {
    if (!(wanted >= 1.0)) return 1;
    if (!(wanted < (double)MAX_CHORDS)) return MAX_CHORDS;
    return (long)std::ceil(wanted);
}

// Chords of an arc around c from angle a0 over the sweep (radians): the
// points after the start, the end last.
PointList arcPointsWithin(const PathPoint &c, double radius, double a0, double sweep, double tolerance) {
    long n = 1;
    if (radius > tolerance && tolerance > 0.0) {
        double step = 2.0 * std::acos(1.0 - tolerance / radius);
        n = step > 0.0 ? chordCount(std::fabs(sweep) / step) : MAX_CHORDS;
    } else {
        n = chordCount(std::fabs(sweep) / (PI / 4));
    }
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
        PointList plotted = bezierPoints(c[0], c[1], c[2], c[3], PLOT_TOLERANCE);
        if (s.inPolygonMode == 1) {
            for (const PathPoint &p : plotted) curveToPolygon(p);
        } else if (limits) {
            if (s.penDown == 1) {
                curveWiden(c[0]);
                for (const PathPoint &p : plotted) curveWiden(p);
            }
        } else if (s.penDown == 1 && s.havePosition == 1) {
            PointList line;
            line.push_back({s.drawPos[X], s.drawPos[Y]});
            for (const PathPoint &p : plotted) line.push_back(curveToDrawing(p));
            strokePolyline(line);
        }
        curvePenTo(c[3], limits ? c[3] : curveToDrawing(c[3]));
        s.havePosition = 1;
    }
    return drawn ? 1 : 0;
}

// A wedge around the pen: its corners in the plot frame and in the
// drawing.  The radius and angles are user units and degrees: a point of
// the arc is the pen plus the user step (r cos a, r sin a), so a mirrored
// axis mirrors the wedge as it does everything else.
struct Wedge {
    PointList outline;                      // plot frame: centre, arc points, centre (a circle: arc only)
    PathPoint centre, start, end, middle;   // drawing
    double radius = 0, sweep = 0;           // drawing units; radians, counter-clockwise positive as drawn
    bool full = false;                      // 360 degrees or more: a circle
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
    auto at = [&](double a) {
        double step[2];
        userStepToPlot(r * std::cos(a), r * std::sin(a), step);
        return PathPoint{c.x + step[0], c.y + step[1]};
    };
    // Chords within the tolerance along the plot-frame radius.
    double step[2];
    userStepToPlot(r, 0.0, step);
    double plotRadius = std::max(std::fabs(step[0]), 1e-9);
    long n = 1;
    double angleStep = 2.0 * std::acos(std::max(-1.0, 1.0 - PLOT_TOLERANCE / plotRadius));
    n = angleStep > 0.0 ? chordCount(std::fabs(sw) / angleStep) : MAX_CHORDS;
    n = std::max(4L, n);
    if (!w.full) w.outline.push_back(c);
    for (long i = 0; i <= n; ++i) w.outline.push_back(at(a0 + sw * (double)i / (double)n));
    if (!w.full) w.outline.push_back(c);
    if (inLimitsPass()) return true;
    w.centre = curveToDrawing(c);
    w.start = curveToDrawing(at(a0));
    w.end = curveToDrawing(at(a0 + sw));
    w.middle = curveToDrawing(at(a0 + sw / 2));
    w.radius = std::hypot(w.start.x - w.centre.x, w.start.y - w.centre.y);
    // The sweep as drawn: a mirrored axis turns it round.
    double sa = std::atan2(w.start.y - w.centre.y, w.start.x - w.centre.x);
    double sm = std::atan2(w.middle.y - w.centre.y, w.middle.x - w.centre.x);
    double half = sm - sa;
    while (half > PI) half -= 2 * PI;
    while (half < -PI) half += 2 * PI;
    w.sweep = (half >= 0 ? 1.0 : -1.0) * std::fabs(sw);
    return true;
}

// The wedge's outline in the drawing.
PointList wedgeOutline(const Wedge &w) {
    PointList p;
    for (const PathPoint &q : w.outline) p.push_back(curveToDrawing(q));
    return p;
}

}  // namespace

bool readControlPoint(const ads_point base, bool relative, PathPoint &out) {
    ads_point p;
    if (!readPoint(parsePtr, p)) return false;
    if (relative) {
        double step[2];
        userStepToPlot(p[X], p[Y], step);
        out.x = base[X] + step[0];
        out.y = base[Y] + step[1];
    } else {
        PlotPoint q;
        userToPlot(p[X], p[Y], q);
        out.x = q[X];
        out.y = q[Y];
    }
    return std::isfinite(out.x) && std::isfinite(out.y);
}

PathPoint curveToPlot(const PathPoint &drawn) {
    ads_point p = {drawn.x, drawn.y, 0.0};
    drawingToPlot(p);
    return {p[X], p[Y]};
}

PathPoint curveToDrawing(const PathPoint &plot) {
    ads_point p = {plot.x, plot.y, 0.0};
    plotToDrawing(p);
    return {p[X], p[Y]};
}

void curveToPolygon(const PathPoint &plot) {
    ads_point q = {plot.x, plot.y, 0.0};
    polyAdd(q, 1);
}

void curveWiden(const PathPoint &plot) {
    ads_point p = {plot.x, plot.y, 0.0};
    widenExtents(p);
}

void curvePenTo(const PathPoint &plot, const PathPoint &drawn) {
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
        n = std::isfinite(need) && need < (double)MAX_CHORDS ? (long)std::ceil(need) : MAX_CHORDS;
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

short instrBZ() { return drawBeziers(false); }
short instrBR() { return drawBeziers(true); }

// EW radius, start angle, sweep [, chord angle]: the wedge's edge.
short instrEW() {
    Wedge w;
    if (!readWedge(w)) return 0;
    HpglState &s = hpglState;
    if (inLimitsPass()) {
        for (const PathPoint &p : w.outline) curveWiden(p);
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
            if (!insideWindowBox(p, low, high)) clipped = true;
    if (clipped) {
        strokePolyline(outline);
        return 1;
    }
    // Centre, start with the arc's bulge, end: closed.
    flushPath();
    const char *linetype = currentLinetype();
    double width = s.penWidth * s.plottedSize;
    double bulge = std::tan(w.sweep / 4.0);
    if (emitPolylineHeader(s.layer, linetype, lineTypeRunsOn(), true, width) != RTNORM) return 0;
    ads_point c = {w.centre.x, w.centre.y, elevation}, a = {w.start.x, w.start.y, elevation},
              e = {w.end.x, w.end.y, elevation};
    emitVertex(c, s.layer);
    emitBulgeVertex(a, bulge, s.layer);
    emitVertex(e, s.layer);
    emitSeqend(s.layer);
    return 1;
}

// WG radius, start angle, sweep [, chord angle]: the wedge filled.  The
// polygon buffer takes the wedge, as a rectangle fill's does.
short instrWG() {
    Wedge w;
    if (!readWedge(w)) return 0;
    flushPendingPolygon();
    polyClear();
    for (const PathPoint &p : w.outline) curveToPolygon(p);
    fillPolygon();
    return 1;
}
