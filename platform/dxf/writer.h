/*
 * writer.h - the DXF writer's state, shared by the files that write each
 * part of the file (write_plan.cpp, write_header.cpp, write_tables.cpp,
 * write_blocks.cpp, write_entities.cpp, write_objects.cpp); writer.cpp
 * fixes the order of the sections.  Not for use outside platform/dxf/.
 */
#ifndef MERAVI_PLATFORM_DXF_WRITER_H
#define MERAVI_PLATFORM_DXF_WRITER_H

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/drawing/database.h"
#include "platform/drawing/extents.h"
#include "platform/dxf/dxf.h"
#include "platform/dxf/groups.h"

namespace platform {
namespace dxf {

// ---------------------------------------------------------------- helpers

bool isLayoutBlockName(std::string_view n, bool paper);

// Group codes that only releases 13 and later know (owners, handles to
// objects, line weights, true colour, proxy data): left out of a release
// 12 file when a record loaded from a newer file carries them.
bool newerOnlyCode(int c);

// What the writer needs to know of an entity type.
enum class EKind : uint8_t {
    Points,      // LINE POINT SOLID TRACE 3DFACE: their 10..13 points
    Circle, Arc, Text, Attrib, Attdef, Shape, Insert, Polyline, Vertex, Seqend, Block, Endblk,
    Lwpolyline,
    Kept,        // a type kept as the file had it
};

EKind classify(const std::string &t);

inline const char *const kStandardTables[] = {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW",
                                       "UCS",   "APPID", "DIMSTYLE"};

// ---------------------------------------------------------------- writer

// Whether release 2000 writes the hatch as a HATCH entity (else as its
// block and INSERT); write_entities.cpp.
bool hatchAsEntity(const HatchInfo &h);

class Writer {
public:
    Writer(const Drawing &d, int release, const HeaderValues &hv, Out &o)
        : d_(d), r2000_(release >= 2000), release_(release), hv_(hv), o_(o),
          next_(std::max<uint64_t>(d.nextHandle, 1)), codePage_(release >= 2007 ? "" : loadedCodePage(d)) {
        o_.utf8 = release >= 2007;   // text of releases 2007 and later is UTF-8
        if (codePage_.ok()) o_.codePage = &codePage_;
    }
    ~Writer() { o_.codePage = nullptr; }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    void write();

private:
    const Drawing &d_;
    bool r2000_;      // the structure of release 2000 (also for the releases after it)
    int release_;     // the release named in $ACADVER
    const HeaderValues &hv_;
    Out &o_;
    uint64_t next_;   // next free handle for what the writer adds
    CodePageText codePage_;   // a loaded file's code page other than ANSI_1252 (before release 2007)
    // The $DWGCODEPAGE a loaded drawing had ("" for none).
    static std::string loadedCodePage(const Drawing &d) {
        for (const auto &v : d.headerVars)
            if (v.first == "$DWGCODEPAGE" && !v.second.empty() && v.second[0].kind == GKind::Str)
                return d.str(v.second[0].s);
        return "";
    }

    Extents extents_;   // what model space covers (platform/drawing/extents.h)
    std::vector<char> usedLayers_;   // by string id: a layer name entities use
    std::unordered_set<uint32_t> usedApps_;   // string ids of application names (1001)

    // Hatches written as HATCH entities (release 2000): by INSERT record.
    std::unordered_map<uint32_t, const HatchInfo *> hatchByInsert_;
    std::vector<char> skipBlock_;

    // Release 2000 structure handles.
    uint64_t tableHandle_[16] = {};
    uint64_t blockRecordTable_ = 0;
    std::vector<uint64_t> blockRecordHandle_;   // per block
    uint64_t msRecord_ = 0, psRecord_ = 0;      // *Model_Space / *Paper_Space block records
    int32_t msBlock_ = -1, psBlock_ = -1;       // their blocks in the database, if any
    uint64_t msBegin_ = 0, msEnd_ = 0, psBegin_ = 0, psEnd_ = 0;
    uint64_t rootDict_ = 0, groupDict_ = 0, layoutDict_ = 0, msLayout_ = 0, psLayout_ = 0;
    bool ownObjects_ = false;
    std::unordered_map<const Table *, uint64_t> otherTableHandle_;
    long polylineFlags_ = 0;   // of the POLYLINE whose vertices are being written
    // The subclasses of the entity written last (write_entities.cpp), by
    // its type's string id and the flags they depend on.
    struct LastSubclasses {
        uint32_t type = UINT32_MAX;
        long polylineFlags = 0, flags = 0;
        const void *subs = nullptr;
    } lastSubclasses_;

    // Table entries the file needs and the database lacks, with the
    // handles planned for them (kind: what to write).
    struct Extra {
        std::string name;
        uint64_t handle;
    };
    std::vector<Extra> extras_[8];      // per standard table, before its own entries
    std::vector<Extra> extraLayers_;    // layers entities use that the table lacks
    uint64_t activeVport_ = 0;          // VPORT *ACTIVE to add, or 0

    // View written to VPORT *ACTIVE and $VIEWCTR / $VIEWSIZE.
    double viewCtr_[2] = {0, 0};
    double viewHeight_ = 9;
    double viewAspect_ = 1.5;

    uint64_t newHandle() { return next_++; }

    // Pass 1 (write_plan.cpp), and its jobs.
    void survey();
    // What the walk of a range of model space found.
    struct SurveyPart;
    void chooseHatchEntities();
    std::vector<SurveyPart> walkModelSpace(unsigned threads);
    bool joinParts(std::vector<SurveyPart> &parts);
    void planChunks(const std::vector<SurveyPart> &parts, unsigned threads);
    void surveyBlocks();
    void surveyPart(SurveyPart &part, Arena::ReadBuffer *own,
                    const ExtentsWalker::PolylineWalk *from) const;
    unsigned threadsFor(size_t records) const;
    // ENTITIES formatted at once in chunks of model space (release 12, and
    // 2000 without POLYLINE and INSERT records):
    // what the records before each chunk leave for it - the layer its
    // first VERTEX or SEQEND inherits (string id; UINT32_MAX none) and the
    // handles LWPOLYLINEs before it took.  Empty: written in one go.
    struct ChunkStart {
        uint32_t parentLayer = UINT32_MAX;
        uint64_t lwHandles = 0;
    };
    std::vector<ChunkStart> chunkStarts_;
    size_t chunkRecords_ = 0;   // records of model space a chunk holds
    unsigned formatThreads_ = 1;
    // Records are read through own_ on a thread among several.
    Arena::ReadBuffer *own_ = nullptr;
    void unpack(uint32_t rec, std::vector<Group> &gs) const {
        if (own_) d_.groupsOf(rec, gs, *own_);
        else d_.groupsOf(rec, gs);
    }
    void writeEntityRange(size_t from, size_t to, std::string_view &parent, uint64_t &sequenceOwner);
    void writeEntitiesAtOnce();
    void plan();
    void computeView();

    // Sections.
    void writeHeader();
    void writeHeaderVar(const std::string &name, const std::vector<Group> *loaded);
    void writeClasses();
    void writeTables();
    void writeTable(const std::string &name, const Table *t, int slot);
    void writeBlockRecordTable();
    void writeTableEntry(uint32_t rec, const std::string &type, uint64_t tableHandle);
    void writeExtraEntry(const std::string &table, const Extra &e, uint64_t tableHandle);
    void entryHead(const std::string &type, uint64_t handle, uint64_t tableHandle);
    void writeBlocks();
    void writeBlock(int32_t b, const std::string &nameOut, uint64_t owner);
    void writeLayoutBlock(bool paper);
    void writeEntities();
    uint64_t ownerInSequence(uint32_t rec, const std::vector<Group> &gs, uint64_t blockOwner,
                             uint64_t &sequenceOwner, std::string_view &parent);
    void writeObjects();

    // Records.
    // How a record type's groups are written.
    struct GroupStyle {
        bool angle50 = false, angle51 = false;   // radians to degrees
        uint8_t twoD = 0;   // points kept 2D: 1 VPORT (10-15), 2 VIEW and LWPOLYLINE (10)
        bool modelled = false;
    };
    std::unordered_map<std::string, GroupStyle> styles_;
    std::string lastStyleType_;
    const GroupStyle *lastStyle_ = nullptr;
    const GroupStyle &styleOf(const std::string &type) {
        if (lastStyle_ && lastStyleType_ == type) return *lastStyle_;
        auto it = styles_.find(type);
        if (it == styles_.end()) {
            GroupStyle st;
            st.modelled = isModelledType(type) || type == "STYLE";
            st.angle50 = st.modelled && isAngleCode(type, 50);
            st.angle51 = st.modelled && isAngleCode(type, 51);
            st.twoD = type == "VPORT" ? 1 : (type == "VIEW" || type == "LWPOLYLINE") ? 2 : 0;
            it = styles_.emplace(type, st).first;
        }
        lastStyleType_ = type;
        lastStyle_ = &it->second;
        return it->second;
    }
    const GroupStyle plain_;
    void writeGroup(const GroupStyle &st, const Group &g);
    // A string group by the drawing's string id: whether the text needs
    // escaping is decided once per string.
    void strGroup(int code, uint32_t id);
    std::vector<uint8_t> plainStrings_;   // by string id: 0 not yet seen, 1 as it is, 2 escaped
    void writeRecordGroups(uint32_t rec, const GroupStyle &st, size_t from, bool filter);
    void writeRecordGroups(const std::vector<Group> &gs, const GroupStyle &st, size_t from, bool filter);
    void writeEntity(uint32_t rec, uint64_t owner, std::string_view parentLayer);
    void writeEntity(uint32_t rec, const std::vector<Group> &gs, uint64_t owner,
                     std::string_view parentLayer);
    std::vector<Group> entityGroups_;   // the groups of the entity being written
    // The first group of a code among unpacked groups, or null.
    static const Group *groupIn(const std::vector<Group> &gs, int code) {
        for (const Group &g : gs)
            if (g.code == code) return &g;
        return nullptr;
    }
    // An integer group's value as Drawing::intOf gives it.
    static long intIn(const std::vector<Group> &gs, int code, long dflt) {
        const Group *g = groupIn(gs, code);
        if (!g) return dflt;
        if (g->kind == GKind::Short || g->kind == GKind::Long) return (long)g->i;
        if (g->kind == GKind::Real) return (long)g->v[0];
        return dflt;
    }
    void writeHatch(const HatchInfo &h, uint32_t insertRec, uint64_t owner);
    void writeSeed(const HatchInfo &h);   // a HATCH's seed point (98, 10/20)
    // Release 2000: a plain 2D POLYLINE of model space (at index i of it)
    // as an LWPOLYLINE; the index of its SEQEND, or i when it is not one.
    size_t writePolylineAsLwpolyline(size_t i, uint64_t owner);
    void writeLwpolylineAsPolyline(uint32_t rec, const std::vector<Group> &gs);
    uint64_t lwHandles_ = 0;   // release 12: handles for the vertices of LWPOLYLINEs

    bool hasMarkers(uint32_t rec) const {
        for (const Group &g : d_.groupsOf(rec))
            if (g.code == 100) return true;
        return false;
    }
    // Entity types by their string id: kind and group style.
    uint32_t lastKindId_ = UINT32_MAX;
    EKind lastKind_ = EKind::Kept;
    const GroupStyle *lastEntityStyle_ = &plain_;
    std::unordered_map<uint32_t, std::pair<EKind, const GroupStyle *>> kinds_;
    EKind kindOf(uint32_t rec) { return kindOfId(d_.typeIdOf(rec)); }
    EKind kindOfId(uint32_t id) {
        if (id == UINT32_MAX) {
            lastKindId_ = UINT32_MAX;
            lastEntityStyle_ = &plain_;
            return EKind::Kept;
        }
        if (id == lastKindId_) return lastKind_;
        auto it = kinds_.find(id);
        if (it == kinds_.end()) {
            const std::string &t = d_.str(id);
            it = kinds_.emplace(id, std::make_pair(classify(t), &styleOf(t))).first;
        }
        lastKindId_ = id;
        lastKind_ = it->second.first;
        lastEntityStyle_ = it->second.second;
        return lastKind_;
    }
    const std::string &typeRef(uint32_t rec) const { return d_.typeName(rec); }
    std::string_view layerOf(uint32_t rec) const {
        auto g = d_.find(rec, 8);
        if (g && g->kind == GKind::Str) return d_.str(g->s);
        return std::string_view();
    }
    bool paperSpace(uint32_t rec) const { return d_.intOf(rec, 67, 0) == 1; }
};

} // namespace dxf
} // namespace platform

#endif
