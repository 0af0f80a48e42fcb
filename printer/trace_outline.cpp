/*
 * trace_outline.cpp - the outlines of a bitmap's inked regions, traced by
 * libpotrace: each region's boundary and its holes as closed polylines.
 * Potrace gives each boundary as corners and cubic Bezier pieces; a piece
 * becomes one bulged segment when a circular arc stays within the
 * tolerance of it everywhere, else it is halved until its pieces are
 * arcs or straight.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include <potracelib.h>

#include "printer/trace.h"

namespace {

const double kPi = 3.14159265358979323846;

TracePoint bezierAt(TracePoint p0, TracePoint p1, TracePoint p2, TracePoint p3, double t) {
    double u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

double distance(TracePoint a, TracePoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Distance of p from the segment a-b.
double segmentDistance(TracePoint p, TracePoint a, TracePoint b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The circle through three points; false when they are (nearly) on a line.
bool circleThrough(TracePoint a, TracePoint b, TracePoint c, TracePoint &centre, double &radius) {
    double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
    if (std::fabs(d) < 1e-12) return false;
    double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
    centre.x = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
    centre.y = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
    radius = distance(centre, a);
    return std::isfinite(radius);
}

double sweepFrom(double from, double to) {
    double s = std::fmod(to - from, 2 * kPi);
    return s < 0 ? s + 2 * kPi : s;
}

const int kSamples = 16;

void fitPiece(TracePoint p0, TracePoint p1, TracePoint p2, TracePoint p3, double tol, int depth,
              std::vector<TraceVertex> &out) {
    TracePoint samples[kSamples + 1];
    for (int k = 0; k <= kSamples; ++k) samples[k] = bezierAt(p0, p1, p2, p3, (double)k / kSamples);
    // Straight within the tolerance: one segment.
    double straight = 0;
    for (const TracePoint &q : samples) straight = std::max(straight, segmentDistance(q, p0, p3));
    if (straight <= tol) {
        out.push_back({p0, 0});
        return;
    }
    TracePoint centre;
    double r;
    if (circleThrough(p0, samples[kSamples / 2], p3, centre, r)) {
        double a0 = std::atan2(p0.y - centre.y, p0.x - centre.x);
        double a3 = std::atan2(p3.y - centre.y, p3.x - centre.x);
        double am = std::atan2(samples[kSamples / 2].y - centre.y, samples[kSamples / 2].x - centre.x);
        double s = sweepFrom(a0, a3);
        bool ccw = sweepFrom(a0, am) < s;
        double theta = ccw ? s : -(2 * kPi - s);
        double worst = 0;
        for (const TracePoint &q : samples) worst = std::max(worst, std::fabs(distance(q, centre) - r));
        if (worst <= tol && std::fabs(theta) < kPi) {
            out.push_back({p0, std::tan(theta / 4)});
            return;
        }
    }
    if (depth >= 10) {
        for (int k = 0; k < kSamples; ++k) out.push_back({samples[k], 0});
        return;
    }
    // Halve it (de Casteljau) and fit each half.
    TracePoint a = {(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
    TracePoint b = {(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
    TracePoint c = {(p2.x + p3.x) / 2, (p2.y + p3.y) / 2};
    TracePoint ab = {(a.x + b.x) / 2, (a.y + b.y) / 2};
    TracePoint bc = {(b.x + c.x) / 2, (b.y + c.y) / 2};
    TracePoint m = {(ab.x + bc.x) / 2, (ab.y + bc.y) / 2};
    fitPiece(p0, a, ab, m, tol, depth + 1, out);
    fitPiece(m, bc, c, p3, tol, depth + 1, out);
}

// Dots of the bitmap given to potrace per dot of the picture, each way
// (see traceOutlines).
int potraceScale = 1;
long potraceLeft = 0, potraceTop = 0;   // dots of the picture: where potrace's bitmap begins
// Potrace's points are in its bitmap's frame, rows top down as loaded.
TracePoint fromPotrace(const potrace_dpoint_t &p) {
    return {p.x / potraceScale + potraceLeft, -(p.y / potraceScale + potraceTop)};
}

// Drops the vertices of straight runs that lie within tol of the line
// through their neighbours kept (Douglas and Peucker): the staircase that
// potrace follows on a fine bitmap goes, the corners stay.
void simplifyStraightRuns(std::vector<TraceVertex> &v, double tol) {
    size_t n = v.size();
    if (n < 4) return;
    std::vector<uint8_t> keep(n, 0);
    bool any = false;
    for (size_t i = 0; i < n; ++i)
        if (v[i].bulge != 0) keep[i] = keep[(i + 1) % n] = 1, any = true;
    if (!any) {
        size_t far = 0;
        for (size_t i = 1; i < n; ++i)
            if (distance(v[i].p, v[0].p) > distance(v[far].p, v[0].p)) far = i;
        keep[0] = keep[far] = 1;
    }
    std::vector<std::pair<size_t, size_t>> todo;   // steps from an anchor, along the loop
    for (size_t a = 0; a < n; ++a) {
        if (!keep[a] || v[a].bulge != 0) continue;
        size_t b = 1;
        while (!keep[(a + b) % n]) ++b;
        todo.push_back({0, b});
        while (!todo.empty()) {
            auto [i, j] = todo.back();
            todo.pop_back();
            double worst = -1;
            size_t at = i;
            for (size_t k = i + 1; k < j; ++k) {
                double d = segmentDistance(v[(a + k) % n].p, v[(a + i) % n].p, v[(a + j) % n].p);
                if (d > worst) worst = d, at = k;
            }
            if (worst > tol) {
                keep[(a + at) % n] = 2;
                todo.push_back({i, at});
                todo.push_back({at, j});
            }
        }
    }
    std::vector<TraceVertex> out;
    for (size_t i = 0; i < n; ++i)
        if (keep[i]) out.push_back(v[i]);
    if (out.size() >= 3) v.swap(out);   // a speck stays a shape
}

TraceShape loopOf(const potrace_curve_t &curve, double tol) {
    TraceShape loop;
    loop.kind = ShapeKind::Polyline;
    loop.closed = true;
    if (curve.n <= 0) return loop;
    TracePoint at = fromPotrace(curve.c[curve.n - 1][2]);
    for (int i = 0; i < curve.n; ++i) {
        TracePoint end = fromPotrace(curve.c[i][2]);
        if (curve.tag[i] == POTRACE_CORNER) {
            TracePoint corner = fromPotrace(curve.c[i][1]);
            loop.vertices.push_back({at, 0});
            loop.vertices.push_back({corner, 0});
        } else {
            bezierToBulges(at, fromPotrace(curve.c[i][0]), fromPotrace(curve.c[i][1]), end, tol,
                           loop.vertices);
        }
        at = end;
    }
    // Straight neighbours on one line become one segment.
    std::vector<TraceVertex> &v = loop.vertices;
    std::vector<TraceVertex> kept;
    kept.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        if (!kept.empty() && distance(kept.back().p, v[i].p) < 1e-9) {
            kept.back().bulge = v[i].bulge;
            continue;
        }
        kept.push_back(v[i]);
    }
    if (kept.size() > 1 && distance(kept.front().p, kept.back().p) < 1e-9) kept.pop_back();
    // A vertex between two straight segments on one line goes.
    v.clear();
    size_t n = kept.size();
    for (size_t i = 0; i < n && n > 3; ++i) {
        const TraceVertex &prev = v.empty() ? kept[n - 1] : v.back();
        const TraceVertex &at = kept[i], &next = kept[(i + 1) % n];
        if (prev.bulge == 0 && at.bulge == 0 && segmentDistance(at.p, prev.p, next.p) < 1e-6 &&
            std::fabs(distance(prev.p, next.p) - distance(prev.p, at.p) - distance(at.p, next.p)) < 1e-6)
            continue;
        v.push_back(at);
    }
    if (v.empty()) v.swap(kept);
    // The steps of the fine bitmap are half a dot: the runs are simplified
    // within less than that, so no run of dots is lost.
    simplifyStraightRuns(v, 0.2 * tol / 0.5);
    return loop;
}

void addRegion(const potrace_path_t *p, double tol, TraceResult &out) {
    TraceRegion region;
    region.loops.push_back(loopOf(p->curve, tol));
    for (const potrace_path_t *hole = p->childlist; hole; hole = hole->sibling)
        region.loops.push_back(loopOf(hole->curve, tol));
    out.regions.push_back(std::move(region));
    for (const potrace_path_t *hole = p->childlist; hole; hole = hole->sibling)
        for (const potrace_path_t *island = hole->childlist; island; island = island->sibling)
            addRegion(island, tol, out);
}

struct ParamFree {
    void operator()(potrace_param_t *p) const { potrace_param_free(p); }
};
struct StateFree {
    void operator()(potrace_state_t *s) const { potrace_state_free(s); }
};

} // namespace

void TraceBitmap::setRun(long y, long x0, long n) {
    if (y < 0 || y >= height) return;
    long x1 = std::min(width, x0 + n);
    for (long x = std::max(0L, x0); x < x1; ++x) set(x, y);
}

void bezierToBulges(TracePoint p0, TracePoint p1, TracePoint p2, TracePoint p3, double tolerance,
                    std::vector<TraceVertex> &out) {
    fitPiece(p0, p1, p2, p3, tolerance, 0, out);
}

namespace {

// Traces bm with potrace at scale k into result.
void traceAt(const TraceBitmap &bm, long k, const TraceOptions &options, TraceResult &result) {
    const int wordBits = (int)(8 * sizeof(potrace_word));
    // Potrace is given the ink's box only: its rows that hold ink, its
    // bytes across that hold ink in any row.
    size_t rowBytes = bm.rowBytes();
    const InkSpan ink = inkSpan(bm);
    const long top = ink.top, bottom = ink.bottom;
    if (top >= bottom) return;
    const size_t first = ink.first, last = ink.last;
    potraceScale = (int)k;
    potraceLeft = (long)first * 8;
    potraceTop = top;
    long boxWidth = std::min(bm.width, (long)last * 8) - potraceLeft;
    potrace_bitmap_t pb;
    pb.w = (int)(boxWidth * k);
    pb.h = (int)((bottom - top) * k);
    pb.dy = (int)((pb.w + wordBits - 1) / wordBits);
    std::vector<potrace_word> words((size_t)pb.dy * (size_t)pb.h, 0);
    pb.map = words.data();
    bool any = false;
    for (long y = top; y < bottom; ++y) {
        const uint8_t *row = bm.bits.data() + (size_t)y * rowBytes;
        potrace_word *w = words.data() + (size_t)((y - top) * k) * (size_t)pb.dy;
        for (size_t i = first; i < last; ++i) {
            if (!row[i]) continue;
            any = true;
            for (int b = 0; b < 8; ++b) {
                long x = (long)i * 8 + b;
                if (x >= bm.width || !((row[i] >> (7 - b)) & 1)) continue;
                for (long s = 0; s < k; ++s) {
                    long px = (x - potraceLeft) * k + s;
                    w[px / wordBits] |= (potrace_word)1 << (wordBits - 1 - (int)(px % wordBits));
                }
            }
        }
        for (long s = 1; s < k; ++s)
            std::copy(w, w + pb.dy, w + (size_t)s * (size_t)pb.dy);
    }
    if (!any) return;
    std::unique_ptr<potrace_param_t, ParamFree> param(potrace_param_default());
    if (!param) {
        result.ok = false;
        return;
    }
    param->turdsize = (int)std::max(0L, (options.despeckle - 1) * k * k);
    param->turnpolicy = POTRACE_TURNPOLICY_MINORITY;
    param->alphamax = 1.0;
    param->opticurve = 1;
    param->opttolerance = 0.2;
    std::unique_ptr<potrace_state_t, StateFree> state(potrace_trace(param.get(), &pb));
    if (!state || state->status != POTRACE_STATUS_OK) {
        result.ok = false;
        return;
    }
    for (const potrace_path_t *p = state->plist; p; p = p->sibling) addRegion(p, options.tolerance, result);
}

// Each dot set when it and its left and right neighbours are (the centres
// of runs of three).
void centresOfThree(const std::vector<uint64_t> &r, std::vector<uint64_t> &out) {
    size_t n = r.size();
    out.resize(n);
    for (size_t i = 0; i < n; ++i) {
        uint64_t right = (r[i] << 1) | (i + 1 < n ? r[i + 1] >> 63 : 0);
        uint64_t left = (r[i] >> 1) | (i > 0 ? r[i - 1] << 63 : 0);
        out[i] = r[i] & left & right;
    }
}

// The regions of bm that hold a thin dot: one in no 3 x 3 square of ink
// (a line one or two dots wide, a diagonal chain of dots, a short dash).
// The squares are found a row of 64 dots at a time: the centres of full
// squares are the centres of runs of three in three rows running, and a
// dot in no square is one with no such centre beside it.
TraceBitmap thinRegions(const TraceBitmap &bm, bool &any) {
    TraceBitmap out;
    out.resize(bm.width, bm.height);
    any = false;
    long h = bm.height;
    std::vector<uint64_t> rows[3], threes[3], centres[3], row, covered;
    // centres[k] of row y - 1 + k, k = 0..2, kept rolling.
    auto centresOf = [&](long y, std::vector<uint64_t> &c) {
        c.assign((bm.rowBytes() + 7) / 8, 0);
        if (y < 0 || y >= h || blankRow(bm, y)) return;
        for (int k = 0; k < 3; ++k) {
            rowWords(bm, y - 1 + k, rows[k]);
            centresOfThree(rows[k], threes[k]);
        }
        for (size_t i = 0; i < c.size(); ++i) c[i] = threes[0][i] & threes[1][i] & threes[2][i];
    };
    std::vector<std::pair<long, long>> seeds;
    centresOf(-1, centres[0]);
    centresOf(0, centres[1]);
    for (long y = 0; y < h; ++y) {
        centresOf(y + 1, centres[2]);
        if (!blankRow(bm, y)) {
            rowWords(bm, y, row);
            size_t n = row.size();
            for (size_t i = 0; i < n; ++i) {
                if (!row[i]) continue;
                uint64_t c = 0;
                for (int k = 0; k < 3; ++k) {
                    const std::vector<uint64_t> &z = centres[k];
                    c |= z[i] | (z[i] << 1) | (i + 1 < n ? z[i + 1] >> 63 : 0) | (z[i] >> 1) |
                         (i > 0 ? z[i - 1] << 63 : 0);
                }
                uint64_t thin = row[i] & ~c;
                while (thin) {
                    int bit = 63 - __builtin_ctzll(thin);
                    thin &= thin - 1;
                    seeds.push_back({(long)(i * 64) + bit, y});
                }
            }
        }
        std::swap(centres[0], centres[1]);
        std::swap(centres[1], centres[2]);
    }
    any = !seeds.empty();
    fillRegions(bm, seeds, out);
    return out;
}

} // namespace

// Potrace fits a boundary within about a dot of its own.  At the page's
// own dots that smooths the staircase of a curve into a few arcs, as
// wanted, but loses a line one or two dots wide, a short dash or a
// checkerboard's corners.  The regions that hold such thin dots are
// therefore traced apart, on a bitmap twice as fine each way (at the
// page's own dots past 60 M dots: memory grows with the square), where
// potrace follows every dot; the rest at the page's own dots.
TraceResult traceOutlines(const TraceBitmap &bm, const TraceOptions &options) {
    TraceResult result;
    if (bm.width <= 0 || bm.height <= 0) return result;
    bool anyThin = false;
    TraceBitmap thin = thinRegions(bm, anyThin);
    if (!anyThin) {
        traceAt(bm, 1, options, result);
        return result;
    }
    TraceBitmap rest = bm;
    for (size_t i = 0; i < rest.bits.size(); ++i) rest.bits[i] &= (uint8_t)~thin.bits[i];
    traceAt(rest, 1, options, result);
    long dots = bm.width * bm.height;
    traceAt(thin, dots <= 60000000L ? 2 : 1, options, result);
    return result;
}
