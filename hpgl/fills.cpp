/*
 * fills.cpp - rectangles (EA, ER, RA, RR), polygon edges (EP) and fills
 * (FP, FT): the polygon buffer becomes a POLYLINE, a SOLID, or a hatch
 * made by the host's HATCH command inside a temporary boundary.
 *
 * Records written:
 *   POLYLINE: 0 "POLYLINE" / 40 width / 41 width / 66 1 / 70 closed / 8 layer
 *   VERTEX:   0 "VERTEX" / 10 point / 8 layer
 *   SEQEND:   0 "SEQEND" / 8 layer
 *   SOLID:    0 "SOLID" / 10 / 11 / 13 / 12 corners / 8 layer
 */
#include <array>
#include <cstring>
#include <string>

#include "driver/run.h"
#include "hpgl/interp.h"
#include "hpgl/output.h"
#include "hpgl/parse.h"
#include "hpgl/plotcmds.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"

namespace {

// The VERTEX list is reused while the layer stays the same.
resbuf *vertexList = nullptr;
std::string vertexLayer;

// Fills the buffer with the rectangle from the pen to corner C.  In the
// limits pass both corners are plotter units (penPos and C unmapped).
void bufferRectangle(ads_point corner) {
    HpglState &s = hpglState;
    const bool limits = inLimitsPass();
    ads_point a;
    if (limits) {
        std::memcpy(a, s.penPos, sizeof(ads_point));
    } else {
        std::memcpy(a, s.drawPos, sizeof(ads_point));
        plotToDrawing(corner);
    }
    ads_point p0 = {a[X], a[Y], a[Z]};
    ads_point p1 = {a[X], corner[Y], a[Z]};
    ads_point p2 = {corner[X], corner[Y], a[Z]};
    ads_point p3 = {corner[X], a[Y], a[Z]};
    polyStart(p0);
    polyAdd(p1);
    polyAdd(p2);
    polyAdd(p3);
    polyAdd(p0);
}

short rectAbsolute() {
    ads_point c;
    if (!readPoint(parsePtr, c)) return 0;
    c[X] -= hpglState.p1[X];
    c[Y] -= hpglState.p1[Y];
    bufferRectangle(c);
    return 1;
}

short rectRelative() {
    ads_point c;
    if (!readPoint(parsePtr, c)) return 0;
    c[X] += hpglState.penPos[X];
    c[Y] += hpglState.penPos[Y];
    bufferRectangle(c);
    return 1;
}

short writeSolid() {
    HpglState &s = hpglState;
    flushPath();
    PolyNode *n1 = s.polyHead;
    if (!n1) return 0;
    PolyNode *n2 = n1->next;
    if (!n2) return 0;
    PolyNode *n3 = n2->next;
    if (!n3) return 0;
    PolyNode *n4 = n3->next ? n3->next : n3;
    ads_point c1 = {n1->x, n1->y, n1->z}, c2 = {n2->x, n2->y, n2->z};
    ads_point c3 = {n3->x, n3->y, n3->z}, c4 = {n4->x, n4->y, n4->z};
    resbuf *list = ads_buildlist(RTDXF0, "SOLID", 10, c1, 11, c2, 13, c3, 12, c4, 8, s.layer, RTNONE);
    if (!list) return 0;
    int status = ads_entmake(list);
    ads_relrb(list);
    if (status != RTNORM) {
        reportError("creating SOLID");
        return 0;
    }
    return 1;
}

// The buffer's points, and a buffer made of points (drawing units, the
// z of the first node kept).
PointList bufferPoints() {
    PointList points;
    for (PolyNode *node = hpglState.polyHead; node; node = node->next) points.push_back({node->x, node->y});
    return points;
}

void setBuffer(const PointList &points) {
    double z = hpglState.polyHead ? hpglState.polyHead->z : hpglState.drawPos[Z];
    polyClear();
    for (const PathPoint &p : points) {
        ads_point q = {p.x, p.y, z};
        polyAdd(q);
    }
}

// An edge the window cuts: the pieces inside are drawn as open polylines
// and true is returned; false when the whole edge is inside.
bool edgeClipped(short closed) {
    double low[2], high[2];
    if (!clipWindow(low, high)) return false;
    PointList points = bufferPoints();
    bool inside = true;
    for (const PathPoint &p : points)
        if (p.x < low[0] || p.x > high[0] || p.y < low[1] || p.y > high[1]) inside = false;
    if (inside) return false;
    if (closed && !points.empty()) points.push_back(points.front());
    strokePolyline(points);
    return true;
}

// The solid fill of the buffer as SOLID strips (solid_fills).
short writeSolidStrips() {
    HpglState &s = hpglState;
    double z = s.polyHead ? s.polyHead->z : 0.0;
    short made = 0;
    for (const std::array<PathPoint, 4> &q : solidStrips(bufferPoints())) {
        ads_point c1 = {q[0].x, q[0].y, z}, c2 = {q[1].x, q[1].y, z}, c3 = {q[2].x, q[2].y, z},
                  c4 = {q[3].x, q[3].y, z};
        resbuf *list = ads_buildlist(RTDXF0, "SOLID", 10, c1, 11, c2, 13, c3, 12, c4, 8, s.layer, RTNONE);
        if (!list) return made;
        int status = ads_entmake(list);
        ads_relrb(list);
        if (status != RTNORM) {
            reportError("creating SOLID");
            return 0;
        }
        made = 1;
    }
    return made;
}

void closeLastEntity() {
    ads_name last;
    if (ads_entlast(last) != RTNORM) return;
    resbuf *list = ads_entget(last);
    if (!list) return;
    for (resbuf *rb = list; rb; rb = rb->rbnext)
        if (rb->restype == 70) rb->resval.rint = 1;
    ads_entmod(list);
    ads_relrb(list);
}

}  // namespace

void releaseVertexList() {
    if (vertexList) ads_relrb(vertexList);
    vertexList = nullptr;
    vertexLayer.clear();
}

int writeVertexOn(const ads_point point, const char *layerName) {
    if (!vertexList || vertexLayer != layerName) {
        if (vertexList) ads_relrb(vertexList);
        vertexList = ads_buildlist(RTDXF0, "VERTEX", 10, point, 8, layerName, RTNONE);
        if (!vertexList) {
            vertexLayer.clear();
            return RTERROR;
        }
        vertexLayer = layerName;
    } else {
        std::memcpy(vertexList->rbnext->resval.rpoint, point, sizeof(ads_point));
    }
    return ads_entmake(vertexList);
}

int writeVertex(const ads_point point) { return writeVertexOn(point, hpglState.layer); }

short polygonDraw(short closed) {
    HpglState &s = hpglState;
    if (s.polyCount < 2 || !s.polyHead) return 0;
    flushPath();
    if (edgeClipped(closed)) return 0;
    const char *linetype = currentLinetype();
    resbuf *header = linetype ? ads_buildlist(RTDXF0, "POLYLINE", 40, s.penWidth, 41, s.penWidth, 66, 1, 70,
                                              (int)closed | 128, 8, s.layer, 6, linetype, RTNONE)
                              : ads_buildlist(RTDXF0, "POLYLINE", 40, s.penWidth, 41, s.penWidth, 66, 1, 70,
                                              (int)closed, 8, s.layer, RTNONE);
    if (!header) return 0;
    int status = ads_entmake(header);
    ads_relrb(header);
    if (status != RTNORM) return 0;
    long walked = 0;
    for (PolyNode *node = s.polyHead; node; node = node->next) {
        ads_point p = {node->x, node->y, node->z};
        if (settings.slop > 0.0) {
            ads_point q;
            jigglePoint(q, p, settings.slop);
            writeVertex(q);
        } else {
            writeVertex(p);
        }
        ++walked;
    }
    resbuf *seqend = ads_buildlist(RTDXF0, "SEQEND", 8, s.layer, RTNONE);
    if (!seqend) return 0;
    status = ads_entmake(seqend);
    ads_relrb(seqend);
    if (status != RTNORM) return 0;
    return (short)(walked > 32767 ? 32767 : walked);
}

short fillPolygon() {
    HpglState &s = hpglState;
    if (inLimitsPass()) return polygonSink(0);
    flushPath();
    double low[2], high[2];
    if (clipWindow(low, high)) {
        // The part inside the window is filled; the buffer is given back
        // as it was.
        PointList kept = bufferPoints();
        PointList inside = clipPolygon(kept);
        if (inside.size() < 3) return 0;
        inside.push_back(inside.front());
        setBuffer(inside);
        plotCommands.windowOn = 0;
        short result = fillPolygon();
        plotCommands.windowOn = 1;
        setBuffer(kept);
        return result;
    }
    long n = s.polyCount;
    bool small = n == 3 || n == 4;
    if (n == 5) {
        PolyNode *fifth = s.polyHead->next->next->next->next;
        small = fifth->x == s.polyHead->x && fifth->y == s.polyHead->y && fifth->z == s.polyHead->z;
    }
    if (s.fillType <= 2 && small) return writeSolid();
    if (s.fillType <= 2 && settings.solidFills) return writeSolidStrips();
    bool solidHatch = s.fillType <= 2 && acadVersion >= 13;
    if (polygonDraw(1) == 0) return 0;
    closeLastEntity();
    ads_command(RTSTR, "._LAYER", RTSTR, "S", RTSTR, s.layer, RTSTR, "", RTNONE);
    ads_printf("\rHatching...");
    ads_name boundary;
    bool haveBoundary = ads_entlast(boundary) == RTNORM;
    // A host of a release with solid hatches fills a solid fill type so.
    if (solidHatch)
        ads_command(RTSTR, "_.HATCH", RTSTR, "SOLID", RTSTR, "L", RTSTR, "", RTNONE);
    else
        ads_command(RTSTR, "_.HATCH", RTSTR, "U", RTREAL, s.fillAngle, RTREAL, s.fillSpacing, RTSTR,
                    s.fillType == 3 ? "N" : "Y", RTSTR, "L", RTSTR, "", RTNONE);
    if (haveBoundary) ads_entdel(boundary);
    clearProgressLine();
    return 1;
}

short instrEA() {
    if (rectAbsolute()) polygonSink(1);
    return 1;
}

short instrER() {
    if (rectRelative()) polygonSink(1);
    return 1;
}

short instrRA() {
    if (rectAbsolute()) fillPolygon();
    return 1;
}

short instrRR() {
    if (rectRelative()) fillPolygon();
    return 1;
}

short instrEP() {
    polygonSink(1);
    return 1;
}

short instrFP() {
    fillPolygon();
    return 1;
}

short instrFT() {
    HpglState &s = hpglState;
    short type;
    if (!readInt(parsePtr, type)) {
        s.fillType = 1;
        return 1;
    }
    s.fillType = type;
    double spacing;
    if (readReal(parsePtr, spacing)) {
        s.fillSpacing = spacing;
        double angle;
        if (readReal(parsePtr, angle)) s.fillAngle = angle;
    }
    return 1;
}
