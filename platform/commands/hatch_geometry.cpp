/*
 * hatch_geometry.cpp - pattern files, line families and the scanline
 * clipping of hatch lines to closed boundaries (see hatch_geometry.h).
 */
#include "platform/commands/hatch_geometry.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "host/constants.h"

namespace platform {
namespace hatch {

namespace {

std::string trim(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace((unsigned char)s[b])) b++;
    while (e > b && std::isspace((unsigned char)s[e - 1])) e--;
    return s.substr(b, e - b);
}

std::string upper(std::string s) {
    for (char &c : s) c = (char)std::toupper((unsigned char)c);
    return s;
}

// One number of a descriptor line: the whole field must read as a finite
// number.
bool readNumber(const std::string &field, double &out) {
    std::string t = trim(field);
    if (t.empty()) return false;
    errno = 0;
    char *end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || errno == ERANGE || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool parseDescriptor(const std::string &line, PatternLine &out, std::string &why) {
    std::vector<double> nums;
    size_t start = 0;
    while (true) {
        size_t comma = line.find(',', start);
        std::string field = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        double v;
        if (!readNumber(field, v)) {
            why = "not a number: \"" + trim(field) + "\"";
            return false;
        }
        nums.push_back(v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (nums.size() < 5) {
        why = "a pattern line needs angle, x-origin, y-origin, delta-x, delta-y";
        return false;
    }
    out.angle = nums[0];
    out.originX = nums[1];
    out.originY = nums[2];
    out.deltaX = nums[3];
    out.deltaY = nums[4];
    if (out.deltaY == 0) {
        why = "delta-y is 0: the lines of the family would lie on each other";
        return false;
    }
    out.dashes.assign(nums.begin() + 5, nums.end());
    return true;
}

} // namespace

std::vector<Pattern> parsePatternFile(const std::string &text, std::vector<std::string> &problems) {
    std::vector<Pattern> out;
    Pattern cur;
    bool open = false, bad = false;
    auto finish = [&]() {
        if (open && !bad) {
            if (cur.lines.empty())
                problems.push_back("pattern " + cur.name + " has no lines");
            else
                out.push_back(cur);
        }
        open = false;
        bad = false;
    };
    size_t pos = 0;
    int lineNo = 0;
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string raw = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
        lineNo++;
        size_t semi = raw.find(';');
        if (semi != std::string::npos) raw.erase(semi);
        std::string line = trim(raw);
        if (line.empty()) continue;
        if (line[0] == '*') {
            finish();
            size_t comma = line.find(',');
            cur = Pattern();
            cur.name = upper(trim(line.substr(1, comma == std::string::npos ? std::string::npos : comma - 1)));
            if (comma != std::string::npos) cur.description = trim(line.substr(comma + 1));
            open = true;
            if (cur.name.empty()) {
                problems.push_back("line " + std::to_string(lineNo) + ": pattern without a name");
                bad = true;
            }
            continue;
        }
        if (!open) {
            problems.push_back("line " + std::to_string(lineNo) + ": pattern line outside a pattern");
            continue;
        }
        if (bad) continue;
        PatternLine pl;
        std::string why;
        if (!parseDescriptor(line, pl, why)) {
            problems.push_back("line " + std::to_string(lineNo) + ": pattern " + cur.name + ": " + why);
            bad = true;
            continue;
        }
        cur.lines.push_back(pl);
    }
    finish();
    return out;
}

const Pattern *findPattern(const std::vector<Pattern> &patterns, const std::string &name) {
    std::string key = upper(trim(name));
    for (const Pattern &p : patterns)
        if (p.name == key) return &p;
    return nullptr;
}

std::vector<Family> familiesFor(const Pattern &pattern, double scale, double angle, Vec2 base) {
    std::vector<Family> out;
    double c = std::cos(angle), s = std::sin(angle);
    for (const PatternLine &pl : pattern.lines) {
        Family f;
        f.angle = pl.angle * PI / 180.0 + angle;
        double ox = pl.originX * scale, oy = pl.originY * scale;
        f.origin.x = base.x + ox * c - oy * s;
        f.origin.y = base.y + ox * s + oy * c;
        f.deltaU = pl.deltaX * scale;
        f.deltaV = pl.deltaY * scale;
        // The same set of lines counted the other way round.
        if (f.deltaV < 0) {
            f.deltaV = -f.deltaV;
            f.deltaU = -f.deltaU;
        }
        for (double d : pl.dashes) f.dashes.push_back(d * scale);
        out.push_back(f);
    }
    return out;
}

std::vector<Family> userFamilies(double angle, double spacing, bool doubleHatch, Vec2 base) {
    std::vector<Family> out;
    Family f;
    f.angle = angle;
    f.origin = base;
    f.deltaV = spacing;
    out.push_back(f);
    if (doubleHatch) {
        f.angle = angle + PI / 2;
        out.push_back(f);
    }
    return out;
}

namespace {

// A boundary edge in a family's frame, crossed by the lines v with
// vLow <= v < vHigh (half open, so a line through a vertex counts each
// boundary passage once).
struct Edge {
    double vLow, vHigh;
    double uAtLow;   // segment: u at vLow; circle: centre u
    double slope;    // segment: du/dv; circle: unused
    double vCenter;  // circle: centre v
    double radius;   // circle: radius, 0 for a segment
};

// Where a line of the sweep crosses a circle (two equal values for a
// tangent line: a piece of length 0, never drawn).
void addCircleCrossings(const Edge &e, double v, std::vector<double> &cross) {
    double dv = v - e.vCenter;
    double h2 = e.radius * e.radius - dv * dv;
    double h = h2 > 0 ? std::sqrt(h2) : 0;
    cross.push_back(e.uAtLow - h);
    cross.push_back(e.uAtLow + h);
}

// cos and sin, exact at the multiples of 90 degrees, so that lines at 0
// or 90 degrees run exactly parallel to axis-parallel boundary edges.
void exactCosSin(double angle, double &c, double &s) {
    double q = angle / (PI / 2);
    double r = std::round(q);
    if (std::fabs(q - r) < 1e-12 && std::fabs(r) < 1e15) {
        static const double cs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        long long m = ((long long)r % 4 + 4) % 4;
        c = cs[m][0];
        s = cs[m][1];
        return;
    }
    c = std::cos(angle);
    s = std::sin(angle);
}

bool finitePt(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

struct Sweep {
    const HatchLimits &limits;
    HatchResult &out;
    double estimate = 0;   // entities made or about to be made
    bool tooMany = false;
    bool overBudget = false;

    Sweep(const HatchLimits &l, HatchResult &o) : limits(l), out(o) {}

    bool count(double n) {
        estimate += n;
        if (estimate > (double)limits.maxOutput) tooMany = true;
        else if (estimate > (double)limits.budget) tooMany = overBudget = true;
        return !tooMany;
    }
};

// The boundary's usable loops and circles (loops of three vertices or more, circles
// of a positive radius) and the box round them.
struct UsableBoundary {
    std::vector<const Loop *> loops;
    std::vector<const Circle *> circles;
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
};

// Checks the input and finds the boundary's extent.
HatchStatus checkInput(const Boundary &boundary, const std::vector<Family> &families, UsableBoundary &usable) {
    double &minX = usable.minX, &minY = usable.minY, &maxX = usable.maxX, &maxY = usable.maxY;
    for (const Loop &l : boundary.loops) {
        for (const Vec2 &p : l) {
            if (!finitePt(p)) return HatchStatus::BadInput;
        }
        if (l.size() < 3) continue;
        usable.loops.push_back(&l);
        for (const Vec2 &p : l) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    for (const Circle &c : boundary.circles) {
        if (!finitePt(c.center) || !std::isfinite(c.radius)) return HatchStatus::BadInput;
        if (c.radius <= 0) continue;
        usable.circles.push_back(&c);
        minX = std::min(minX, c.center.x - c.radius);
        maxX = std::max(maxX, c.center.x + c.radius);
        minY = std::min(minY, c.center.y - c.radius);
        maxY = std::max(maxY, c.center.y + c.radius);
    }
    if (usable.loops.empty() && usable.circles.empty()) return HatchStatus::Empty;
    for (const Family &f : families) {
        if (!std::isfinite(f.angle) || !finitePt(f.origin) || !std::isfinite(f.deltaU) ||
            !std::isfinite(f.deltaV) || !(f.deltaV > 0))
            return HatchStatus::BadInput;
        for (double d : f.dashes)
            if (!std::isfinite(d)) return HatchStatus::BadInput;
    }
    return HatchStatus::Ok;
}

// A family's frame (u along its lines, v across) and the numbers of its
// lines that cross the boundary's box.
struct Plan {
    double c, s, v0, u0;
    double kLow, kHigh;
};

// How many lines: refuses before anything is made.
HatchStatus planLines(const std::vector<Family> &families, const UsableBoundary &usable, const HatchLimits &limits,
                      std::vector<Plan> &plans) {
    double totalLines = 0;
    for (const Family &f : families) {
        Plan p;
        exactCosSin(f.angle, p.c, p.s);
        p.u0 = f.origin.x * p.c + f.origin.y * p.s;
        p.v0 = -f.origin.x * p.s + f.origin.y * p.c;
        // The extent across the lines, from the corners of the box (the
        // box of the rotated boundary is inside the rotated box).
        double vLo = INFINITY, vHi = -INFINITY;
        double xs[2] = {usable.minX, usable.maxX}, ys[2] = {usable.minY, usable.maxY};
        for (double x : xs)
            for (double y : ys) {
                double v = -x * p.s + y * p.c;
                vLo = std::min(vLo, v);
                vHi = std::max(vHi, v);
            }
        p.kLow = std::ceil((vLo - p.v0) / f.deltaV);
        p.kHigh = std::floor((vHi - p.v0) / f.deltaV);
        if (!std::isfinite(p.kLow) || !std::isfinite(p.kHigh)) return HatchStatus::TooDense;
        // Line numbers beyond 2^53 are no longer exact (and do not fit the
        // sweep's counter): a boundary that far out for its spacing.
        if (std::fabs(p.kLow) > 9.0e15 || std::fabs(p.kHigh) > 9.0e15) return HatchStatus::TooDense;
        if (p.kHigh >= p.kLow) totalLines += p.kHigh - p.kLow + 1;
        plans.push_back(p);
    }
    if (totalLines > (double)limits.maxLines) return HatchStatus::TooDense;
    return HatchStatus::Ok;
}

// What the sweep reuses from line to line and family to family.
struct Scratch {
    std::vector<Edge> edges;
    std::vector<size_t> active;
    std::vector<double> tu, tv;   // a loop's vertices in the family's frame
    std::vector<size_t> ending;   // edges ending exactly on the current line
    std::vector<double> cross, below;
    std::vector<std::pair<double, double>> spans, both;
};

// The boundary's edges in the family's frame, sorted by their lowest v.
// snap: rotation noise (edges whose ends differ by less across the lines
// run along them).
void familyEdges(const UsableBoundary &usable, const Plan &p, double snap, Scratch &w) {
    std::vector<Edge> &edges = w.edges;
    std::vector<double> &tu = w.tu, &tv = w.tv;
    edges.clear();
    for (const Loop *l : usable.loops) {
        size_t n = l->size();
        tu.resize(n);
        tv.resize(n);
        for (size_t i = 0; i < n; i++) {
            const Vec2 &a = (*l)[i];
            tu[i] = a.x * p.c + a.y * p.s;
            tv[i] = -a.x * p.s + a.y * p.c;
        }
        // An edge parallel to the lines in the drawing may come out of
        // the rotation a hair's breadth off: make it exactly parallel,
        // by moving its end vertex, so that both its neighbours still
        // meet it where they end.
        for (int pass = 0; pass < 2; pass++) {
            for (size_t i = 0; i < n; i++) {
                size_t j = (i + 1) % n;
                if (tv[j] != tv[i] && std::fabs(tv[j] - tv[i]) <= snap) tv[j] = tv[i];
            }
        }
        for (size_t i = 0; i < n; i++) {
            size_t j = (i + 1) % n;
            double au = tu[i], av = tv[i];
            double bu = tu[j], bv = tv[j];
            if (av == bv) continue;   // along the lines: never crossed
            Edge e;
            if (av < bv) {
                e.vLow = av, e.vHigh = bv, e.uAtLow = au;
                e.slope = (bu - au) / (bv - av);
            } else {
                e.vLow = bv, e.vHigh = av, e.uAtLow = bu;
                e.slope = (au - bu) / (av - bv);
            }
            e.vCenter = 0;
            e.radius = 0;
            edges.push_back(e);
        }
    }
    for (const Circle *c : usable.circles) {
        Edge e;
        e.uAtLow = c->center.x * p.c + c->center.y * p.s;
        e.vCenter = -c->center.x * p.s + c->center.y * p.c;
        e.radius = c->radius;
        e.vLow = e.vCenter - c->radius;
        e.vHigh = e.vCenter + c->radius;
        e.slope = 0;
        edges.push_back(e);
    }
    std::sort(edges.begin(), edges.end(), [](const Edge &a, const Edge &b) { return a.vLow < b.vLow; });
}

// The pieces of line v inside the boundary (w.spans), from the active
// edges and those ending on the line.  False when the crossings worked
// out so far pass the limit.
bool insideSpans(double v, double &crossings, const HatchLimits &limits, Scratch &w) {
    const std::vector<Edge> &edges = w.edges;
    std::vector<double> &cross = w.cross, &below = w.below;
    std::vector<std::pair<double, double>> &spans = w.spans, &both = w.both;
    // What lies just above the line (edges with vLow <= v < vHigh)...
    bool onVertex = !w.ending.empty();
    cross.clear();
    for (size_t idx : w.active) {
        const Edge &e = edges[idx];
        if (e.radius == 0) {
            cross.push_back(e.uAtLow + (v - e.vLow) * e.slope);
            onVertex = onVertex || e.vLow == v;
        } else {
            addCircleCrossings(e, v, cross);
        }
    }
    crossings += (double)cross.size();
    if (crossings > (double)limits.maxCrossings) return false;
    std::sort(cross.begin(), cross.end());
    spans.clear();
    for (size_t i = 0; i + 1 < cross.size(); i += 2) spans.push_back({cross[i], cross[i + 1]});
    if (onVertex) {
        // ... and, when the line passes through a vertex, what lies
        // just below it (vLow < v <= vHigh): a piece is inside only
        // where it is inside on both sides, so a line along a
        // boundary edge, or along two boundaries that meet, is not
        // drawn on top of it.
        below.clear();
        for (size_t idx : w.active) {
            const Edge &e = edges[idx];
            if (e.radius == 0) {
                if (e.vLow != v) below.push_back(e.uAtLow + (v - e.vLow) * e.slope);
            } else {
                addCircleCrossings(e, v, below);
            }
        }
        for (size_t idx : w.ending) {
            const Edge &e = edges[idx];
            if (e.radius == 0) below.push_back(e.uAtLow + (v - e.vLow) * e.slope);
        }
        std::sort(below.begin(), below.end());
        both.clear();
        size_t i = 0, j = 0;
        while (i < spans.size() && j + 1 < below.size()) {
            double lo = std::max(spans[i].first, below[j]);
            double hi = std::min(spans[i].second, below[j + 1]);
            if (hi > lo) both.push_back({lo, hi});
            if (spans[i].second < below[j + 1]) i++;
            else j += 2;
        }
        spans.swap(both);
    }
    return true;
}

// A family's dash pattern: its period, and how many of its dashes draw.
struct Dashes {
    double period = 0;
    size_t drawn = 0;
    bool continuous = true;
};

// Draws the pieces of line k (at v) as lines, dashes and dots; stops when
// the sweep makes too many.  eps: pieces shorter are rounding noise.
void drawSpans(const Family &f, const Plan &p, const Dashes &dash, long long k, double v, double eps,
               const Scratch &w, Sweep &sweep, HatchResult &out) {
    double dashBase = p.u0 + (double)k * f.deltaU;
    for (const auto &span : w.spans) {
        double s = span.first, e = span.second;
        if (!(e - s > eps)) continue;
        auto toWorld = [&](double u) {
            return Vec2{u * p.c - v * p.s, u * p.s + v * p.c};
        };
        if (dash.continuous) {
            if (!sweep.count(1)) return;
            out.lines.push_back({toWorld(s), toWorld(e)});
            continue;
        }
        double n0 = std::floor((s - dashBase) / dash.period);
        double n1 = std::floor((e - dashBase) / dash.period);
        if (!sweep.count((n1 - n0 + 1) * (double)dash.drawn)) return;
        for (long long n = (long long)n0; n <= (long long)n1; n++) {
            double pos = dashBase + (double)n * dash.period;
            for (double d : f.dashes) {
                if (d > 0) {
                    double a = std::max(pos, s), b = std::min(pos + d, e);
                    if (b - a > eps) out.lines.push_back({toWorld(a), toWorld(b)});
                } else if (d == 0) {
                    if (pos >= s && pos <= e) out.dots.push_back(toWorld(pos));
                }
                pos += std::fabs(d);
            }
        }
    }
}

} // namespace

// Checks the input, counts the lines, then sweeps each family's lines
// across the boundary's edges in order of v, keeping the edges each line
// crosses (the active ones) and drawing the pieces inside.
HatchStatus computeHatch(const Boundary &boundary, const std::vector<Family> &families,
                         const HatchLimits &limits, HatchResult &out) {
    out.lines.clear();
    out.dots.clear();

    UsableBoundary usable;
    HatchStatus st = checkInput(boundary, families, usable);
    if (st != HatchStatus::Ok) return st;
    double diag = std::hypot(usable.maxX - usable.minX, usable.maxY - usable.minY);
    if (!std::isfinite(diag)) return HatchStatus::BadInput;
    // Pieces shorter than this are rounding noise (a line touching a vertex).
    double eps = diag * 1e-12;

    std::vector<Plan> plans;
    st = planLines(families, usable, limits, plans);
    if (st != HatchStatus::Ok) return st;

    Sweep sweep(limits, out);
    Scratch w;
    // Rotation noise: edges whose ends differ by less across the lines run
    // along them.
    double snap = diag * 1e-11;
    double crossings = 0;         // line-edge crossings worked out so far
    for (size_t fi = 0; fi < families.size(); fi++) {
        const Family &f = families[fi];
        const Plan &p = plans[fi];
        if (p.kHigh < p.kLow) continue;

        Dashes dash;
        for (double d : f.dashes) {
            dash.period += std::fabs(d);
            if (d >= 0) dash.drawn++;
        }
        dash.continuous = f.dashes.empty() || dash.period <= 0;
        if (!dash.continuous && dash.drawn == 0) continue;   // only gaps

        familyEdges(usable, p, snap, w);
        const std::vector<Edge> &edges = w.edges;

        // ---- the sweep
        w.active.clear();
        size_t nextEdge = 0;
        long long kLow = (long long)p.kLow, kHigh = (long long)p.kHigh;
        for (long long k = kLow; k <= kHigh; k++) {
            double v = p.v0 + (double)k * f.deltaV;
            while (nextEdge < edges.size() && edges[nextEdge].vLow <= v) w.active.push_back(nextEdge++);
            w.ending.clear();
            for (size_t i = 0; i < w.active.size();) {
                if (edges[w.active[i]].vHigh <= v) {
                    if (edges[w.active[i]].vHigh == v) w.ending.push_back(w.active[i]);
                    w.active[i] = w.active.back();
                    w.active.pop_back();
                } else {
                    i++;
                }
            }
            if (w.active.empty() && w.ending.empty()) {
                if (nextEdge >= edges.size()) break;   // above the whole boundary
                // Skip the lines of the gap up to the next edge.
                double kNext = std::ceil((edges[nextEdge].vLow - p.v0) / f.deltaV) - 1;
                if (kNext > (double)k) k = (long long)std::min(kNext, (double)kHigh);
                continue;
            }
            if (!insideSpans(v, crossings, limits, w)) {
                sweep.tooMany = true;
                break;
            }
            drawSpans(f, p, dash, k, v, eps, w, sweep, out);
            if (sweep.tooMany) break;
        }
        if (sweep.tooMany) break;
    }
    if (sweep.tooMany) {
        out.lines.clear();
        out.dots.clear();
        out.lines.shrink_to_fit();
        out.dots.shrink_to_fit();
        return sweep.overBudget ? HatchStatus::OverBudget : HatchStatus::TooDense;
    }
    return HatchStatus::Ok;
}

bool insideBoundary(const Boundary &boundary, Vec2 p) {
    bool in = false;
    for (const Loop &l : boundary.loops) {
        size_t n = l.size();
        if (n < 3) continue;
        for (size_t i = 0; i < n; i++) {
            const Vec2 &a = l[i], &b = l[(i + 1) % n];
            if ((a.y <= p.y) != (b.y <= p.y)) {
                double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
                if (x > p.x) in = !in;
            }
        }
    }
    for (const Circle &c : boundary.circles)
        if (c.radius > 0 && std::hypot(p.x - c.center.x, p.y - c.center.y) < c.radius) in = !in;
    return in;
}

Loop circleLoop(const Circle &c, int n) {
    Loop l;
    if (n < 3) n = 3;
    for (int i = 0; i < n; i++) {
        double a = 2 * PI * i / n;
        l.push_back({c.center.x + c.radius * std::cos(a), c.center.y + c.radius * std::sin(a)});
    }
    return l;
}

namespace {

struct StripEdge {
    Vec2 low, high;   // low.y < high.y
    double xAt(double y) const { return low.x + (high.x - low.x) * (y - low.y) / (high.y - low.y); }
};

} // namespace

std::vector<std::array<Vec2, 4>> solidStrips(const Boundary &boundary, int circleVertices) {
    std::vector<std::array<Vec2, 4>> strips;
    std::vector<Loop> loops = boundary.loops;
    for (const Circle &c : boundary.circles) loops.push_back(circleLoop(c, circleVertices));
    std::vector<StripEdge> edges;
    std::vector<double> levels;
    for (const Loop &loop : loops) {
        if (loop.size() < 3) continue;
        for (size_t i = 0; i < loop.size(); ++i) {
            const Vec2 &a = loop[i], &b = loop[(i + 1) % loop.size()];
            if (!std::isfinite(a.x) || !std::isfinite(a.y)) return {};
            levels.push_back(a.y);
            if (a.y != b.y) edges.push_back(a.y < b.y ? StripEdge{a, b} : StripEdge{b, a});
        }
    }
    std::sort(levels.begin(), levels.end());
    levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
    std::sort(edges.begin(), edges.end(), [](const StripEdge &a, const StripEdge &b) { return a.low.y < b.low.y; });
    auto band = [&strips](std::vector<const StripEdge *> &in, double y0, double y1) {
        double ym = (y0 + y1) / 2;
        std::sort(in.begin(), in.end(), [ym](const StripEdge *a, const StripEdge *b) { return a->xAt(ym) < b->xAt(ym); });
        for (size_t i = 0; i + 1 < in.size(); i += 2)
            strips.push_back({Vec2{in[i]->xAt(y0), y0}, Vec2{in[i + 1]->xAt(y0), y0}, Vec2{in[i + 1]->xAt(y1), y1},
                              Vec2{in[i]->xAt(y1), y1}});
    };
    std::vector<const StripEdge *> active;
    size_t next = 0;
    for (size_t k = 0; k + 1 < levels.size(); ++k) {
        double y0 = levels[k], y1 = levels[k + 1];
        active.erase(std::remove_if(active.begin(), active.end(), [y0](const StripEdge *e) { return e->high.y <= y0; }),
                     active.end());
        for (; next < edges.size() && edges[next].low.y <= y0; ++next)
            if (edges[next].high.y > y0) active.push_back(&edges[next]);
        // Edges that cross inside the band cut it at their crossings (not
        // searched past a few hundred edges in one band: quadratic).
        std::vector<double> cuts = {y0, y1};
        bool crossing = false;
        if (active.size() <= 512) {
            std::vector<const StripEdge *> in(active);
            double ym = (y0 + y1) / 2;
            std::sort(in.begin(), in.end(),
                      [ym](const StripEdge *a, const StripEdge *b) { return a->xAt(ym) < b->xAt(ym); });
            for (size_t i = 1; i < in.size() && !crossing; ++i)
                crossing = in[i - 1]->xAt(y0) > in[i]->xAt(y0) || in[i - 1]->xAt(y1) > in[i]->xAt(y1);
        }
        for (size_t i = 0; crossing && i < active.size(); ++i)
            for (size_t j = i + 1; j < active.size(); ++j) {
                double d0 = active[i]->xAt(y0) - active[j]->xAt(y0), d1 = active[i]->xAt(y1) - active[j]->xAt(y1);
                if ((d0 < 0) == (d1 < 0) || d0 == d1) continue;
                double y = y0 + (y1 - y0) * d0 / (d0 - d1);
                if (y > y0 && y < y1) cuts.push_back(y);
            }
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        for (size_t c = 0; c + 1 < cuts.size(); ++c) {
            std::vector<const StripEdge *> in(active);
            band(in, cuts[c], cuts[c + 1]);
        }
        if (strips.size() > 1000000) return {};   // the caller says there is no fill
    }
    return strips;
}

} // namespace hatch
} // namespace platform
