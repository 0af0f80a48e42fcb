// Drawing traced shapes back onto dots, to compare them with the bitmap
// they were traced from.  A dot is inked when its centre lies inside a
// region (even-odd over its loops, bulges followed) or within half a
// stroke's width of a stroke (at least half a dot).  tolerantIou gives the
// share of the union of two sets of dots that agree, where a dot in one
// set only still agrees when the other has a dot within one dot of it.
#ifndef MERAVI_TESTS_TRACE_RENDER_H
#define MERAVI_TESTS_TRACE_RENDER_H

#include <algorithm>
#include <cmath>
#include <vector>

#include "printer/trace.h"

namespace tracetest {

struct Dots {
    long width = 0, height = 0;
    std::vector<uint8_t> v;
    Dots(long w, long h) : width(w), height(h), v((size_t)(w * h), 0) {}
    bool at(long x, long y) const { return x >= 0 && y >= 0 && x < width && y < height && v[(size_t)(y * width + x)]; }
    void set(long x, long y) {
        if (x >= 0 && y >= 0 && x < width && y < height) v[(size_t)(y * width + x)] = 1;
    }
    long count() const {
        long n = 0;
        for (uint8_t d : v) n += d;
        return n;
    }
};

inline Dots dotsOf(const TraceBitmap &bm) {
    Dots d(bm.width, bm.height);
    for (long y = 0; y < bm.height; ++y)
        for (long x = 0; x < bm.width; ++x)
            if (bm.at(x, y)) d.set(x, y);
    return d;
}

// A polyline's points with its bulges cut into pieces of at most a tenth of a dot's sagitta.
inline std::vector<TracePoint> flatten(const std::vector<TraceVertex> &v, bool closed) {
    std::vector<TracePoint> out;
    size_t n = v.size();
    for (size_t i = 0; i < n; ++i) {
        out.push_back(v[i].p);
        if (!closed && i + 1 == n) break;
        const TracePoint &a = v[i].p, &b = v[(i + 1) % n].p;
        double bulge = v[i].bulge;
        if (bulge == 0) continue;
        double theta = 4 * std::atan(bulge);
        double chord = std::hypot(b.x - a.x, b.y - a.y);
        if (chord == 0) continue;
        double r = chord / (2 * std::sin(std::fabs(theta) / 2));
        // The centre lies left of a->b for a counter-clockwise bulge.
        double off = chord / 2 / std::tan(theta / 2);
        double cx = (a.x + b.x) / 2 - (b.y - a.y) / chord * off;
        double cy = (a.y + b.y) / 2 + (b.x - a.x) / chord * off;
        double a0 = std::atan2(a.y - cy, a.x - cx);
        int steps = std::max(2, (int)std::ceil(std::fabs(theta) * r / 0.25));
        for (int k = 1; k < steps; ++k) {
            double ang = a0 + theta * k / steps;
            out.push_back({cx + r * std::cos(ang), cy + r * std::sin(ang)});
        }
    }
    return out;
}

inline double segDistance(TracePoint p, TracePoint a, TracePoint b) {
    double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0;
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// The stroke's centre line as points.
inline std::vector<TracePoint> strokePoints(const TraceShape &s, bool &closed) {
    closed = false;
    std::vector<TracePoint> pts;
    switch (s.kind) {
    case ShapeKind::Line: pts = {s.a, s.b}; break;
    case ShapeKind::Circle:
    case ShapeKind::Arc: {
        double a0 = s.kind == ShapeKind::Circle ? 0 : s.startAngle;
        double sweep = s.kind == ShapeKind::Circle ? 2 * 3.14159265358979 : std::fmod(s.endAngle - s.startAngle + 4 * 3.14159265358979, 2 * 3.14159265358979);
        int steps = std::max(8, (int)std::ceil(sweep * s.radius / 0.25));
        for (int k = 0; k <= steps; ++k) {
            double ang = a0 + sweep * k / steps;
            pts.push_back({s.centre.x + s.radius * std::cos(ang), s.centre.y + s.radius * std::sin(ang)});
        }
        break;
    }
    case ShapeKind::Polyline:
        pts = flatten(s.vertices, s.closed);
        closed = s.closed;
        break;
    }
    return pts;
}

inline void paintResult(const TraceResult &r, Dots &d) {
    // Regions: even-odd along each row of dot centres.
    std::vector<std::pair<TracePoint, TracePoint>> edges;
    for (const TraceRegion &region : r.regions)
        for (const TraceShape &loop : region.loops) {
            std::vector<TracePoint> p = flatten(loop.vertices, true);
            for (size_t i = 0; i < p.size(); ++i) edges.push_back({p[i], p[(i + 1) % p.size()]});
        }
    // Each edge listed under the rows of dots whose centres it spans.
    std::vector<std::vector<size_t>> rows((size_t)std::max(0L, d.height));
    for (size_t k = 0; k < edges.size(); ++k) {
        double lo = std::min(-edges[k].first.y, -edges[k].second.y), hi = std::max(-edges[k].first.y, -edges[k].second.y);
        long y0 = std::max(0L, (long)std::floor(lo - 0.5)), y1 = std::min(d.height - 1, (long)std::ceil(hi));
        for (long y = y0; y <= y1; ++y) rows[(size_t)y].push_back(k);
    }
    for (long y = 0; y < d.height; ++y) {
        double cy = -(y + 0.5);
        std::vector<double> xs;
        for (size_t k : rows[(size_t)y]) {
            const auto &e = edges[k];
            if ((e.first.y > cy) == (e.second.y > cy)) continue;
            xs.push_back(e.first.x + (cy - e.first.y) * (e.second.x - e.first.x) / (e.second.y - e.first.y));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (long x = (long)std::ceil(xs[i] - 0.5); x + 0.5 < xs[i + 1]; ++x) d.set(x, y);
    }
    for (const TraceShape &s : r.strokes) {
        bool closed;
        std::vector<TracePoint> p = strokePoints(s, closed);
        double half = std::max(0.5, s.width / 2) + 1e-9;
        size_t n = p.size();
        for (size_t i = 0; i + (closed ? 0 : 1) < n || (n == 1 && i == 0); ++i) {
            TracePoint a = p[i], b = p[n == 1 ? 0 : (i + 1) % n];
            long x0 = (long)std::floor(std::min(a.x, b.x) - half - 1), x1 = (long)std::ceil(std::max(a.x, b.x) + half + 1);
            long y0 = (long)std::floor(std::min(-a.y, -b.y) - half - 1), y1 = (long)std::ceil(std::max(-a.y, -b.y) + half + 1);
            for (long y = std::max(0L, y0); y <= std::min(d.height - 1, y1); ++y)
                for (long x = std::max(0L, x0); x <= std::min(d.width - 1, x1); ++x)
                    if (segDistance({x + 0.5, -(y + 0.5)}, a, b) <= half) d.set(x, y);
            if (n == 1) break;
        }
    }
}

inline bool near(const Dots &d, long x, long y) {
    for (long j = -1; j <= 1; ++j)
        for (long i = -1; i <= 1; ++i)
            if (d.at(x + i, y + j)) return true;
    return false;
}

// 1 for two empty sets.
inline double tolerantIou(const Dots &a, const Dots &b) {
    long unionCount = 0, wrong = 0;
    for (long y = 0; y < a.height; ++y)
        for (long x = 0; x < a.width; ++x) {
            size_t i = (size_t)(y * a.width + x);
            if (!a.v[i] && !b.v[i]) continue;
            bool ia = a.v[i], ib = b.v[i];
            if (!ia && !ib) continue;
            ++unionCount;
            if (ia != ib && !(ia ? near(b, x, y) : near(a, x, y))) ++wrong;
        }
    return unionCount == 0 ? 1.0 : (double)(unionCount - wrong) / (double)unionCount;
}

// The same without tolerance.
inline double exactIou(const Dots &a, const Dots &b) {
    long u = 0, i = 0;
    for (size_t k = 0; k < a.v.size(); ++k) {
        u += a.v[k] || b.v[k];
        i += a.v[k] && b.v[k];
    }
    return u == 0 ? 1.0 : (double)i / (double)u;
}

inline double traceIou(const TraceBitmap &bm, const TraceResult &r) {
    Dots drawn(bm.width, bm.height);
    paintResult(r, drawn);
    return tolerantIou(dotsOf(bm), drawn);
}

} // namespace tracetest

#endif
