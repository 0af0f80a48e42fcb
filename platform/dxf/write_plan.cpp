/*
 * write_plan.cpp - the DXF writer's first pass: what the file covers (its
 * extents), which layers and applications entities name, the handles of
 * every record the writer adds, and the view that shows the drawing.
 */
#include "platform/dxf/writer.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace dxf {

void Writer::survey() {
    skipBlock_.assign(d_.blocks.size(), 0);

    if (r2000_) {
        for (const HatchInfo &h : d_.hatches) {
            if (h.insert >= d_.records.size() || d_.records[h.insert].erased) continue;
            if (h.loops.empty() || h.block < 0 || h.block >= (int32_t)d_.blocks.size()) continue;
            if (!hatchAsEntity(h)) continue;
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

    ExtentsWalker extents(d_);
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
    bool hatchesAsHatch = false;   // extents other than the database's own
    for (uint32_t rec : d_.modelSpace) {
        if (d_.records[rec].erased) continue;
        d_.groupsOf(rec, gs);
        countLw(gs);
        noteLayer(gs);
        if (intIn(gs, 67, 0) == 1) continue;   // paper space
        if (!hatchByInsert_.empty()) {
            auto it = hatchByInsert_.find(rec);
            if (it != hatchByInsert_.end() && skipBlock_[(size_t)it->second->block]) {
                // Written as a HATCH: it covers its boundary (the database,
                // ZOOM and the preview see the insert of its lines' block).
                for (const auto &loop : it->second->loops)
                    for (const auto &pt : loop) extents_.add(pt[0], pt[1], it->second->elevation);
                hatchesAsHatch = true;
                continue;
            }
        }
        extents.addEntity(rec, gs, extents_);
    }
    if (!hatchesAsHatch) rememberModelSpaceExtents(d_, extents_);
    for (size_t b = 0; b < d_.blocks.size(); b++) {
        for (uint32_t rec : d_.blocks[b].entities)
            if (!d_.records[rec].erased) {
                d_.groupsOf(rec, gs);
                noteLayer(gs);
                countLw(gs);
            }
    }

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
