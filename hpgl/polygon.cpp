/*
 * polygon.cpp - the polygon buffer, polygon mode (PM) and the limits-pass
 * polygonSink.
 *
 * The buffer holds drawing units in the drawing pass.  In the limits pass
 * nothing is drawn from it, and it holds plotter units relative to p1
 * instead: rectangles, PM start points and polygon-mode moves are
 * gathered there so that polygonLimits can widen the extents with them.
 * The run empties it before the drawing pass.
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
    return 1;
}

short polyAdd(const ads_point point) {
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
        ads_point p = {node->x, node->y, node->z};
        widenExtents(p);
        if (handed < 32767) ++handed;
    }
    return handed;
}

// PM: 0 (or none) hands the old buffer on and starts a new polygon at the
// pen; 1 hands the buffer on; 2 hands it on and leaves polygon mode.  There
// is no sub-polygon structure.
short instrPM() {
    HpglState &s = hpglState;
    short arg = 0;
    if (!readInt(parsePtr, arg)) arg = 0;
    s.polygonModeArg = arg;
    switch (arg) {
    case 0:
        polygonSink(1);
        polyStart(inLimitsPass() ? s.penPos : s.drawPos);
        s.inPolygonMode = 1;
        break;
    case 1:
        polygonSink(1);
        break;
    case 2:
        polygonSink(1);
        s.inPolygonMode = 0;
        break;
    default:
        break;
    }
    return 1;
}
