/*
 * osnap.h - object snaps of the stand-in host: the geometry behind
 * ads_osnap.
 *
 * As on the host of release 12, the aperture (a square of half-size
 * APERTURE pixels in drawing units, centred on the pick) selects the
 * objects that pass through it; each asked mode then offers its points on
 * those objects (an endpoint counts even if it lies outside the aperture;
 * an intersection must lie inside it), and the candidate nearest to the
 * pick wins.  Geometry here is world x, y; ads_osnap converts from and to
 * the current UCS.
 */
#ifndef MERAVI_PLATFORM_OSNAP_H
#define MERAVI_PLATFORM_OSNAP_H

#include <string>
#include <vector>

namespace platform {

enum SnapBits {
    SnapEnd = 1, SnapMid = 2, SnapCen = 4, SnapNod = 8, SnapQua = 16, SnapInt = 32,
    SnapIns = 64, SnapPer = 128, SnapTan = 256, SnapNea = 512, SnapQui = 1024,
};

// "end,mid," (any order, trailing comma, full names such as "endpoint"
// and "none" allowed, letter case ignored) -> bits.  False for a word that
// names no mode.
bool parseSnapModes(const std::string &text, int &modes);

struct SnapShape {
    enum Kind { Segment, Arc, Circle, Point, Insertion } kind = Segment;
    double a[2] = {0, 0}, b[2] = {0, 0};   // Segment ends; Point / Insertion: a
    double c[2] = {0, 0};                  // Arc, Circle: centre
    double r = 0;                          // Arc, Circle: radius
    double start = 0, end = 0;             // Arc: angles, radians, counter-clockwise
    double z = 0;                          // elevation of the object
};

// The snap point for a pick (world x, y) with the aperture half-size, the
// mode bits and an optional base point (for per and tan: the last point).
// False when no candidate is found; out gets x, y, z.
bool findSnap(const std::vector<SnapShape> &shapes, const double pick[2], double halfSize,
              int modes, const double *from, double out[3]);

// The objects of the drawing's model space that snaps can use: LINE, ARC,
// CIRCLE, POLYLINE segments (straight and bulged), POINT, INSERT and TEXT.
std::vector<SnapShape> drawingSnapShapes();

} // namespace platform

#endif
