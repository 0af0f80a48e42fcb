/*
 * paths.cpp - where pen-down strokes of the drawing pass become entities:
 * clipped to the input window (IW), then a LINE each, or, with the
 * join_lines setting, pieces of one open POLYLINE for as long as the pen
 * draws on without lifting, on one layer, in one linetype and one width.
 * Flattened curves (Béziers, clipped arcs) are one POLYLINE each.
 *
 * All points are drawing units.  The entities are made by dialogf/emit.h.
 */
#include <string>

#include "dialogf/emit.h"
#include "driver/run.h"
#include "hpgl/clip.h"
#include "hpgl/interp.h"
#include "hpgl/linetypes.h"
#include "hpgl/output.h"
#include "hpgl/paths.h"
#include "hpgl/plot_settings.h"
#include "hpgl/state.h"

namespace {

// The joined path gathered so far (join_lines).
struct JoinedPath {
    PointList points;
    std::string layer;
    std::string linetype;
    bool runsOn = false;   // the pattern runs on over the vertices (flag 128)
    double width = 0.0;
};
JoinedPath path;

bool sameAttributes(const char *linetype) {
    const HpglState &s = hpglState;
    return path.layer == s.layer && path.linetype == (linetype ? linetype : "") && path.width == s.penWidth &&
           path.runsOn == lineTypeRunsOn();
}

void writePolyline(const PointList &points, const std::string &layer, const std::string &linetype,
                   double width, bool runsOn) {
    if (points.size() < 2) return;
    if (emitPolylineHeader(layer.c_str(), linetype.c_str(), runsOn, false, width) != RTNORM) return;
    for (const PathPoint &p : points) {
        ads_point v = {p.x, p.y, elevation};
        emitVertex(v, layer.c_str());
    }
    emitSeqend(layer.c_str());
}

// Appends a piece to the joined path, starting a new one when it does not
// go on from the path's end.
void joinPiece(const PointList &piece, const char *linetype) {
    if (piece.size() < 2) return;
    bool continues = !path.points.empty() && sameAttributes(linetype) && path.points.back().x == piece[0].x &&
                     path.points.back().y == piece[0].y;
    if (!continues) {
        flushPath();
        path.layer = hpglState.layer;
        path.linetype = linetype ? linetype : "";
        path.width = hpglState.penWidth;
        path.runsOn = lineTypeRunsOn();
        path.points.push_back(piece[0]);
    }
    path.points.insert(path.points.end(), piece.begin() + 1, piece.end());
}

// The parts of a connected run that lie inside the window.
std::vector<PointList> clippedPieces(const PointList &points) {
    std::vector<PointList> pieces;
    double low[2], high[2];
    if (!clipWindow(low, high)) {
        pieces.push_back(points);
        return pieces;
    }
    PointList current;
    for (size_t i = 1; i < points.size(); ++i) {
        ads_point a = {points[i - 1].x, points[i - 1].y, 0.0}, b = {points[i].x, points[i].y, 0.0};
        if (!clipSegment(a, b)) {
            if (current.size() >= 2) pieces.push_back(current);
            current.clear();
            continue;
        }
        bool joins = !current.empty() && current.back().x == a[X] && current.back().y == a[Y];
        if (!joins) {
            if (current.size() >= 2) pieces.push_back(current);
            current.clear();
            current.push_back({a[X], a[Y]});
        }
        current.push_back({b[X], b[Y]});
        // Cut at the window's edge: the run leaves it here.
        if (b[X] != points[i].x || b[Y] != points[i].y) {
            pieces.push_back(current);
            current.clear();
        }
    }
    if (current.size() >= 2) pieces.push_back(current);
    return pieces;
}

}  // namespace

void flushPath() {
    if (path.points.size() >= 2) {
        PointList points;
        points.swap(path.points);
        writePolyline(points, path.layer, path.linetype, path.width, path.runsOn);
    }
    path.points.clear();
}

void writeOpenPolyline(const PointList &points) {
    flushPath();
    const char *linetype = currentLinetype();
    writePolyline(points, hpglState.layer, linetype ? linetype : "", hpglState.penWidth, lineTypeRunsOn());
}

void strokeLine(ads_point a, ads_point b) {
    a[Z] = elevation;
    b[Z] = elevation;
    ads_point from = {a[X], a[Y], a[Z]}, to = {b[X], b[Y], b[Z]};
    if (!clipSegment(from, to)) return;
    const char *linetype = currentLinetype();
    if (settings.slop != 0.0 || settings.jiggle != 0.0) {
        flushPath();
        writeRoughLine(from, to, hpglState.layer);
        return;
    }
    if (settings.joinLines) {
        joinPiece({{from[X], from[Y]}, {to[X], to[Y]}}, linetype);
        return;
    }
    flushPath();
    writeLineTyped(from, to, hpglState.layer, linetype);
}

void strokePolyline(const PointList &points) {
    if (points.size() < 2) return;
    const char *linetype = currentLinetype();
    for (const PointList &piece : clippedPieces(points)) {
        if (settings.joinLines) joinPiece(piece, linetype);
        else writeOpenPolyline(piece);
    }
}
