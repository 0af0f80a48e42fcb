/*
 * clip.cpp - the input window (IW): while one is set, what the pen draws
 * is cut to it, as the plotter cuts it - lines and polylines at the
 * window's edges, arcs as chords where they cross an edge, fills to the
 * part of their area inside.  IW without parameters (and IN) clears it.
 * IW without parameters after PS makes the window the sheet's hard-clip
 * limits: nothing is then drawn off the paper.  (Without an IW, the plot
 * is not cut to the sheet, as the reference renderer draws it.)
 *
 * The window is kept in the plot frame, like penPos (user units map onto
 * it axis by axis), and is taken into the drawing when it clips: RO turns
 * by right angles, so it is an axis-parallel rectangle there too.
 */
#include <algorithm>
#include <cmath>

#include "driver/run.h"
#include "host/constants.h"
#include "hpgl/clip.h"
#include "hpgl/curves.h"
#include "hpgl/output.h"
#include "hpgl/parse.h"
#include "hpgl/paths.h"
#include "hpgl/plot_settings.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"

namespace {

// Sutherland-Hodgman against one edge: keeps the side where
// sign * (coordinate axis - limit) >= 0.
PointList clipEdge(const PointList &in, int axis, double limit, double sign) {
    PointList out;
    if (in.empty()) return out;
    auto value = [axis](const PathPoint &p) { return axis == 0 ? p.x : p.y; };
    auto inside = [&](const PathPoint &p) { return sign * (value(p) - limit) >= 0.0; };
    PathPoint prev = in.back();
    for (const PathPoint &cur : in) {
        bool ci = inside(cur), pi = inside(prev);
        if (ci != pi) {
            double t = (limit - value(prev)) / (value(cur) - value(prev));
            PathPoint x = {prev.x + t * (cur.x - prev.x), prev.y + t * (cur.y - prev.y)};
            if (axis == 0) x.x = limit;
            else x.y = limit;
            out.push_back(x);
        }
        if (ci) out.push_back(cur);
        prev = cur;
    }
    return out;
}

}  // namespace

bool clipBoxPlot(double low[2], double high[2]) {
    const PlotCommandState &c = plotCommands;
    if (!c.windowOn && !c.sheetClip) return false;
    if (c.sheetClip) {
        sheetBox(low, high);
    } else {
        low[0] = low[1] = -HUGE_VAL;
        high[0] = high[1] = HUGE_VAL;
    }
    if (c.windowOn) {
        low[0] = std::max(low[0], c.windowLow[0]);
        low[1] = std::max(low[1], c.windowLow[1]);
        high[0] = std::min(high[0], c.windowHigh[0]);
        high[1] = std::min(high[1], c.windowHigh[1]);
    }
    return true;
}

bool clipWindowPlot(double low[2], double high[2]) {
    if (inLimitsPass()) return false;
    return clipBoxPlot(low, high);
}

bool insideWindowBox(const PathPoint &p, const double low[2], const double high[2]) {
    // Points cut at an edge in the other frame land on it up to rounding.
    double e = 1e-9 * std::max({1.0, std::fabs(low[0]), std::fabs(low[1]), std::fabs(high[0]), std::fabs(high[1])});
    return p.x >= low[0] - e && p.x <= high[0] + e && p.y >= low[1] - e && p.y <= high[1] + e;
}

bool clipWindow(double low[2], double high[2]) {
    double pl[2], ph[2];
    if (!clipWindowPlot(pl, ph)) return false;
    if (pl[0] > ph[0] || pl[1] > ph[1]) {   // nothing is inside
        low[0] = low[1] = HUGE_VAL;
        high[0] = high[1] = -HUGE_VAL;
        return true;
    }
    ads_point a = {pl[0], pl[1], 0.0}, b = {ph[0], ph[1], 0.0};
    plotToDrawing(a);
    plotToDrawing(b);
    low[0] = std::min(a[X], b[X]);
    low[1] = std::min(a[Y], b[Y]);
    high[0] = std::max(a[X], b[X]);
    high[1] = std::max(a[Y], b[Y]);
    return true;
}

bool insideWindow(const ads_point p) {
    double low[2], high[2];
    if (!clipWindow(low, high)) return true;
    return insideWindowBox({p[X], p[Y]}, low, high);
}

bool clipSegment(ads_point a, ads_point b) {
    double low[2], high[2];
    if (!clipWindow(low, high)) return true;
    return clipToBox(a, b, low, high);
}

bool clipPlotStroke(ads_point a, ads_point b) {
    double low[2], high[2];
    if (!clipBoxPlot(low, high)) return true;
    return clipToBox(a, b, low, high);
}

bool insidePlotWindow(const ads_point p) {
    double low[2], high[2];
    if (!clipBoxPlot(low, high)) return true;
    return insideWindowBox({p[X], p[Y]}, low, high);
}

// Liang-Barsky: the parameter range of a + t (b - a) inside the box.
bool clipToBox(ads_point a, ads_point b, const double low[2], const double high[2]) {
    double dx = b[X] - a[X], dy = b[Y] - a[Y];
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a[X] - low[0], high[0] - a[X], a[Y] - low[1], high[1] - a[Y]};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        double r = q[i] / p[i];
        if (p[i] < 0.0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
        if (t0 > t1) return false;
    }
    ads_point from = {a[X], a[Y], a[Z]};
    if (t1 < 1.0) {
        b[X] = from[X] + t1 * dx;
        b[Y] = from[Y] + t1 * dy;
    }
    if (t0 > 0.0) {
        a[X] = from[X] + t0 * dx;
        a[Y] = from[Y] + t0 * dy;
    }
    return true;
}

PointList clipPolygonTo(const PointList &points, const double low[2], const double high[2]) {
    PointList p = points;
    // A closing copy of the first point is dropped: the polygon is closed.
    if (p.size() >= 2 && p.front().x == p.back().x && p.front().y == p.back().y) p.pop_back();
    p = clipEdge(p, 0, low[0], 1.0);
    p = clipEdge(p, 0, high[0], -1.0);
    p = clipEdge(p, 1, low[1], 1.0);
    p = clipEdge(p, 1, high[1], -1.0);
    return p;
}

// IW x1,y1,x2,y2: the window's corners in user units, in any order;
// without parameters the window is the whole plot again: the sheet's
// hard-clip limits once PS has set a sheet, nothing before.  Fewer than four
// numbers change nothing.  Later scaling does not move it.
short instrIW() {
    PlotCommandState &c = plotCommands;
    double v[4];
    int n = 0;
    while (n < 4 && readReal(parsePtr, v[n])) ++n;
    if (n == 0) {
        c.windowOn = 0;
        c.sheetClip = c.sheetOn;
        return 1;
    }
    if (n < 4) return 0;
    c.sheetClip = 0;
    for (double x : v)
        if (!std::isfinite(x)) return 0;
    PlotPoint a, b;
    userToPlot(v[0], v[1], a);
    userToPlot(v[2], v[3], b);
    c.windowLow[0] = std::min(a[X], b[X]);
    c.windowLow[1] = std::min(a[Y], b[Y]);
    c.windowHigh[0] = std::max(a[X], b[X]);
    c.windowHigh[1] = std::max(a[Y], b[Y]);
    c.windowOn = 1;
    return 1;
}

bool clipArc(const ads_point centre, double radius, double startAngle, double endAngle) {
    double low[2], high[2];
    if (!clipWindow(low, high)) return false;
    double sweep = endAngle - startAngle;
    while (sweep <= 0.0) sweep += 2.0 * PI;
    PathPoint c = {centre[X], centre[Y]};
    PathPoint start = {c.x + radius * std::cos(startAngle), c.y + radius * std::sin(startAngle)};
    PointList points;
    points.push_back(start);
    PointList chords = arcChords(c, radius, startAngle, sweep);
    points.insert(points.end(), chords.begin(), chords.end());
    bool inside = true;
    for (const PathPoint &p : points)
        if (!insideWindowBox(p, low, high)) inside = false;
    if (inside) return false;
    strokePolyline(points);
    return true;
}
