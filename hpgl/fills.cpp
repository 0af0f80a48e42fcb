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
#include <cstring>
#include <string>

#include "driver/run.h"
#include "hpgl/interp.h"
#include "hpgl/output.h"
#include "hpgl/parse.h"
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
    resbuf *header = ads_buildlist(RTDXF0, "POLYLINE", 40, s.penWidth, 41, s.penWidth, 66, 1, 70,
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
    long n = s.polyCount;
    bool small = n == 3 || n == 4;
    if (n == 5) {
        PolyNode *fifth = s.polyHead->next->next->next->next;
        small = fifth->x == s.polyHead->x && fifth->y == s.polyHead->y && fifth->z == s.polyHead->z;
    }
    if (s.fillType <= 2 && small) return writeSolid();
    if (polygonDraw(1) == 0) return 0;
    closeLastEntity();
    ads_command(RTSTR, "._LAYER", RTSTR, "S", RTSTR, s.layer, RTSTR, "", RTNONE);
    ads_printf("\rHatching...");
    ads_name boundary;
    bool haveBoundary = ads_entlast(boundary) == RTNORM;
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
