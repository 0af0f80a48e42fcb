/*
 * trace_output.cpp - a raster picture as traced geometry: the rows kept
 * while the picture comes (as runs of one colour), one bitmap per colour
 * at its end, traced as the settings say (outline, centreline, auto), and
 * the shapes made in the drawing:
 *
 *   a region's outline:  POLYLINE (closed, 70 1) of VERTEXes with their
 *                        bulges (42) per loop, on the colour's layer; the
 *                        loops of each colour then filled: SOLID hatches
 *                        of a few regions each from release 13 on, SOLID strips (10, 11, 13, 12
 *                        round the outline) in release 12 with
 *                        solid_fills; else they stay outlines;
 *   a stroke:            LINE, ARC, CIRCLE, or POLYLINE whose width
 *                        (40/41) is the stroke's.
 *
 * Black goes on the base layer as the strips did; every other colour on a
 * layer RASTER_<colour number> of its colour.  A picture too large to
 * trace says so and goes back to raster.cpp, which makes its strips.
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "dialogf/emit.h"
#include "driver/run.h"
#include "hpgl/solidfill.h"
#include "printer/pcl.h"
#include "printer/trace.h"
#include "printer/trace_output.h"

TraceWatcher traceWatcher = nullptr;
long long maxTracedDots = 250000000LL;
long long maxTracedRuns = 8000000LL;

namespace {

struct EntityName {
    ads_name name;
};

bool keeping = false;
ads_point pictureBase = {0, 0, 0};
std::vector<TracedStrip> kept;
long long keptRuns = 0;

TraceMode modeOf(short setting) {
    switch (setting) {
    case 1: return TraceMode::Outline;
    case 2: return TraceMode::Centreline;
    case 3: return TraceMode::Auto;
    default: return TraceMode::Off;
    }
}

// The layer of a colour: the base layer for black, else RASTER_<n>, made
// with the colour when the drawing lacks it.
std::string layerFor(short colour) {
    if (colour == 256 || colour <= 0) return baseLayer;
    char name[32];
    std::snprintf(name, sizeof name, "RASTER_%d", colour);
    if (!tableHasSymbol("LAYER", name))
        ads_command(RTSTR, "._LAYER", RTSTR, "N", RTSTR, name, RTSTR, "C", RTSHORT, (int)colour, RTSTR, name,
                    RTSTR, "", RTNONE);
    return name;
}

// Picture frame (dots, y up from the top-left corner) -> drawing units.
struct Frame {
    double x0, y0, z, cell;
    void map(const TracePoint &p, ads_point out) const {
        out[X] = x0 + p.x * cell;
        out[Y] = y0 + p.y * cell;
        out[Z] = z;
    }
};

// Makes one closed or open polyline; false when the host refused it (and
// the error was reported).
bool makePolyline(const TraceShape &s, const Frame &f, const char *layer, double width) {
    if (emitPolylineHeader(layer, nullptr, false, s.closed, width) != RTNORM) {
        reportError("creating POLYLINE");
        return false;
    }
    ads_point p;
    for (const TraceVertex &v : s.vertices) {
        f.map(v.p, p);
        int rc = v.bulge != 0 ? emitBulgeVertex(p, v.bulge, layer) : emitVertex(p, layer);
        if (rc != RTNORM) {
            reportError("creating VERTEX");
            return false;
        }
    }
    if (emitSeqend(layer) != RTNORM) {
        reportError("creating SEQEND");
        return false;
    }
    return true;
}

bool makeStroke(const TraceShape &s, const Frame &f, const char *layer) {
    ads_point a, b;
    int rc = RTNORM;
    const char *what = "creating LINE";
    switch (s.kind) {
    case ShapeKind::Line:
        f.map(s.a, a);
        f.map(s.b, b);
        rc = emitLine(a, b, layer);
        break;
    case ShapeKind::Arc:
        f.map(s.centre, a);
        rc = emitArc(a, s.radius * f.cell, s.startAngle, s.endAngle, layer, nullptr);
        what = "creating ARC";
        break;
    case ShapeKind::Circle:
        f.map(s.centre, a);
        rc = emitCircle(a, s.radius * f.cell, layer, nullptr);
        what = "creating CIRCLE";
        break;
    case ShapeKind::Polyline:
        return makePolyline(s, f, layer, s.width * f.cell);
    }
    if (rc != RTNORM) {
        reportError("%s", what);
        return false;
    }
    return true;
}

// One SOLID hatch over every loop made (even-odd: holes stay open).
void hatchLoops(const std::vector<EntityName> &loops, const std::string &layer) {
    if (loops.empty()) return;
    ads_command(RTSTR, "._LAYER", RTSTR, "S", RTSTR, layer.c_str(), RTSTR, "", RTNONE);
    resbuf *args = ads_buildlist(RTSTR, "_.HATCH", RTSTR, "SOLID", RTNONE);
    if (!args) return;
    resbuf *tail = args;
    while (tail->rbnext) tail = tail->rbnext;
    for (const EntityName &h : loops) {
        tail->rbnext = ads_buildlist(RTENAME, h.name, RTNONE);
        while (tail->rbnext) tail = tail->rbnext;
    }
    tail->rbnext = ads_buildlist(RTSTR, "", RTNONE);
    ads_cmd(args);
    ads_relrb(args);
    ads_command(RTSTR, "._LAYER", RTSTR, "S", RTSTR, baseLayer.c_str(), RTSTR, "", RTNONE);
}

// A loop's points in drawing units, its bulges followed in steps of at
// most 5 degrees.
PointList flattened(const TraceShape &loop, const Frame &f) {
    PointList out;
    size_t n = loop.vertices.size();
    const double step = 3.14159265358979323846 / 36;
    for (size_t i = 0; i < n; ++i) {
        const TraceVertex &v = loop.vertices[i];
        const TracePoint &a = v.p, &b = loop.vertices[(i + 1) % n].p;
        out.push_back({f.x0 + a.x * f.cell, f.y0 + a.y * f.cell});
        double chord = std::hypot(b.x - a.x, b.y - a.y);
        if (v.bulge == 0 || chord == 0) continue;
        double sweep = 4 * std::atan(v.bulge);
        double off = chord / 2 / std::tan(sweep / 2);   // the centre, left of a-b when counter-clockwise
        double cx = (a.x + b.x) / 2 - (b.y - a.y) / chord * off, cy = (a.y + b.y) / 2 + (b.x - a.x) / chord * off;
        double r = std::hypot(a.x - cx, a.y - cy), a0 = std::atan2(a.y - cy, a.x - cx);
        int steps = (int)std::ceil(std::fabs(sweep) / step);
        for (int k = 1; k < steps; ++k) {
            double t = a0 + sweep * k / steps;
            out.push_back({f.x0 + (cx + r * std::cos(t)) * f.cell, f.y0 + (cy + r * std::sin(t)) * f.cell});
        }
    }
    return out;
}

// The loops of a colour as SOLID strips (a host without solid hatches).
bool stripLoops(const TraceResult &r, const Frame &f, const char *layer) {
    std::vector<PointList> rings;
    for (const TraceRegion &region : r.regions)
        for (const TraceShape &loop : region.loops)
            if (loop.vertices.size() >= 2) rings.push_back(flattened(loop, f));
    for (const std::array<PathPoint, 4> &q : solidStrips(rings)) {
        ads_point c1 = {q[0].x, q[0].y, f.z}, c2 = {q[1].x, q[1].y, f.z}, c3 = {q[2].x, q[2].y, f.z},
                  c4 = {q[3].x, q[3].y, f.z};
        if (emitSolid(c1, c2, c4, c3, layer) != RTNORM) {
            reportError("creating SOLID");
            return false;
        }
    }
    return true;
}

// Makes the traced shapes of one colour; false once the host refused one.
bool makeTraced(const TraceResult &r, const Frame &f, short colour) {
    if (r.regions.empty() && r.strokes.empty()) return true;
    std::string layer = layerFor(colour);
    bool fill = acadVersion >= 13;
    // The loops go to the hatch a few regions at a time: one sweep over a
    // page's every edge could make more strips than the host fills.
    const size_t kBatchVertices = 4000;
    std::vector<std::vector<EntityName>> batches(1);
    size_t batchVertices = 0;
    for (const TraceRegion &region : r.regions) {
        size_t vertices = 0;
        for (const TraceShape &loop : region.loops) vertices += loop.vertices.size();
        if (batchVertices > 0 && batchVertices + vertices > kBatchVertices) {
            batches.emplace_back();
            batchVertices = 0;
        }
        batchVertices += vertices;
        for (const TraceShape &loop : region.loops) {
            if (loop.vertices.size() < 2) continue;
            if (!makePolyline(loop, f, layer.c_str(), 0.0)) return false;
            EntityName h;
            if (fill && ads_entlast(h.name) == RTNORM) batches.back().push_back(h);
        }
    }
    for (const TraceShape &s : r.strokes)
        if (!makeStroke(s, f, layer.c_str())) return false;
    if (!fill && settings.solidFills && !stripLoops(r, f, layer.c_str())) return false;
    if (fill) {
        clearProgressLine();
        ads_printf("Hatching...");
        for (const std::vector<EntityName> &loops : batches) {
            hatchLoops(loops, layer);
            if (!plotFile) break;
        }
        clearProgressLine();
    }
    return true;
}

} // namespace

bool beginTracedPicture(const ads_point base) {
    resetTracedPicture();
    if (modeOf(settings.traceMode) == TraceMode::Off) return false;
    keeping = true;
    ads_point_set(base, pictureBase);
    return true;
}

bool tracingPicture() { return keeping; }

void keepTracedStrip(TracedStrip strip) {
    keptRuns += (long long)strip.runs.size();
    kept.push_back(std::move(strip));
}

void resetTracedPicture() {
    keeping = false;
    kept.clear();
    kept.shrink_to_fit();
    keptRuns = 0;
}

bool endTracedPicture(std::vector<TracedStrip> &strips, ads_point base) {
    keeping = false;
    ads_point_set(pictureBase, base);
    strips.clear();
    if (kept.empty()) return true;
    // The picture's dots: the rows' left ends and first rows rounded to its dots.
    double dpi = kept.front().dpi;
    double left = kept.front().x, top = kept.front().y;
    bool oneDpi = true;
    for (const TracedStrip &s : kept) {
        left = std::min(left, s.x);
        top = std::min(top, s.y);
        oneDpi = oneDpi && s.dpi == dpi;
    }
    // Columns from the leftmost inked dot.
    long first = LONG_MAX, width = 0, height = 0;
    for (const TracedStrip &s : kept) {
        long dx = std::lround((s.x - left) * dpi), dy = std::lround((s.y - top) * dpi);
        if (s.runs.empty()) continue;
        first = std::min(first, dx + s.runs.front().start);
        width = std::max(width, dx + s.runs.back().start + s.runs.back().length);
        height = std::max(height, dy + s.rows);
    }
    if (first == LONG_MAX) first = 0;
    width -= first;
    long long dots = (long long)width * height;
    if (!oneDpi || dots > maxTracedDots || keptRuns > maxTracedRuns) {
        clearProgressLine();
        ads_printf("\nRaster picture too large to trace (%ld x %ld dots): drawn as strips.\n", width, height);
        strips.swap(kept);
        resetTracedPicture();
        return false;
    }
    std::map<short, TraceBitmap> colours;
    for (const TracedStrip &s : kept) {
        long dx = std::lround((s.x - left) * dpi) - first, dy = std::lround((s.y - top) * dpi);
        for (const TracedRun &run : s.runs) {
            TraceBitmap &bm = colours[run.colour];
            if (bm.width == 0) bm.resize(width, height);
            for (long r = 0; r < s.rows; ++r) bm.setRun(dy + r, dx + run.start, run.length);
        }
    }
    resetTracedPicture();

    clearProgressLine();
    ads_printf("  Tracing Raster Data...");
    // Where the dots stand: a row's dots are centred on its line, as the strips are.
    double cell = userScale / dpi;
    ads_point corner = {left, top, 0};
    toDrawing(corner);
    Frame f = {corner[X] + first * cell, corner[Y] + cell / 2, corner[Z], cell};
    TraceOptions options;
    options.mode = modeOf(settings.traceMode);
    options.despeckle = settings.traceDespeckle;
    options.strokeWidth = settings.traceWidth > 0 ? settings.traceWidth : std::max(1.0, std::round(0.02 * dpi));
    for (auto &entry : colours) {
        TraceResult r = traceBitmap(entry.second, options);
        if (traceWatcher) traceWatcher(entry.second, r);
        entry.second = TraceBitmap();
        if (!r.ok) {
            reportError("tracing the raster picture");
            break;
        }
        if (!makeTraced(r, f, entry.first) || !plotFile) break;
    }
    clearProgressLine();
    return true;
}
