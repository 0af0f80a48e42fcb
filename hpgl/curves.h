/*
 * curves.h - Béziers (BZ, BR) and wedges (WG, EW), with the curve
 * geometry and steps that they and the three-point arcs (AT, RT in
 * arcs.cpp) share (curves.cpp).
 */
#ifndef MERAVI_HPGL_CURVES_H
#define MERAVI_HPGL_CURVES_H

#include "hpgl/plot_settings.h"

short instrBZ();   // Bézier, absolute control points
short instrBR();   // Bézier, relative control points
short instrWG();   // filled wedge
short instrEW();   // edged wedge

// Points of the cubic Bézier p0..p3 (any units) at most tolerance from
// the true curve, p0 excluded, p3 last.
PointList bezierPoints(const PathPoint &p0, const PathPoint &p1, const PathPoint &p2, const PathPoint &p3,
                       double tolerance);
// Chords of the arc around centre from startAngle over sweep (radians,
// negative clockwise) within the curve tolerance: the points after the
// start, the end last.
PointList arcChords(const PathPoint &centre, double radius, double startAngle, double sweep);
// The chord tolerance of flattened curves in drawing units (0.05 mm on the
// plot).
double curveTolerance();

// The steps of a curve instruction:
// a control point read at parsePtr in user units, absolute or as a step
// from base (plot frame), into the plot frame; false when there is none
// or it is not finite;
bool readControlPoint(const ads_point base, bool relative, PathPoint &out);
// a point from the plot frame to the drawing, and back;
PathPoint curveToDrawing(const PathPoint &plot);
PathPoint curveToPlot(const PathPoint &drawn);
// a plot-frame point into the polygon buffer (pen down), and into the
// extents (limits pass);
void curveToPolygon(const PathPoint &plot);
void curveWiden(const PathPoint &plot);
// the pen to the curve's end: penPos in the plot frame and, in the
// drawing pass, drawPos in the drawing at the elevation.
void curvePenTo(const PathPoint &plot, const PathPoint &drawn);

#endif
