/*
 * coords.h - the transforms between the frames of a plot (user, plot,
 * paper, drawing: named in host/frames.h) and the scaling of SC, P1 and
 * P2 that makes the user frame (coords.cpp).
 */
#ifndef MERAVI_HPGL_COORDS_H
#define MERAVI_HPGL_COORDS_H

#include "host/ads.h"

#include "hpgl/state.h"
#include "hpgl/pages.h"

// Plot frame -> drawing frame (current UCS), in place; z is kept.  0 and
// the point unchanged while the printer reader is in charge or the scale
// is 0.  (Defined below: every pen move takes it.)
inline short plotToDrawing(ads_point point);
// Drawing frame -> plot frame, in place: the inverse of plotToDrawing.
short drawingToPlot(ads_point point);
// Plot frame <-> paper frame for an RO angle (0, 90, 180, 270).
inline void plotToPaper(const PlotPoint plot, PaperPoint paper, short rotation) {
    double x = plot[X], y = plot[Y];
    switch (rotation) {
    case 90: paper[X] = -y; paper[Y] = x; break;
    case 180: paper[X] = -x; paper[Y] = -y; break;
    case 270: paper[X] = y; paper[Y] = -x; break;
    default: paper[X] = x; paper[Y] = y; break;
    }
    paper[Z] = plot[Z];
}
void paperToPlot(const PaperPoint paper, PlotPoint plot, short rotation);
// A direction of the plot frame as a direction on the paper and in the
// drawing.
double plotAngleOnPaper(double plotAngle);
// The file's numbers (user units, or plotter units while scaling is off)
// -> plot frame: an absolute position, and a relative step.
inline void userToPlot(double x, double y, PlotPoint out) {
    const HpglState &s = hpglState;
    out[X] = s.plotAtUserZero[0] + x * s.plotPerUser[0];
    out[Y] = s.plotAtUserZero[1] + y * s.plotPerUser[1];
}
inline void userStepToPlot(double dx, double dy, double out[2]) {
    const HpglState &s = hpglState;
    out[0] = dx * s.plotPerUser[0];
    out[1] = dy * s.plotPerUser[1];
}
void plotToUser(const PlotPoint plot, double out[2]);
// Moves the pen to the user-unit position (x, y) in the coordinate mode:
// out and penPos become its plot-frame point, with z as given.
inline void movePenToUser(double x, double y, double z, PlotPoint out) {
    HpglState &s = hpglState;
    if (s.relative == 1) {
        double step[2];
        userStepToPlot(x, y, step);
        out[X] = s.penPos[X] + step[0];
        out[Y] = s.penPos[Y] + step[1];
    } else {
        userToPlot(x, y, out);
    }
    out[Z] = z;
    s.penPos[X] = out[X];
    s.penPos[Y] = out[Y];
    s.penPos[Z] = out[Z];
}
// 1 when both axes have the same number of plot units per user unit, so
// that circles stay circles.
bool userIsotropic();
// Recomputes plotPerUser and plotAtUserZero from SC, P1 and P2.
void updateScaling();
// The scaling table: plot units per user unit (x, y, signed) and the plot
// position of user (0, 0) for an SC type (-1 off, 0 range, 1 isotropic
// with left/bottom percentages, 2 point factors) with its four numbers,
// onto P1-P2; userUnits makes one user unit 1016 plot units on each axis
// and gives the factor of plotted sizes.  false when the numbers give no
// usable scale (empty range, zero factor).
bool scalingTable(short type, const double args[4], double left, double bottom, const double p1[2],
                  const double p2[2], bool userUnits, double plotPerUser[2], double plotAtZero[2],
                  double &plottedSize);

inline short plotToDrawing(ads_point point) {
    const HpglState &s = hpglState;
    if (s.drawingScale == 0.0 || s.printerMode == 1) return 0;
    PaperPoint paper;
    plotToPaper(point, paper, s.rotation);
    // HP-GL/2 inside a printer file is placed on the page, not by the
    // plot's extents (which are the pages' own): plotter (0, 0) is the
    // page corner at the insertion point, and ESC%1B puts the pen at the
    // printer's cursor through this same mapping.
    if (s.plainTextFile == 1) {
        point[X] = paper[X] * s.drawingScale + s.insertionPoint[X];
        point[Y] = paper[Y] * s.drawingScale + s.insertionPoint[Y];
        return 1;
    }
    // Without any pen-down position the extents are empty: take 0, as the
    // plot-size measure does.
    double minX = s.extMin[X] >= 1e37 ? 0.0 : s.extMin[X];
    double minY = s.extMin[Y] >= 1e37 ? 0.0 : s.extMin[Y];
    point[X] = (paper[X] - minX + plotpages::offset[0]) * s.drawingScale + s.insertionPoint[X];
    point[Y] = (paper[Y] - minY + plotpages::offset[1]) * s.drawingScale + s.insertionPoint[Y] - s.plotHeight;
    return 1;
}

#endif
