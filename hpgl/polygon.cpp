/*
 * polygon.cpp - the polygon buffer, polygon mode (PM) and the limits-pass
 * polygonSink.
 *
 * The buffer holds plot-frame points in both passes; the writers map them
 * to the drawing.  Each node says whether the pen was down on the way to
 * it: a pen-up move starts a new sub-polygon (its edge is not drawn, and
 * it is a hole or an island for the fill).  A sub-polygon's closing edge
 * is drawn only when the pen was down when it was closed (PM1, PM2).
 *
 * As on the plotter, PM1 and PM2 close the buffer and draw nothing: EP
 * draws the outline, FP fills.  A polygon that is neither edged nor
 * filled before the next PM0, IN, rectangle, PE or the end of the file
 * gets its one outline then.
 */
#include <cstdlib>

#include "driver/run.h"
#include "hpgl/interp.h"
#include "hpgl/output.h"
#include "hpgl/parse.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"

namespace {

// Released nodes are kept for the next polygons, so that a long run of
// encoded polylines does not go to the heap for every point.  At most
// this many are kept; the rest go back to the heap.
PolyNode *spareNodes = nullptr;
long spareCount = 0;
const long SPARE_LIMIT = 1L << 16;

// 1 after PM1 closed a sub-polygon: the next vertex starts a new one.
short subPolygonClosed = 0;
// The pen when the buffer's last sub-polygon was closed: 1 down (the
// closing edge is drawn), 0 up or not closed by PM.
short closedWithPenDown = 0;

// Closes the buffer's last sub-polygon with the pen as it is now.
void closeSubPolygon() {
    if (hpglState.polyTail) hpglState.polyTail->closeDrawn = hpglState.penDown == 1 ? 1 : 0;
    closedWithPenDown = hpglState.penDown;
}

}  // namespace

short polyClear() {
    HpglState &s = hpglState;
    PolyNode *node = s.polyHead;
    while (node) {
        PolyNode *next = node->next;
        if (spareCount < SPARE_LIMIT) {
            node->next = spareNodes;
            spareNodes = node;
            ++spareCount;
        } else {
            std::free(node);
        }
        node = next;
    }
    s.polyHead = nullptr;
    s.polyTail = nullptr;
    s.polyCount = 0;
    s.polygonPending = 0;
    subPolygonClosed = 0;
    closedWithPenDown = 0;
    return 1;
}

short polyAdd(const ads_point point, short penDown) {
    PolyNode *node = spareNodes;
    if (node) {
        spareNodes = node->next;
        --spareCount;
    } else {
        node = static_cast<PolyNode *>(std::malloc(sizeof(PolyNode)));
        if (!node) return 0;
    }
    node->next = nullptr;
    node->x = point[X];
    node->y = point[Y];
    node->z = point[Z];
    HpglState &s = hpglState;
    node->penDown = s.polyTail && penDown == 1 && !subPolygonClosed ? 1 : 0;
    node->closeDrawn = 0;
    subPolygonClosed = 0;
    if (s.polyTail) s.polyTail->next = node;
    else s.polyHead = node;
    s.polyTail = node;
    ++s.polyCount;
    return 1;
}

short polyStart(const ads_point point) {
    polyClear();
    return polyAdd(point);
}

short polygonLimits(short /*closed*/) {
    short handed = 0;
    for (PolyNode *node = hpglState.polyHead; node; node = node->next) {
        PlotPoint p = {node->x, node->y, node->z};
        widenExtents(p);
        if (handed < 32767) ++handed;
    }
    return handed;
}

void flushPendingPolygon() {
    HpglState &s = hpglState;
    if (!s.polygonPending) return;
    s.polygonPending = 0;
    if (s.inPolygonMode == 1) closeSubPolygon();
    polygonSink(1);
}

// PM: 0 (or none) starts a new polygon at the pen (a polygon still waiting
// for its outline gets it first); 1 closes the current sub-polygon; 2
// closes it and leaves polygon mode.  Neither 1 nor 2 draws anything.
short instrPM() {
    HpglState &s = hpglState;
    short arg = 0;
    if (!readInt(parsePtr, arg)) arg = 0;
    s.polygonModeArg = arg;
    switch (arg) {
    case 0:
        flushPendingPolygon();
        polyStart(s.penPos);
        s.inPolygonMode = 1;
        s.polygonPending = 1;
        break;
    case 1:
        if (s.inPolygonMode != 1) break;
        closeSubPolygon();
        subPolygonClosed = 1;
        break;
    case 2:
        if (s.inPolygonMode != 1) break;
        closeSubPolygon();
        s.inPolygonMode = 0;
        break;
    default:
        break;
    }
    return 1;
}

void polyAddRing(const std::vector<PolyVertex> &points) {
    if (points.empty()) return;
    subPolygonClosed = 1;
    for (const PolyVertex &v : points) {
        PlotPoint p = {v.x, v.y, v.z};
        polyAdd(p, 1);
    }
    if (hpglState.polyTail) hpglState.polyTail->closeDrawn = 1;
    subPolygonClosed = 1;
}

std::vector<PolyRing> polygonRings() {
    std::vector<PolyRing> rings;
    for (PolyNode *node = hpglState.polyHead; node; node = node->next) {
        if (rings.empty() || node->penDown == 0) rings.emplace_back();
        PolyRing &r = rings.back();
        r.points.push_back({node->x, node->y, node->z});
        r.closeDrawn = node->closeDrawn;
    }
    return rings;
}
