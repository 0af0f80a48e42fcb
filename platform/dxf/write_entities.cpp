/*
 * write_entities.cpp - the ENTITIES section of a DXF file, and how one entity
 * record is written (in a block too): subclass markers of release 2000,
 * LWPOLYLINE as POLYLINE in release 12, hatches as HATCH entities.
 */
#include "platform/dxf/writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "host/constants.h"

namespace platform {
namespace dxf {

namespace {

struct Subclass {
    const char *marker;
    std::vector<int> codes;
};
using Subclasses = std::vector<Subclass>;

// Group codes of the common entity part (AcDbEntity).
bool entityCommonCode(int c) {
    return c == 8 || c == 6 || c == 62 || c == 48 || c == 60 || c == 67 || c == 370 ||
           c == 420 || c == 430 || c == 440 || c == 284 || c == 390;
}

// The subclasses of a modelled entity type in release 2000, the codes each
// takes (the last one takes any code no subclass names).
const Subclasses &subclassesOf(const std::string &t, long polylineFlags, long vertexFlags) {
    static const std::vector<int> text = {39, 10, 40, 1, 50, 41, 51, 7, 71, 72, 11, 210};
    static const std::vector<int> poly = {66, 10, 39, 70, 40, 41, 71, 72, 73, 74, 75, 210};
    static const std::vector<int> vert = {10, 40, 41, 42, 70, 50, 71, 72, 73, 74};
    static const Subclasses line = {{"AcDbLine", {39, 10, 11, 210}}};
    static const Subclasses point = {{"AcDbPoint", {10, 39, 210, 50}}};
    static const Subclasses circle = {{"AcDbCircle", {39, 10, 40, 210}}};
    static const Subclasses arc = {{"AcDbCircle", {39, 10, 40, 210}}, {"AcDbArc", {50, 51}}};
    static const Subclasses trace = {{"AcDbTrace", {10, 11, 12, 13, 39, 210}}};
    static const Subclasses face = {{"AcDbFace", {10, 11, 12, 13, 70}}};
    static const Subclasses textS = {{"AcDbText", text}, {"AcDbText", {73}}};
    static const Subclasses shape = {{"AcDbShape", {39, 10, 40, 2, 50, 41, 51, 210}}};
    static const Subclasses insert = {
        {"AcDbBlockReference", {66, 2, 10, 41, 42, 43, 50, 70, 71, 44, 45, 210}}};
    static const Subclasses attdef = {{"AcDbText", text},
                                      {"AcDbAttributeDefinition", {3, 2, 70, 73, 74, 280}}};
    static const Subclasses attrib = {{"AcDbText", text}, {"AcDbAttribute", {2, 70, 73, 74, 280}}};
    static const Subclasses pface = {{"AcDbPolyFaceMesh", poly}};
    static const Subclasses pmesh = {{"AcDbPolygonMesh", poly}};
    static const Subclasses p3d = {{"AcDb3dPolyline", poly}};
    static const Subclasses p2d = {{"AcDb2dPolyline", poly}};
    static const Subclasses faceRecord = {{"AcDbFaceRecord", {10, 70, 71, 72, 73, 74}}};
    static const Subclasses vface = {{"AcDbVertex", {}}, {"AcDbPolyFaceMeshVertex", vert}};
    static const Subclasses vmesh = {{"AcDbVertex", {}}, {"AcDbPolygonMeshVertex", vert}};
    static const Subclasses v3d = {{"AcDbVertex", {}}, {"AcDb3dPolylineVertex", vert}};
    static const Subclasses v2d = {{"AcDbVertex", {}}, {"AcDb2dVertex", vert}};
    static const Subclasses block = {{"AcDbBlockBegin", {2, 70, 10, 3, 1, 4}}};
    static const Subclasses endblk = {{"AcDbBlockEnd", {}}};
    static const Subclasses none;
    if (t == "LINE") return line;
    if (t == "POINT") return point;
    if (t == "CIRCLE") return circle;
    if (t == "ARC") return arc;
    if (t == "TRACE" || t == "SOLID") return trace;
    if (t == "3DFACE") return face;
    if (t == "TEXT") return textS;
    if (t == "SHAPE") return shape;
    if (t == "INSERT") return insert;
    if (t == "ATTDEF") return attdef;
    if (t == "ATTRIB") return attrib;
    if (t == "POLYLINE")
        return (polylineFlags & 64) ? pface : (polylineFlags & 16) ? pmesh : (polylineFlags & 8) ? p3d : p2d;
    if (t == "VERTEX") {
        if ((vertexFlags & 128) && !(vertexFlags & 64)) return faceRecord;
        return (polylineFlags & 64) ? vface : (polylineFlags & 16) ? vmesh : (polylineFlags & 8) ? v3d : v2d;
    }
    if (t == "BLOCK") return block;
    if (t == "ENDBLK") return endblk;
    return none;
}

// The common groups in the order AutoCAD writes them (AcDbEntity), or -1.
int commonRank(int c) {
    static const int order[] = {67, 8, 6, 62, 370, 48, 60, 420, 430, 440, 390, 284};
    for (int k = 0; k < (int)(sizeof order / sizeof order[0]); k++)
        if (order[k] == c) return k;
    return -1;
}

// Where a group of a modelled record goes as AutoCAD writes it: the common
// groups first, then each subclass's groups in the subclass's order;
// groups no subclass names go at the end of the last one, extended data
// after everything.
int groupRankOf(const Subclasses &subs, int code) {
    if (code >= 1000) return 1 << 20;
    int c = commonRank(code);
    if (c >= 0) return c;
    for (size_t s = 0; s < subs.size(); s++)
        for (size_t k = 0; k < subs[s].codes.size(); k++)
            if (subs[s].codes[k] == code) return 100 * (int)(s + 1) + (int)k;
    return 100 * (int)std::max<size_t>(subs.size(), 1) + 99;
}

// groupRankOf, remembered for the codes below 1000 of the last few
// subclass lists asked about (they are fixed tables, so their addresses
// name them).
struct Ranks {
    const Subclasses *subs = nullptr;
    int16_t rank[1000];   // -1: not known yet
    int of(int code) {
        if (code < 0 || code >= 1000) return groupRankOf(*subs, code);
        int16_t &v = rank[code];
        if (v < 0) v = (int16_t)groupRankOf(*subs, code);
        return v;
    }
};

Ranks &ranksOf(const Subclasses &subs) {
    thread_local Ranks cache[4];
    thread_local unsigned nextFree = 0;
    for (Ranks &c : cache)
        if (c.subs == &subs) return c;
    Ranks &r = cache[nextFree++ % 4];
    r.subs = &subs;
    std::fill(std::begin(r.rank), std::end(r.rank), (int16_t)-1);
    return r;
}

struct Ranked {
    int rank;
    const Group *g;
};

// gs's groups from index 1, in the order AutoCAD writes them (a stable
// order: groups of one rank keep the record's order); 999 comments and
// the handle and owner (written apart) left out, and for release 12 what
// it cannot hold (a true colour, 420).
void rankGroups(const Subclasses &subs, const std::vector<Group> &gs, bool r12, std::vector<Ranked> &out) {
    out.clear();
    Ranks &ranks = ranksOf(subs);
    for (size_t i = 1; i < gs.size(); i++) {
        int c = gs[i].code;
        if (c == 999 || c == 5 || c == 330 || (r12 && newerOnlyCode(c))) continue;
        Ranked r = {ranks.of(c), &gs[i]};
        size_t j = out.size();
        out.push_back(r);
        while (j > 0 && out[j - 1].rank > r.rank) {
            out[j] = out[j - 1];
            j--;
        }
        out[j] = r;
    }
}

} // namespace

// An entity record:
//   R12:  0 type 5 handle 8 layer [common groups] groups...
//   2000: 0 type 5 handle 330 owner 100 AcDbEntity [67] 8 layer ...
//         100 <subclass> its groups ... [xdata]
// The groups of a modelled type go in the order AutoCAD writes them
// (TEXT: 8, 10, 40, 1, 50, 41, 51, 7, 72, 11, 73): readers that build an
// entity as its groups come (FreeCAD places a text when it meets its
// string) need the position and height first.
// Angles go out in degrees.  A record loaded from a newer file keeps its
// own subclass markers and order.  parentLayer: the layer for a VERTEX or
// SEQEND (its POLYLINE's), BLOCK or ENDBLK that names none.
void Writer::writeEntity(uint32_t rec, uint64_t owner, std::string_view parentLayer) {
    std::vector<Group> gs = d_.groupsOf(rec);
    writeEntity(rec, gs, owner, parentLayer);
}

void Writer::writeEntity(uint32_t rec, const std::vector<Group> &gs, uint64_t owner,
                         std::string_view parentLayer) {
    if (gs.empty() || gs[0].kind != GKind::Str) return;
    const std::string &type = d_.str(gs[0].s);
    bool hasLayer = false, markers = false;
    for (size_t i = 1; i < gs.size(); i++) {
        if (gs[i].code == 8) hasLayer = true;
        if (gs[i].code == 100) markers = true;
    }
    EKind k = kindOfId(gs[0].s);
    const GroupStyle &st = *lastEntityStyle_;   // kindOf looked it up
    bool inherits = k == EKind::Vertex || k == EKind::Seqend || k == EKind::Block ||
                    k == EKind::Endblk || k == EKind::Attrib;
    std::string_view layer = !inherits || parentLayer.empty() ? std::string_view("0") : parentLayer;
    if (!r2000_ && k == EKind::Lwpolyline) {
        writeLwpolylineAsPolyline(rec, gs);
        return;
    }
    strGroup(0, gs[0].s);
    o_.hex(5, d_.handleOf(rec));
    bool asFileHad = markers || k == EKind::Kept || k == EKind::Lwpolyline;
    if (!r2000_ && asFileHad) {
        if (!hasLayer) o_.str(8, layer, false);
        // A type release 12 does not know stays as the newer file had it.
        writeRecordGroups(gs, st, 1, markers && k != EKind::Kept && k != EKind::Lwpolyline);
        if (k == EKind::Polyline && !groupIn(gs, 66)) o_.integer(66, 1);
        return;
    }
    if (r2000_) o_.hex(330, owner);
    if (asFileHad) {
        // As the file had it; a record without markers gets the common part.
        if (!markers) {
            o_.lit(100, "AcDbEntity");
            if (!hasLayer) o_.str(8, layer, true);
        }
        writeRecordGroups(gs, st, 1, false);
        return;
    }
    long flags = intIn(gs, 70, 0);
    if (k == EKind::Polyline) polylineFlags_ = flags;
    LastSubclasses &last = lastSubclasses_;
    if (last.type != gs[0].s || last.polylineFlags != polylineFlags_ || last.flags != flags) {
        last.type = gs[0].s;
        last.polylineFlags = polylineFlags_;
        last.flags = flags;
        last.subs = &subclassesOf(type, polylineFlags_, flags);
    }
    const Subclasses &subs = *(const Subclasses *)last.subs;
    thread_local std::vector<Ranked> ranked;
    rankGroups(subs, gs, !r2000_, ranked);
    // The common groups, the layer in its place when the record names none.
    if (r2000_) o_.lit(100, "AcDbEntity");
    size_t at = 0;
    const int layerRank = commonRank(8);
    for (; at < ranked.size() && ranked[at].rank < 100; at++) {
        if (!hasLayer && ranked[at].rank > layerRank) {
            o_.str(8, layer, r2000_);
            hasLayer = true;
        }
        writeGroup(st, *ranked[at].g);
    }
    if (!hasLayer) o_.str(8, layer, r2000_);
    // The subclasses, each with its groups; a POLYLINE's 66 and 10 that
    // every reader expects come first in its own.
    for (size_t s = 0; s < subs.size(); s++) {
        if (r2000_) o_.lit(100, subs[s].marker);
        if (k == EKind::Polyline && s == 0) {
            if (!groupIn(gs, 66)) o_.integer(66, 1);
            for (; at < ranked.size() && ranked[at].rank < 100 * (int)(s + 1) + 1; at++)
                writeGroup(st, *ranked[at].g);
            if (r2000_ && !groupIn(gs, 10)) o_.point(10, 0, 0, 0);
        }
        for (; at < ranked.size() && ranked[at].rank < 100 * (int)(s + 2); at++)
            writeGroup(st, *ranked[at].g);
    }
    for (; at < ranked.size(); at++) writeGroup(st, *ranked[at].g);
}

// Release 12 has no LWPOLYLINE: it becomes the POLYLINE it stands for.
//   0 POLYLINE 5 h 8 layer [6 62 ...] 66 1 10/20/30 0,0,elevation 70 flags
//   [40/41 constant width] [39 thickness] [210 extrusion]
//   per vertex: 0 VERTEX 5 h 8 layer 10/20/30 x,y,elevation [40 41 widths] [42 bulge]
//   0 SEQEND 5 h 8 layer
void Writer::writeLwpolylineAsPolyline(uint32_t rec, const std::vector<Group> &gs) {
    uint32_t n = (uint32_t)gs.size();
    auto value = [&](int code, double dflt) {
        for (uint32_t i = 1; i < n; i++)
            if (gs[i].code == code && gs[i].kind == GKind::Real) return gs[i].v[0];
        return dflt;
    };
    const Group *layerGroup = groupIn(gs, 8);
    std::string_view layer =
        layerGroup && layerGroup->kind == GKind::Str ? std::string_view(d_.str(layerGroup->s)) : std::string_view();
    if (layer.empty()) layer = "0";
    double elevation = value(38, 0);
    bool constWidth = false;
    for (uint32_t i = 1; i < n; i++)
        if (gs[i].code == 43) constWidth = true;
    double width = value(43, 0);
    o_.lit(0, "POLYLINE");
    o_.hex(5, d_.handleOf(rec));
    bool hasLayer = false;
    for (uint32_t i = 1; i < n; i++) {
        int c = gs[i].code;
        if (c == 8) hasLayer = true;
        if (c == 8 || c == 6 || c == 62 || c == 48 || c == 60 || c == 67) writeGroup(plain_, gs[i]);
    }
    if (!hasLayer) o_.str(8, layer, false);
    o_.integer(66, 1);
    o_.point(10, 0, 0, elevation);
    o_.integer(70, intIn(gs, 70, 0) & (1 | 128));
    if (constWidth) {
        o_.real(40, width);
        o_.real(41, width);
    }
    for (uint32_t i = 1; i < n; i++)
        if (gs[i].code == 39) writeGroup(plain_, gs[i]);
    {
        double ex[3] = {0, 0, 1};
        bool has = false;
        for (uint32_t i = 1; i < n; i++) {
            if (gs[i].kind != GKind::Real) continue;
            if (gs[i].code == 210) ex[0] = gs[i].v[0], has = true;
            if (gs[i].code == 220) ex[1] = gs[i].v[0];
            if (gs[i].code == 230) ex[2] = gs[i].v[0];
        }
        if (has) o_.point(210, ex[0], ex[1], ex[2]);
    }
    // The vertices: each 10 starts one; 20, 40, 41, 42 that follow it belong to it.
    uint32_t i = 1;
    while (i < n) {
        if (gs[i].code != 10) {
            i++;
            continue;
        }
        // A point, or an x alone whose y follows as its own 20.
        double x = gs[i].v[0];
        double y = gs[i].kind == GKind::Point ? gs[i].v[1] : 0;
        bool hasW = false;
        double sw = width, ew = width, bulge = 0;
        for (i++; i < n && gs[i].code != 10; i++) {
            if (gs[i].kind != GKind::Real) continue;
            if (gs[i].code == 20) y = gs[i].v[0];
            if (gs[i].code == 40) sw = gs[i].v[0], hasW = true;
            if (gs[i].code == 41) ew = gs[i].v[0], hasW = true;
            if (gs[i].code == 42) bulge = gs[i].v[0];
        }
        o_.lit(0, "VERTEX");
        o_.hex(5, lwHandles_++);
        o_.str(8, layer, false);
        o_.point(10, x, y, elevation);
        if (hasW) {
            o_.real(40, sw);
            o_.real(41, ew);
        }
        if (bulge != 0) o_.real(42, bulge);
        o_.integer(70, 0);
    }
    o_.lit(0, "SEQEND");
    o_.hex(5, lwHandles_++);
    o_.str(8, layer, false);
}

// Whether a hatch is written as a HATCH entity in release 2000.  A solid
// one is, and one of a named pattern that readers keep in their library.
// A user-defined hatch is, only when it is a grid square to the axes:
// readers that draw hatches from a library of named patterns (LibreCAD)
// have no pattern of single parallel lines, nor one that turns cleanly to
// any angle, so the other user-defined hatches keep their block of lines
// and its INSERT, as in release 12, which every reader draws.
// Whether a loop of a hatch crosses itself (its edges meet anywhere but
// where one ends and the next begins): a filled curve of plotutils.
// LibreCAD fills no HATCH of such a boundary.  The edges are sorted into a grid of cells,
// about one per edge, so that only neighbours are compared.
bool loopsCross(const std::vector<std::vector<std::array<double, 2>>> &loops) {
    struct Edge {
        double ax, ay, bx, by;
        size_t loop, index, count;
    };
    std::vector<Edge> edges;
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (size_t l = 0; l < loops.size(); l++) {
        // The loop without points that repeat the one before.
        std::vector<std::array<double, 2>> pts;
        for (const auto &p : loops[l])
            if (pts.empty() || p != pts.back()) pts.push_back(p);
        while (pts.size() > 1 && pts.back() == pts.front()) pts.pop_back();
        size_t n = pts.size();
        if (n < 3) continue;
        for (size_t i = 0; i < n; i++) {
            const auto &a = pts[i], &b = pts[(i + 1) % n];
            edges.push_back({a[0], a[1], b[0], b[1], l, i, n});
            for (int k = 0; k < 2; k++) lo[k] = std::min(lo[k], a[k]), hi[k] = std::max(hi[k], a[k]);
        }
    }
    if (edges.size() < 4) return false;   // a triangle cannot cross itself
    size_t side = (size_t)std::max(1.0, std::ceil(std::sqrt((double)edges.size())));
    double cw = (hi[0] - lo[0]) / side, ch = (hi[1] - lo[1]) / side;
    auto cell = [&](double v, double l, double w) {
        if (!(w > 0)) return (size_t)0;
        return std::min(side - 1, (size_t)std::max(0.0, (v - l) / w));
    };
    std::vector<std::vector<uint32_t>> grid(side * side);
    for (uint32_t e = 0; e < edges.size(); e++) {
        const Edge &g = edges[e];
        size_t x0 = cell(std::min(g.ax, g.bx), lo[0], cw), x1 = cell(std::max(g.ax, g.bx), lo[0], cw);
        size_t y0 = cell(std::min(g.ay, g.by), lo[1], ch), y1 = cell(std::max(g.ay, g.by), lo[1], ch);
        // An edge across many cells (a long closing edge) is put in each.
        for (size_t y = y0; y <= y1; y++)
            for (size_t x = x0; x <= x1; x++) grid[y * side + x].push_back(e);
    }
    auto orient = [](double ax, double ay, double bx, double by, double cx, double cy) {
        double v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
        return (v > 0) - (v < 0);
    };
    auto neighbours = [](const Edge &a, const Edge &b) {
        if (a.loop != b.loop) return false;
        size_t d = a.index > b.index ? a.index - b.index : b.index - a.index;
        return d == 1 || d == a.count - 1;
    };
    for (const std::vector<uint32_t> &c : grid)
        for (size_t i = 0; i < c.size(); i++)
            for (size_t j = i + 1; j < c.size(); j++) {
                const Edge &a = edges[c[i]], &b = edges[c[j]];
                if (a.loop != b.loop || neighbours(a, b)) continue;
                int o1 = orient(a.ax, a.ay, a.bx, a.by, b.ax, b.ay), o2 = orient(a.ax, a.ay, a.bx, a.by, b.bx, b.by);
                int o3 = orient(b.ax, b.ay, b.bx, b.by, a.ax, a.ay), o4 = orient(b.ax, b.ay, b.bx, b.by, a.bx, a.by);
                if (o1 != o2 && o3 != o4) return true;   // a proper crossing, or a touch
            }
    return false;
}

bool hatchAsEntity(const HatchInfo &h) {
    // A boundary that crosses itself keeps its block, which every reader draws.
    if (loopsCross(h.loops)) return false;
    std::string name = upperName(h.pattern);
    if (name == "SOLID") return true;
    // The patterns of the host's library that LibreCAD's has too; a HATCH
    // of another (DOTS, the printer's shading, or NET) is not drawn there.
    if (name != "U") {
        for (const char *known : {"ANGLE", "ANSI31", "BRICK", "CROSS", "SQUARE"})
            if (name == known) return true;
        return false;
    }
    if (!h.doubleHatch) return false;
    double quarter = h.angle / (PI / 2);
    return std::fabs(quarter - std::round(quarter)) < 1e-9;
}

// A point inside a hatch's area (odd parity over all its loops), for the
// seed point readers expect (FreeCAD drops the entity after a HATCH that
// has none): the middle of the widest inside stretch of a line across the
// first loop's middle height, moved off the vertices' heights.  False when
// the loops enclose nothing.
bool seedPoint(const std::vector<std::vector<std::array<double, 2>>> &loops, double &sx, double &sy) {
    if (loops.empty() || loops[0].empty()) return false;
    double lo = loops[0][0][1], hi = lo;
    for (const auto &p : loops[0]) lo = std::min(lo, p[1]), hi = std::max(hi, p[1]);
    if (!(hi > lo)) return false;
    std::vector<double> heights;
    for (const auto &loop : loops)
        for (const auto &p : loop) heights.push_back(p[1]);
    std::sort(heights.begin(), heights.end());
    // The widest gap between vertex heights near the middle: its centre.
    double mid = (lo + hi) / 2, best = -1, y = mid;
    for (size_t i = 0; i + 1 < heights.size(); i++) {
        double a = std::max(heights[i], lo), b = std::min(heights[i + 1], hi);
        if (!(b > a)) continue;
        double c = (a + b) / 2, score = (b - a) / (1 + std::fabs(c - mid) / (hi - lo));
        if (score > best) best = score, y = c;
    }
    std::vector<double> xs;
    for (const auto &loop : loops)
        for (size_t i = 0, n = loop.size(); i < n; i++) {
            const auto &p = loop[i], &q = loop[(i + 1) % n];
            if ((p[1] > y) != (q[1] > y)) xs.push_back(p[0] + (y - p[1]) * (q[0] - p[0]) / (q[1] - p[1]));
        }
    std::sort(xs.begin(), xs.end());
    double width = 0;
    for (size_t i = 0; i + 1 < xs.size(); i += 2)
        if (xs[i + 1] - xs[i] > width) width = xs[i + 1] - xs[i], sx = (xs[i] + xs[i + 1]) / 2, sy = y;
    return width > 0;
}

// A hatch as a HATCH entity (release 2000), in place of its INSERT:
//   0 HATCH 5 h 330 owner 100 AcDbEntity 8 layer [62 colour]
//   100 AcDbHatch 10/20/30 0,0,elevation 210/220/230 0,0,1 2 name
//   70 0 (pattern fill) 71 0 (not associative) 91 loops
//   per loop: 92 2 (polyline) 72 0 (no bulges) 73 1 (closed) 93 n 10/20... 97 0
//   75 0 (odd parity) 76 1 (a named pattern) [SOLID: 70 1, the seed follows] 52 angle 41 scale
//   77 double 78 lines, per line: 53 angle 43/44 base 45/46 offset 79 dashes 49...
//   98 1 (one seed point) 10/20 a point inside
void Writer::writeHatch(const HatchInfo &h, uint32_t insertRec, uint64_t owner) {
    o_.lit(0, "HATCH");
    o_.hex(5, d_.handleOf(insertRec));
    o_.hex(330, owner);
    o_.lit(100, "AcDbEntity");
    std::string_view layer = layerOf(insertRec);
    o_.str(8, layer.empty() ? std::string_view("0") : layer, true);
    if (auto g = d_.find(insertRec, 62)) o_.integer(62, g->i);
    o_.lit(100, "AcDbHatch");
    o_.point(10, 0, 0, h.elevation);
    o_.point(210, 0, 0, 1);
    bool user = upperName(h.pattern) == "U";
    // A user-defined hatch written as a HATCH is a square grid (see
    // hatchAsEntity); it is named after the pattern of the same lines that
    // readers keep a library of and draw by name (LibreCAD draws a hatch
    // only from its own pattern of that name, scaled and turned): SQUARE,
    // a grid of 50 units at scale 1.  The pattern lines below stay the
    // true ones, which the readers that draw from them use.
    std::string name = user ? std::string("SQUARE") : upperName(h.pattern);
    bool solid = name == "SOLID";
    o_.str(2, name, true);
    o_.integer(70, solid ? 1 : 0);
    o_.integer(71, 0);
    o_.integer(91, (int64_t)h.loops.size());
    for (const auto &loop : h.loops) {
        o_.integer(92, 2);
        o_.integer(72, 0);
        o_.integer(73, 1);
        o_.integer(93, (int64_t)loop.size());
        for (const auto &p : loop) o_.point(10, p[0], p[1], 0, true);
        o_.integer(97, 0);
    }
    o_.integer(75, 0);
    o_.integer(76, 1);
    if (solid) {   // a solid fill has no pattern lines
        writeSeed(h);
        return;
    }
    // A square grid turned by a quarter turn is the same grid: it is
    // written unturned, for LibreCAD draws a named pattern's angle wrongly
    // (a grid at 90 or 180 degrees comes out askew), while every reader
    // draws the unturned one right.
    double angle = user ? 0.0 : h.angle;
    double deg = toDegrees(angle);
    if (!user) {
        o_.real(52, deg);
        o_.real(41, h.scale);
    } else {
        o_.real(52, deg);
        o_.real(41, h.spacing / 50.0);
    }
    o_.integer(77, user && h.doubleHatch ? 1 : 0);
    // Pattern lines: base at the origin, offset perpendicular to the line
    // by the spacing, in world units.
    struct Line {
        double angle;   // radians
        double offset;  // perpendicular distance between lines
        std::vector<double> dashes;
    };
    std::vector<Line> lines;
    if (user) {
        lines.push_back({angle, h.spacing, {}});
        if (h.doubleHatch) lines.push_back({angle + PI / 2, h.spacing, {}});
    } else if (name == "DOTS") {
        // The DOTS pattern: 0, 0,0, 0,.03125, 0,-.0625
        lines.push_back({h.angle, 0.03125 * h.scale, {0.0, -0.0625 * h.scale}});
    } else {
        lines.push_back({h.angle, h.scale, {}});
    }
    o_.integer(78, (int64_t)lines.size());
    for (const Line &l : lines) {
        o_.real(53, toDegrees(l.angle));
        o_.real(43, 0);
        o_.real(44, 0);
        o_.real(45, -std::sin(l.angle) * l.offset);
        o_.real(46, std::cos(l.angle) * l.offset);
        o_.integer(79, (int64_t)l.dashes.size());
        for (double dl : l.dashes) o_.real(49, dl);
    }
    writeSeed(h);
}

void Writer::writeSeed(const HatchInfo &h) {
    double sx = 0, sy = 0;
    if (!seedPoint(h.loops, sx, sy)) {
        o_.integer(98, 0);
        return;
    }
    o_.integer(98, 1);
    o_.point(10, sx, sy, 0, true);
}

// A POLYLINE of model space whose vertices are plain 2D points (no mesh,
// no 3D, no fit curve, no vertex flags, markers or extended data) as the
// LWPOLYLINE release 2000 has for it:
//   0 LWPOLYLINE 5 h 330 owner 100 AcDbEntity [67] 8 layer [6 62 ...]
//   100 AcDbPolyline 90 n 70 flags (1 closed, 128 linetype over vertices)
//   [43 constant width] 38 elevation, per vertex 10/20 [40 41 widths] [42 bulge]
size_t Writer::writePolylineAsLwpolyline(size_t i, uint64_t owner) {
    const std::vector<uint32_t> &ms = d_.modelSpace;
    uint32_t rec = ms[i];
    std::vector<Group> head = d_.groupsOf(rec);
    long flags = intIn(head, 70, 0);
    if (flags & ~(1L | 128L)) return i;
    for (const Group &g : head)
        if (g.code == 100 || g.code >= 1000 || g.code == 39 || g.code == 210 || g.code == 71 || g.code == 72 ||
            g.code == 73 || g.code == 74 || g.code == 75)
            return i;
    struct V {
        double x, y, z, w0, w1, bulge;
    };
    std::vector<V> vs;
    double defStart = 0, defEnd = 0;
    if (const Group *g = groupIn(head, 40)) defStart = g->v[0];
    if (const Group *g = groupIn(head, 41)) defEnd = g->v[0];
    size_t j = i + 1;
    for (; j < ms.size(); j++) {
        uint32_t v = ms[j];
        if (d_.records[v].erased) continue;
        std::vector<Group> g = d_.groupsOf(v);
        EKind k = !g.empty() && g[0].kind == GKind::Str ? kindOfId(g[0].s) : kindOfId(UINT32_MAX);
        if (k == EKind::Seqend) break;
        if (k != EKind::Vertex) return i;
        V x = {0, 0, 0, defStart, defEnd, 0};
        bool point = false;
        for (size_t n = 1; n < g.size(); n++) {
            const Group &e = g[n];
            if (e.code == 10 && e.kind == GKind::Point) x.x = e.v[0], x.y = e.v[1], x.z = e.v[2], point = true;
            else if (e.code == 40 && e.kind == GKind::Real) x.w0 = e.v[0];
            else if (e.code == 41 && e.kind == GKind::Real) x.w1 = e.v[0];
            else if (e.code == 42 && e.kind == GKind::Real) x.bulge = e.v[0];
            else if (e.code == 70 && (e.kind == GKind::Short || e.kind == GKind::Long) && e.i == 0) continue;
            else if (e.code == 8) continue;
            else return i;
        }
        if (!point) return i;
        vs.push_back(x);
    }
    if (j >= ms.size() || vs.empty()) return i;
    for (const V &v : vs)
        if (v.z != vs[0].z) return i;
    o_.lit(0, "LWPOLYLINE");
    o_.hex(5, d_.handleOf(rec));
    o_.hex(330, owner);
    o_.lit(100, "AcDbEntity");
    const Group *layer = groupIn(head, 8);
    o_.str(8, layer && layer->kind == GKind::Str ? std::string_view(d_.str(layer->s)) : std::string_view("0"), true);
    for (size_t n = 1; n < head.size(); n++)
        if (entityCommonCode(head[n].code) && head[n].code != 8) writeGroup(plain_, head[n]);
    o_.lit(100, "AcDbPolyline");
    o_.integer(90, (int64_t)vs.size());
    o_.integer(70, flags);
    bool constant = true;
    for (const V &v : vs) constant = constant && v.w0 == vs[0].w0 && v.w1 == vs[0].w0;
    if (constant) o_.real(43, vs[0].w0);
    if (vs[0].z != 0) o_.real(38, vs[0].z);
    for (const V &v : vs) {
        o_.point(10, v.x, v.y, 0, true);
        if (!constant) {
            o_.real(40, v.w0);
            o_.real(41, v.w1);
        }
        if (v.bulge != 0) o_.real(42, v.bulge);
    }
    return j;
}

// The owner of an entity in a sequence: a POLYLINE owns its VERTEX and
// SEQEND records, an INSERT with attributes its ATTRIB and SEQEND records;
// everything else belongs to the block (layout) it is in.  parent gets the
// layer those sub-entities inherit.
uint64_t Writer::ownerInSequence(uint32_t rec, const std::vector<Group> &gs, uint64_t blockOwner,
                                 uint64_t &sequenceOwner, std::string_view &parent) {
    EKind k = !gs.empty() && gs[0].kind == GKind::Str ? kindOfId(gs[0].s) : kindOfId(UINT32_MAX);
    if (k == EKind::Polyline || k == EKind::Insert) {
        const Group *layer = groupIn(gs, 8);
        parent = layer && layer->kind == GKind::Str ? std::string_view(d_.str(layer->s)) : std::string_view();
        sequenceOwner = k == EKind::Polyline || intIn(gs, 66, 0) == 1 ? d_.handleOf(rec) : 0;
        return blockOwner;
    }
    if (k == EKind::Vertex || k == EKind::Attrib || k == EKind::Seqend) {
        uint64_t o = sequenceOwner ? sequenceOwner : blockOwner;
        if (k == EKind::Seqend) sequenceOwner = 0;
        return o;
    }
    sequenceOwner = 0;
    return blockOwner;
}

void Writer::writeEntities() {
    o_.lit(0, "SECTION");
    o_.lit(2, "ENTITIES");
    if (!chunkStarts_.empty()) {
        writeEntitiesAtOnce();
    } else {
        std::string_view parent;
        uint64_t sequenceOwner = 0;
        writeEntityRange(0, d_.modelSpace.size(), parent, sequenceOwner);
    }
    o_.lit(0, "ENDSEC");
}

// The entities of model space from index `from` to `to`; parent and
// sequenceOwner: what the records before left (ownerInSequence).
void Writer::writeEntityRange(size_t from, size_t to, std::string_view &parent, uint64_t &sequenceOwner) {
    std::vector<Group> &gs = entityGroups_;
    for (size_t i = from; i < to; i++) {
        uint32_t rec = d_.modelSpace[i];
        if (d_.records[rec].erased) continue;
        unpack(rec, gs);
        uint64_t owner = intIn(gs, 67, 0) == 1 ? psRecord_ : msRecord_;
        if (r2000_ && kindOfId(!gs.empty() && gs[0].kind == GKind::Str ? gs[0].s : UINT32_MAX) == EKind::Polyline) {
            size_t end = writePolylineAsLwpolyline(i, owner);
            if (end != i) {
                i = end;
                sequenceOwner = 0;
                continue;
            }
            unpack(rec, gs);
        }
        if (!hatchByInsert_.empty()) {
            auto it = hatchByInsert_.find(rec);
            if (it != hatchByInsert_.end() && it->second->block >= 0 &&
                skipBlock_[(size_t)it->second->block]) {
                writeHatch(*it->second, rec, owner);
                continue;
            }
        }
        writeEntity(rec, gs, ownerInSequence(rec, gs, owner, sequenceOwner, parent), parent);
    }
}

// ENTITIES of a large drawing (release 12; release 2000 without POLYLINE
// and INSERT records, see Writer::survey): chunks of model space are
// formatted at once on threads of their own, each into a text of its own,
// and written in order as they are done.  Chunk c is handed over in slot
// c % kSlots, each slot with its own lock and wake-up: a thread that has
// formatted chunk c waits until chunk c - kSlots has left the slot, and
// the writing thread waits for the one chunk it writes next, so a hand-off
// wakes the one thread it concerns.  At most kSlots chunks wait, and one
// more per thread is being formatted, so the text in memory stays a few
// chunks' worth.
// Four threads format about as fast as the file is written (six were no
// faster here); sixteen slots were no faster than eight.
constexpr unsigned kFormatThreads = 4;
constexpr size_t kSlots = 8;

void Writer::writeEntitiesAtOnce() {
    size_t n = d_.modelSpace.size();
    size_t chunks = chunkStarts_.size();
    unsigned workers = std::max(1u, std::min(formatThreads_, kFormatThreads));
    struct Slot {
        std::mutex m;
        std::condition_variable cv;
        std::string text;
        size_t open = 0;           // the chunk the slot takes next
        size_t done = SIZE_MAX;    // the chunk whose text it holds
    };
    std::vector<Slot> slot(kSlots);
    for (size_t k = 0; k < kSlots; k++) slot[k].open = k;
    std::atomic<size_t> next{0};     // the next chunk to be taken
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false}; // a thread ran out of memory
    auto stopAll = [&]() {
        stop = true;
        for (Slot &s : slot) {
            std::lock_guard<std::mutex> l(s.m);
            s.cv.notify_all();
        }
    };
    uint64_t lwBase = lwHandles_;   // what the blocks left
    auto work = [&]() {
        try {
            std::string scratch;
            Out out(scratch);
            Writer w(d_, release_, hv_, out);
            w.msRecord_ = msRecord_;   // release 2000: the owners
            w.psRecord_ = psRecord_;
            Arena::ReadBuffer own;
            w.own_ = &own;
            // Each thread's numbers: a table of 2^15 (1 MB; one shared
            // table, and tables of 2^16 to 2^18 each, cost more here: a
            // miss in the small table costs less than the larger tables'
            // cache misses).
            setNumberCacheBits(15);
            for (;;) {
                size_t c = next.fetch_add(1);
                if (stop || c >= chunks) break;
                const ChunkStart &cs = chunkStarts_[c];
                std::string_view parent;
                if (cs.parentLayer != UINT32_MAX) parent = d_.str(cs.parentLayer);
                // Release 12 writes no owners; release 2000 comes here only
                // without sequences, so every record's owner is its space's.
                uint64_t sequenceOwner = 0;
                w.lwHandles_ = lwBase + cs.lwHandles;
                w.writeEntityRange(c * chunkRecords_, std::min(n, (c + 1) * chunkRecords_), parent, sequenceOwner);
                Slot &s = slot[c % kSlots];
                std::unique_lock<std::mutex> l(s.m);
                s.cv.wait(l, [&] { return stop || s.open == c; });
                if (stop) break;
                out.takeText(s.text);
                s.done = c;
                s.cv.notify_all();
            }
        } catch (...) {
            failed = true;
            stopAll();
        }
    };
    std::vector<std::thread> threads;
    try {
        for (unsigned t = 0; t < workers; t++) threads.emplace_back(work);
    } catch (const std::system_error &) {
        // Fewer threads than asked for: those that started do it all.
    }
    if (threads.empty()) {
        std::string_view parent;
        uint64_t sequenceOwner = 0;
        writeEntityRange(0, n, parent, sequenceOwner);
        return;
    }
    std::string text;
    for (size_t c = 0; c < chunks; c++) {
        Slot &s = slot[c % kSlots];
        {
            std::unique_lock<std::mutex> l(s.m);
            s.cv.wait(l, [&] { return stop || s.done == c; });
            if (stop) break;
            std::swap(text, s.text);
            s.done = SIZE_MAX;
            s.open = c + kSlots;
            s.cv.notify_all();
        }
        o_.bytes(text);
        // After a failed write nothing more is formatted.
        if (o_.error()) break;
    }
    stopAll();
    for (std::thread &t : threads) t.join();
    if (failed) throw std::bad_alloc();
}

} // namespace dxf
} // namespace platform
