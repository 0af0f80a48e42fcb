/*
 * paths.h - the pen path: pen-down strokes as LINEs, or joined into
 * polylines with --join-lines (paths.cpp).
 */
#ifndef MERAVI_HPGL_PATHS_H
#define MERAVI_HPGL_PATHS_H

#include "host/ads.h"
#include "hpgl/plot_settings.h"

// A pen-down stroke from a to b, drawing units: clipped to the window,
// then a LINE (a rough line with slop or jiggle), or a piece of the joined
// path with --join-lines.
void strokeLine(ads_point a, ads_point b);   // sets both z to elevation, in place
// A run of connected strokes (a flattened curve), drawing units: one
// POLYLINE, clipped to the window (the pieces inside each become one).
void strokePolyline(const PointList &points);
// Writes the joined path gathered so far; every other entity writer calls
// it first, so the drawing keeps the file's order.
void flushPath();
// An open polyline on the pen's layer with its width and linetype; flag
// 128 continues the dash pattern over its vertices.
void writeOpenPolyline(const PointList &points);

#endif
