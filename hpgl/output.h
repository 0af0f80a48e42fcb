/*
 * output.h - pen motion, line and polygon writers and the extents, shared
 * by the HPGL interpreter and the printer interpreter.  The transforms
 * between the frames are in hpgl/coords.h.
 */
#ifndef MERAVI_HPGL_OUTPUT_H
#define MERAVI_HPGL_OUTPUT_H

#include <vector>

#include "host/ads.h"

#include "hpgl/coords.h"
#include "hpgl/pages.h"
#include "hpgl/state.h"

short pointLimits(const ads_point userPoint);   // limits-pass pointSink
short pointDraw(const ads_point userPoint);     // drawing-pass pointSink
// What pointLimits / pointDraw do with a pair (x, y) read from the file
// (not given): the statement reader reads the pairs of the commonest
// statements itself.
void pointLimitsRead(double x, double y);
void pointDrawRead(double x, double y);
// Drawing units; sets both z to elevation in place.
int writeLine(ads_point start, ads_point end, const char *layerName);
// The same with a linetype (group 6), or none when it is null.
int writeLineTyped(ads_point start, ads_point end, const char *layerName, const char *linetype);
void jigglePoint(ads_point out, const ads_point source, double radius);

// Polygon buffer (plot frame).  polyAdd's penDown 0 starts a sub-polygon.
short polyClear();
short polyAdd(const PlotPoint point, short penDown = 1);
short polyStart(const PlotPoint point);
// A polygon of PM that was neither edged nor filled gets its outline now
// (before PM0, IN, a rectangle, PE, and at the end of the file).
void flushPendingPolygon();
// The buffer cut into its sub-polygons, in order.
struct PolyVertex {
    double x, y, z;   // plot frame
};
struct PolyRing {
    std::vector<PolyVertex> points;
    short closeDrawn;   // 1: the edge from the last point back to the first is drawn
};
std::vector<PolyRing> polygonRings();
// Adds a closed sub-polygon of its own (a circle in polygon mode).
void polyAddRing(const std::vector<PolyVertex> &points);
// One POLYLINE through plot-frame points (an ellipse's chords), mapped to
// the drawing; closed drops a last point that repeats the first.  Width
// in drawing units.  RTNORM when it was made.
int writePlotPolyline(const std::vector<PolyVertex> &points, short closed, double width);
// A run of an encoded polyline (PE) in the drawing pass, open as it is, in
// the pen width: what the polygon hook would draw of a buffer that held
// the run, made as the points arrive (plot frame).  A run of fewer than
// two points makes nothing.
void encodedRunPoint(const PolyVertex &point);
void encodedRunEnd();
short polygonLimits(short closed);
short polygonDraw(short closed);
int writeVertex(const DrawingPoint point);     // on hpglState.layer
short fillPolygon();

short penColor();

// widenExtents (interp.h), inline for the pen's moves.
inline void widenExtentsBy(const PlotPoint point) {
    HpglState &s = hpglState;
    // A plot's pages: each has ink, and only the selected ones are measured.
    if (s.printerMode == 0 && s.plainTextFile == 0) {
        plotpages::inked = true;
        if (!plotpages::measured) return;
    }
    ads_point p = {point[X], point[Y], point[Z]};
    // A printer file measures its pages in the drawing (printExtMin/Max):
    // the HP-GL/2 sections it holds are measured where they are drawn, a
    // printer position is taken as it is.  A plot is measured on the paper
    // (extMin/Max).
    if (s.printerMode == 0) {
        if (s.plainTextFile == 1) plotToDrawing(p);
        else plotToPaper(point, p, s.rotation);
    }
    double *low = s.plainTextFile == 1 ? s.printExtMin : s.extMin;
    double *high = s.plainTextFile == 1 ? s.printExtMax : s.extMax;
    if (p[X] < low[X]) low[X] = p[X];
    if (p[Y] < low[Y]) low[Y] = p[Y];
    if (p[X] > high[X]) high[X] = p[X];
    if (p[Y] > high[Y]) high[Y] = p[Y];
}

#endif
