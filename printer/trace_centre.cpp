/*
 * trace_centre.cpp - the centre lines of a bitmap's strokes.  The ink is
 * thinned to lines one dot wide (trace_thin.cpp); the thin lines are cut
 * at their ends and junctions into chains, each piece once; short spurs
 * that thinning leaves at corners are pruned; and each chain is fitted:
 * a LINE when its points lie within the tolerance of one, an ARC (a
 * CIRCLE for a closed chain) when they lie within it of a circle, else a
 * polyline simplified within it.  Chains meeting at a junction end at the
 * junction's one point.  Each keeps the width of its stroke, measured
 * across the ink at right angles to the chain.
 *
 * Neighbours on the thin lines are taken by m-adjacency (a diagonal
 * neighbour counts only when no dot beside both links them), so a corner
 * of a staircase is not a junction.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "printer/trace.h"

namespace {

const double kPi = 3.14159265358979323846;

// Calls f(i) for each index of v that holds a set byte, passing over
// eight blank bytes at a time.
template <class F> void forEachSet(const std::vector<uint8_t> &v, F f) {
    size_t n = v.size(), i = 0;
    while (i < n) {
        if (i + 8 <= n) {
            uint64_t word;
            std::memcpy(&word, v.data() + i, 8);
            if (word == 0) {
                i += 8;
                continue;
            }
        }
        size_t end = std::min(n, i + 8);
        for (; i < end; ++i)
            if (v[i]) f(i);
    }
}

struct Skeleton {
    const TraceGrid &thin;   // the thinned ink
    const TraceGrid &ink;    // the ink as it was
    long w;
    long dx[8], dy[8];

    Skeleton(const TraceGrid &t, const TraceGrid &i) : thin(t), ink(i), w(t.width) {
        const long x[8] = {1, 0, -1, 0, 1, -1, -1, 1};
        const long y[8] = {0, -1, 0, 1, -1, -1, 1, 1};
        std::copy(x, x + 8, dx);
        std::copy(y, y + 8, dy);
    }
    bool on(size_t i) const { return thin.v[i] != 0; }
    // The city-block distance from ink dot (x, y) to the nearest blank
    // dot (1 on the ink's edge), looked for ring by ring up to most.
    int depth(long x, long y, int most) const {
        for (int r = 1; r < most; ++r)
            for (int k = 0; k < r; ++k) {
                const long px[4] = {x + r - k, x - k, x - r + k, x + k};
                const long py[4] = {y + k, y + r - k, y - k, y - r + k};
                for (int q = 0; q < 4; ++q)
                    if (px[q] < 0 || py[q] < 0 || px[q] >= ink.width || py[q] >= ink.height || !ink.at(px[q], py[q]))
                        return r;
            }
        return most;
    }
    // The m-adjacent neighbours of dot i.
    int neighbours(size_t i, size_t out[8]) const {
        int n = 0;
        long x = (long)(i % (size_t)w), y = (long)(i / (size_t)w);
        for (int k = 0; k < 4; ++k) {
            size_t j = (size_t)((y + dy[k]) * w + x + dx[k]);
            if (thin.v[j]) out[n++] = j;
        }
        for (int k = 4; k < 8; ++k) {
            size_t j = (size_t)((y + dy[k]) * w + x + dx[k]);
            if (!thin.v[j]) continue;
            size_t side1 = (size_t)(y * w + x + dx[k]);
            size_t side2 = (size_t)((y + dy[k]) * w + x);
            if (thin.v[side1] || thin.v[side2]) continue;
            out[n++] = j;
        }
        return n;
    }
    TracePoint point(size_t i) const {
        // Grid (x, y) is dot (x - 1, y - 1); its centre in the picture frame.
        long x = (long)(i % (size_t)w), y = (long)(i / (size_t)w);
        return {(double)(x - 1) + 0.5, -((double)(y - 1) + 0.5)};
    }
};

struct Chain {
    std::vector<size_t> dots;   // grid indices, end to end
    bool closed = false;
    int endKind[2] = {0, 0};    // per end: its neighbour count (1 an end, 3+ a junction)
};

// Cuts the thin lines into chains: from every end or junction dot along
// each of its links, and then round the loops that have neither.
std::vector<Chain> chainsOf(const Skeleton &s, std::vector<size_t> &singles) {
    std::vector<Chain> chains;
    const std::vector<uint8_t> &v = s.thin.v;
    // Each dot's neighbour count; 0x80 added once a dot of degree 2 is walked.
    std::vector<uint8_t> degree(v.size(), 0);
    std::vector<size_t> onDots;
    size_t nb[8];
    forEachSet(v, [&](size_t i) {
        degree[i] = (uint8_t)s.neighbours(i, nb);
        onDots.push_back(i);
    });
    auto used = [&](size_t i) { return (degree[i] & 0x80) != 0; };
    auto walked = [&](size_t i) { degree[i] |= 0x80; };
    auto deg = [&](size_t i) { return degree[i] & 0x7F; };
    for (size_t i : onDots) {
        if (deg(i) == 2) continue;
        if (deg(i) == 0) {
            singles.push_back(i);
            continue;
        }
        int n = s.neighbours(i, nb);
        for (int k = 0; k < n; ++k) {
            size_t prev = i, at = nb[k];
            if (deg(at) == 2 && used(at)) continue;
            // A link straight between two nodes: walked from the lower one.
            if (deg(at) != 2 && at < i) continue;
            Chain c;
            c.dots.push_back(i);
            c.endKind[0] = deg(i);
            while (deg(at) == 2 && !used(at)) {
                walked(at);
                c.dots.push_back(at);
                size_t two[8];
                s.neighbours(at, two);
                size_t next = two[0] == prev ? two[1] : two[0];
                prev = at;
                at = next;
            }
            c.dots.push_back(at);
            c.endKind[1] = deg(at);
            chains.push_back(std::move(c));
        }
    }
    // Loops: every dot of degree 2 not yet walked.
    for (size_t i : onDots) {
        if (deg(i) != 2 || used(i)) continue;
        Chain c;
        c.closed = true;
        size_t prev = i, at = i;
        do {
            walked(at);
            c.dots.push_back(at);
            size_t two[8];
            s.neighbours(at, two);
            size_t next = two[0] == prev ? two[1] : two[0];
            if (used(next) && next != i) next = two[0] == next ? two[1] : two[0];
            prev = at;
            at = next;
        } while (at != i && !used(at));
        chains.push_back(std::move(c));
    }
    return chains;
}

// The ink's width across the chain at its k-th dot, in dots: the run of
// ink along the chain's normal, but no more than twice the dot's depth in
// the ink and one (a halftone's dots touch along the diagonals without end).
double widthAt(const Skeleton &s, const std::vector<TracePoint> &pts, size_t k) {
    size_t a = k >= 3 ? k - 3 : 0, b = std::min(pts.size() - 1, k + 3);
    double tx = pts[b].x - pts[a].x, ty = pts[b].y - pts[a].y;
    double len = std::hypot(tx, ty);
    double gx = pts[k].x + 0.5, gy = -pts[k].y + 0.5;   // grid coordinates of the dot's centre
    long cx = (long)std::floor(gx), cy = (long)std::floor(gy);
    // A dot alone (a blob thinned to one dot): as wide as it is deep.
    if (len <= 0) return 2 * s.depth(cx, cy, 256) - 1;
    // The normal in grid steps (y down there).
    double nx = -ty / len, ny = tx / len;
    int count = 1;
    for (int sense = -1; sense <= 1; sense += 2) {
        for (int step = 1; step < 256; ++step) {
            long x = (long)std::floor(gx + sense * step * nx + 0.5);
            long y = (long)std::floor(gy - sense * step * ny + 0.5);
            if (x < 0 || y < 0 || x >= s.ink.width || y >= s.ink.height || !s.ink.at(x, y)) break;
            ++count;
        }
    }
    return std::min(count, 2 * s.depth(cx, cy, count / 2 + 2) + 1);
}

double chainWidth(const Skeleton &s, const std::vector<TracePoint> &pts) {
    std::vector<double> widths;
    for (size_t k = 0; k < pts.size(); ++k) widths.push_back(widthAt(s, pts, k));
    std::nth_element(widths.begin(), widths.begin() + (long)widths.size() / 2, widths.end());
    return widths[widths.size() / 2];
}

// Averages each inner point with its neighbours (the staircase of the
// dots is noise); the ends stay.
std::vector<TracePoint> smoothed(const std::vector<TracePoint> &p, bool closed) {
    size_t n = p.size();
    if (n < 5) return p;
    std::vector<TracePoint> out(p);
    for (size_t i = 0; i < n; ++i) {
        if (!closed && (i < 1 || i + 1 >= n)) continue;
        double sx = 0, sy = 0;
        int m = 0;
        for (long d = -2; d <= 2; ++d) {
            long j = (long)i + d;
            if (closed) j = (j + (long)n) % (long)n;
            else if (j < 0 || j >= (long)n) continue;
            sx += p[(size_t)j].x;
            sy += p[(size_t)j].y;
            ++m;
        }
        out[i] = {sx / m, sy / m};
    }
    return out;
}

double lineDistance(TracePoint p, TracePoint a, TracePoint b) {
    double dx = b.x - a.x, dy = b.y - a.y;
    double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

} // namespace

bool fitCircle(const std::vector<TracePoint> &points, TracePoint &centre, double &radius) {
    size_t n = points.size();
    if (n < 3) return false;
    double mx = 0, my = 0;
    for (const TracePoint &p : points) {
        mx += p.x;
        my += p.y;
    }
    mx /= (double)n;
    my /= (double)n;
    // Least squares of x^2 + y^2 + D x + E y + F about the mean.
    double sxx = 0, sxy = 0, syy = 0, sxz = 0, syz = 0, sz = 0, sx = 0, sy = 0;
    for (const TracePoint &p : points) {
        double x = p.x - mx, y = p.y - my, z = x * x + y * y;
        sxx += x * x;
        sxy += x * y;
        syy += y * y;
        sxz += x * z;
        syz += y * z;
        sz += z;
        sx += x;
        sy += y;
    }
    double det = sxx * syy - sxy * sxy;
    if (std::fabs(det) < 1e-9 * (sxx + syy) * (sxx + syy) || det == 0) return false;
    double d = -(sxz * syy - syz * sxy) / det;
    double e = -(syz * sxx - sxz * sxy) / det;
    double f = -(sz + d * sx + e * sy) / (double)n;
    double cx = -d / 2, cy = -e / 2;
    double r2 = cx * cx + cy * cy - f;
    if (!(r2 > 0) || !std::isfinite(r2)) return false;
    centre = {cx + mx, cy + my};
    radius = std::sqrt(r2);
    return true;
}

std::vector<TracePoint> simplifyPolyline(const std::vector<TracePoint> &points, double tolerance) {
    size_t n = points.size();
    if (n <= 2) return points;
    std::vector<uint8_t> keep(n, 0);
    keep[0] = keep[n - 1] = 1;
    std::vector<std::pair<size_t, size_t>> todo = {{0, n - 1}};
    while (!todo.empty()) {
        auto [a, b] = todo.back();
        todo.pop_back();
        double worst = -1;
        size_t at = a;
        for (size_t i = a + 1; i < b; ++i) {
            double d = lineDistance(points[i], points[a], points[b]);
            if (d > worst) {
                worst = d;
                at = i;
            }
        }
        if (worst > tolerance) {
            keep[at] = 1;
            todo.push_back({a, at});
            todo.push_back({at, b});
        }
    }
    std::vector<TracePoint> out;
    for (size_t i = 0; i < n; ++i)
        if (keep[i]) out.push_back(points[i]);
    return out;
}

namespace {

// p moved onto the line through a and b.
TracePoint projected(TracePoint p, TracePoint a, TracePoint b) {
    double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    if (len2 <= 0) return a;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
    return {a.x + t * dx, a.y + t * dy};
}

// Where the lines a-b and c-d cross; false when they are (nearly) parallel.
bool crossing(TracePoint a, TracePoint b, TracePoint c, TracePoint d, TracePoint &out) {
    double r1x = b.x - a.x, r1y = b.y - a.y, r2x = d.x - c.x, r2y = d.y - c.y;
    double den = r1x * r2y - r1y * r2x;
    double l1 = std::hypot(r1x, r1y), l2 = std::hypot(r2x, r2y);
    if (l1 == 0 || l2 == 0 || std::fabs(den) < 0.05 * l1 * l2) return false;
    double t = ((c.x - a.x) * r2y - (c.y - a.y) * r2x) / den;
    out = {a.x + t * r1x, a.y + t * r1y};
    return true;
}

double length(TracePoint a, TracePoint b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Thinning cuts a corner of a stroke with a short slant: a segment no
// longer than w between two longer ones is put back as the corner where
// their lines cross.
void sharpenCorners(std::vector<TracePoint> &v, bool closed, double w) {
    bool again = true;
    while (again && v.size() >= 4) {
        again = false;
        size_t n = v.size();
        for (size_t i = 0; i < n; ++i) {
            size_t i0 = (i + n - 1) % n, i1 = i, i2 = (i + 1) % n, i3 = (i + 2) % n;
            if (!closed && (i == 0 || i + 2 >= n)) continue;
            double shortLen = length(v[i1], v[i2]);
            if (shortLen > w || length(v[i0], v[i1]) <= shortLen || length(v[i2], v[i3]) <= shortLen) continue;
            TracePoint x;
            if (!crossing(v[i0], v[i1], v[i2], v[i3], x)) continue;
            TracePoint mid = {(v[i1].x + v[i2].x) / 2, (v[i1].y + v[i2].y) / 2};
            if (length(x, mid) > w) continue;
            v[i1] = x;
            v.erase(v.begin() + (long)i2);
            again = true;
            break;
        }
    }
}

} // namespace

TraceShape fitStroke(const std::vector<TracePoint> &points, bool closed, double tolerance, double width,
                     bool freeStart, bool freeEnd) {
    TraceShape shape;
    shape.width = width;
    size_t n = points.size();
    if (n == 0) return shape;
    TracePoint a = points.front(), b = points.back();
    // The last dots of a free end follow the thinning's rounding of the
    // stroke's end, not the stroke: they are left out of the fit, which is
    // then carried on to the end.
    size_t trim = (size_t)std::ceil(width);
    size_t from = 0, to = n;
    if (!closed && n > 2 * trim + 4) {
        if (freeStart) from = trim;
        if (freeEnd) to = n - trim;
    }
    std::vector<TracePoint> core(points.begin() + (long)from, points.begin() + (long)to);
    size_t m = core.size();
    if (!closed) {
        double worst = 0;
        for (const TracePoint &p : core) worst = std::max(worst, lineDistance(p, core.front(), core.back()));
        if (worst <= tolerance || n < 3) {
            shape.kind = ShapeKind::Line;
            shape.a = m >= 2 ? projected(a, core.front(), core.back()) : a;
            shape.b = m >= 2 ? projected(b, core.front(), core.back()) : b;
            return shape;
        }
    }
    TracePoint c;
    double r;
    if (m >= 5 && fitCircle(core, c, r)) {
        double worst = 0;
        for (const TracePoint &p : core) worst = std::max(worst, std::fabs(std::hypot(p.x - c.x, p.y - c.y) - r));
        if (worst <= tolerance) {
            if (closed) {
                shape.kind = ShapeKind::Circle;
                shape.centre = c;
                shape.radius = r;
                return shape;
            }
            // The points must go round one way, less than once.
            double total = 0;
            bool oneWay = true;
            double prev = std::atan2(points[0].y - c.y, points[0].x - c.x);
            int sense = 0;
            for (size_t i = 1; i < n; ++i) {
                double ang = std::atan2(points[i].y - c.y, points[i].x - c.x);
                double step = std::remainder(ang - prev, 2 * kPi);
                prev = ang;
                total += step;
                int sg = step > 1e-9 ? 1 : step < -1e-9 ? -1 : 0;
                // Small steps back are the dots' noise.
                if (sg != 0 && sense != 0 && sg != sense && std::fabs(step) * r > tolerance) oneWay = false;
                if (sense == 0) sense = sg;
            }
            if (oneWay && std::fabs(total) < 2 * kPi - 1e-6 && std::fabs(total) * r > 2 * tolerance) {
                double start = std::atan2(a.y - c.y, a.x - c.x), end = std::atan2(b.y - c.y, b.x - c.x);
                if (total < 0) std::swap(start, end);
                shape.kind = ShapeKind::Arc;
                shape.centre = c;
                shape.radius = r;
                shape.startAngle = start;
                shape.endAngle = end;
                return shape;
            }
        }
    }
    shape.kind = ShapeKind::Polyline;
    shape.closed = closed;
    std::vector<TracePoint> kept;
    if (closed) {
        // Cut a loop at its point farthest from its first point.
        size_t far = 0;
        double most = -1;
        for (size_t i = 0; i < n; ++i) {
            double d = length(points[i], a);
            if (d > most) {
                most = d;
                far = i;
            }
        }
        std::vector<TracePoint> first(points.begin(), points.begin() + (long)far + 1);
        std::vector<TracePoint> second(points.begin() + (long)far, points.end());
        second.push_back(a);
        kept = simplifyPolyline(first, tolerance);
        std::vector<TracePoint> rest = simplifyPolyline(second, tolerance);
        kept.insert(kept.end(), rest.begin() + 1, rest.end() - 1);
    } else {
        kept = simplifyPolyline(core, tolerance);
        if (kept.size() >= 2) {
            kept.front() = projected(a, kept[0], kept[1]);
            kept.back() = projected(b, kept[kept.size() - 2], kept.back());
        }
    }
    sharpenCorners(kept, closed, 2 * std::max(width, 2.0));
    for (const TracePoint &p : kept) shape.vertices.push_back({p, 0});
    return shape;
}

TraceResult traceCentrelines(const TraceBitmap &bm, const TraceOptions &options) {
    TraceResult result;
    if (bm.width <= 0 || bm.height <= 0) return result;
    TraceGrid ink = gridOf(bm);
    TraceGrid thin = ink;
    thinGrid(thin);
    Skeleton s(thin, ink);
    std::vector<size_t> singles;
    std::vector<Chain> chains = chainsOf(s, singles);

    // Spurs: a chain from an end to a junction no longer than its stroke
    // is wide is a corner's leftover of the thinning.  They go, and the
    // lines are cut again.
    bool pruned = false;
    for (const Chain &c : chains) {
        if (c.closed || !((c.endKind[0] == 1) != (c.endKind[1] == 1))) continue;
        if (c.endKind[0] < 3 && c.endKind[1] < 3) continue;
        std::vector<TracePoint> pts;
        for (size_t i : c.dots) pts.push_back(s.point(i));
        double width = chainWidth(s, pts);
        if ((double)c.dots.size() - 1 > std::max(1.0, width * 0.75)) continue;
        // Every dot but the junction's.
        for (size_t k = 0; k < c.dots.size(); ++k) {
            bool junctionEnd = (k == 0 && c.endKind[0] >= 3) || (k + 1 == c.dots.size() && c.endKind[1] >= 3);
            if (!junctionEnd) thin.v[c.dots[k]] = 0;
        }
        pruned = true;
    }
    if (pruned) {
        singles.clear();
        chains = chainsOf(s, singles);
    }

    for (size_t i : singles) {
        TracePoint p = s.point(i);
        std::vector<TracePoint> one = {p};
        double w = widthAt(s, one, 0);
        TraceShape dot;
        dot.kind = ShapeKind::Line;
        dot.a = {p.x - w / 2, p.y};
        dot.b = {p.x + w / 2, p.y};
        dot.width = w;
        result.strokes.push_back(dot);
    }
    for (const Chain &c : chains) {
        std::vector<TracePoint> pts;
        for (size_t i : c.dots) pts.push_back(s.point(i));
        double width = chainWidth(s, pts);
        result.strokes.push_back(fitStroke(smoothed(pts, c.closed), c.closed, options.tolerance, width,
                                           c.endKind[0] == 1, c.endKind[1] == 1));
    }
    return result;
}

namespace {

// Calls each(region) with the grid indices of each 8-connected region of g.
template <class Each> void forEachRegion(const TraceGrid &g, Each each) {
    long w = g.width;
    const long around[8] = {-w - 1, -w, -w + 1, -1, 1, w - 1, w, w + 1};
    std::vector<uint8_t> seen(g.v.size(), 0);
    std::vector<size_t> stack, region;
    for (size_t start = 0; start < g.v.size(); ++start) {
        if (!g.v[start] || seen[start]) continue;
        region.clear();
        stack.push_back(start);
        seen[start] = 1;
        while (!stack.empty()) {
            size_t i = stack.back();
            stack.pop_back();
            region.push_back(i);
            for (long d : around) {
                size_t j = (size_t)((long)i + d);
                if (g.v[j] && !seen[j]) {
                    seen[j] = 1;
                    stack.push_back(j);
                }
            }
        }
        each(region);
    }
}

TraceBitmap emptyLike(const TraceBitmap &bm) {
    TraceBitmap out;
    out.resize(bm.width, bm.height);
    out.dot = bm.dot;
    out.originX = bm.originX;
    out.originY = bm.originY;
    return out;
}

void setDots(TraceBitmap &to, const std::vector<size_t> &region, long gridWidth) {
    for (size_t i : region) to.set((long)(i % (size_t)gridWidth) - 1, (long)(i / (size_t)gridWidth) - 1);
}

// Splits bm into its regions that hold a square wider than strokeWidth
// (areas) and the rest (strokes).  Squares are found 64 dots at a time:
// a row's starts of runs of side dots, kept for side rows running.
void splitAreas(const TraceBitmap &bm, double strokeWidth, TraceBitmap &areas, TraceBitmap &strokes) {
    long side = (long)std::floor(strokeWidth) + 1;
    areas = emptyLike(bm);
    std::vector<std::vector<uint64_t>> starts((size_t)side);   // of the last side rows, by y % side
    std::vector<uint64_t> row, run;
    long filled = 0;   // rows running that hold runs
    std::vector<std::pair<long, long>> seeds;
    for (long y = 0; y < bm.height; ++y) {
        std::vector<uint64_t> &mine = starts[(size_t)(y % side)];
        if (blankRow(bm, y)) {
            filled = 0;
            continue;
        }
        rowWords(bm, y, row);
        size_t n = row.size();
        run = row;
        // run: dots whose side - 1 right neighbours are set too.
        for (long k = 1; k < side; ++k) {
            size_t q = (size_t)k / 64;
            int r = (int)(k % 64);
            for (size_t i = 0; i < n; ++i) {
                uint64_t right = i + q < n ? row[i + q] << r : 0;
                if (r && i + q + 1 < n) right |= row[i + q + 1] >> (64 - r);
                run[i] &= right;
            }
        }
        mine = run;
        bool any = false;
        for (uint64_t v : run) any = any || v;
        filled = any ? filled + 1 : 0;
        if (filled < side) continue;
        for (size_t i = 0; i < n; ++i) {
            uint64_t all = ~(uint64_t)0;
            for (long k = 0; k < side && all; ++k) all &= starts[(size_t)k][i];
            if (all) seeds.push_back({(long)(i * 64) + 63 - __builtin_ctzll(all), y});
        }
    }
    fillRegions(bm, seeds, areas);
    strokes = bm;
    for (size_t i = 0; i < strokes.bits.size(); ++i) strokes.bits[i] &= (uint8_t)~areas.bits[i];
}

// bm without its regions of fewer than least dots.
TraceBitmap despeckled(const TraceBitmap &bm, long least) {
    TraceGrid g = gridOf(bm);
    TraceBitmap out = emptyLike(bm);
    forEachRegion(g, [&](const std::vector<size_t> &region) {
        if ((long)region.size() >= least) setDots(out, region, g.width);
    });
    return out;
}

// bm cut to the box of its ink (whole bytes across): left and top say
// where the box begins, in dots.
TraceBitmap inkBox(const TraceBitmap &bm, long &left, long &top) {
    size_t rowBytes = bm.rowBytes();
    const InkSpan ink = inkSpan(bm);
    const long y0 = ink.top, y1 = ink.bottom;
    const size_t b0 = ink.first, b1 = ink.last;
    TraceBitmap out = emptyLike(bm);
    left = (long)b0 * 8;
    top = y0;
    if (y0 >= y1) {
        out.resize(0, 0);
        return out;
    }
    out.resize(std::min(bm.width, (long)b1 * 8) - left, y1 - y0);
    for (long y = y0; y < y1; ++y)
        std::copy(bm.bits.begin() + (long)((size_t)y * rowBytes + b0),
                  bm.bits.begin() + (long)((size_t)y * rowBytes + b0 + out.rowBytes()),
                  out.bits.begin() + (long)((size_t)(y - y0) * out.rowBytes()));
    // The last byte may hold dots past the width of the whole.
    long spare = (long)out.rowBytes() * 8 - out.width;
    if (spare > 0)
        for (long y = 0; y < out.height; ++y)
            out.bits[(size_t)y * out.rowBytes() + out.rowBytes() - 1] &= (uint8_t)(0xFF << spare);
    return out;
}

void shifted(TracePoint &p, long left, long top) {
    p.x += (double)left;
    p.y -= (double)top;
}

void shiftResult(TraceResult &r, long left, long top) {
    auto shape = [&](TraceShape &s) {
        shifted(s.a, left, top);
        shifted(s.b, left, top);
        shifted(s.centre, left, top);
        for (TraceVertex &v : s.vertices) shifted(v.p, left, top);
    };
    for (TraceRegion &g : r.regions)
        for (TraceShape &l : g.loops) shape(l);
    for (TraceShape &s : r.strokes) shape(s);
}

TraceResult traceMode(const TraceBitmap &bm, const TraceOptions &options);

} // namespace

TraceResult traceBitmap(const TraceBitmap &given, const TraceOptions &options) {
    TraceBitmap cleaned;
    if (options.despeckle > 1) cleaned = despeckled(given, options.despeckle);
    long left = 0, top = 0;
    TraceBitmap box = inkBox(options.despeckle > 1 ? cleaned : given, left, top);
    TraceResult r = traceMode(box, options);
    shiftResult(r, left, top);
    return r;
}

namespace {

TraceResult traceMode(const TraceBitmap &bm, const TraceOptions &options) {
    switch (options.mode) {
    case TraceMode::Outline: return traceOutlines(bm, options);
    case TraceMode::Centreline: return traceCentrelines(bm, options);
    case TraceMode::Auto: {
        TraceBitmap areas, strokes;
        splitAreas(bm, options.strokeWidth, areas, strokes);
        TraceResult result = traceOutlines(areas, options);
        TraceResult lines = traceCentrelines(strokes, options);
        result.strokes = std::move(lines.strokes);
        result.ok = result.ok && lines.ok;
        return result;
    }
    case TraceMode::Off: break;
    }
    return TraceResult();
}

} // namespace
