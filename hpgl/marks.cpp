/*
 * marks.cpp - symbol mode (SM) and ticks (TL, XT, YT).
 *
 * SM c: from now on every position that PU, PD, PA or PR reach gets the
 * character c, centred on it, in the label size and font in force (SM
 * without a character ends it).  XT and YT draw a tick through the pen
 * position across the x or the y axis: tickPositive percent of the P1-P2
 * height (XT) or width (YT) towards the axis's positive side, tickNegative
 * percent towards the other; the pen stays where it is.
 */
#include <cmath>

#include "driver/run.h"
#include "hpgl/interp.h"
#include "hpgl/labels.h"
#include "hpgl/marks.h"
#include "hpgl/output.h"
#include "hpgl/parse.h"
#include "hpgl/paths.h"
#include "hpgl/plot_settings.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"

namespace {

// P2 - P1 along one axis of the plot frame (A4 sheet limits should they
// coincide).
double p1p2Size(int axis) {
    const HpglState &s = hpglState;
    double d = std::fabs(s.p2[axis] - s.p1[axis]);
    if (d > 0.0 && std::isfinite(d)) return d;
    return axis == X ? 10000.0 : 7200.0;
}

// The tick across an axis at the pen: along the drawing's image of the
// plot's other axis (RO and mirrored axes turn it).
short drawTick(int acrossAxis) {
    HpglState &s = hpglState;
    if (inLimitsPass() || s.havePosition == 0) return 1;
    const PlotCommandState &c = plotCommands;
    // The direction of the other axis in drawing units.
    ads_point from = {s.penPos[X], s.penPos[Y], 0.0}, to = {s.penPos[X], s.penPos[Y], 0.0};
    to[acrossAxis == X ? Y : X] += 1000.0;
    plotToDrawing(from);
    plotToDrawing(to);
    double dx = to[X] - from[X], dy = to[Y] - from[Y], n = std::hypot(dx, dy);
    if (!(n > 0.0)) return 1;
    dx /= n;
    dy /= n;
    double size = p1p2Size(acrossAxis == X ? Y : X) * s.drawingScale;   // drawing units
    double up = c.tickPositive / 100.0 * size, down = c.tickNegative / 100.0 * size;
    ads_point a = {s.drawPos[X] - dx * down, s.drawPos[Y] - dy * down, 0.0};
    ads_point b = {s.drawPos[X] + dx * up, s.drawPos[Y] + dy * up, 0.0};
    if (up == 0.0 && down == 0.0) return 1;
    strokeLine(a, b);
    flushPath();
    return 1;
}

}  // namespace

short instrSM() {
    char c = 0;
    // The character follows SM directly; blanks, a separator or nothing
    // end symbol mode.
    if (*parsePtr && *parsePtr != ' ' && *parsePtr != ',' && *parsePtr != '\t' && (unsigned char)*parsePtr > 32 &&
        (unsigned char)*parsePtr < 127)
        c = *parsePtr++;
    plotCommands.symbol = c;
    return 1;
}

// TL positive [, negative]: percent of P2 - P1; without parameters both
// 0.5, with one the negative part 0.
short instrTL() {
    PlotCommandState &c = plotCommands;
    double tp, tn = 0.0;
    if (!readReal(parsePtr, tp)) {
        c.tickPositive = plotCommandDefaults.tickPositive;
        c.tickNegative = plotCommandDefaults.tickNegative;
        return 1;
    }
    readReal(parsePtr, tn);
    if (!std::isfinite(tp) || !std::isfinite(tn) || tp < -128.0 || tp > 128.0 || tn < -128.0 || tn > 128.0)
        return 0;
    c.tickPositive = tp;
    c.tickNegative = tn;
    return 1;
}

short instrXT() { return drawTick(X); }
short instrYT() { return drawTick(Y); }
