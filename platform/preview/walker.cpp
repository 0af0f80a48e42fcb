/*
 * walker.cpp - the preview's walk over the drawing database: layers,
 * colours, inserts (nested, MINSERT rows and columns, culled by their
 * block's box), polylines with widths and bulges, and text in the Hershey
 * faces, each turned into the sink's primitives.
 */
#include "platform/preview/walker.h"

#include <unordered_map>
#include <vector>

#include "host/constants.h"
#include "platform/preview/hershey.h"

namespace platform {
namespace preview {

namespace {

Xform translation(double x, double y) {
    Xform t;
    t.e = x;
    t.f = y;
    return t;
}

Xform rotation(double angle) {
    Xform r;
    r.a = std::cos(angle);
    r.b = std::sin(angle);
    r.c = -r.b;
    r.d = r.a;
    return r;
}

Xform scaling(double sx, double sy) {
    Xform s;
    s.a = sx;
    s.d = sy;
    return s;
}

// ---- walking the database

enum Kind : int8_t {
    kUnknown, kLine, kPoint, kCircle, kArc, kSolid, kFace, kText, kAttrib, kAttdef,
    kInsert, kPolyline, kVertex, kSeqend, kLwpolyline, kUnresolved = -1
};

Kind kindOfName(const std::string &t) {
    static const struct { const char *name; Kind kind; } names[] = {
        {"LINE", kLine},     {"POINT", kPoint},       {"CIRCLE", kCircle},
        {"ARC", kArc},       {"SOLID", kSolid},       {"TRACE", kSolid},
        {"3DFACE", kFace},   {"TEXT", kText},         {"ATTRIB", kAttrib},
        {"ATTDEF", kAttdef}, {"INSERT", kInsert},     {"POLYLINE", kPolyline},
        {"VERTEX", kVertex}, {"SEQEND", kSeqend},     {"LWPOLYLINE", kLwpolyline},
    };
    for (auto &n : names)
        if (t == n.name) return n.kind;
    return kUnknown;
}

const uint32_t kNoString = UINT32_MAX;

// The groups of one entity the preview reads, gathered in one pass.
struct Ent {
    uint32_t layer = kNoString;   // 8 (absent: layer 0)
    uint32_t text = kNoString;    // 1
    uint32_t name = kNoString;    // 2: block name, attribute tag
    uint32_t style = kNoString;   // 7
    uint32_t ltype = kNoString;   // 6: linetype (absent: the layer's)
    int color = 256;              // 62
    bool invisible = false;       // 60
    bool paperSpace = false;      // 67: drawn on the paper-space layout, not in model space
    Pt p[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};   // 10..13
    bool has[4] = {false, false, false, false};
    double r[10] = {0};           // 40..49
    bool hasR[10] = {false};
    double angle[2] = {0, 0};     // 50, 51 (radians)
    bool hasAngle[2] = {false, false};
    int i66 = 0, i70 = 0, i71 = 0, i72 = 0, i73 = 0;
    bool has71 = false, has72 = false, has73 = false;

    void read(const Drawing &d, uint32_t rec) {
        thread_local std::vector<Group> g;
        d.groupsOf(rec, g);
        for (size_t k = 1; k < g.size(); k++) {
            const Group &x = g[k];
            int code = x.code;
            if (code >= 10 && code <= 13) {
                if (x.kind == GKind::Point) {
                    p[code - 10] = {x.v[0], x.v[1]};
                    has[code - 10] = true;
                }
                continue;
            }
            switch (code) {
            case 1: if (x.kind == GKind::Str) text = x.s; break;
            case 2: if (x.kind == GKind::Str) name = x.s; break;
            case 7: if (x.kind == GKind::Str) style = x.s; break;
            case 6: if (x.kind == GKind::Str) ltype = x.s; break;
            case 8: if (x.kind == GKind::Str) layer = x.s; break;
            case 60: invisible = integer(x) == 1; break;
            case 67: paperSpace = integer(x) == 1; break;
            case 62: color = (int)integer(x); break;
            case 66: i66 = (int)integer(x); break;
            case 70: i70 = (int)integer(x); break;
            case 71: i71 = (int)integer(x); has71 = true; break;
            case 72: i72 = (int)integer(x); has72 = true; break;
            case 73: i73 = (int)integer(x); has73 = true; break;
            case 50: case 51:
                angle[code - 50] = real(x);
                hasAngle[code - 50] = true;
                break;
            default:
                if (code >= 40 && code <= 49) {
                    r[code - 40] = real(x);
                    hasR[code - 40] = true;
                }
                break;
            }
        }
    }
    static int64_t integer(const Group &x) {
        if (x.kind == GKind::Short || x.kind == GKind::Long) return x.i;
        if (x.kind == GKind::Real && std::isfinite(x.v[0])) return (int64_t)x.v[0];
        return 0;
    }
    static double real(const Group &x) {
        if (x.kind == GKind::Real || x.kind == GKind::Point) return x.v[0];
        if (x.kind == GKind::Short || x.kind == GKind::Long) return (double)x.i;
        return 0;
    }
};

struct LayerInfo {
    int color = 7;
    std::string ltype;     // 6: the layer's linetype
    bool hidden = false;   // off (negative colour) or frozen
    bool zero = false;     // layer "0", which takes the insert's layer inside blocks
};

struct StyleInfo {
    TextFace face;
    double height = 0;     // 40: fixed height, 0 when none
    double width = 1;      // 41
    double oblique = 0;    // 50, radians
    int generation = 0;    // 71: 2 backwards, 4 upside down
};

// Where the walk is: the map into sink units and what BYBLOCK and layer 0
// mean at this depth.
struct Ctx {
    Xform m;
    int blockColor = 7;            // colour for BYBLOCK
    uint32_t blockLayer = kNoString;   // layer for entities on layer 0 (kNoString: layer 0 itself)
    bool inBlock = false;
    int depth = 0;
};

struct Vertex {
    Pt p;
    double startWidth, endWidth, bulge;
};

class Walker {
public:
    // limit: entities (and insert copies) visited before the walk stops, so
    // that a drawing whose blocks nest into billions of copies cannot hang
    // the preview; the caller reports it.
    Walker(const Drawing &d, Sink &sink, uint64_t limit) : d_(d), sink_(sink), limit_(limit) {}

    bool overLimit() const { return visits_ > limit_; }

    // The dash pattern in force (sink units), and how far along it the
    // entity's strokes have come.
    std::vector<double> dash_;
    double dashTotal_ = 0, dashPos_ = 0;
    std::unordered_map<std::string, std::vector<double>> patterns_;

    void walk(const std::vector<uint32_t> &list, const Ctx &ctx) {
        for (size_t i = 0; i < list.size() && !overLimit(); i++) {
            uint32_t rec = list[i];
            if (rec >= d_.records.size() || d_.records[rec].erased) continue;
            visits_++;
            Kind kind = kindOf(rec);
            if (kind == kUnknown || kind == kVertex || kind == kSeqend) continue;
            Ent e;
            e.read(d_, rec);
            if (e.invisible || (e.paperSpace && !ctx.inBlock)) continue;
            uint32_t layer = effectiveLayer(e, ctx);
            const LayerInfo &li = layerInfo(layer);
            if (kind == kPolyline) {
                // The vertices follow in the list; a list without them means
                // they follow the polyline in the record order.
                std::vector<uint32_t> verts;
                size_t j = i + 1;
                while (j < list.size() && kindOf(list[j]) == kVertex) verts.push_back(list[j++]);
                i = j - 1;
                if (verts.empty()) {
                    for (uint32_t k = rec + 1; k < d_.records.size(); k++) {
                        if (d_.records[k].space != d_.records[rec].space) continue;
                        if (kindOf(k) != kVertex) break;
                        verts.push_back(k);
                    }
                }
                if (li.hidden && !allLayers_) continue;
                sink_.color(resolveColor(e.color, li, ctx));
                beginDashes(e, li, ctx);
                polyline(e, verts, ctx);
                dash_.clear();
                continue;
            }
            if (kind == kInsert) {
                insert(e, layer, li, ctx);
                continue;
            }
            if (li.hidden && !allLayers_) continue;
            sink_.color(resolveColor(e.color, li, ctx));
            if (kind == kLine || kind == kArc || kind == kCircle || kind == kLwpolyline) beginDashes(e, li, ctx);
            switch (kind) {
            case kLine:
                stroke(ctx.m.apply(e.p[0]), ctx.m.apply(e.p[1]));
                break;
            case kPoint:
                sink_.dot(ctx.m.apply(e.p[0]));
                break;
            case kCircle:
                arc(e.p[0], e.r[0], 0, 2 * PI, ctx);
                break;
            case kArc: {
                double sweep = std::fmod(e.angle[1] - e.angle[0], 2 * PI);
                if (sweep <= 0) sweep += 2 * PI;
                arc(e.p[0], e.r[0], e.angle[0], sweep, ctx);
                break;
            }
            case kSolid: {
                Pt c4 = e.has[3] ? e.p[3] : e.p[2];
                // The host's corner order: 10, 11, 13, 12.
                fillQuad(ctx.m.apply(e.p[0]), ctx.m.apply(e.p[1]), ctx.m.apply(c4),
                         ctx.m.apply(e.p[2]));
                break;
            }
            case kFace: {
                Pt c[4] = {e.p[0], e.p[1], e.p[2], e.has[3] ? e.p[3] : e.p[2]};
                for (int k = 0; k < 4; k++)
                    if (!(e.i70 & (1 << k)))
                        sink_.line(ctx.m.apply(c[k]), ctx.m.apply(c[(k + 1) % 4]));
                break;
            }
            case kText:
                text(e, ctx);
                break;
            case kAttrib:
                if (!(e.i70 & 1)) text(e, ctx);
                break;
            case kAttdef:
                // Attribute definitions show their tag in model space only.
                if (!ctx.inBlock && !(e.i70 & 1)) {
                    e.text = e.name;
                    text(e, ctx);
                }
                break;
            case kLwpolyline:
                lwpolyline(rec, e, ctx);
                break;
            default:
                break;
            }
            dash_.clear();
        }
    }

private:
    // ---- dashes: a linetype's pattern laid along the entity's strokes,
    // its phase running on from one stroke to the next.

    // The pattern of a linetype (drawing units: dash, -gap, 0 dot);
    // empty for a continuous one.
    const std::vector<double> &linetypePattern(const std::string &name) {
        auto it = patterns_.find(name);
        if (it != patterns_.end()) return it->second;
        std::vector<double> p;
        uint32_t rec = d_.tableEntry("LTYPE", name);
        if (rec != UINT32_MAX)
            for (const Group &g : d_.groupsOf(rec))
                if (g.code == 49 && g.kind == GKind::Real && std::isfinite(g.v[0])) p.push_back(g.v[0]);
        return patterns_.emplace(name, p).first->second;
    }

    void beginDashes(const Ent &e, const LayerInfo &li, const Ctx &ctx) {
        dash_.clear();
        dashPos_ = 0;
        std::string name = e.ltype == kNoString ? std::string("BYLAYER") : d_.str(e.ltype);
        std::string upper = upperName(name);
        if (upper == "BYBLOCK") return;   // drawn continuous
        if (upper == "BYLAYER") name = li.ltype;
        const std::vector<double> &p = linetypePattern(name);
        double scale = ctx.m.maxScale(), total = 0;
        for (double v : p) total += std::fabs(v);
        // A pattern finer than a few pixels shows as a continuous line.
        if (p.size() < 2 || !(total * scale > 4 * std::max(sink_.pixel(), 1e-12))) return;
        for (double v : p) dash_.push_back(v * scale);
        dashTotal_ = total * scale;
    }

    // A stroke in sink units, dashed when a pattern is in force.
    void stroke(const Pt &p, const Pt &q) {
        if (dash_.empty()) {
            sink_.line(p, q);
            return;
        }
        double dx = q.x - p.x, dy = q.y - p.y, len = std::hypot(dx, dy);
        if (!(len > 0) || len / dashTotal_ > 1e5) {   // a point, or more dashes than a picture shows
            if (len > 0) sink_.line(p, q);
            return;
        }
        double at = 0;   // distance along the stroke
        double phase = std::fmod(dashPos_, dashTotal_);
        size_t i = 0;
        while (phase > 0 && phase >= std::fabs(dash_[i])) {   // the element the phase stands in
            phase -= std::fabs(dash_[i]);
            i = (i + 1) % dash_.size();
        }
        while (at < len) {
            double d = dash_[i], rest = std::fabs(d) - phase;
            double end = std::min(len, at + rest);
            if (d > 0) {
                sink_.line({p.x + dx * at / len, p.y + dy * at / len}, {p.x + dx * end / len, p.y + dy * end / len});
            } else if (d == 0 && phase == 0) {
                sink_.dot({p.x + dx * at / len, p.y + dy * at / len});
            }
            at = end;
            phase = 0;
            if (at < len) i = (i + 1) % dash_.size();
        }
        dashPos_ += len;
    }

    Kind kindOf(uint32_t rec) {
        uint32_t id = d_.typeIdOf(rec);
        if (id == UINT32_MAX) return kUnknown;
        if (id >= kinds_.size()) kinds_.resize(id + 1, kUnresolved);
        int8_t &k = kinds_[id];
        if (k == kUnresolved) k = kindOfName(d_.str(id));
        return (Kind)k;
    }

    uint32_t effectiveLayer(const Ent &e, const Ctx &ctx) {
        if (ctx.inBlock && layerInfo(e.layer).zero) return ctx.blockLayer;
        return e.layer;
    }

    const LayerInfo &layerInfo(uint32_t layer) {
        if (layer == lastLayer_ && lastInfo_) return *lastInfo_;
        auto it = layers_.find(layer);
        if (it == layers_.end()) {
            LayerInfo li;
            std::string name = layer == kNoString ? "0" : d_.str(layer);
            li.zero = name == "0";
            uint32_t rec = d_.tableEntry("LAYER", name);
            if (rec != UINT32_MAX) {
                long c = d_.intOf(rec, 62, 7);
                li.hidden = c < 0 || (d_.intOf(rec, 70, 0) & 1);
                c = std::labs(c);
                li.color = c >= 1 && c <= 255 ? (int)c : 7;
                li.ltype = d_.stringOf(rec, 6, "CONTINUOUS");
            }
            it = layers_.emplace(layer, li).first;
        }
        lastLayer_ = layer;
        lastInfo_ = &it->second;
        return it->second;
    }

    static int resolveColor(int color, const LayerInfo &li, const Ctx &ctx) {
        if (color == 256) return li.color;
        if (color == 0) return ctx.blockColor;
        if (color < 0) color = -color;
        return color >= 1 && color <= 255 ? color : 7;
    }

    const StyleInfo &styleInfo(uint32_t style) {
        auto it = styles_.find(style);
        if (it != styles_.end()) return it->second;
        StyleInfo si;
        std::string name = style == kNoString ? "STANDARD" : d_.str(style);
        uint32_t rec = d_.tableEntry("STYLE", name);
        if (rec != UINT32_MAX) {
            si.face = textFace(d_.stringOf(rec, 3, "txt"));
            si.height = d_.realOf(rec, 40, 0);
            si.width = d_.realOf(rec, 41, 1);
            si.oblique = d_.realOf(rec, 50, 0);
            si.generation = (int)d_.intOf(rec, 71, 0);
        } else {
            si.face = textFace("txt");
        }
        return styles_.emplace(style, si).first->second;
    }

    // Arc of radius r about c from angle a0 through sweep (counter-clockwise).
    void arc(const Pt &c, double r, double a0, double sweep, const Ctx &ctx) {
        if (!(r > 0) || !std::isfinite(r)) return;
        double rs = r * ctx.m.maxScale();
        if (sink_.pixel() > 0 && rs < 0.5 * sink_.pixel()) {
            sink_.dot(ctx.m.apply(c));
            return;
        }
        int n = sink_.arcSegments(rs, sweep);
        Pt prev = ctx.m.apply(c.x + r * std::cos(a0), c.y + r * std::sin(a0));
        for (int k = 1; k <= n; k++) {
            double a = a0 + sweep * k / n;
            Pt next = ctx.m.apply(c.x + r * std::cos(a), c.y + r * std::sin(a));
            stroke(prev, next);
            prev = next;
        }
    }

    // A four-cornered area in sink units, corners in drawing order.  When
    // two opposite edges cross (a "bow tie") it is two triangles.
    void fillQuad(const Pt &a, const Pt &b, const Pt &c, const Pt &d) {
        Pt x;
        if (crossing(a, b, c, d, x)) {
            Pt t1[3] = {x, b, c}, t2[3] = {x, d, a};
            sink_.polygon(t1, 3);
            sink_.polygon(t2, 3);
        } else if (crossing(b, c, d, a, x)) {
            Pt t1[3] = {a, b, x}, t2[3] = {x, c, d};
            sink_.polygon(t1, 3);
            sink_.polygon(t2, 3);
        } else {
            Pt q[4] = {a, b, c, d};
            sink_.polygon(q, 4);
        }
    }

    // Whether segments p1-p2 and p3-p4 cross inside both; x is where.
    static bool crossing(const Pt &p1, const Pt &p2, const Pt &p3, const Pt &p4, Pt &x) {
        double d1x = p2.x - p1.x, d1y = p2.y - p1.y, d2x = p4.x - p3.x, d2y = p4.y - p3.y;
        double den = d1x * d2y - d1y * d2x;
        if (den == 0 || !std::isfinite(den)) return false;
        double t = ((p3.x - p1.x) * d2y - (p3.y - p1.y) * d2x) / den;
        double u = ((p3.x - p1.x) * d1y - (p3.y - p1.y) * d1x) / den;
        const double eps = 1e-9;
        if (t <= eps || t >= 1 - eps || u <= eps || u >= 1 - eps) return false;
        x = {p1.x + t * d1x, p1.y + t * d1y};
        return true;
    }

    void insert(const Ent &e, uint32_t layer, const LayerInfo &li, const Ctx &ctx) {
        if (ctx.depth >= kMaxDepth || e.name == kNoString) return;
        // A frozen (or off) layer hides the insert's entities on layer 0
        // and BYLAYER; entities on their own visible layers still show,
        // except under a frozen layer, which hides the whole insert.
        uint32_t lrec = d_.tableEntry("LAYER", layer == kNoString ? "0" : d_.str(layer));
        if (lrec != UINT32_MAX && (d_.intOf(lrec, 70, 0) & 1) && !allLayers_) return;
        auto it = d_.blockByName.find(upperName(d_.str(e.name)));
        if (it == d_.blockByName.end() || it->second >= d_.blocks.size()) return;
        const BlockDef &block = d_.blocks[it->second];
        // When drawing, copies whose block lies wholly outside the picture are passed over.
        const Box *box = sink_.pixel() > 0 ? &blockBox(it->second, ctx.depth) : nullptr;
        if (box && box->empty) return;
        Pt base{0, 0};
        if (block.header < d_.records.size()) {
            if (auto g = d_.find(block.header, 10))
                if (g->kind == GKind::Point) base = {g->v[0], g->v[1]};
        }
        double sx = e.hasR[1] ? e.r[1] : 1, sy = e.hasR[2] ? e.r[2] : 1;
        if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0) return;
        double rot = e.hasAngle[0] ? e.angle[0] : 0;
        // MINSERT: rows and columns of copies; each copy counts towards the
        // walk's limit, so a huge array ends the walk with a message.
        int columns = std::max(1, e.i70), rows = std::max(1, e.i71);
        double colSpace = e.r[4], rowSpace = e.r[5];   // 44, 45

        Ctx inner;
        inner.inBlock = true;
        inner.depth = ctx.depth + 1;
        inner.blockLayer = (ctx.inBlock && li.zero) ? ctx.blockLayer : layer;
        inner.blockColor = resolveColor(e.color, layerInfo(inner.blockLayer), ctx);
        Xform place = ctx.m.times(translation(e.p[0].x, e.p[0].y)).times(rotation(rot));
        Xform shape = scaling(sx, sy).times(translation(-base.x, -base.y));
        for (int r = 0; r < rows && !overLimit(); r++) {
            for (int c = 0; c < columns && !overLimit(); c++) {
                inner.m = place.times(translation(c * colSpace, r * rowSpace)).times(shape);
                visits_++;
                if (box) {
                    Pt q[4] = {inner.m.apply(box->x0, box->y0), inner.m.apply(box->x1, box->y0),
                               inner.m.apply(box->x0, box->y1), inner.m.apply(box->x1, box->y1)};
                    double x0 = q[0].x, x1 = q[0].x, y0 = q[0].y, y1 = q[0].y;
                    for (const Pt &k : q) {
                        x0 = std::min(x0, k.x);
                        x1 = std::max(x1, k.x);
                        y0 = std::min(y0, k.y);
                        y1 = std::max(y1, k.y);
                    }
                    if (!sink_.mayShow(x0, y0, x1, y1)) continue;
                }
                walk(block.entities, inner);
            }
        }
    }

    // The box round everything a block holds, in its own coordinates,
    // whatever layers are shown; worked out once per block.
    struct Box {
        double x0, y0, x1, y1;
        bool empty;
    };
    const Box &blockBox(uint32_t index, int depth) {
        auto it = blockBoxes_.find(index);
        if (it != blockBoxes_.end()) return it->second;
        ExtentsSink ext;
        Walker w(d_, ext, limit_ > visits_ ? limit_ - visits_ : 0);
        w.allLayers_ = true;
        Ctx c;
        c.inBlock = true;
        c.depth = depth + 1;
        w.walk(d_.blocks[index].entities, c);
        visits_ += w.visits_;
        Box b{ext.minX, ext.minY, ext.maxX, ext.maxY, ext.empty()};
        return blockBoxes_.emplace(index, b).first->second;
    }

    void polyline(const Ent &e, const std::vector<uint32_t> &verts, const Ctx &ctx) {
        int flags = e.i70;
        if (flags & (16 | 64)) return;   // meshes are not drawn
        double defStart = e.r[0], defEnd = e.r[1];   // 40, 41
        std::vector<Vertex> vs;
        vs.reserve(verts.size());
        for (uint32_t v : verts) {
            if (d_.records[v].erased) continue;
            Ent ve;
            ve.read(d_, v);
            if ((flags & 4) && (ve.i70 & 16)) continue;   // spline frame points
            Vertex x;
            x.p = ve.p[0];
            x.startWidth = ve.hasR[0] ? ve.r[0] : defStart;
            x.endWidth = ve.hasR[1] ? ve.r[1] : defEnd;
            x.bulge = (flags & 8) ? 0 : ve.r[2];
            vs.push_back(x);
        }
        drawVertices(vs, (flags & 1) != 0, ctx);
    }

    void lwpolyline(uint32_t rec, const Ent &e, const Ctx &ctx) {
        double constWidth = e.r[3];   // 43
        std::vector<Vertex> vs;
        const std::vector<Group> g = d_.groupsOf(rec);
        for (size_t k = 0; k < g.size(); k++) {
            const Group &x = g[k];
            if (x.code == 10 && (x.kind == GKind::Point || x.kind == GKind::Real)) {
                // A point group, or x alone with y following as group 20.
                vs.push_back({{x.v[0], x.kind == GKind::Point ? x.v[1] : 0}, constWidth, constWidth, 0});
            } else if (x.code == 20 && x.kind == GKind::Real && !vs.empty()) {
                vs.back().p.y = x.v[0];
            } else if (!vs.empty() && (x.code == 40 || x.code == 41 || x.code == 42)) {
                double v = Ent::real(x);
                if (x.code == 40) vs.back().startWidth = v;
                else if (x.code == 41) vs.back().endWidth = v;
                else vs.back().bulge = v;
            }
        }
        drawVertices(vs, (e.i70 & 1) != 0, ctx);
    }

    // One straight piece of a polyline with its widths at either end.
    struct Piece {
        Pt p0, p1;
        double w0, w1;
    };

    void drawVertices(const std::vector<Vertex> &vs, bool closed, const Ctx &ctx) {
        size_t n = vs.size();
        if (n < 2) return;
        size_t segs = closed ? n : n - 1;
        double scale = ctx.m.meanScale();
        double maxWidth = 0;
        for (size_t i = 0; i < segs; i++)
            maxWidth = std::max(maxWidth, std::max(vs[i].startWidth, vs[i].endWidth));
        bool wide = maxWidth > 0 && (sink_.pixel() == 0 || maxWidth * scale >= sink_.pixel());

        // Straight pieces, bulged segments cut into short ones.
        std::vector<Piece> pieces;
        pieces.reserve(segs);
        double rScale = ctx.m.maxScale();
        for (size_t i = 0; i < segs; i++) {
            const Vertex &a = vs[i], &b = vs[(i + 1) % n];
            double w0 = a.startWidth, w1 = a.endWidth;
            if (a.bulge == 0 || !std::isfinite(a.bulge) || samePt(a.p, b.p)) {
                pieces.push_back({a.p, b.p, w0, w1});
                continue;
            }
            // Arc through a and b, included angle 4 atan(bulge).
            double dx = b.p.x - a.p.x, dy = b.p.y - a.p.y, chord = std::hypot(dx, dy);
            double theta = 4 * std::atan(a.bulge);
            double r = chord / (2 * std::sin(std::fabs(theta) / 2));
            double h = r * std::cos(theta / 2);   // centre's distance from the chord
            double mx = (a.p.x + b.p.x) / 2, my = (a.p.y + b.p.y) / 2;
            double sgn = theta > 0 ? 1 : -1;
            Pt c{mx - sgn * h * dy / chord, my + sgn * h * dx / chord};
            double a0 = std::atan2(a.p.y - c.y, a.p.x - c.x);
            int k = sink_.arcSegments(r * rScale, std::fabs(theta));
            Pt prev = a.p;
            for (int s = 1; s <= k; s++) {
                double t = (double)s / k;
                Pt next = s == k ? b.p : Pt{c.x + r * std::cos(a0 + theta * t), c.y + r * std::sin(a0 + theta * t)};
                pieces.push_back({prev, next, w0 + (w1 - w0) * (t - 1.0 / k), w0 + (w1 - w0) * t});
                prev = next;
            }
        }

        if (!wide) {
            for (const Piece &p : pieces) stroke(ctx.m.apply(p.p0), ctx.m.apply(p.p1));
            return;
        }
        widePieces(pieces, closed, ctx);
    }

    // Wide pieces: each a quadrilateral, its long edges meeting the next
    // piece's in a mitre (as the host joins wide segments), or a bevel at
    // turns too sharp for one.
    void widePieces(std::vector<Piece> &all, bool closed, const Ctx &ctx) {
        std::vector<Piece> pieces;
        pieces.reserve(all.size());
        for (const Piece &p : all)
            if (!samePt(p.p0, p.p1)) pieces.push_back(p);
        size_t n = pieces.size();
        if (n == 0) return;
        double scale = ctx.m.meanScale(), widest = 0;
        for (const Piece &p : pieces) widest = std::max(widest, std::max(p.w0, p.w1) * scale);
        if (sink_.wideLines() && widest <= kNarrow) {
            narrowPieces(pieces, closed, ctx, scale);
            return;
        }
        struct Outline {
            Pt l0, l1, r0, r1;   // left and right corners at the start and the end
            Pt dir, normal;
        };
        std::vector<Outline> out(n);
        for (size_t i = 0; i < n; i++) {
            const Piece &p = pieces[i];
            double dx = p.p1.x - p.p0.x, dy = p.p1.y - p.p0.y, len = std::hypot(dx, dy);
            Outline &o = out[i];
            o.dir = {dx / len, dy / len};
            o.normal = {-o.dir.y, o.dir.x};
            double h0 = p.w0 / 2, h1 = p.w1 / 2;
            o.l0 = {p.p0.x + o.normal.x * h0, p.p0.y + o.normal.y * h0};
            o.r0 = {p.p0.x - o.normal.x * h0, p.p0.y - o.normal.y * h0};
            o.l1 = {p.p1.x + o.normal.x * h1, p.p1.y + o.normal.y * h1};
            o.r1 = {p.p1.x - o.normal.x * h1, p.p1.y - o.normal.y * h1};
        }
        std::vector<std::array<Pt, 3>> bevels;
        size_t joints = closed ? n : n - 1;
        for (size_t i = 0; i < joints; i++) {
            size_t j = (i + 1) % n;
            const Piece &p = pieces[i], &q = pieces[j];
            if (!samePt(p.p1, q.p0) || p.w1 <= 0 || q.w0 <= 0) continue;
            Outline &a = out[i], &b = out[j];
            double cross = a.dir.x * b.dir.y - a.dir.y * b.dir.x;
            double dot = a.dir.x * b.dir.x + a.dir.y * b.dir.y;
            if (std::fabs(cross) < 1e-9 && dot > 0) continue;   // straight on
            Pt lm, rm;
            double limit = 4 * std::max(p.w1, q.w0) / 2;
            if (meet(a.l0, a.l1, b.l0, b.l1, lm) && meet(a.r0, a.r1, b.r0, b.r1, rm) &&
                std::hypot(lm.x - p.p1.x, lm.y - p.p1.y) <= limit &&
                std::hypot(rm.x - p.p1.x, rm.y - p.p1.y) <= limit) {
                a.l1 = b.l0 = lm;
                a.r1 = b.r0 = rm;
            } else {
                bevels.push_back({p.p1, a.l1, b.l0});
                bevels.push_back({p.p1, a.r1, b.r0});
            }
        }
        for (size_t i = 0; i < n; i++) {
            const Outline &o = out[i];
            if (pieces[i].w0 <= 0 && pieces[i].w1 <= 0) {
                sink_.line(ctx.m.apply(pieces[i].p0), ctx.m.apply(pieces[i].p1));
                continue;
            }
            fillQuad(ctx.m.apply(o.l0), ctx.m.apply(o.l1), ctx.m.apply(o.r1), ctx.m.apply(o.r0));
        }
        for (auto &t : bevels) {
            Pt tri[3] = {ctx.m.apply(t[0]), ctx.m.apply(t[1]), ctx.m.apply(t[2])};
            sink_.polygon(tri, 3);
        }
    }

    // Narrow wide pieces, drawn by the sink directly; where a piece turns
    // sharply into the next, both ends are stretched to close the corner.
    void narrowPieces(const std::vector<Piece> &pieces, bool closed, const Ctx &ctx, double scale) {
        size_t n = pieces.size();
        auto turns = [&](size_t i, size_t j) {   // does piece i turn sharply into piece j?
            const Piece &p = pieces[i], &q = pieces[j];
            if (!samePt(p.p1, q.p0) || p.w1 <= 0 || q.w0 <= 0) return false;
            double ax = p.p1.x - p.p0.x, ay = p.p1.y - p.p0.y, bx = q.p1.x - q.p0.x, by = q.p1.y - q.p0.y;
            double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
            double cross = (ax * by - ay * bx) / (la * lb), dot = (ax * bx + ay * by) / (la * lb);
            return std::fabs(cross) > 0.5 || dot < 0;   // more than 30 degrees
        };
        for (size_t i = 0; i < n; i++) {
            const Piece &p = pieces[i];
            if (p.w0 <= 0 && p.w1 <= 0) {
                sink_.line(ctx.m.apply(p.p0), ctx.m.apply(p.p1));
                continue;
            }
            bool ext0 = (i > 0 || closed) && turns((i + n - 1) % n, i);
            bool ext1 = (i + 1 < n || closed) && turns(i, (i + 1) % n);
            sink_.wideLine(ctx.m.apply(p.p0), ctx.m.apply(p.p1), p.w0 * scale, p.w1 * scale, ext0, ext1);
        }
    }

    // Where the lines through a0-a1 and b0-b1 meet.
    static bool meet(const Pt &a0, const Pt &a1, const Pt &b0, const Pt &b1, Pt &x) {
        double d1x = a1.x - a0.x, d1y = a1.y - a0.y, d2x = b1.x - b0.x, d2y = b1.y - b0.y;
        double den = d1x * d2y - d1y * d2x;
        if (std::fabs(den) < 1e-12 * (std::fabs(d1x) + std::fabs(d1y)) * (std::fabs(d2x) + std::fabs(d2y)))
            return false;
        double t = ((b0.x - a0.x) * d2y - (b0.y - a0.y) * d2x) / den;
        x = {a0.x + t * d1x, a0.y + t * d1y};
        return std::isfinite(x.x) && std::isfinite(x.y);
    }

    void text(const Ent &e, const Ctx &ctx) {
        if (e.text == kNoString) return;
        const std::string &s = d_.str(e.text);
        if (s.empty()) return;
        const StyleInfo &st = styleInfo(e.style);
        double h = e.hasR[0] && e.r[0] > 0 ? e.r[0] : (st.height > 0 ? st.height : 0.2);
        double wf = e.hasR[1] && e.r[1] > 0 ? e.r[1] : (st.width > 0 ? st.width : 1);
        double rot = e.hasAngle[0] ? e.angle[0] : 0;
        double obl = e.hasAngle[1] ? e.angle[1] : st.oblique;
        int gen = e.has71 ? e.i71 : st.generation;
        if (!std::isfinite(h) || !std::isfinite(wf) || !std::isfinite(rot) || !std::isfinite(obl)) return;

        // A picture shows the first kTextMost bytes of a text (no CAD
        // program makes a longer one), cut where a character begins.
        if (s.size() > kTextMost) {
            size_t cut = kTextMost;
            while (cut > 0 && ((unsigned char)s[cut] & 0xC0) == 0x80) cut--;
            layoutText(st.face, std::string_view(s).substr(0, cut), shape_);
        } else {
            layoutText(st.face, s, shape_);
        }
        double adv = shape_.advance;
        if (adv <= 0) return;

        int hj = e.i72, vj = e.i73;
        Pt anchor = e.p[0];
        double ox = 0, oy = 0;   // alignment offsets, text units
        if ((hj == 3 || hj == 5) && e.has[1]) {
            // Aligned (height follows the width) and fit (width factor follows).
            double dx = e.p[1].x - e.p[0].x, dy = e.p[1].y - e.p[0].y, dist = std::hypot(dx, dy);
            if (dist > 0) {
                rot = std::atan2(dy, dx);
                if (hj == 3) h = dist / (adv * wf);
                else wf = dist / (adv * h);
            }
        } else if (hj != 0 || vj != 0) {
            if (e.has[1]) anchor = e.p[1];
            if (hj == 1 || hj == 4) ox = -adv / 2;
            else if (hj == 2) ox = -adv;
            if (hj == 4) oy = -0.5;
            else if (vj == 1) oy = shape_.descent;
            else if (vj == 2) oy = -0.5;
            else if (vj == 3) oy = -1;
        }
        // Text units -> text plane: width factor, obliquing about the
        // baseline, alignment, mirroring; then rotation and placing.
        Xform local;
        local.a = h * wf;
        local.c = h * std::tan(obl);
        local.d = h;
        local.e = ox * h * wf;
        local.f = oy * h;
        if (gen & 2) local = scaling(-1, 1).times(local);
        if (gen & 4) local = scaling(1, -1).times(local);
        Xform m = ctx.m.times(translation(anchor.x, anchor.y)).times(rotation(rot)).times(local);

        // Text too small to read is a bar through its middle.
        double px = sink_.pixel();
        if (px > 0 && h * ctx.m.maxScale() < 1.5 * px) {
            sink_.line(m.apply(0, 0.5), m.apply(adv, 0.5));
            return;
        }
        if (!st.face.font) {
            // No font file: the text's box.
            Pt c[4] = {m.apply(0, 0), m.apply(adv, 0), m.apply(adv, 1), m.apply(0, 1)};
            for (int k = 0; k < 4; k++) sink_.line(c[k], c[(k + 1) % 4]);
        }
        const auto &pts = shape_.points;
        const auto &starts = shape_.strokeStarts;
        for (size_t s2 = 0; s2 < starts.size(); s2++) {
            size_t from = starts[s2], to = s2 + 1 < starts.size() ? starts[s2 + 1] : pts.size();
            if (to - from == 1) {
                sink_.dot(m.apply(pts[from][0], pts[from][1]));
                continue;
            }
            Pt prev = m.apply(pts[from][0], pts[from][1]);
            for (size_t k = from + 1; k < to; k++) {
                Pt next = m.apply(pts[k][0], pts[k][1]);
                sink_.line(prev, next);
                prev = next;
            }
        }
    }

    static constexpr int kMaxDepth = 32;
    static constexpr size_t kTextMost = 1 << 16;
    static constexpr double kNarrow = 3;   // pixels: wide polylines up to this are drawn as wide lines

    const Drawing &d_;
    Sink &sink_;
    std::vector<int8_t> kinds_;   // by string id of the type name
    std::unordered_map<uint32_t, LayerInfo> layers_;
    std::unordered_map<uint32_t, StyleInfo> styles_;
    uint32_t lastLayer_ = kNoString - 1;
    const LayerInfo *lastInfo_ = nullptr;
    TextShape shape_;
    uint64_t visits_ = 0;
    uint64_t limit_;
    bool allLayers_ = false;   // draw whatever the layers say (for block boxes)
    std::unordered_map<uint32_t, Box> blockBoxes_;
};

} // namespace

bool walkModelSpace(const Drawing &d, Sink &sink, const Xform &toSink, uint64_t limit) {
    Ctx ctx;
    ctx.m = toSink;
    Walker w(d, sink, limit);
    w.walk(d.modelSpace, ctx);
    return !w.overLimit();
}

} // namespace preview
} // namespace platform
