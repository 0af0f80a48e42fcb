/*
 * write_plan.cpp - the DXF writer's first pass: what the file covers (its
 * extents), which layers and applications entities name, the handles of
 * every record the writer adds, and the view that shows the drawing.
 */
#include "platform/dxf/writer.h"

#include <algorithm>
#include <cmath>

#include "host/constants.h"

namespace platform {
namespace dxf {

void Writer::survey() {
    blockBoxes_.assign(d_.blocks.size(), Box());
    blockBoxState_.assign(d_.blocks.size(), 0);
    skipBlock_.assign(d_.blocks.size(), 0);

    if (r2000_) {
        for (const HatchInfo &h : d_.hatches) {
            if (h.insert >= d_.records.size() || d_.records[h.insert].erased) continue;
            if (h.loops.empty() || h.block < 0 || h.block >= (int32_t)d_.blocks.size()) continue;
            hatchByInsert_[h.insert] = &h;
            skipBlock_[(size_t)h.block] = 1;
        }
    }

    // A hatch block another INSERT also uses stays a block.
    if (!hatchByInsert_.empty()) {
        auto check = [&](uint32_t rec) {
            if (d_.records[rec].erased || hatchByInsert_.count(rec)) return;
            if (kindOf(rec) != EKind::Insert) return;
            auto it = d_.blockByName.find(upperName(d_.stringOf(rec, 2)));
            if (it != d_.blockByName.end() && it->second < skipBlock_.size())
                skipBlock_[it->second] = 0;
        };
        for (uint32_t rec : d_.modelSpace) check(rec);
        for (const BlockDef &b : d_.blocks)
            for (uint32_t rec : b.entities) check(rec);
    }

    Xform id;
    uint32_t lastLayer = UINT32_MAX;
    // The layers and the applications of extended data entities name.
    auto noteLayer = [&](const std::vector<Group> &gs) {
        for (size_t i = 1; i < gs.size(); i++) {
            const Group &g = gs[i];
            if (g.kind != GKind::Str) continue;
            if (g.code == 8 && g.s != lastLayer) {
                lastLayer = g.s;
                if (g.s >= usedLayers_.size()) usedLayers_.resize((size_t)g.s + 1024, 0);
                usedLayers_[g.s] = 1;
            } else if (g.code == 1001) {
                usedApps_.insert(g.s);
            }
        }
    };
    auto countLw = [&](const std::vector<Group> &gs) {
        if (r2000_ || gs.empty() || gs[0].kind != GKind::Str || kindOfId(gs[0].s) != EKind::Lwpolyline) return;
        for (size_t i = 1; i < gs.size(); i++)
            if (gs[i].code == 10) lwHandles_++;
        lwHandles_++;   // its SEQEND
    };
    std::vector<Group> &gs = entityGroups_;
    for (uint32_t rec : d_.modelSpace) {
        if (d_.records[rec].erased) continue;
        d_.groupsOf(rec, gs);
        countLw(gs);
        noteLayer(gs);
        if (intIn(gs, 67, 0) == 1) continue;   // paper space
        if (!hatchByInsert_.empty()) {
            auto it = hatchByInsert_.find(rec);
            if (it != hatchByInsert_.end() && skipBlock_[(size_t)it->second->block]) {
                // Written as a HATCH: it covers its boundary.
                for (const auto &loop : it->second->loops)
                    for (const auto &pt : loop) extents_.add(pt[0], pt[1], it->second->elevation);
                continue;
            }
        }
        addEntityExtents(rec, gs, id, extents_, 0);
    }
    for (size_t b = 0; b < d_.blocks.size(); b++) {
        for (uint32_t rec : d_.blocks[b].entities)
            if (!d_.records[rec].erased) {
                d_.groupsOf(rec, gs);
                noteLayer(gs);
                countLw(gs);
            }
    }

}

// Adds what an entity covers to box.
void Writer::addEntityExtents(uint32_t rec, const Xform &x, Box &box, int depth) {
    addEntityExtents(rec, d_.groupsOf(rec), x, box, depth);
}

void Writer::addEntityExtents(uint32_t rec, const std::vector<Group> &gs, const Xform &x, Box &box,
                              int depth) {
    EKind k = !gs.empty() && gs[0].kind == GKind::Str ? kindOfId(gs[0].s) : kindOfId(UINT32_MAX);
    auto addPt = [&](double px, double py, double pz) {
        box.add(x.a * px + x.b * py + x.tx, x.c * px + x.d * py + x.ty, x.sz * pz + x.tz);
    };
    auto pointOf = [&](int code, double p[3]) {
        const Group *g = groupIn(gs, code);
        if (!g || g->kind != GKind::Point) return false;
        p[0] = g->v[0];
        p[1] = g->v[1];
        p[2] = g->v[2];
        return true;
    };
    double p[3];
    if (k == EKind::Points) {
        for (size_t i = 1; i < gs.size(); i++)
            if (gs[i].kind == GKind::Point && gs[i].code >= 10 && gs[i].code <= 13)
                addPt(gs[i].v[0], gs[i].v[1], gs[i].v[2]);
        return;
    }
    if (k == EKind::Polyline) return;
    if (k == EKind::Vertex) {
        long f = intIn(gs, 70, 0);
        if ((f & 128) && !(f & 64)) return;   // face record of a polyface mesh
        if (pointOf(10, p)) addPt(p[0], p[1], p[2]);
        return;
    }
    if (k == EKind::Circle || k == EKind::Arc) {
        if (!pointOf(10, p)) return;
        double rad = std::fabs(d_.realOf(rec, 40, 0));
        double a0 = 0, a1 = 2 * PI;
        if (k == EKind::Arc) {
            a0 = d_.realOf(rec, 50, 0);
            a1 = d_.realOf(rec, 51, 0);
            if (!std::isfinite(a0) || !std::isfinite(a1)) return;
            a0 = std::fmod(a0, 2 * PI);
            if (a0 < 0) a0 += 2 * PI;
            a1 = std::fmod(a1, 2 * PI);
            if (a1 < 0) a1 += 2 * PI;
            if (a1 <= a0) a1 += 2 * PI;
        }
        addPt(p[0] + rad * std::cos(a0), p[1] + rad * std::sin(a0), p[2]);
        addPt(p[0] + rad * std::cos(a1), p[1] + rad * std::sin(a1), p[2]);
        for (int q = 0; q < 8; q++) {
            double a = q * PI / 2;
            if (a > a0 && a < a1) addPt(p[0] + rad * std::cos(a), p[1] + rad * std::sin(a), p[2]);
        }
        return;
    }
    if (k == EKind::Attdef) return;   // a definition inside a block, not drawn
    if (k == EKind::Text || k == EKind::Attrib || k == EKind::Shape) {
        if (!pointOf(10, p)) return;
        double h = d_.realOf(rec, 40, 0);
        double w = d_.realOf(rec, 41, 1);
        double rot = d_.realOf(rec, 50, 0);
        size_t n = k == EKind::Shape ? 1 : d_.stringOf(rec, 1).size();
        double len = (double)n * h * w * 0.8;
        double cs = std::cos(rot), sn = std::sin(rot);
        addPt(p[0], p[1], p[2]);
        addPt(p[0] + len * cs, p[1] + len * sn, p[2]);
        addPt(p[0] - h * sn, p[1] + h * cs, p[2]);
        addPt(p[0] + len * cs - h * sn, p[1] + len * sn + h * cs, p[2]);
        if (d_.intOf(rec, 72, 0) != 0 || d_.intOf(rec, 73, 0) != 0) {
            double q[3];
            if (pointOf(11, q)) addPt(q[0], q[1], q[2]);
        }
        return;
    }
    if (k == EKind::Insert) {
        auto it = d_.blockByName.find(upperName(d_.stringOf(rec, 2)));
        if (it == d_.blockByName.end() || depth > 16) return;
        const Box &bb = blockBox((int32_t)it->second, depth + 1);
        if (bb.empty()) return;
        if (!pointOf(10, p)) p[0] = p[1] = p[2] = 0;
        const BlockDef &bd = d_.blocks[it->second];
        double base[3] = {0, 0, 0};
        if (auto g = d_.find(bd.header, 10); g && g->kind == GKind::Point) {
            base[0] = g->v[0];
            base[1] = g->v[1];
            base[2] = g->v[2];
        }
        double sx = d_.realOf(rec, 41, 1), sy = d_.realOf(rec, 42, 1), szz = d_.realOf(rec, 43, 1);
        double rot = d_.realOf(rec, 50, 0);
        double cs = std::cos(rot), sn = std::sin(rot);
        long cols = std::max(1L, std::min(d_.intOf(rec, 70, 1), 32767L));
        long rows = std::max(1L, std::min(d_.intOf(rec, 71, 1), 32767L));
        double cdx = d_.realOf(rec, 44, 0), rdy = d_.realOf(rec, 45, 0);
        // Corners of the first and last element of an array.
        for (long ci : {0L, cols - 1}) {
            for (long ri : {0L, rows - 1}) {
                Xform in;   // block coordinates -> coordinates of the insert's owner
                double ox = ci * cdx, oy = ri * rdy;
                in.a = cs * sx;
                in.b = -sn * sy;
                in.c = sn * sx;
                in.d = cs * sy;
                in.tx = p[0] + cs * ox - sn * oy - (in.a * base[0] + in.b * base[1]);
                in.ty = p[1] + sn * ox + cs * oy - (in.c * base[0] + in.d * base[1]);
                in.sz = szz;
                in.tz = p[2] - szz * base[2];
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
        return;
    }
    if (k == EKind::Seqend || k == EKind::Block || k == EKind::Endblk) return;
    {
        // Kept as the file had it: the 10/20/30 coordinates it names.  (11
        // of MTEXT and ELLIPSE is a direction, not a place.)
        double cx = 0, cy = 0, cz = 0;
        int have = 0;
        // The first 10 of a HATCH is its elevation, not a place.
        bool skipFirst = typeRef(rec) == "HATCH";
        for (size_t i = 1; i < gs.size(); i++) {
            const Group &g = gs[i];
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

const Box &Writer::blockBox(int32_t b, int depth) {
    if (blockBoxState_[(size_t)b] != 0) return blockBoxes_[(size_t)b];   // done, or a cycle
    blockBoxState_[(size_t)b] = 1;
    Box box;
    Xform id;
    for (uint32_t rec : d_.blocks[(size_t)b].entities)
        if (!d_.records[rec].erased) addEntityExtents(rec, id, box, depth);
    blockBoxes_[(size_t)b] = box;
    blockBoxState_[(size_t)b] = 2;
    return blockBoxes_[(size_t)b];
}

void Writer::computeView() {
    uint32_t active = d_.tableEntry("VPORT", "*ACTIVE");
    if (active != UINT32_MAX) {
        double a = d_.realOf(active, 41, 1.5);
        if (std::isfinite(a) && a > 0) viewAspect_ = a;
    }
    viewCtr_[0] = hv_.viewctr[0];
    viewCtr_[1] = hv_.viewctr[1];
    viewHeight_ = hv_.viewsize > 0 && std::isfinite(hv_.viewsize) ? hv_.viewsize : 9;
    if (hv_.fitView && !extents_.empty()) {
        double w = extents_.hi[0] - extents_.lo[0];
        double h = extents_.hi[1] - extents_.lo[1];
        viewCtr_[0] = extents_.lo[0] + w / 2;
        viewCtr_[1] = extents_.lo[1] + h / 2;
        double size = std::max(h, w / viewAspect_) * 1.05;
        if (!(size > 0) || !std::isfinite(size)) size = 1;
        viewHeight_ = size;
    }
}

// ---------------------------------------------------------------- plan

// Decides every record the writer adds and gives each its handle, so that
// $HANDSEED is known when the header is written.
void Writer::plan() {
    auto missing = [&](const char *table, const char *name) {
        return d_.tableEntry(table, name) == UINT32_MAX;
    };
    auto want = [&](int slot, const char *table, const char *name) {
        if (missing(table, name)) extras_[slot].push_back({name, newHandle()});
    };
    if (missing("VPORT", "*ACTIVE")) activeVport_ = newHandle();
    if (r2000_) {
        want(1, "LTYPE", "BYBLOCK");
        want(1, "LTYPE", "BYLAYER");
    }
    want(1, "LTYPE", "CONTINUOUS");
    want(2, "LAYER", "0");
    // Layers entities name that the table lacks (a loaded file may hold
    // such entities): in the order of their names' first use.
    std::vector<uint32_t> ids;
    for (size_t id = 0; id < usedLayers_.size(); id++)
        if (usedLayers_[id]) ids.push_back((uint32_t)id);
    std::unordered_set<std::string> added = {"0"};
    for (uint32_t id : ids) {
        const std::string &n = d_.str(id);
        if (n.empty() || d_.tableEntry("LAYER", n) != UINT32_MAX) continue;
        if (!added.insert(upperName(n)).second) continue;
        extraLayers_.push_back({n, newHandle()});
    }
    want(3, "STYLE", "STANDARD");
    want(6, "APPID", "ACAD");
    // Applications whose extended data entities carry must be registered.
    std::vector<uint32_t> apps(usedApps_.begin(), usedApps_.end());
    std::sort(apps.begin(), apps.end());
    for (uint32_t id : apps) {
        const std::string &n = d_.str(id);
        if (n.empty() || upperName(n) == "ACAD" || d_.tableEntry("APPID", n) != UINT32_MAX) continue;
        extras_[6].push_back({n, newHandle()});
    }
    want(7, "DIMSTYLE", "STANDARD");

    // Vertices of LWPOLYLINEs written as POLYLINEs take the handles from
    // here on.
    {
        uint64_t n = lwHandles_;
        lwHandles_ = next_;
        next_ += n;
    }

    // Layout blocks.
    for (size_t b = 0; b < d_.blocks.size(); b++) {
        if (d_.blocks[b].endblk == UINT32_MAX || d_.records[d_.blocks[b].header].erased) continue;
        if (msBlock_ < 0 && isLayoutBlockName(d_.blocks[b].name, false)) msBlock_ = (int32_t)b;
        if (psBlock_ < 0 && isLayoutBlockName(d_.blocks[b].name, true)) psBlock_ = (int32_t)b;
    }
    if (msBlock_ < 0) {
        msBegin_ = newHandle();
        msEnd_ = newHandle();
    }
    if (psBlock_ < 0) {
        psBegin_ = newHandle();
        psEnd_ = newHandle();
    }
    if (!r2000_) return;

    // Release 2000: table heads, block records, objects.
    int slot = 0;
    for (const char *name : kStandardTables) {
        const Table *t = nullptr;
        for (const Table &tt : d_.tables)
            if (tt.name == name) t = &tt;
        uint64_t h = 0;
        if (t)
            for (const Group &g : t->headerExtra)
                if (g.code == 5 && g.kind == GKind::Str) parseHex(d_.str(g.s), h);
        tableHandle_[slot++] = h ? h : newHandle();
    }
    {
        const Table *t = nullptr;
        for (const Table &tt : d_.tables)
            if (tt.name == "BLOCK_RECORD") t = &tt;
        uint64_t h = 0;
        if (t)
            for (const Group &g : t->headerExtra)
                if (g.code == 5 && g.kind == GKind::Str) parseHex(d_.str(g.s), h);
        blockRecordTable_ = h ? h : newHandle();
    }
    auto recordHandle = [&](const std::string &name) -> uint64_t {
        uint32_t r = d_.tableEntry("BLOCK_RECORD", name);
        return r != UINT32_MAX ? d_.handleOf(r) : newHandle();
    };
    msRecord_ = recordHandle("*Model_Space");
    psRecord_ = recordHandle("*Paper_Space");
    blockRecordHandle_.assign(d_.blocks.size(), 0);
    for (size_t b = 0; b < d_.blocks.size(); b++) {
        if ((int32_t)b == msBlock_) blockRecordHandle_[b] = msRecord_;
        else if ((int32_t)b == psBlock_) blockRecordHandle_[b] = psRecord_;
        else if (!skipBlock_[b]) blockRecordHandle_[b] = recordHandle(d_.blocks[b].name);
    }
    ownObjects_ = true;
    for (const RawSection &s : d_.extraSections)
        if (s.name == "OBJECTS") ownObjects_ = false;
    for (const Table &t : d_.tables) {
        bool standard = t.name == "BLOCK_RECORD";
        for (const char *name : kStandardTables)
            if (t.name == name) standard = true;
        if (!standard) otherTableHandle_[&t] = newHandle();
    }
    if (ownObjects_) {
        rootDict_ = newHandle();
        groupDict_ = newHandle();
        layoutDict_ = newHandle();
        msLayout_ = newHandle();
        psLayout_ = newHandle();
    }
}

} // namespace dxf
} // namespace platform
