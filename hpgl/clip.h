/*
 * clip.h - the input window (IW), the sheet's hard-clip limits, and the
 * clipping of strokes, arcs and polygons to them or to any box (clip.cpp).
 */
#ifndef MERAVI_HPGL_CLIP_H
#define MERAVI_HPGL_CLIP_H

#include "host/ads.h"
#include "hpgl/plot_settings.h"

short instrIW();   // input window

// The sheet's hard-clip limits in the plot frame of the rotation in force,
// its lower-left corner at the origin (coords.cpp).
void sheetBox(double low[2], double high[2]);
// What clips, plot frame: the window, or the sheet's hard-clip limits
// after PS and IW without parameters; false when nothing clips.  An empty
// box (low above high) clips everything away.
bool clipBoxPlot(double low[2], double high[2]);

// The window in drawing units; false when no window clips.
bool clipWindow(double low[2], double high[2]);
// Clips the segment a-b to the window (drawing units).  False when nothing
// of it is inside; otherwise a and b are moved to the part inside.
bool clipSegment(ads_point a, ads_point b);
bool insideWindow(const ads_point p);
// The same against any box (the frame of its corners).
bool clipToBox(ads_point a, ads_point b, const double low[2], const double high[2]);
// Either pass: a pen-down stroke in the plot frame cut to the window, for
// the plot's extents (true, unchanged, without a window), and whether a
// plot-frame point is inside it.
bool clipPlotStroke(ads_point a, ads_point b);
bool insidePlotWindow(const ads_point p);
// The window in the plot frame; false when no window clips.
bool clipWindowPlot(double low[2], double high[2]);
// A point inside a window box, give or take rounding.
bool insideWindowBox(const PathPoint &p, const double low[2], const double high[2]);
// Clips a closed polygon to a box (any frame): Sutherland-Hodgman.
PointList clipPolygonTo(const PointList &points, const double low[2], const double high[2]);
// Drawing pass: when the window cuts the arc (angles in radians, counter-
// clockwise from startAngle to endAngle), draws its chords inside the
// window and returns true; false when the arc is to be drawn whole.
bool clipArc(const ads_point centre, double radius, double startAngle, double endAngle);

#endif
