/*
 * motion.cpp - pen motion: PU, PD, PA, PR, the two pointSink
 * implementations and the LINE writer with its rough-line variant.
 *
 * Coordinates read are user units; penPos is the plot frame, drawPos the
 * drawing frame (state.h).
 */
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "dialogf/emit.h"
#include "driver/run.h"
#include "host/constants.h"
#include "hpgl/clip.h"
#include "hpgl/interp.h"
#include "hpgl/labels.h"
#include "hpgl/linetypes.h"
#include "hpgl/output.h"
#include "hpgl/parse.h"
#include "hpgl/paths.h"
#include "hpgl/plot_settings.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"

// Takes the next position: a copy of the given point, or the pair at
// parsePtr, in user units; applies the coordinate mode, maps it to the
// plot frame and moves penPos there.
short takePosition(const ads_point given, PlotPoint out) {
    if (given) {
        movePenToUser(given[X], given[Y], given[Z], out);
        return 1;
    }
    ads_point user;
    if (!readPoint(parsePtr, user)) return 0;
    movePenToUser(user[X], user[Y], 0.0, out);
    return 1;
}

void widenExtents(const ads_point point) { widenExtentsBy(point); }

namespace {

// What the limits pass makes of the pen's move from `from` to p (plot
// frame); read: the position was read from the file (not given).
inline void limitsAfterMove(const PlotPoint from, const PlotPoint p, bool read) {
    HpglState &s = hpglState;
    if (s.penDown == 1) {
        // Both ends of a pen-down line are in the plot, the start reached
        // with the pen up too - as far as the input window lets it draw.
        if (read && s.havePosition == 1) {
            PlotPoint a = {from[X], from[Y], from[Z]}, b = {p[X], p[Y], p[Z]};
            if (clipPlotStroke(a, b)) {
                widenExtentsBy(a);
                widenExtentsBy(b);
            }
        } else if (insidePlotWindow(p)) {
            widenExtentsBy(p);
        }
    }
    if (read) s.havePosition = 1;
    // The polygon buffer gathers plot-frame points in both passes: its
    // vertices reach the extents when it is edged or filled.
    if (s.inPolygonMode == 1 && read) polyAdd(p, s.penDown);
}

// What the drawing pass makes of the pen's move to `plot`.
inline void drawAfterMove(const PlotPoint plot, bool read) {
    HpglState &s = hpglState;
    DrawingPoint p = {plot[X], plot[Y], plot[Z]};
    plotToDrawing(p);
    if (s.inPolygonMode == 1) {
        polyAdd(plot, s.penDown);
    } else if (s.penDown == 1 && s.havePosition == 1) {
        strokeLine(s.drawPos, p);
    }
    s.drawPos[X] = p[X];
    s.drawPos[Y] = p[Y];
    s.drawPos[Z] = p[Z];
    s.havePosition = 1;
    if (read && plotCommands.symbol && s.inPolygonMode == 0 && insideWindow(p)) symbolDraw(p);
}

}  // namespace

short pointLimits(const ads_point point) {
    HpglState &s = hpglState;
    PlotPoint from = {s.penPos[X], s.penPos[Y], s.penPos[Z]};
    PlotPoint p;
    if (!takePosition(point, p)) return 0;
    limitsAfterMove(from, p, !point);
    return 1;
}

short pointDraw(const ads_point point) {
    PlotPoint plot;
    if (!takePosition(point, plot)) return 1;
    drawAfterMove(plot, !point);
    return 1;
}

void pointLimitsRead(double x, double y) {
    HpglState &s = hpglState;
    PlotPoint from = {s.penPos[X], s.penPos[Y], s.penPos[Z]};
    PlotPoint p;
    movePenToUser(x, y, 0.0, p);
    limitsAfterMove(from, p, true);
}

void pointDrawRead(double x, double y) {
    PlotPoint plot;
    movePenToUser(x, y, 0.0, plot);
    drawAfterMove(plot, true);
}

int writeLine(ads_point start, ads_point end, const char *layerName) {
    return writeLineTyped(start, end, layerName, nullptr);
}

int writeLineTyped(ads_point start, ads_point end, const char *layerName, const char *linetype) {
    start[Z] = elevation;
    end[Z] = elevation;
    return emitLine(start, end, layerName, linetype);
}

void jigglePoint(ads_point out, const ads_point source, double radius) {
    // Random numbers of 0 to 32767, as the displacement is defined.
    const double randMax = (float)32767.0;
    double x = ((std::rand() & 0x7FFF) / randMax) * radius + (source[X] - radius);
    double y = ((std::rand() & 0x7FFF) / randMax) * radius + (source[Y] - radius);
    out[X] = x;
    out[Y] = y;
    out[Z] = source[Z];
}

short writeRoughLine(ads_point a, ads_point b, const char *layerName) {
    double length = ads_distance(a, b);
    double angle = ads_angle(a, b);
    double r = settings.slop;
    ads_point a1, b1;
    for (;;) {
        jigglePoint(a1, a, r);
        jigglePoint(b1, b, r);
        double d = std::fabs(ads_angle(a1, b1) - angle) * (float)180.0 / PI;
        if (d >= (float)10.0 && r != 0.0) {
            r = r / 2.0;
            continue;
        }
        break;
    }
    const char *ltype = currentLinetype();
    if (length < settings.jiggle || settings.jiggle == 0.0) return (short)writeLineTyped(a1, b1, layerName, ltype);
    // The piece count is taken as a number first: a tiny jiggle would make
    // more pieces than any count can hold.  No work budget lets a line have
    // more than kMostPieces, and the first piece the host refuses (the
    // budget is spent) ends the line.
    const double kMostPieces = 1073741824.0;
    double pieces = std::floor(length / settings.jiggle);
    long n = pieces >= kMostPieces || !(pieces == pieces) ? (long)kMostPieces : (long)pieces;
    if (n < 1) n = 1;
    ads_point p = {a1[X], a1[Y], a1[Z]};
    for (long i = 1; i <= n; ++i) {
        ads_point q, q1;
        ads_polar(a, angle, i * length / n, q);
        jigglePoint(q1, q, r);
        if (writeLineTyped(p, q1, layerName, ltype) != RTNORM) return 0;
        p[X] = q1[X];
        p[Y] = q1[Y];
        p[Z] = q1[Z];
    }
    return 1;
}

short instrPU() {
    hpglState.penDown = 0;
    pointSink(nullptr);
    return 1;
}

short instrPD() {
    hpglState.penDown = 1;
    pointSink(nullptr);
    return 1;
}

short instrPA() {
    hpglState.relative = 0;
    pointSink(nullptr);
    return 1;
}

short instrPR() {
    hpglState.relative = 1;
    pointSink(nullptr);
    return 1;
}

void releaseWriterLists() {
    flushPath();
    releaseEmitLists();
}
