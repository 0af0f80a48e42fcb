/*
 * write_plan.cpp - the DXF writer's first pass: what the file covers (its
 * extents), which layers and applications entities name, the handles of
 * every record the writer adds, and the view that shows the drawing.
 */
#include "platform/dxf/writer.h"

#include <algorithm>
#include <cmath>
#include <sched.h>
#include <system_error>
#include <thread>
#include <utility>

namespace platform {

WriterThreads writerThreads;

namespace dxf {

// The parts of the writer's survey that are walked at once: whatever one
// range of model space found.
struct Writer::SurveyPart {
    size_t from = 0, to = 0;   // indices into model space
    bool walked = true;        // false: left for the walk in turn
    Extents box;
    std::vector<char> layers;  // by string id: a layer name entities use
    std::vector<uint32_t> apps;   // string ids of application names (1001), once each
    uint64_t lw = 0;           // release 12: handles the LWPOLYLINEs need
    bool hatchesAsHatch = false;
    ExtentsWalker::RangeStart start;
    ExtentsWalker::PolylineWalk end;   // the polyline state after the range

    // What the records before each chunk start of the range left, as far
    // as the range knows (Writer::ChunkStart): parentSeen false, the
    // layer is what the ranges before leave.
    struct Seen {
        bool parentSeen;
        uint32_t parentLayer;
        uint64_t lw;
    };
    std::vector<Seen> chunkStarts;
    bool parentSeen = false;           // a POLYLINE or INSERT was met
    uint32_t parentLayer = UINT32_MAX; // the layer of the last one met

    uint32_t lastLayer = UINT32_MAX, lastType = UINT32_MAX;
    int lastTypeKind = 0;   // 1 LWPOLYLINE, 2 POLYLINE or INSERT
    // The layers and the applications of extended data an entity names,
    // and the handles a release 12 file gives an LWPOLYLINE's vertices.
    void note(const std::vector<Group> &gs, const Drawing &d, bool r2000) {
        for (size_t i = 1; i < gs.size(); i++) {
            const Group &g = gs[i];
            if (g.kind != GKind::Str) continue;
            if (g.code == 8 && g.s != lastLayer) {
                lastLayer = g.s;
                if (g.s >= layers.size()) layers.resize((size_t)g.s + 1024, 0);
                layers[g.s] = 1;
            } else if (g.code == 1001) {
                if (std::find(apps.begin(), apps.end(), g.s) == apps.end()) apps.push_back(g.s);
            }
        }
        if (gs.empty() || gs[0].kind != GKind::Str) return;
        if (gs[0].s != lastType) {
            lastType = gs[0].s;
            const std::string &t = d.str(gs[0].s);
            lastTypeKind = t == "LWPOLYLINE" ? 1 : t == "POLYLINE" || t == "INSERT" ? 2 : 0;
        }
        if (lastTypeKind == 2) {
            // The layer its VERTEX, ATTRIB and SEQEND records inherit.
            parentSeen = true;
            parentLayer = UINT32_MAX;
            for (const Group &g : gs)
                if (g.code == 8) {
                    if (g.kind == GKind::Str) parentLayer = g.s;
                    break;
                }
        }
        if (r2000 || lastTypeKind != 1) return;
        for (size_t i = 1; i < gs.size(); i++)
            if (gs[i].code == 10) lw++;
        lw++;   // its SEQEND
    }
};

// The first pass, job by job: which hatches become HATCH entities, the
// walk of model space (on threads when it is large), what the walk's
// ranges found put together in order, whether ENTITIES is formatted in
// chunks, the extents kept for the database, and what blocks name.
void Writer::survey() {
    chooseHatchEntities();
    size_t n = d_.modelSpace.size();
    unsigned threads = threadsFor(n);
    // A large drawing has its ENTITIES formatted at once, in chunks; the
    // walk notes what each chunk begins with.
    if (threads > 1) chunkRecords_ = std::max<size_t>(writerThreads.chunkRecords, 1);
    std::vector<SurveyPart> parts = walkModelSpace(threads);
    bool hatchesAsHatch = joinParts(parts);
    planChunks(parts, threads);
    if (!hatchesAsHatch) rememberModelSpaceExtents(d_, extents_);
    surveyBlocks();
}

// Release 2000: the hatches written as HATCH entities, whose blocks of
// lines are then left out - but a hatch block another INSERT also uses
// stays a block.
void Writer::chooseHatchEntities() {
    skipBlock_.assign(d_.blocks.size(), 0);
    if (!r2000_) return;
    for (const HatchInfo &h : d_.hatches) {
        if (h.insert >= d_.records.size() || d_.records[h.insert].erased) continue;
        if (h.loops.empty() || h.block < 0 || h.block >= (int32_t)d_.blocks.size()) continue;
        if (!hatchAsEntity(h)) continue;
        hatchByInsert_[h.insert] = &h;
        skipBlock_[(size_t)h.block] = 1;
    }
    if (hatchByInsert_.empty()) return;
    auto check = [&](uint32_t rec) {
        if (d_.records[rec].erased || hatchByInsert_.count(rec)) return;
        if (kindOf(rec) != EKind::Insert) return;
        auto it = d_.blockByName.find(upperName(d_.stringOf(rec, 2)));
        if (it != d_.blockByName.end() && it->second < skipBlock_.size()) skipBlock_[it->second] = 0;
    };
    for (uint32_t rec : d_.modelSpace) check(rec);
    for (const BlockDef &b : d_.blocks)
        for (uint32_t rec : b.entities) check(rec);
}

// Model space in `threads` ranges, walked at once on threads of their own
// when there are several.  A range no thread could walk is marked so
// (joinParts walks it in turn).
std::vector<Writer::SurveyPart> Writer::walkModelSpace(unsigned threads) {
    size_t n = d_.modelSpace.size();
    std::vector<SurveyPart> parts(threads);
    for (unsigned t = 0; t < threads; t++) {
        parts[t].from = n * t / threads;
        parts[t].to = n * (t + 1) / threads;
    }
    if (threads == 1) {
        surveyPart(parts[0], nullptr, nullptr);
        return parts;
    }
    std::vector<std::thread> helpers;
    try {
        for (unsigned t = 1; t < threads; t++)
            helpers.emplace_back([this, &parts, t] {
                try {
                    Arena::ReadBuffer own;
                    surveyPart(parts[t], &own, nullptr);
                } catch (...) {
                    parts[t].walked = false;   // walked again in turn, where a failure is reported
                }
            });
    } catch (const std::system_error &) {
        // No thread to be had: the ranges left are walked here.
        for (unsigned t = (unsigned)helpers.size() + 1; t < threads; t++) parts[t].walked = false;
    }
    {
        Arena::ReadBuffer own;
        surveyPart(parts[0], &own, nullptr);
    }
    for (std::thread &h : helpers) h.join();
    return parts;
}

// What the ranges found, in order, as one walk would have found it: the
// extents, the layers and applications named, the handles of release 12's
// LWPOLYLINE vertices.  A range that begins inside a polyline is walked
// again, in turn, where the vertices before it change what it covers (and
// so is one that was not walked).  True when hatches written as HATCH
// entities made the extents other than the database's own.
bool Writer::joinParts(std::vector<SurveyPart> &parts) {
    ExtentsWalker::PolylineWalk state;
    bool hatchesAsHatch = false;
    for (size_t t = 0; t < parts.size(); t++) {
        SurveyPart &p = parts[t];
        const ExtentsWalker::RangeStart &st = p.start;
        bool again = !p.walked;
        if (!again && t > 0) {
            double lastBulge = st.vertices ? st.lastBulge : state.prevBulge;
            bool haveFirst = state.haveFirst || st.vertices > 0;
            bool intoFirst = st.vertices > 0 && state.haveFirst && state.prevBulge != 0;
            bool closing = st.resetBySeqend && state.closed && haveFirst && lastBulge != 0;
            again = intoFirst || closing;
        }
        if (again) {
            SurveyPart fresh;
            fresh.from = p.from;
            fresh.to = p.to;
            p = std::move(fresh);
            surveyPart(p, nullptr, &state);
            state = p.end;
        } else if (t == 0 || st.reset) {
            state = p.end;
        } else if (st.vertices) {
            if (!state.haveFirst) std::copy(st.first, st.first + 3, state.first);
            state.haveFirst = true;
            std::copy(st.last, st.last + 3, state.prev);
            state.prevBulge = st.lastBulge;
        }
        // Each figure in order: of numbers that compare equal (0 and -0)
        // the first one met stays, as in one walk.
        for (int k = 0; k < 3; k++) {
            extents_.lo[k] = std::min(extents_.lo[k], p.box.lo[k]);
            extents_.hi[k] = std::max(extents_.hi[k], p.box.hi[k]);
        }
        hatchesAsHatch = hatchesAsHatch || p.hatchesAsHatch;
        lwHandles_ += p.lw;
        if (p.layers.size() > usedLayers_.size()) usedLayers_.resize(p.layers.size(), 0);
        for (size_t id = 0; id < p.layers.size(); id++)
            if (p.layers[id]) usedLayers_[id] = 1;
        usedApps_.insert(p.apps.begin(), p.apps.end());
    }
    return hatchesAsHatch;
}

// Whether ENTITIES is formatted in chunks, and what each chunk begins
// with.  Release 2000 gives VERTEX, ATTRIB and SEQEND records their owner
// and makes LWPOLYLINEs of POLYLINEs, with a look at every vertex first:
// its ENTITIES are formatted in chunks only when model space holds no
// POLYLINE and no INSERT (no sequences, no hatches).
void Writer::planChunks(const std::vector<SurveyPart> &parts, unsigned threads) {
    if (r2000_ && (!hatchByInsert_.empty() ||
                   std::any_of(parts.begin(), parts.end(), [](const SurveyPart &p) { return p.parentSeen; })))
        chunkRecords_ = 0;
    if (!chunkRecords_) return;
    // The ranges' notes, carried on from the range before where a range
    // had seen nothing yet.
    uint32_t parentLayer = UINT32_MAX;
    uint64_t lw = 0;
    for (const SurveyPart &p : parts) {
        for (const SurveyPart::Seen &s : p.chunkStarts)
            chunkStarts_.push_back({s.parentSeen ? s.parentLayer : parentLayer, lw + s.lw});
        if (p.parentSeen) parentLayer = p.parentLayer;
        lw += p.lw;
    }
    formatThreads_ = threads;
}

// What the blocks' entities name (layers, applications) and the handles
// release 12 gives their LWPOLYLINEs' vertices, in turn.
void Writer::surveyBlocks() {
    SurveyPart blocks;
    std::vector<Group> &gs = entityGroups_;
    for (size_t b = 0; b < d_.blocks.size(); b++) {
        for (uint32_t rec : d_.blocks[b].entities)
            if (!d_.records[rec].erased) {
                d_.groupsOf(rec, gs);
                blocks.note(gs, d_, r2000_);
            }
    }
    lwHandles_ += blocks.lw;
    for (size_t id = 0; id < blocks.layers.size(); id++)
        if (blocks.layers[id]) {
            if (id >= usedLayers_.size()) usedLayers_.resize(id + 1, 0);
            usedLayers_[id] = 1;
        }
    usedApps_.insert(blocks.apps.begin(), blocks.apps.end());
}

namespace {

// The processors this process may run on (a process held to one by
// taskset or a container's limit is given that one), at least one.
unsigned processors() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return (unsigned)n;
    }
    return std::max(std::thread::hardware_concurrency(), 1u);
}

} // namespace

unsigned Writer::threadsFor(size_t records) const {
    unsigned t = writerThreads.threads;
    if (t == 0) t = std::min(processors(), 8u);
    if (records < writerThreads.minRecords || records < 2) return 1;
    t = (unsigned)std::min<size_t>(t, records);
    // A block holding an INSERT has a box that may depend on the order the
    // blocks are first met in (nesting too deep, a block inside itself):
    // such a drawing is walked in one go.
    for (const BlockDef &b : d_.blocks)
        for (uint32_t rec : b.entities)
            if (d_.typeName(rec) == "INSERT") return 1;
    return t;
}

// Walks model space from part.from to part.to: extents, layers,
// applications.  own: read through it (one of several threads at once).
// from: the polyline state the range begins in (null: none, and part.start
// says what the range did before its first polyline began or ended).
void Writer::surveyPart(SurveyPart &part, Arena::ReadBuffer *own,
                        const ExtentsWalker::PolylineWalk *from) const {
    ExtentsWalker extents(d_);
    extents.readThrough(own);
    if (from) extents.polylineState() = *from;
    else extents.noteRangeStart(&part.start);
    std::vector<Group> gs;
    size_t chunk = chunkRecords_;
    for (size_t i = part.from; i < part.to; i++) {
        if (chunk && i % chunk == 0) part.chunkStarts.push_back({part.parentSeen, part.parentLayer, part.lw});
        uint32_t rec = d_.modelSpace[i];
        if (d_.records[rec].erased) continue;
        if (own) d_.groupsOf(rec, gs, *own);
        else d_.groupsOf(rec, gs);
        part.note(gs, d_, r2000_);
        if (intIn(gs, 67, 0) == 1) continue;   // paper space
        if (!hatchByInsert_.empty()) {
            auto it = hatchByInsert_.find(rec);
            if (it != hatchByInsert_.end() && skipBlock_[(size_t)it->second->block]) {
                // Written as a HATCH: it covers its boundary (the database,
                // ZOOM and the preview see the insert of its lines' block).
                for (const auto &loop : it->second->loops)
                    for (const auto &pt : loop) part.box.add(pt[0], pt[1], it->second->elevation);
                part.hatchesAsHatch = true;
                continue;
            }
        }
        extents.addEntity(rec, gs, part.box);
    }
    part.end = extents.polylineState();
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
