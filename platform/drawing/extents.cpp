/*
 * extents.cpp - what entity records cover (see extents.h).
 */
#include "platform/drawing/extents.h"

#include <algorithm>
#include <cmath>

#include "host/constants.h"

namespace platform {

// Measures what drawing entities cover by adding their extreme points to a box. addEntity sorts
// each record by its type name and adds points directly; an INSERT goes through addInsert to
// blockBox, which walks the block's records with addEntity again and keeps one box per block.
// Records must arrive in drawing order, because VERTEX and SEQEND rely on the polyline state left
// by the records before them. modelSpaceExtents runs one walker over the whole model space and
// remembers the result under the drawing's digest.
ExtentsWalker::ExtentsWalker(const Drawing &d)
    : d_(d), blockBoxes_(d.blocks.size()), blockBoxState_(d.blocks.size(), 0) {}

// With own_ set, the record is unpacked through it into scratch_ and searched in order; otherwise
// the drawing does the lookup. The group is copied into g, so a later call may overwrite scratch_
// without harm to the caller.
bool ExtentsWalker::findGroup(uint32_t rec, int code, Group &g) {
    if (!own_) {
        auto f = d_.find(rec, code);
        if (f) g = *f;
        return f.has_value();
    }
    d_.groupsOf(rec, scratch_, *own_);
    for (const Group &x : scratch_)
        if (x.code == code) {
            g = x;
            return true;
        }
    return false;
}

// A group of an unsuitable kind gives the default just as a missing one does. A point yields its
// x.
double ExtentsWalker::realOf(uint32_t rec, int code, double dflt) {
    Group g;
    if (!findGroup(rec, code, g)) return dflt;
    if (g.kind == GKind::Real || g.kind == GKind::Point) return g.v[0];
    if (g.kind == GKind::Short || g.kind == GKind::Long) return (double)g.i;
    return dflt;
}

// A real is truncated toward zero, so 2.9 reads as 2. Unlike realOf, a point gives the default.
long ExtentsWalker::intOf(uint32_t rec, int code, long dflt) {
    Group g;
    if (!findGroup(rec, code, g)) return dflt;
    if (g.kind == GKind::Short || g.kind == GKind::Long) return (long)g.i;
    if (g.kind == GKind::Real) return (long)g.v[0];
    return dflt;
}

std::string ExtentsWalker::stringOf(uint32_t rec, int code) {
    Group g;
    return findGroup(rec, code, g) && g.kind == GKind::Str ? d_.str(g.s) : std::string();
}

// Compares the bare file name, without regard to case: "fonts/monotxt.shx" becomes "MONOTXT". The
// directory is cut before the extension, so a dot in a directory name cannot shorten the result.
bool isMonospacedFont(std::string_view shxFont) {
    size_t cut = shxFont.find_last_of("/\\:");
    std::string_view base = cut == std::string_view::npos ? shxFont : shxFont.substr(cut + 1);
    size_t dot = base.rfind('.');
    if (dot != std::string_view::npos) base = base.substr(0, dot);
    return upperName(base) == "MONOTXT";
}

// The advance of a character of a TEXT or ATTRIB, by the font of its style
// (7, STANDARD when it names none).
double ExtentsWalker::charWidth(const std::vector<Group> &gs) {
    const Group *g = nullptr;
    for (const Group &x : gs)
        if (x.code == 7) {
            g = &x;
            break;
        }
    // UINT32_MAX stands for "no style named" and is also the cache key for that case, so STANDARD
    // is looked up once for all such texts. A style missing from the table gets the ordinary
    // width.
    uint32_t id = g && g->kind == GKind::Str ? g->s : UINT32_MAX;
    auto it = charWidths_.find(id);
    if (it != charWidths_.end()) return it->second;
    uint32_t style = d_.tableEntry("STYLE", id == UINT32_MAX ? std::string("STANDARD") : d_.str(id));
    double w = style != UINT32_MAX && isMonospacedFont(stringOf(style, 3)) ? kMonospacedCharWidth
                                                                              : kTextCharWidth;
    charWidths_.emplace(id, w);
    return w;
}

// Two caches spare the string comparisons: the last id answers runs of the same type, and kinds_
// answers ids seen earlier. A type name not in the list becomes Kept, which addEntity measures by
// its 10/20/30 coordinates.
ExtentsWalker::Kind ExtentsWalker::kindOfId(uint32_t id) {
    if (id == UINT32_MAX) {
        lastKindId_ = UINT32_MAX;
        return Kind::Kept;
    }
    if (id == lastKindId_) return lastKind_;
    auto it = kinds_.find(id);
    if (it == kinds_.end()) {
        const std::string &t = d_.str(id);
        Kind k = Kind::Kept;
        if (t == "LINE" || t == "POINT" || t == "SOLID" || t == "TRACE" || t == "3DFACE") k = Kind::Points;
        else if (t == "CIRCLE") k = Kind::Circle;
        else if (t == "ARC") k = Kind::Arc;
        else if (t == "TEXT") k = Kind::Text;
        else if (t == "ATTRIB") k = Kind::Attrib;
        else if (t == "ATTDEF") k = Kind::Attdef;
        else if (t == "SHAPE") k = Kind::Shape;
        else if (t == "INSERT") k = Kind::Insert;
        else if (t == "POLYLINE") k = Kind::Polyline;
        else if (t == "VERTEX") k = Kind::Vertex;
        else if (t == "SEQEND") k = Kind::Seqend;
        else if (t == "BLOCK") k = Kind::Block;
        else if (t == "ENDBLK") k = Kind::Endblk;
        else if (t == "LWPOLYLINE") k = Kind::Lwpolyline;
        it = kinds_.emplace(id, k).first;
    }
    lastKindId_ = id;
    lastKind_ = it->second;
    return lastKind_;
}

// Groups may be passed already unpacked; with null they are unpacked here into the buffer of this
// depth. x carries the entity's coordinates into those of box. Depth 0 is the top level, the only
// one at which notes_ is written.
void ExtentsWalker::addEntity(uint32_t rec, const std::vector<Group> *groups, const Xform &x,
                              Extents &box, int depth) {
    // One buffer per depth of nested inserts (a deque keeps the outer ones in place).
    while (groups_.size() <= (size_t)depth) groups_.emplace_back();
    if (!groups) {
        if (own_) d_.groupsOf(rec, groups_[(size_t)depth], *own_);
        else d_.groupsOf(rec, groups_[(size_t)depth]);
        groups = &groups_[(size_t)depth];
    }
    const std::vector<Group> &gs = *groups;
    Kind k = kindOfId(!gs.empty() && gs[0].kind == GKind::Str ? gs[0].s : UINT32_MAX);
    // Places a point through x: a to d turn and scale x and y together, while z is only scaled and
    // shifted.
    auto addPt = [&](double px, double py, double pz) {
        box.add(x.a * px + x.b * py + x.tx, x.c * px + x.d * py + x.ty, x.sz * pz + x.tz);
    };
    auto pointOf = [&](int code, double p[3]) {
        const Group *g = nullptr;
        for (const Group &x : gs)
            if (x.code == code) {
                g = &x;
                break;
            }
        if (!g || g->kind != GKind::Point) return false;
        p[0] = g->v[0];
        p[1] = g->v[1];
        p[2] = g->v[2];
        return true;
    };
    // Values of the unpacked groups, as Drawing::realOf and intOf give them.
    auto realIn = [&](int code, double dflt) {
        for (const Group &x : gs)
            if (x.code == code) {
                if (x.kind == GKind::Real || x.kind == GKind::Point) return x.v[0];
                if (x.kind == GKind::Short || x.kind == GKind::Long) return (double)x.i;
                return dflt;
            }
        return dflt;
    };
    auto intIn = [&](int code, long dflt) {
        for (const Group &x : gs)
            if (x.code == code) {
                if (x.kind == GKind::Short || x.kind == GKind::Long) return (long)x.i;
                if (x.kind == GKind::Real) return (long)x.v[0];
                return dflt;
            }
        return dflt;
    };
    auto textLength = [&]() -> size_t {
        for (const Group &x : gs)
            if (x.code == 1) return x.kind == GKind::Str ? d_.str(x.s).size() : 0;
        return 0;
    };
    double p[3];
    if (k == Kind::Points) {
        for (size_t i = 1; i < gs.size(); i++)
            if (gs[i].kind == GKind::Point && gs[i].code >= 10 && gs[i].code <= 13)
                addPt(gs[i].v[0], gs[i].v[1], gs[i].v[2]);
        return;
    }
    if (k == Kind::Polyline) {
        // Notes cover the top-level vertices before the first POLYLINE or SEQEND. Once reset is
        // set, later vertices are no longer noted.
        if (notes_ && depth == 0 && !notes_->reset) notes_->reset = true;
        polyline_ = PolylineWalk();
        polyline_.closed = (intIn(70, 0) & 1) != 0;
        return;
    }
    if (k == Kind::Vertex) {
        long f = 0;
        double bulge = 0;
        for (const Group &g : gs) {
            // The first non-zero 70 wins, whereas for 42 the last finite value wins.
            if (g.code == 70 && f == 0)
                f = g.kind == GKind::Real ? (long)g.v[0] : g.kind == GKind::Str ? 0 : (long)g.i;
            if (g.code == 42 && g.kind == GKind::Real && std::isfinite(g.v[0])) bulge = g.v[0];
        }
        if ((f & 128) && !(f & 64)) return;   // face record of a polyface mesh
        if (!pointOf(10, p)) return;
        addPt(p[0], p[1], p[2]);
        if (notes_ && depth == 0 && !notes_->reset) {
            if (notes_->vertices++ == 0) std::copy(p, p + 3, notes_->first);
            std::copy(p, p + 3, notes_->last);
            notes_->lastBulge = bulge;
        }
        // A bulge belongs to the segment that starts at its vertex, so it can be used only when
        // the next vertex arrives. prevBulge must therefore be read before it is overwritten
        // below. Straight segments need nothing more, since both ends are already in the box.
        PolylineWalk &w = polyline_;
        if (!w.haveFirst) {
            std::copy(p, p + 3, w.first);
            w.haveFirst = true;
        } else if (w.prevBulge != 0) {
            addBulge(w.prev, p, w.prevBulge, x, box);
        }
        std::copy(p, p + 3, w.prev);
        w.prevBulge = bulge;
        return;
    }
    if (k == Kind::Seqend) {
        if (notes_ && depth == 0 && !notes_->reset) notes_->reset = notes_->resetBySeqend = true;
        PolylineWalk &w = polyline_;
        // The closing segment runs from the last vertex back to the first with the last vertex's
        // bulge. A straight one adds nothing new.
        if (w.closed && w.haveFirst && w.prevBulge != 0) addBulge(w.prev, w.first, w.prevBulge, x, box);
        polyline_ = PolylineWalk();
        return;
    }
    if (k == Kind::Circle || k == Kind::Arc) {
        if (!pointOf(10, p)) return;
        double rad = std::fabs(realIn(40, 0));
        double a0 = 0, a1 = 2 * PI;
        if (k == Kind::Arc) {
            a0 = realIn(50, 0);
            a1 = realIn(51, 0);
            if (!std::isfinite(a0) || !std::isfinite(a1)) return;
            // Brings both angles into one turn and then puts the end after the start, so that a1
            // lies below 4 PI. An arc from 3 PI/2 to PI/2 ends at 5 PI/2, and the loop below finds
            // 2 PI inside it, the rightmost point. Equal angles give a full circle.
            a0 = std::fmod(a0, 2 * PI);
            if (a0 < 0) a0 += 2 * PI;
            a1 = std::fmod(a1, 2 * PI);
            if (a1 < 0) a1 += 2 * PI;
            if (a1 <= a0) a1 += 2 * PI;
        }
        addPt(p[0] + rad * std::cos(a0), p[1] + rad * std::sin(a0), p[2]);
        addPt(p[0] + rad * std::cos(a1), p[1] + rad * std::sin(a1), p[2]);
        // An arc reaches its extremes at its ends or where it crosses an axis direction. Eight
        // quarter turns, 0 to 7 PI/2, cover every crossing below 4 PI.
        for (int q = 0; q < 8; q++) {
            double a = q * PI / 2;
            if (a > a0 && a < a1) addPt(p[0] + rad * std::cos(a), p[1] + rad * std::sin(a), p[2]);
        }
        return;
    }
    if (k == Kind::Attdef) return;   // a definition inside a block, not drawn
    if (k == Kind::Text || k == Kind::Attrib || k == Kind::Shape) {
        if (!pointOf(10, p)) return;
        double h = realIn(40, 0);
        double w = realIn(41, 1);
        double rot = realIn(50, 0);
        size_t n = k == Kind::Shape ? 1 : textLength();
        // The width is an estimate: string length in bytes times height, width factor and the
        // font's advance. A shape counts as one character.
        double len = (double)n * h * w * (k == Kind::Shape ? kTextCharWidth : charWidth(gs));
        double cs = std::cos(rot), sn = std::sin(rot);
        // Four corners of the text's rectangle, turned by rot about the insertion point: start and
        // end of the baseline, then the same two raised by the height.
        addPt(p[0], p[1], p[2]);
        addPt(p[0] + len * cs, p[1] + len * sn, p[2]);
        addPt(p[0] - h * sn, p[1] + h * cs, p[2]);
        addPt(p[0] + len * cs - h * sn, p[1] + len * sn + h * cs, p[2]);
        // The alignment point 11 counts only when 72 or 73 asks for a justification.
        if (intIn(72, 0) != 0 || intIn(73, 0) != 0) {
            double q[3];
            if (pointOf(11, q)) addPt(q[0], q[1], q[2]);
        }
        return;
    }
    if (k == Kind::Insert) {
        if (!pointOf(10, p)) p[0] = p[1] = p[2] = 0;
        addInsert(rec, p, x, box, depth);
        return;
    }
    if (k == Kind::Block || k == Kind::Endblk) return;
    {
        // Kept as the file had it: the 10/20/30 coordinates it names.  (11
        // of MTEXT and ELLIPSE is a direction, not a place.)
        double cx = 0, cy = 0, cz = 0;
        int have = 0;
        // The first 10 of a HATCH is its elevation, not a place.
        bool skipFirst = !gs.empty() && gs[0].kind == GKind::Str && d_.str(gs[0].s) == "HATCH";
        for (size_t i = 1; i < gs.size(); i++) {
            const Group &g = gs[i];
            // The 20 and 30 that follow the skipped 10 are ignored too, because have is still 0
            // then.
            if (skipFirst && g.code == 10) {
                skipFirst = false;
                continue;
            }
            if (g.code == 10 && g.kind == GKind::Point) {
                addPt(g.v[0], g.v[1], g.v[2]);
                continue;
            }
            if (g.kind != GKind::Real) continue;
            if (g.code == 10) {
                // A new 10 completes the point before it, as its 20 and 30 come later; the last
                // point is added after the loop. The values 10=5, 20=7, 10=9 give (5,7,0) and then
                // (9,0,0).
                if (have) addPt(cx, cy, cz);
                cx = g.v[0];
                cy = cz = 0;
                have = 1;
            } else if (g.code == 20 && have) {
                cy = g.v[0];
            } else if (g.code == 30 && have) {
                cz = g.v[0];
            }
        }
        if (have) addPt(cx, cy, cz);
    }
}

// The arc from a to b with the bulge (tan of a quarter of its angle):
// its points at the axes' extremes between its ends.
void ExtentsWalker::addBulge(const double a[3], const double b[3], double bulge, const Xform &x, Extents &box) {
    double dx = b[0] - a[0], dy = b[1] - a[1], chord = std::hypot(dx, dy);
    if (!(chord > 0) || !std::isfinite(bulge)) return;
    // For a bulge of 1 from (0,0) to (2,0), theta is PI, r is 1 and the centre is (1,0); the loop
    // then adds the low point (1,-1). Beyond a half turn h becomes negative, which moves the
    // centre to the other side of the chord.
    double theta = 4 * std::atan(bulge);
    double r = chord / (2 * std::sin(std::fabs(theta) / 2));
    double h = r * std::cos(theta / 2);   // centre's distance from the chord
    double sgn = theta > 0 ? 1 : -1;
    double cx = (a[0] + b[0]) / 2 - sgn * h * dy / chord, cy = (a[1] + b[1]) / 2 + sgn * h * dx / chord;
    double a0 = std::atan2(a[1] - cy, a[0] - cx);
    // Counter-clockwise from the start through theta (negative: clockwise).
    double from = theta > 0 ? a0 : a0 + theta, to = theta > 0 ? a0 + theta : a0;
    // The start angle lies within PI of zero and theta within 2 PI, so the arc stays inside 3 PI
    // either way, and -4 PI to 4 PI is ample.
    for (int q = -8; q <= 8; q++) {
        double ang = q * PI / 2;
        if (ang > from && ang < to)
            box.add(x.a * (cx + r * std::cos(ang)) + x.b * (cy + r * std::sin(ang)) + x.tx,
                    x.c * (cx + r * std::cos(ang)) + x.d * (cy + r * std::sin(ang)) + x.ty, x.sz * a[2] + x.tz);
    }
}

// Adds what an INSERT at p (its 10, owner coordinates) covers: its
// block's box placed by the insert, at the first and last element of an
// array.
void ExtentsWalker::addInsert(uint32_t rec, const double p[3], const Xform &x, Extents &box, int depth) {
    auto addPt = [&](double px, double py, double pz) {
        box.add(x.a * px + x.b * py + x.tx, x.c * px + x.d * py + x.ty, x.sz * pz + x.tz);
    };
    auto it = d_.blockByName.find(upperName(stringOf(rec, 2)));
    // An unknown block adds nothing, and the depth limit ends very deep nesting.
    if (it == d_.blockByName.end() || depth > 16) return;
    const Extents &bb = blockBox((int32_t)it->second, depth + 1);
    if (bb.empty()) return;
    const BlockDef &bd = d_.blocks[it->second];
    double base[3] = {0, 0, 0};
    if (Group g; findGroup(bd.header, 10, g) && g.kind == GKind::Point) {
        base[0] = g.v[0];
        base[1] = g.v[1];
        base[2] = g.v[2];
    }
    double sx = realOf(rec, 41, 1), sy = realOf(rec, 42, 1), szz = realOf(rec, 43, 1);
    double rot = realOf(rec, 50, 0);
    double cs = std::cos(rot), sn = std::sin(rot);
    // Clamping to at least 1 keeps cols - 1 and rows - 1 from going negative, so a count of 0 acts
    // as a single element.
    long cols = std::max(1L, std::min(intOf(rec, 70, 1), 32767L));
    long rows = std::max(1L, std::min(intOf(rec, 71, 1), 32767L));
    double cdx = realOf(rec, 44, 0), rdy = realOf(rec, 45, 0);
    // Corners of the first and last element of an array.
    for (long ci : {0L, cols - 1}) {
        for (long ri : {0L, rows - 1}) {
            Xform in;   // block coordinates -> coordinates of the insert's owner
            double ox = ci * cdx, oy = ri * rdy;
            in.a = cs * sx;
            in.b = -sn * sy;
            in.c = sn * sx;
            in.d = cs * sy;
            // Subtracting the transformed base point makes it land on the insertion point. With
            // scale 2, no rotation, base x 1 and p x 10, tx is 8 and block x 1 maps to 2 + 8 = 10.
            // Array spacing is rotated but not scaled.
            in.tx = p[0] + cs * ox - sn * oy - (in.a * base[0] + in.b * base[1]);
            in.ty = p[1] + sn * ox + cs * oy - (in.c * base[0] + in.d * base[1]);
            in.sz = szz;
            in.tz = p[2] - szz * base[2];
            // The bits of k pick low or high per axis; 5 means high x, low y, high z. All eight
            // corners are needed, as rotation or a negative scale can make any of them the
            // extreme. The result may exceed the true outline: a unit circle's box turned 45
            // degrees reaches 1.414.
            for (int k = 0; k < 8; k++) {
                double bx = k & 1 ? bb.hi[0] : bb.lo[0];
                double by = k & 2 ? bb.hi[1] : bb.lo[1];
                double bz = k & 4 ? bb.hi[2] : bb.lo[2];
                double ux = in.a * bx + in.b * by + in.tx;
                double uy = in.c * bx + in.d * by + in.ty;
                double uz = in.sz * bz + in.tz;
                addPt(ux, uy, uz);
            }
        }
    }
}

const Extents &ExtentsWalker::blockBox(int32_t b, int depth) {
    if (blockBoxState_[(size_t)b] != 0) return blockBoxes_[(size_t)b];   // done, or a cycle
    // Marked before the walk, so a block that inserts itself, directly or through others, gets the
    // stored box back instead of recursing without end.
    blockBoxState_[(size_t)b] = 1;
    Extents box;
    Xform id;
    // The block's own polylines must not disturb one that is open in the owner, so the state is
    // set aside and put back after the walk.
    PolylineWalk outer = polyline_;
    polyline_ = PolylineWalk();
    for (uint32_t rec : d_.blocks[(size_t)b].entities)
        if (!d_.records[rec].erased) addEntity(rec, nullptr, id, box, depth);
    polyline_ = outer;
    blockBoxes_[(size_t)b] = box;
    blockBoxState_[(size_t)b] = 2;
    return blockBoxes_[(size_t)b];
}

namespace {

// The last extents measured, and the digest of the drawing they belong to.
struct ExtentsMemo {
    bool valid = false;
    uint64_t digest = 0;
    Extents box;
} memo;

} // namespace

// Lets a caller that already has the box spare modelSpaceExtents its walk. The box must match d as
// it is now, because the digest is taken here.
void rememberModelSpaceExtents(const Drawing &d, const Extents &box) {
    memo.valid = true;
    memo.digest = d.digest();
    memo.box = box;
}

Extents modelSpaceExtents(const Drawing &d) {
    uint64_t digest = d.digest();
    if (memo.valid && memo.digest == digest) return memo.box;
    // One walker serves the whole loop: it carries the open polyline from record to record and
    // reuses block boxes and font widths.
    ExtentsWalker w(d);
    Extents box;
    std::vector<Group> gs;
    for (uint32_t rec : d.modelSpace) {
        if (d.records[rec].erased) continue;
        d.groupsOf(rec, gs);
        bool paper = false;
        for (const Group &g : gs)
            if (g.code == 67) {
                // Only the first 67 counts, and only the value 1 means paper space; a real is
                // truncated first, and a string or point leaves the entity in model space.
                paper = g.kind == GKind::Real ? (long)g.v[0] == 1
                                              : g.kind != GKind::Str && g.kind != GKind::Point && g.i == 1;
                break;
            }
        if (!paper) w.addEntity(rec, gs, box);
    }
    // An empty box is remembered as well, so an empty drawing is not walked again while its digest
    // stays the same.
    memo.valid = true;
    memo.digest = digest;
    memo.box = box;
    return box;
}

} // namespace platform
