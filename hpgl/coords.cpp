/*
 * coords.cpp - the HPGL coordinate system: from the file's numbers to the
 * plot frame (SC scaling onto IP's P1-P2), from the plot frame to the paper
 * (RO), and from the paper to the drawing (plotToDrawing, placed by the
 * plot's extents), with the instructions that change them: IN, IP, IR,
 * SC, RO, PS, PG.  The frames are named in host/frames.h.
 *
 * As the plotter scales: the range form of SC maps the user range onto
 * P1-P2 on each axis by itself; the isotropic form keeps one factor for
 * both axes and places the plot by its left and bottom percentages; the
 * point-factor form takes its two factors (plotter units per user unit)
 * as they are, signs included.  P2 left of or below P1 mirrors the axis.
 * With --user-units one user unit is one plotted inch (userScale drawing
 * units) on both axes instead, and plotted sizes follow that frame.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialogf/convert.h"
#include "driver/run.h"
#include "host/constants.h"
#include "hpgl/clip.h"
#include "hpgl/coords.h"
#include "hpgl/interp.h"
#include "hpgl/output.h"
#include "hpgl/pages.h"
#include "hpgl/parse.h"
#include "hpgl/plot_settings.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"

namespace {

// Splits text at any of the delimiters; empty tokens are dropped.
std::vector<std::string> splitTokens(const std::string &text, const char *delimiters) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find_first_of(delimiters, i);
        if (j == std::string::npos) j = text.size();
        if (j > i) tokens.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    return tokens;
}

std::string squeezed(const char *text) {
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    squeezeBlanks(copy.data());
    return std::string(copy.data());
}

// The sheet's default P1-P2 rectangle (paper frame) as lower-left and
// upper-right corners in the plot frame of the given rotation.
void defaultFrame(short rotation, double low[2], double high[2]) {
    const HpglState &s = hpglState;
    PaperPoint a = {s.frameLow[0], s.frameLow[1], 0}, b = {s.frameHigh[0], s.frameHigh[1], 0};
    PlotPoint pa, pb;
    paperToPlot(a, pa, rotation);
    paperToPlot(b, pb, rotation);
    low[0] = std::fmin(pa[X], pb[X]);
    low[1] = std::fmin(pa[Y], pb[Y]);
    high[0] = std::fmax(pa[X], pb[X]);
    high[1] = std::fmax(pa[Y], pb[Y]);
}

// Sets P1 (and P2, when given) to new values; with P1 alone, P2 keeps
// its place relative to P1, as the plotter does.
void setScalingPoints(double x1, double y1, const double *p2) {
    HpglState &s = hpglState;
    // Numbers too big for a double leave P1 and P2 as they are.
    if (!std::isfinite(x1) || !std::isfinite(y1) || (p2 && !(std::isfinite(p2[0]) && std::isfinite(p2[1]))))
        return;
    double dx = s.p2[X] - s.p1[X], dy = s.p2[Y] - s.p1[Y];
    s.p1[X] = x1;
    s.p1[Y] = y1;
    if (p2) {
        s.p2[X] = p2[0];
        s.p2[Y] = p2[1];
    } else {
        s.p2[X] = x1 + dx;
        s.p2[Y] = y1 + dy;
    }
    updateScaling();
}

}  // namespace

// ---- Scaling ---------------------------------------------------------------

bool scalingTable(short type, const double args[4], double left, double bottom, const double p1[2],
                  const double p2[2], bool userUnits, double plotPerUser[2], double plotAtZero[2],
                  double &plottedSize) {
    if (type < 0) {
        plotPerUser[0] = plotPerUser[1] = 1.0;
        plotAtZero[0] = plotAtZero[1] = 0.0;
        plottedSize = 1.0;
        return true;
    }
    double size = 1.0;
    double sx, sy, offX = 0.0, offY = 0.0;
    if (type == 2) {
        sx = args[1];
        sy = args[3];
    } else {
        double du = args[1] - args[0], dv = args[3] - args[2];
        if (du == 0.0 || dv == 0.0) return false;
        sx = (p2[0] - p1[0]) / du;
        sy = (p2[1] - p1[1]) / dv;
        if (type == 1) {
            double k = std::fmin(std::fabs(sx), std::fabs(sy));
            sx = std::copysign(k, sx);
            sy = std::copysign(k, sy);
            offX = ((p2[0] - p1[0]) - sx * du) * left / 100.0;
            offY = ((p2[1] - p1[1]) - sy * dv) * bottom / 100.0;
        }
    }
    if (!(std::isfinite(sx) && std::isfinite(sy)) || sx == 0.0 || sy == 0.0) return false;
    if (userUnits) {
        // One user unit is one plotted inch on both axes; the axes keep
        // the directions the plotter gives them.
        double trueSize = std::sqrt(std::fabs(sx * sy));
        size = PLOTTER_UNITS_PER_INCH / trueSize;
        sx = std::copysign(PLOTTER_UNITS_PER_INCH, sx);
        sy = std::copysign(PLOTTER_UNITS_PER_INCH, sy);
        offX = offY = 0.0;
    }
    double zx = p1[0] + offX - args[0] * sx, zy = p1[1] + offY - args[2] * sy;
    if (!(std::isfinite(zx) && std::isfinite(zy) && std::isfinite(size))) return false;
    plottedSize = size;
    plotPerUser[0] = sx;
    plotPerUser[1] = sy;
    plotAtZero[0] = zx;
    plotAtZero[1] = zy;
    return true;
}

void updateScaling() {
    HpglState &s = hpglState;
    double p1[2] = {s.p1[X], s.p1[Y]}, p2[2] = {s.p2[X], s.p2[Y]};
    if (!scalingTable(s.scaleType, s.scaleArgs, s.scaleLeft, s.scaleBottom, p1, p2,
                      settings.userUnits != 0, s.plotPerUser, s.plotAtUserZero, s.plottedSize)) {
        // P1 and P2 on one line: the plotter keeps its last usable scale.
    }
}

void plotToUser(const PlotPoint plot, double out[2]) {
    const HpglState &s = hpglState;
    out[0] = (plot[X] - s.plotAtUserZero[0]) / s.plotPerUser[0];
    out[1] = (plot[Y] - s.plotAtUserZero[1]) / s.plotPerUser[1];
}

bool userIsotropic() {
    const HpglState &s = hpglState;
    double a = std::fabs(s.plotPerUser[0]), b = std::fabs(s.plotPerUser[1]);
    return std::fabs(a - b) <= 1e-9 * std::fmax(a, b);
}

// ---- Plot, paper, drawing ----------------------------------------------------

void paperToPlot(const PaperPoint paper, PlotPoint plot, short rotation) {
    plotToPaper(paper, plot, (short)((360 - rotation) % 360));
}

double plotAngleOnPaper(double plotAngle) {
    return plotAngle + hpglState.rotation * PI / 180.0;
}

short drawingToPlot(ads_point point) {
    HpglState &s = hpglState;
    if (s.drawingScale == 0.0 || s.printerMode == 1) return 0;
    PaperPoint paper = {0, 0, point[Z]};
    if (s.plainTextFile == 1) {
        paper[X] = (point[X] - s.insertionPoint[X]) / s.drawingScale;
        paper[Y] = (point[Y] - s.insertionPoint[Y]) / s.drawingScale;
    } else {
        double minX = s.extMin[X] >= 1e37 ? 0.0 : s.extMin[X];
        double minY = s.extMin[Y] >= 1e37 ? 0.0 : s.extMin[Y];
        paper[X] = (point[X] - s.insertionPoint[X]) / s.drawingScale + minX - plotpages::offset[0];
        paper[Y] = (point[Y] - s.insertionPoint[Y] + s.plotHeight) / s.drawingScale + minY - plotpages::offset[1];
    }
    paperToPlot(paper, point, s.rotation);
    return 1;
}

// ---- Instructions -------------------------------------------------------------

// IN: the plotter's defaults (see resetToPlotterDefaults), pen up, no
// position to draw from.  A polygon still waiting for its outline gets it.
short instrIN() {
    flushPendingPolygon();
    resetToPlotterDefaults();
    hpglState.penDown = 0;
    hpglState.havePosition = 0;
    short sheet = plotCommands.sheetOn;   // IN keeps the sheet PS chose
    resetPlotCommands();
    plotCommands.sheetOn = sheet;
    return 1;
}

// The sheet's hard-clip limits: its long side along x (a sheet given
// narrower than high lies across, as the plotter lays it), turned by RO,
// with the lower-left corner at the origin, where the plotter puts it.
void sheetBox(double low[2], double high[2]) {
    const HpglState &s = hpglState;
    double a = std::fabs(s.frameHigh[0] - s.frameLow[0]), b = std::fabs(s.frameHigh[1] - s.frameLow[1]);
    double longSide = std::fmax(a, b), shortSide = std::fmin(a, b);
    bool across = s.rotation == 90 || s.rotation == 270;
    low[0] = low[1] = 0.0;
    high[0] = across ? shortSide : longSide;
    high[1] = across ? longSide : shortSide;
}

// P1 from the first two of n numbers, P2 from the next two, each pair
// placed by `at`; no numbers: the default frame; one number: ignored.
template <class At>
static short setP1P2(int n, const double *v, At at) {
    if (n == 0) {
        double low[2], high[2];
        defaultFrame(hpglState.rotation, low, high);
        setScalingPoints(low[0], low[1], high);
        return 1;
    }
    if (n == 1) return 0;
    double p1[2], p2[2];
    at(v[0], v[1], p1);
    if (n >= 4) {
        at(v[2], v[3], p2);
        setScalingPoints(p1[0], p1[1], p2);
    } else {
        setScalingPoints(p1[0], p1[1], nullptr);
    }
    return 1;
}

short instrIP() {
    std::vector<std::string> tokens = splitTokens(squeezed(DupParm()), " \t,");
    double v[4];
    int n = 0;
    for (; n < 4 && n < (int)tokens.size(); ++n) v[n] = std::atof(tokens[n].c_str());
    return setP1P2(n, v, [](double x, double y, double p[2]) {
        p[0] = x;
        p[1] = y;
    });
}

// IR: P1 (and P2) in percent of the default P1-P2 rectangle.
short instrIR() {
    HpglState &s = hpglState;
    double low[2], high[2];
    defaultFrame(s.rotation, low, high);
    double v[4];
    int n = 0;
    while (n < 4 && readReal(parsePtr, v[n])) ++n;
    double w = high[0] - low[0], h = high[1] - low[1];
    return setP1P2(n, v, [&](double x, double y, double p[2]) {
        p[0] = low[0] + w * x / 100.0;
        p[1] = low[1] + h * y / 100.0;
    });
}

// SC reads its numbers only: an instruction written after them without
// a ";" still runs (groff writes SC...,2IR..., hp2xx's NMR plot SC...SP1).
// Without numbers scaling is off (plotter units); with fewer than four,
// or ranges of zero width, it is ignored.
short instrSC() {
    HpglState &s = hpglState;
    double v[7];
    int n = 0;
    while (n < 7 && readReal(parsePtr, v[n])) ++n;
    if (n == 0) {
        s.scaleType = -1;
        updateScaling();
        return 1;
    }
    if (n < 4) return 0;
    double args[4] = {v[0], v[1], v[2], v[3]};
    short type = n >= 5 ? (short)v[4] : 0;
    if (n >= 5 && v[4] != (double)type) return 0;
    if (type < 0 || type > 2) return 0;
    double left = 50.0, bottom = 50.0;
    if (type == 1 && n >= 7) {
        left = v[5];
        bottom = v[6];
    }
    double p1[2] = {s.p1[X], s.p1[Y]}, p2[2] = {s.p2[X], s.p2[Y]};
    double ppu[2], zero[2], size;
    if (!scalingTable(type, args, left, bottom, p1, p2, false, ppu, zero, size)) return 0;
    s.scaleType = type;
    std::memcpy(s.scaleArgs, args, sizeof args);
    s.scaleLeft = left;
    s.scaleBottom = bottom;
    updateScaling();
    return 1;
}

// RO: the plot frame turns on the paper; the pen stays where it is on the
// paper, P1 and P2 keep their numbers.
short instrRO() {
    HpglState &s = hpglState;
    short angle = 0;
    if (!readInt(parsePtr, angle)) angle = 0;   // RO alone: no rotation
    int a = ((angle % 360) + 360) % 360;
    if (a % 90 != 0) return 0;
    PaperPoint paper;
    plotToPaper(s.penPos, paper, s.rotation);
    s.rotation = (short)a;
    paperToPlot(paper, s.penPos, s.rotation);
    return 1;
}

// PS length[,width]: the sheet's size in plotter units, x then y; its
// corners become the default P1 and P2, and P1 and P2 move there.
short instrPS() {
    HpglState &s = hpglState;
    double v[2];
    int n = 0;
    while (n < 2 && readReal(parsePtr, v[n])) ++n;
    if (n == 0 || !(v[0] > 0) || !std::isfinite(v[0])) return 0;
    double width = n == 2 && v[1] > 0 && std::isfinite(v[1]) ? v[1] : s.frameHigh[1] - s.frameLow[1];
    s.frameLow[0] = 0.0;
    s.frameLow[1] = 0.0;
    s.frameHigh[0] = v[0];
    s.frameHigh[1] = width;
    double low[2], high[2];
    defaultFrame(s.rotation, low, high);
    setScalingPoints(low[0], low[1], high);
    plotCommands.sheetOn = 1;
    return 1;
}

short instrPG() {
    if (*parsePtr >= '0' && *parsePtr <= '9') ++parsePtr;
    flushPendingPolygon();
    plotPageBreak();
    return 1;
}
