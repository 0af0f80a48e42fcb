/*
 * curves.h - Béziers (BZ, BR), three-point arcs (AT, RT) and wedges
 * (WG, EW), with the curve geometry they share (curves.cpp).
 */
#ifndef MERAVI_HPGL_CURVES_H
#define MERAVI_HPGL_CURVES_H

#include "hpgl/plot_settings.h"

short instrBZ();   // Bézier, absolute control points
short instrBR();   // Bézier, relative control points
short instrAT();   // three-point arc, absolute
short instrRT();   // three-point arc, relative
short instrWG();   // filled wedge
short instrEW();   // edged wedge

// Points of the cubic Bézier p0..p3 (any units) at most tolerance from
// the true curve, p0 excluded, p3 last.
PointList bezierPoints(const PathPoint &p0, const PathPoint &p1, const PathPoint &p2, const PathPoint &p3,
                       double tolerance);
// The circle through three points; false when they are collinear.
bool circleThrough(const PathPoint &a, const PathPoint &b, const PathPoint &c, PathPoint &centre, double &radius);
// Chords of the arc around centre from startAngle over sweep (radians,
// negative clockwise) within the curve tolerance: the points after the
// start, the end last.
PointList arcChords(const PathPoint &centre, double radius, double startAngle, double sweep);
// The chord tolerance of flattened curves in drawing units (0.05 mm on the
// plot).
double curveTolerance();

#endif
