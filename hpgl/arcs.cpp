/*
 * arcs.cpp - AA, AR and CI.  An arc is computed as the plotter does, in
 * user units: a circle there.  While both axes have the same scale it
 * stays a circle and becomes one ARC or CIRCLE entity; under unequal x
 * and y scales it is an ellipse on the paper and becomes a POLYLINE of
 * chords whose midpoints stay within CHORD_TOLERANCE plotter units of it.
 * In polygon mode the chords are polygon vertices.  CI draws its circle
 * whatever the pen's state (the plotter lowers the pen for it and puts it
 * back).  Arcs drawn with the pen down and circles widen the plot's
 * extents.
 *
 * AT and RT are worked out in the drawing instead, which the plot frame
 * maps onto without distortion: an ARC from the pen through the
 * intermediate point to the end point, a CIRCLE when the end point is the
 * start, a LINE when the three are collinear; the pen ends at the end
 * point.  Their control points are read as the Béziers' are (curves.h).
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialogf/convert.h"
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
#include "hpgl/reader.h"
#include "hpgl/state.h"

namespace {

const double CHORD_TOLERANCE = 0.25;   // plotter units (1/4064 inch)
const long MAX_CHORDS = 20000;

inline double degreesToRadians(double d) { return d * PI / 180.0; }

// An angle in [0, 2 pi).
double normalAngle(double a) {
    a = std::fmod(a, 2 * PI);
    if (a < 0) a += 2 * PI;
    if (a >= 2 * PI) a = 0.0;
    return a;
}

// Points of the circle around centre (user units) from angle a0 over the
// sweep (radians), in the plot frame: the first and the last included.
std::vector<PolyVertex> chordPoints(const double centre[2], double radius, double a0, double sweep) {
    const HpglState &s = hpglState;
    double big = radius * std::max(std::fabs(s.plotPerUser[0]), std::fabs(s.plotPerUser[1]));
    // The count is held to 1 .. MAX_CHORDS before it is made a whole number:
    // a radius so large that the step is 0 (or a sweep that is not finite)
    // takes the most chords, not an undefined conversion.
    double wanted;
    if (big > CHORD_TOLERANCE) {
        double step = 2.0 * std::acos(1.0 - CHORD_TOLERANCE / big);
        wanted = std::fabs(sweep) / step;
    } else {
        wanted = std::fabs(sweep) / (PI / 2);
    }
    long n = !(wanted >= 1.0) ? 1 : !(wanted < (double)MAX_CHORDS) ? MAX_CHORDS : (long)std::ceil(wanted);
    std::vector<PolyVertex> pts;
    pts.reserve((size_t)n + 1);
    for (long i = 0; i <= n; ++i) {
        double a = a0 + sweep * (double)i / (double)n;
        PlotPoint p;
        userToPlot(centre[0] + radius * std::cos(a), centre[1] + radius * std::sin(a), p);
        pts.push_back({p[X], p[Y], 0.0});
    }
    return pts;
}

// The arc's points where it reaches furthest along an axis (user angles
// 0, 90, 180, 270 degrees within the sweep), in the plot frame: with the
// chords' points they give the arc's exact extents.
std::vector<PolyVertex> axisPoints(const double centre[2], double radius, double a0, double sweep) {
    std::vector<PolyVertex> pts;
    double lo = std::min(a0, a0 + sweep), hi = std::max(a0, a0 + sweep);
    for (double k = std::ceil(lo / (PI / 2)); k * (PI / 2) <= hi && pts.size() < 8; k += 1.0) {
        double a = k * (PI / 2);
        PlotPoint p;
        userToPlot(centre[0] + radius * std::cos(a), centre[1] + radius * std::sin(a), p);
        pts.push_back({p[X], p[Y], 0.0});
    }
    return pts;
}

// The circle through three points; false when they are collinear.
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
        if (s.inPolygonMode == 1) {
            curveToPolygon(mid);   // the extents see the arc's points when the polygon is
            curveToPolygon(end);
        } else if (s.penDown == 1 && s.havePosition == 1) {
            curveWiden(start);
            curveWiden(mid);
            curveWiden(end);
        }
        curvePenTo(end, end);
        s.havePosition = 1;
        return 1;
    }
    if (s.havePosition == 0) {
        // No position to start from: the pen only moves to the end.
        curvePenTo(end, curveToDrawing(end));
        s.havePosition = 1;
        return 1;
    }
    PathPoint a = {s.drawPos[X], s.drawPos[Y]}, b = curveToDrawing(mid), e = curveToDrawing(end);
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
        for (const PathPoint &p : chords) curveToPolygon(curveToPlot(p));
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
    curvePenTo(end, e);
    return 1;
}

void widenWith(const std::vector<PolyVertex> &pts) {
    for (const PolyVertex &v : pts) {
        PlotPoint p = {v.x, v.y, 0.0};
        widenExtents(p);
    }
}

// A circle's arc in the drawing as an ARC (or CIRCLE for a full turn):
// the plot frame keeps circles while the scale is the same on both axes.
int writeRoundArc(const double centreUser[2], double radius, double a0, double sweep) {
    const HpglState &s = hpglState;
    PlotPoint c;
    userToPlot(centreUser[0], centreUser[1], c);
    DrawingPoint dc = {c[X], c[Y], 0.0};
    plotToDrawing(dc);
    dc[Z] = 0.0;
    double r = radius * std::fabs(s.plotPerUser[0]) * s.drawingScale;
    if (std::fabs(sweep) >= 2 * PI - 1e-12) return writeCircle(dc, r, s.layer);
    // The ends' directions seen from the centre, on the paper.
    PlotPoint p0, p1;
    userToPlot(centreUser[0] + radius * std::cos(a0), centreUser[1] + radius * std::sin(a0), p0);
    userToPlot(centreUser[0] + radius * std::cos(a0 + sweep),
               centreUser[1] + radius * std::sin(a0 + sweep), p1);
    double b0 = normalAngle(plotAngleOnPaper(std::atan2(p0[Y] - c[Y], p0[X] - c[X])));
    double b1 = normalAngle(plotAngleOnPaper(std::atan2(p1[Y] - c[Y], p1[X] - c[X])));
    // A mirrored axis turns the sweep round.
    bool counter = (sweep >= 0) == (s.plotPerUser[0] * s.plotPerUser[1] > 0);
    return counter ? writeArc(dc, r, b0, b1, s.layer) : writeArc(dc, r, b1, b0, s.layer);
}

// The work common to AA and AR, which set the coordinate mode first.
short drawArc() {
    HpglState &s = hpglState;
    ads_point centre;
    double sweepDegrees;
    if (!readPoint(parsePtr, centre)) return 0;
    if (!readReal(parsePtr, sweepDegrees)) return 0;
    if (s.havePosition == 0) return 0;

    double pen[2];
    plotToUser(s.penPos, pen);
    double c[2] = {centre[X], centre[Y]};
    if (s.relative == 1) {
        c[0] += pen[0];
        c[1] += pen[1];
    }
    double radius = std::hypot(pen[0] - c[0], pen[1] - c[1]);
    double a0 = std::atan2(pen[1] - c[1], pen[0] - c[0]);
    double sweep = degreesToRadians(sweepDegrees);
    // Numbers too big for a double: no arc, and the pen stays.
    if (!std::isfinite(radius) || !std::isfinite(a0) || !std::isfinite(sweep)) return 0;
    PlotPoint end;
    userToPlot(c[0] + radius * std::cos(a0 + sweep), c[1] + radius * std::sin(a0 + sweep), end);
    end[Z] = 0.0;

    const bool limits = inLimitsPass();
    std::vector<PolyVertex> pts;
    // The limits pass needs only the ends and the axis points (the
    // scale is along the axes, so an ellipse reaches furthest there).
    bool needPoints = s.inPolygonMode == 1 || (!limits && !userIsotropic());
    if (needPoints && radius > 0.0) pts = chordPoints(c, radius, a0, sweep);

    if (s.inPolygonMode == 1) {
        for (size_t i = 1; i < pts.size(); ++i) {
            PlotPoint p = {pts[i].x, pts[i].y, 0.0};
            polyAdd(p, s.penDown);
        }
    } else if (limits) {
        if (s.penDown == 1 && radius > 0.0) {
            widenWith(axisPoints(c, radius, a0, sweep));
            PlotPoint start = {s.penPos[X], s.penPos[Y], 0.0};
            widenExtents(start);
            widenExtents(end);
        }
    } else if (s.penDown == 1 && radius > 0.0 && sweep != 0.0) {
        if (userIsotropic()) {
            if (writeRoundArc(c, radius, a0, sweep) != RTNORM) reportError("creating ARC");
        } else {
            writePlotPolyline(pts, 0, 0.0);
        }
    }
    // The pen ends at the arc's end point, in both passes.
    ads_point_set(end, s.penPos);
    if (s.inPolygonMode == 1 && pts.empty()) polyAdd(end, s.penDown);
    ads_point_set(end, s.drawPos);
    plotToDrawing(s.drawPos);
    return 1;
}

}  // namespace

int writeArc(const ads_point centre, double radius, double startAngle, double endAngle,
             const char *layerName) {
    flushPath();
    if (clipArc(centre, radius, startAngle, endAngle)) return RTNORM;
    ads_point world = {centre[X], centre[Y], centre[Z]};
    convertPoint(world, 1);
    const char *linetype = currentLinetype();
    return emitArc(world, radius, startAngle, endAngle, layerName, linetype);
}

int writeCircle(const ads_point centre, double radius, const char *layerName) {
    flushPath();
    if (clipArc(centre, radius, 0.0, 2.0 * PI)) return RTNORM;
    ads_point world = {centre[X], centre[Y], centre[Z]};
    convertPoint(world, 1);
    const char *linetype = currentLinetype();
    return emitCircle(world, radius, layerName, linetype);
}

short instrAA() {
    hpglState.relative = 0;
    return drawArc();
}

short instrAR() {
    hpglState.relative = 1;
    return drawArc();
}

short instrAT() { return drawThreePointArc(false); }
short instrRT() { return drawThreePointArc(true); }

// CI radius[,chord]: the radius in user units; the chord angle is read
// and not needed (arcs are exact or within CHORD_TOLERANCE).  The circle
// is drawn whatever the pen's state; in polygon mode it is a closed
// sub-polygon of its own.  The pen stays at the centre.
short instrCI() {
    double r = 0.0, chord = 0.0;
    if (!readReal(parsePtr, r)) return 0;
    readReal(parsePtr, chord);
    HpglState &s = hpglState;
    double radius = std::fabs(r);
    if (!std::isfinite(radius) || radius == 0.0) return 1;
    double c[2];
    plotToUser(s.penPos, c);
    bool limits = inLimitsPass();
    std::vector<PolyVertex> pts;
    if (s.inPolygonMode == 1 || (!limits && !userIsotropic())) pts = chordPoints(c, radius, 0.0, 2 * PI);
    if (s.inPolygonMode == 1) {
        polyAddRing(pts);
        return 1;
    }
    if (limits) {
        widenWith(axisPoints(c, radius, 0.0, 2 * PI));
        return 1;
    }
    if (s.havePosition == 0) return 1;
    if (userIsotropic()) {
        DrawingPoint centre;
        ads_point_set(s.penPos, centre);
        plotToDrawing(centre);
        centre[Z] = s.drawPos[Z];
        writeCircle(centre, radius * std::fabs(s.plotPerUser[0]) * s.drawingScale, s.layer);
    } else {
        writePlotPolyline(pts, 1, 0.0);
    }
    return 1;
}
