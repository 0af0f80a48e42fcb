/*
 * writer.cpp - saves the drawing database as a DXF file.
 *
 * One function (writeDrawing) fixes the structure - HEADER, [CLASSES],
 * TABLES, BLOCKS, ENTITIES, [OBJECTS], kept sections, EOF - and asks the
 * database for each part.  Records are written group by group as the
 * database holds them; the writer adds what a file needs and a record may
 * lack (handle, owner, layer, subclass markers of release 2000) and
 * converts angles from radians to degrees.
 *
 * Release differences are decided here with `r2000` and nowhere else.
 */
#include "platform/dxf/dxf.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

#include "platform/dxf/format.h"

namespace platform {

using namespace dxf;

namespace {

// ---------------------------------------------------------------- output

// Buffered output of (code, value) lines to a string, flushed to a file
// descriptor when one is given.  The first failed write is remembered.
// Values are formatted straight into the buffer.
class Out {
public:
    explicit Out(std::string &buf, int fd = -1) : buf_(buf), fd_(fd) {
        buf_.clear();
        buf_.resize(fd_ >= 0 ? kChunk + kSlack : 1 << 16);
    }
    ~Out() { buf_.resize(len_); }

    void code(int c) {
        room(8);
        char *p = &buf_[len_];
        if (c >= 0 && c < 10) {
            p[0] = ' ';
            p[1] = ' ';
            p[2] = (char)('0' + c);
            p[3] = '\n';
            len_ += 4;
            return;
        }
        int n = 0;
        if (c >= 10 && c < 100) p[n++] = ' ';
        auto r = std::to_chars(p + n, p + 7, c);
        *r.ptr = '\n';
        len_ += (size_t)(r.ptr - p) + 1;
    }
    // A string value, escaped.
    void str(int c, std::string_view s, bool r2000) {
        code(c);
        if (needsEscape(s, r2000)) {
            std::string esc;
            escapeText(s, r2000, esc);
            raw(esc);
        } else {
            raw(s);
        }
        room(1);
        buf_[len_++] = '\n';
        maybeFlush();
    }
    // A value kept as a file had it; only a control character (which
    // would end the line for some readers) is escaped.
    void kept(int c, std::string_view s) {
        for (char ch : s)
            if ((unsigned char)ch < 32) {
                code(c);
                std::string esc;
                for (char e : s) {
                    if ((unsigned char)e < 32) {
                        esc += '^';
                        esc += (char)(e + 64);
                    } else {
                        esc += e;
                    }
                }
                raw(esc);
                room(1);
                buf_[len_++] = '\n';
                return;
            }
        lit(c, s);
    }
    // A fixed value that needs no escaping.
    void lit(int c, std::string_view s) {
        code(c);
        raw(s);
        room(1);
        buf_[len_++] = '\n';
        maybeFlush();
    }
    void real(int c, double v) {
        code(c);
        room(40);
        int n = formatReal(v, &buf_[len_]);
        len_ += (size_t)n;
        buf_[len_++] = '\n';
    }
    void integer(int c, int64_t v) {
        code(c);
        room(32);
        char *p = &buf_[len_];
        auto r = std::to_chars(p, p + 30, v);
        *r.ptr = '\n';
        len_ += (size_t)(r.ptr - p) + 1;
    }
    void hex(int c, uint64_t v) {
        static const char digits[] = "0123456789ABCDEF";
        code(c);
        room(24);
        char tmp[20];
        int n = 0;
        do {
            tmp[n++] = digits[v & 15];
            v >>= 4;
        } while (v);
        char *p = &buf_[len_];
        for (int k = 0; k < n; k++) p[k] = tmp[n - 1 - k];
        p[n] = '\n';
        len_ += (size_t)n + 1;
    }
    void point(int c, double x, double y, double z, bool twoD = false) {
        real(c, x);
        real(c + 10, y);
        if (!twoD) real(c + 20, z);
        maybeFlush();
    }
    void maybeFlush() {
        if (fd_ >= 0 && len_ >= kChunk) flush();
    }
    bool flush() {
        if (fd_ < 0 || error_) {
            if (error_) len_ = 0;
            return error_ == 0;
        }
        size_t done = 0;
        while (done < len_) {
            ssize_t n = ::write(fd_, buf_.data() + done, len_ - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                error_ = errno;
                break;
            }
            if (n == 0) {
                error_ = EIO;
                break;
            }
            done += (size_t)n;
        }
        len_ = 0;
        return error_ == 0;
    }
    int error() const { return error_; }

private:
    static constexpr size_t kChunk = 1 << 20;
    static constexpr size_t kSlack = 4096;
    std::string &buf_;
    size_t len_ = 0;
    int fd_;
    int error_ = 0;

    void room(size_t n) {
        if (len_ + n <= buf_.size()) return;
        buf_.resize(std::max(buf_.size() * 2, len_ + n + kSlack));
    }
    void raw(std::string_view s) {
        room(s.size());
        std::memcpy(&buf_[len_], s.data(), s.size());
        len_ += s.size();
    }
};

// ---------------------------------------------------------------- extents

struct Box {
    double lo[3] = {INFINITY, INFINITY, INFINITY};
    double hi[3] = {-INFINITY, -INFINITY, -INFINITY};
    bool empty() const { return !(lo[0] <= hi[0]); }
    void add(double x, double y, double z) {
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return;
        lo[0] = std::min(lo[0], x);
        lo[1] = std::min(lo[1], y);
        lo[2] = std::min(lo[2], z);
        hi[0] = std::max(hi[0], x);
        hi[1] = std::max(hi[1], y);
        hi[2] = std::max(hi[2], z);
    }
    void add(const Box &b) {
        if (b.empty()) return;
        add(b.lo[0], b.lo[1], b.lo[2]);
        add(b.hi[0], b.hi[1], b.hi[2]);
    }
};

// x' = a x + b y + tx, y' = c x + d y + ty, z' = sz z + tz
struct Xform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0, sz = 1, tz = 0;
};

// ---------------------------------------------------------------- helpers

bool isLayoutBlockName(std::string_view n, bool paper) {
    std::string u = upperName(n);
    if (paper) return u == "*PAPER_SPACE" || u == "$PAPER_SPACE";
    return u == "*MODEL_SPACE" || u == "$MODEL_SPACE";
}

// Group codes that only releases 13 and later know (owners, handles to
// objects, line weights, true colour, proxy data): left out of a release
// 12 file when a record loaded from a newer file carries them.
bool newerOnlyCode(int c) {
    return c == 100 || c == 102 || c == 160 || c == 92 || (c >= 280 && c <= 289) ||
           (c >= 290 && c <= 299) || (c >= 310 && c <= 369) || (c >= 370 && c <= 399) ||
           (c >= 420 && c <= 459);
}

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

// What the writer needs to know of an entity type.
enum class EKind : uint8_t {
    Points,      // LINE POINT SOLID TRACE 3DFACE: their 10..13 points
    Circle, Arc, Text, Attrib, Attdef, Shape, Insert, Polyline, Vertex, Seqend, Block, Endblk,
    Lwpolyline,
    Kept,        // a type kept as the file had it
};

EKind classify(const std::string &t) {
    if (t == "LINE" || t == "POINT" || t == "SOLID" || t == "TRACE" || t == "3DFACE") return EKind::Points;
    if (t == "CIRCLE") return EKind::Circle;
    if (t == "ARC") return EKind::Arc;
    if (t == "TEXT") return EKind::Text;
    if (t == "ATTRIB") return EKind::Attrib;
    if (t == "ATTDEF") return EKind::Attdef;
    if (t == "SHAPE") return EKind::Shape;
    if (t == "INSERT") return EKind::Insert;
    if (t == "POLYLINE") return EKind::Polyline;
    if (t == "VERTEX") return EKind::Vertex;
    if (t == "SEQEND") return EKind::Seqend;
    if (t == "BLOCK") return EKind::Block;
    if (t == "ENDBLK") return EKind::Endblk;
    if (t == "LWPOLYLINE") return EKind::Lwpolyline;
    return EKind::Kept;
}

const char *tableRecordSubclass(const std::string &t) {
    if (t == "VPORT") return "AcDbViewportTableRecord";
    if (t == "LTYPE") return "AcDbLinetypeTableRecord";
    if (t == "LAYER") return "AcDbLayerTableRecord";
    if (t == "STYLE") return "AcDbTextStyleTableRecord";
    if (t == "VIEW") return "AcDbViewTableRecord";
    if (t == "UCS") return "AcDbUCSTableRecord";
    if (t == "APPID") return "AcDbRegAppTableRecord";
    if (t == "DIMSTYLE") return "AcDbDimStyleTableRecord";
    if (t == "BLOCK_RECORD") return "AcDbBlockTableRecord";
    return nullptr;
}

const char *const kStandardTables[] = {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW",
                                       "UCS",   "APPID", "DIMSTYLE"};

// Header variables the writer computes or takes from the session.
bool computedHeaderVar(const std::string &n) {
    static const char *const k[] = {"$ACADVER", "$DWGCODEPAGE", "$EXTMIN",  "$EXTMAX",
                                    "$HANDSEED", "$HANDLING",   "$CLAYER",  "$CECOLOR",
                                    "$CELTYPE",  "$ELEVATION",  "$TEXTSTYLE", "$TEXTSIZE",
                                    "$VIEWCTR",  "$VIEWSIZE"};
    for (const char *s : k)
        if (n == s) return true;
    return false;
}

// ---------------------------------------------------------------- writer

class Writer {
public:
    Writer(const Drawing &d, int release, const HeaderValues &hv, Out &o)
        : d_(d), r2000_(release == 2000), hv_(hv), o_(o), next_(std::max<uint64_t>(d.nextHandle, 1)) {}

    void write();

private:
    const Drawing &d_;
    bool r2000_;
    const HeaderValues &hv_;
    Out &o_;
    uint64_t next_;   // next free handle for what the writer adds

    Box extents_;
    std::vector<Box> blockBoxes_;
    std::vector<char> blockBoxState_;   // 0 not yet, 1 in progress, 2 done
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

    // Pass 1.
    void survey();
    void plan();
    void addEntityExtents(uint32_t rec, const Xform &x, Box &box, int depth);
    const Box &blockBox(int32_t block, int depth);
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
    uint64_t ownerInSequence(uint32_t rec, uint64_t blockOwner, uint64_t &sequenceOwner,
                             std::string_view &parent);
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
    void writeRecordGroups(uint32_t rec, const GroupStyle &st, size_t from, bool filter);
    void writeEntity(uint32_t rec, uint64_t owner, std::string_view parentLayer);
    void writeHatch(const HatchInfo &h, uint32_t insertRec, uint64_t owner);
    void writeLwpolylineAsPolyline(uint32_t rec);
    uint64_t lwHandles_ = 0;   // release 12: handles for the vertices of LWPOLYLINEs

    bool hasMarkers(uint32_t rec) const {
        const Group *g = d_.groupsOf(rec);
        for (uint32_t i = 0; i < d_.records[rec].count; i++)
            if (g[i].code == 100) return true;
        return false;
    }
    // Entity types by their string id: kind and group style.
    uint32_t lastKindId_ = UINT32_MAX;
    EKind lastKind_ = EKind::Kept;
    const GroupStyle *lastEntityStyle_ = &plain_;
    std::unordered_map<uint32_t, std::pair<EKind, const GroupStyle *>> kinds_;
    EKind kindOf(uint32_t rec) {
        const Record &r = d_.records[rec];
        if (r.count == 0 || d_.arena[r.first].kind != GKind::Str) {
            lastKindId_ = UINT32_MAX;
            lastEntityStyle_ = &plain_;
            return EKind::Kept;
        }
        uint32_t id = d_.arena[r.first].s;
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
    const std::string &typeRef(uint32_t rec) const {
        static const std::string none;
        const Record &r = d_.records[rec];
        if (r.count == 0 || d_.arena[r.first].kind != GKind::Str) return none;
        return d_.str(d_.arena[r.first].s);
    }
    std::string_view layerOf(uint32_t rec) const {
        const Group *g = d_.find(rec, 8);
        if (g && g->kind == GKind::Str) return d_.str(g->s);
        return std::string_view();
    }
    bool paperSpace(uint32_t rec) const { return d_.intOf(rec, 67, 0) == 1; }
};

void Writer::write() {
    survey();
    plan();
    computeView();
    writeHeader();
    if (r2000_) writeClasses();
    writeTables();
    writeBlocks();
    writeEntities();
    if (r2000_) writeObjects();
    for (const RawSection &s : d_.extraSections) {
        if (s.name == "CLASSES" || s.name == "OBJECTS") continue;   // placed above
        if (!r2000_ && (s.name == "THUMBNAILIMAGE" || s.name == "ACDSDATA")) continue;
        o_.lit(0, "SECTION");
        o_.str(2, s.name, r2000_);
        for (const auto &p : s.pairs) o_.kept(p.first, p.second);
        o_.lit(0, "ENDSEC");
    }
    o_.lit(0, "EOF");
}

// ---------------------------------------------------------------- survey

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
    auto noteLayer = [&](uint32_t rec) {
        const Group *gs = d_.groupsOf(rec);
        uint32_t n = d_.records[rec].count;
        for (uint32_t i = 1; i < n; i++) {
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
    auto countLw = [&](uint32_t rec) {
        if (r2000_ || kindOf(rec) != EKind::Lwpolyline) return;
        const Group *gs = d_.groupsOf(rec);
        for (uint32_t i = 1; i < d_.records[rec].count; i++)
            if (gs[i].code == 10) lwHandles_++;
        lwHandles_++;   // its SEQEND
    };
    for (uint32_t rec : d_.modelSpace) {
        if (d_.records[rec].erased) continue;
        countLw(rec);
        noteLayer(rec);
        if (paperSpace(rec)) continue;
        if (!hatchByInsert_.empty()) {
            auto it = hatchByInsert_.find(rec);
            if (it != hatchByInsert_.end() && skipBlock_[(size_t)it->second->block]) {
                // Written as a HATCH: it covers its boundary.
                for (const auto &loop : it->second->loops)
                    for (const auto &pt : loop) extents_.add(pt[0], pt[1], it->second->elevation);
                continue;
            }
        }
        addEntityExtents(rec, id, extents_, 0);
    }
    for (size_t b = 0; b < d_.blocks.size(); b++) {
        for (uint32_t rec : d_.blocks[b].entities)
            if (!d_.records[rec].erased) {
                noteLayer(rec);
                countLw(rec);
            }
    }

}

// Adds what an entity covers to box.
void Writer::addEntityExtents(uint32_t rec, const Xform &x, Box &box, int depth) {
    EKind k = kindOf(rec);
    const Record &r = d_.records[rec];
    const Group *gs = d_.groupsOf(rec);
    auto addPt = [&](double px, double py, double pz) {
        box.add(x.a * px + x.b * py + x.tx, x.c * px + x.d * py + x.ty, x.sz * pz + x.tz);
    };
    auto pointOf = [&](int code, double p[3]) {
        const Group *g = d_.find(rec, code);
        if (!g || g->kind != GKind::Point) return false;
        p[0] = g->v[0];
        p[1] = g->v[1];
        p[2] = g->v[2];
        return true;
    };
    double p[3];
    if (k == EKind::Points) {
        for (uint32_t i = 1; i < r.count; i++)
            if (gs[i].kind == GKind::Point && gs[i].code >= 10 && gs[i].code <= 13)
                addPt(gs[i].v[0], gs[i].v[1], gs[i].v[2]);
        return;
    }
    if (k == EKind::Polyline) return;
    if (k == EKind::Vertex) {
        long f = d_.intOf(rec, 70, 0);
        if ((f & 128) && !(f & 64)) return;   // face record of a polyface mesh
        if (pointOf(10, p)) addPt(p[0], p[1], p[2]);
        return;
    }
    if (k == EKind::Circle || k == EKind::Arc) {
        if (!pointOf(10, p)) return;
        double rad = std::fabs(d_.realOf(rec, 40, 0));
        double a0 = 0, a1 = 2 * M_PI;
        if (k == EKind::Arc) {
            a0 = d_.realOf(rec, 50, 0);
            a1 = d_.realOf(rec, 51, 0);
            if (!std::isfinite(a0) || !std::isfinite(a1)) return;
            a0 = std::fmod(a0, 2 * M_PI);
            if (a0 < 0) a0 += 2 * M_PI;
            a1 = std::fmod(a1, 2 * M_PI);
            if (a1 < 0) a1 += 2 * M_PI;
            if (a1 <= a0) a1 += 2 * M_PI;
        }
        addPt(p[0] + rad * std::cos(a0), p[1] + rad * std::sin(a0), p[2]);
        addPt(p[0] + rad * std::cos(a1), p[1] + rad * std::sin(a1), p[2]);
        for (int q = 0; q < 8; q++) {
            double a = q * M_PI / 2;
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
        if (const Group *g = d_.find(bd.header, 10); g && g->kind == GKind::Point) {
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
        for (uint32_t i = 1; i < r.count; i++) {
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

// ---------------------------------------------------------------- groups

// One group as a value line (or three for a point).  Angles of modelled
// records go out in degrees.
void Writer::writeGroup(const GroupStyle &st, const Group &g) {
    int c = g.code;
    switch (g.kind) {
    case GKind::Str:
        o_.str(c, d_.str(g.s), r2000_);
        break;
    case GKind::Real:
        o_.real(c, (c == 50 && st.angle50) || (c == 51 && st.angle51) ? toDegrees(g.v[0]) : g.v[0]);
        break;
    case GKind::Point: {
        // Points the file format keeps in two dimensions.
        bool twoD = st.twoD != 0 && ((st.twoD == 1 && c >= 10 && c <= 15) || (st.twoD == 2 && c == 10));
        o_.point(c, g.v[0], g.v[1], g.v[2], twoD);
        break;
    }
    case GKind::Short:
    case GKind::Long:
        o_.integer(c, g.i);
        break;
    }
    o_.maybeFlush();
}

// The groups of a record from index `from` on.  filter: leave out what a
// release 12 file cannot hold (for records loaded from newer files).
void Writer::writeRecordGroups(uint32_t rec, const GroupStyle &st, size_t from, bool filter) {
    const Group *gs = d_.groupsOf(rec);
    uint32_t n = d_.records[rec].count;
    bool inBraces = false;
    for (size_t i = from; i < n; i++) {
        const Group &g = gs[i];
        if (filter) {
            if (g.code == 102) {
                std::string_view v = g.kind == GKind::Str ? std::string_view(d_.str(g.s)) : "";
                inBraces = !v.empty() && v[0] == '{';
                continue;
            }
            if (inBraces || newerOnlyCode(g.code)) continue;
        }
        if (g.code == 999) continue;
        writeGroup(st, g);
    }
}

// ---------------------------------------------------------------- header

void Writer::writeHeaderVar(const std::string &name, const std::vector<Group> *loaded) {
    if (name == "$ACADVER") {
        o_.lit(9, name);
        o_.lit(1, r2000_ ? "AC1015" : "AC1009");
    } else if (name == "$DWGCODEPAGE") {
        o_.lit(9, name);
        o_.lit(3, "ANSI_1252");
    } else if (name == "$EXTMIN" || name == "$EXTMAX") {
        o_.lit(9, name);
        bool mn = name == "$EXTMIN";
        if (extents_.empty()) {
            double e = mn ? 1e20 : -1e20;
            o_.point(10, e, e, e);
        } else {
            const double *v = mn ? extents_.lo : extents_.hi;
            o_.point(10, v[0], v[1], v[2]);
        }
    } else if (name == "$HANDSEED") {
        // plan() gave every added record its handle: next_ is free.
        o_.lit(9, name);
        o_.hex(5, next_);
    } else if (name == "$HANDLING") {
        if (r2000_) return;
        o_.lit(9, name);
        o_.integer(70, 1);
    } else if (name == "$CLAYER") {
        o_.lit(9, name);
        o_.str(8, hv_.clayer, r2000_);
    } else if (name == "$CECOLOR") {
        o_.lit(9, name);
        o_.integer(62, hv_.cecolor);
    } else if (name == "$CELTYPE") {
        o_.lit(9, name);
        o_.str(6, hv_.celtype, r2000_);
    } else if (name == "$ELEVATION") {
        o_.lit(9, name);
        o_.real(40, hv_.elevation);
    } else if (name == "$TEXTSTYLE") {
        o_.lit(9, name);
        o_.str(7, hv_.textstyle, r2000_);
    } else if (name == "$TEXTSIZE") {
        o_.lit(9, name);
        o_.real(40, hv_.textsize);
    } else if (name == "$VIEWCTR") {
        if (r2000_) return;
        o_.lit(9, name);
        o_.point(10, viewCtr_[0], viewCtr_[1], 0, true);
    } else if (name == "$VIEWSIZE") {
        if (r2000_) return;
        o_.lit(9, name);
        o_.real(40, viewHeight_);
    } else if (loaded) {
        if (!r2000_) {
            for (const Group &g : *loaded)
                if (newerOnlyCode(g.code)) return;
        }
        o_.str(9, name, r2000_);
        for (const Group &g : *loaded) writeGroup(plain_, g);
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
        return r != UINT32_MAX ? d_.records[r].handle : newHandle();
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

// ---------------------------------------------------------------- header

void Writer::writeHeader() {
    o_.lit(0, "SECTION");
    o_.lit(2, "HEADER");
    // Their order in a file we write; a loaded file's own order is kept,
    // and what it lacked follows.
    static const char *const kOrder[] = {"$INSBASE",  "$EXTMIN",    "$EXTMAX",   "$LIMMIN",
                                         "$LIMMAX",   "$VIEWCTR",   "$VIEWSIZE", "$ELEVATION",
                                         "$TEXTSIZE", "$TEXTSTYLE", "$CLAYER",   "$CELTYPE",
                                         "$CECOLOR",  "$HANDLING",  "$HANDSEED"};
    writeHeaderVar("$ACADVER", nullptr);
    writeHeaderVar("$DWGCODEPAGE", nullptr);
    std::unordered_set<std::string> seen = {"$ACADVER", "$DWGCODEPAGE"};
    for (const auto &v : d_.headerVars) {
        if (!seen.insert(v.first).second) continue;
        if (!r2000_ && (v.first == "$ACADMAINTVER" || v.first == "$DWGCODEPAGE")) continue;
        writeHeaderVar(v.first, computedHeaderVar(v.first) ? nullptr : &v.second);
    }
    for (const char *n : kOrder) {
        std::string name = n;
        if (seen.count(name)) continue;
        if (name == "$INSBASE") {
            o_.lit(9, name);
            o_.point(10, 0, 0, 0);
        } else if (name == "$LIMMIN") {
            o_.lit(9, name);
            o_.point(10, 0, 0, 0, true);
        } else if (name == "$LIMMAX") {
            o_.lit(9, name);
            o_.point(10, 12, 9, 0, true);
        } else {
            writeHeaderVar(name, nullptr);
        }
    }
    o_.lit(0, "ENDSEC");
}

void Writer::writeClasses() {
    for (const RawSection &s : d_.extraSections) {
        if (s.name != "CLASSES") continue;
        o_.lit(0, "SECTION");
        o_.lit(2, "CLASSES");
        for (const auto &p : s.pairs) o_.kept(p.first, p.second);
        o_.lit(0, "ENDSEC");
        return;
    }
    o_.lit(0, "SECTION");
    o_.lit(2, "CLASSES");
    if (ownObjects_) {
        o_.lit(0, "CLASS");
        o_.lit(1, "LAYOUT");
        o_.lit(2, "AcDbLayout");
        o_.lit(3, "ObjectDBX Classes");
        o_.integer(90, 0);
        o_.integer(280, 0);
        o_.integer(281, 0);
    }
    o_.lit(0, "ENDSEC");
}

// ---------------------------------------------------------------- tables

// The type is taken whole: a name read from a damaged file may hold a zero
// byte, and cutting it there could make it a section marker (ENDTAB).
void Writer::entryHead(const std::string &type, uint64_t handle, uint64_t tableHandle) {
    o_.str(0, type, r2000_);
    o_.hex(type == "DIMSTYLE" ? 105 : 5, handle);
    if (r2000_) {
        o_.hex(330, tableHandle);
        o_.lit(100, "AcDbSymbolTableRecord");
        if (const char *sc = tableRecordSubclass(type)) o_.lit(100, sc);
    }
}

// A table entry the database lacks.
//   LTYPE:  0 LTYPE 5 h 2 name 70 0 3 descr 72 65 73 0 40 0.0
//   LAYER:  0 LAYER 5 h 2 name 70 0 62 7 6 CONTINUOUS
//   STYLE:  0 STYLE 5 h 2 STANDARD 70 0 40 0 41 1 50 0 71 0 42 0.2 3 txt 4 ""
//   APPID:  0 APPID 5 h 2 ACAD 70 0
//   DIMSTYLE: 0 DIMSTYLE 105 h 2 STANDARD 70 0
void Writer::writeExtraEntry(const std::string &table, const Extra &e, uint64_t tableHandle) {
    entryHead(table, e.handle, tableHandle);
    o_.str(2, e.name, r2000_);
    o_.integer(70, 0);
    if (table == "LTYPE") {
        o_.lit(3, e.name == "CONTINUOUS" ? "Solid line" : "");
        o_.integer(72, 65);
        o_.integer(73, 0);
        o_.real(40, 0);
    } else if (table == "LAYER") {
        o_.integer(62, 7);
        o_.lit(6, "CONTINUOUS");
    } else if (table == "STYLE") {
        o_.real(40, 0);
        o_.real(41, 1);
        o_.real(50, 0);
        o_.integer(71, 0);
        o_.real(42, 0.2);
        o_.lit(3, "txt");
        o_.lit(4, "");
    }
}

// A table entry of the database.  Handles are written by the writer;
// VPORT *ACTIVE gets the view that shows the drawing.
void Writer::writeTableEntry(uint32_t rec, const std::string &type, uint64_t tableHandle) {
    const Record &r = d_.records[rec];
    bool markers = hasMarkers(rec);
    if (r2000_ && markers) {
        o_.str(0, type, r2000_);
        o_.hex(type == "DIMSTYLE" ? 105 : 5, r.handle);
        o_.hex(330, tableHandle);
    } else {
        entryHead(type, r.handle, tableHandle);
    }
    bool active = type == "VPORT" && upperName(d_.stringOf(rec, 2)) == "*ACTIVE";
    if (!active) {
        writeRecordGroups(rec, styleOf(type), 1, !r2000_ && markers);
        return;
    }
    const Group *gs = d_.groupsOf(rec);
    bool inBraces = false;
    for (uint32_t i = 1; i < r.count; i++) {
        const Group &g = gs[i];
        if (!r2000_ && markers) {
            if (g.code == 102) {
                inBraces = g.kind == GKind::Str && !d_.str(g.s).empty() && d_.str(g.s)[0] == '{';
                continue;
            }
            if (inBraces || newerOnlyCode(g.code)) continue;
        }
        if (g.code == 12 && g.kind == GKind::Point) {
            o_.point(12, viewCtr_[0], viewCtr_[1], 0, true);
        } else if (g.code == 12 && g.kind == GKind::Real) {
            o_.real(12, viewCtr_[0]);
        } else if (g.code == 22 && g.kind == GKind::Real) {
            o_.real(22, viewCtr_[1]);
        } else if (g.code == 40) {
            o_.real(40, viewHeight_);
        } else {
            writeGroup(plain_, g);
        }
    }
}

// 0 TABLE 2 name [5 h 330 0 100 AcDbSymbolTable] 70 count ... entries ... 0 ENDTAB
void Writer::writeTable(const std::string &name, const Table *t, int slot) {
    size_t count = 0;
    if (slot >= 0) count += extras_[slot].size();
    if (name == "LAYER") count += extraLayers_.size();
    if (name == "VPORT" && activeVport_) count++;
    if (t)
        for (uint32_t rec : t->entries)
            if (!d_.records[rec].erased) count++;
    uint64_t th = slot >= 0 ? tableHandle_[slot] : 0;
    if (r2000_ && slot < 0) {
        if (t)
            for (const Group &g : t->headerExtra)
                if (g.code == 5 && g.kind == GKind::Str) parseHex(d_.str(g.s), th);
        if (!th) th = otherTableHandle_[t];
    }
    o_.lit(0, "TABLE");
    o_.str(2, name, r2000_);
    bool extraMarkers = false;
    if (t)
        for (const Group &g : t->headerExtra)
            if (g.code == 100) extraMarkers = true;
    if (r2000_) {
        o_.hex(5, th);
        o_.lit(330, "0");
        o_.lit(100, "AcDbSymbolTable");
    }
    o_.integer(70, (int64_t)count);
    if (r2000_ && name == "DIMSTYLE" && !extraMarkers) o_.lit(100, "AcDbDimStyleTable");
    if (t) {
        bool inBraces = false;
        for (const Group &g : t->headerExtra) {
            if (g.code == 5 || g.code == 330 || g.code == 70) continue;
            if (g.code == 100 && g.kind == GKind::Str && d_.str(g.s) == "AcDbSymbolTable") continue;
            if (!r2000_) {
                if (g.code == 102) {
                    inBraces = g.kind == GKind::Str && !d_.str(g.s).empty() && d_.str(g.s)[0] == '{';
                    continue;
                }
                if (inBraces || newerOnlyCode(g.code)) continue;
            }
            writeGroup(plain_, g);
        }
    }
    if (name == "VPORT" && activeVport_) {
        // 0 VPORT 5 h 2 *ACTIVE 70 0 10/20 0,0 11/21 1,1 12/22 centre
        // 13/23 0,0 14/24 1,1 15/25 1,1 16/26/36 0,0,1 17/27/37 0,0,0
        // 40 height 41 aspect 42 50 43 0 44 0 50 0 51 0 71 0 72 100 73 1
        // 74 3 75 0 76 0 77 0 78 0
        entryHead("VPORT", activeVport_, th);
        o_.lit(2, "*ACTIVE");
        o_.integer(70, 0);
        o_.point(10, 0, 0, 0, true);
        o_.point(11, 1, 1, 0, true);
        o_.point(12, viewCtr_[0], viewCtr_[1], 0, true);
        o_.point(13, 0, 0, 0, true);
        o_.point(14, 1, 1, 0, true);
        o_.point(15, 1, 1, 0, true);
        o_.point(16, 0, 0, 1);
        o_.point(17, 0, 0, 0);
        o_.real(40, viewHeight_);
        o_.real(41, viewAspect_);
        o_.real(42, 50);
        o_.real(43, 0);
        o_.real(44, 0);
        o_.real(50, 0);
        o_.real(51, 0);
        o_.integer(71, 0);
        o_.integer(72, 100);
        o_.integer(73, 1);
        o_.integer(74, 3);
        o_.integer(75, 0);
        o_.integer(76, 0);
        o_.integer(77, 0);
        o_.integer(78, 0);
    }
    if (slot >= 0)
        for (const Extra &e : extras_[slot]) writeExtraEntry(name, e, th);
    if (t) {
        std::string type;
        for (uint32_t rec : t->entries) {
            if (d_.records[rec].erased) continue;
            type = typeRef(rec);
            if (type.empty()) type = name;
            writeTableEntry(rec, type, th);
        }
    }
    if (name == "LAYER")
        for (const Extra &e : extraLayers_) writeExtraEntry(name, e, th);
    o_.lit(0, "ENDTAB");
}

// 0 TABLE 2 BLOCK_RECORD 5 h 330 0 100 AcDbSymbolTable 70 n, then per
// block: 0 BLOCK_RECORD 5 h 330 table 100 AcDbSymbolTableRecord
// 100 AcDbBlockTableRecord 2 name [340 layout]
void Writer::writeBlockRecordTable() {
    struct Entry {
        std::string name;
        uint64_t handle;
        uint64_t layout;
    };
    std::vector<Entry> entries;
    entries.push_back({"*Model_Space", msRecord_, msLayout_});
    entries.push_back({"*Paper_Space", psRecord_, psLayout_});
    for (size_t b = 0; b < d_.blocks.size(); b++) {
        if ((int32_t)b == msBlock_ || (int32_t)b == psBlock_ || skipBlock_[b]) continue;
        if (d_.records[d_.blocks[b].header].erased || d_.blocks[b].endblk == UINT32_MAX) continue;
        entries.push_back({d_.blocks[b].name, blockRecordHandle_[b], 0});
    }
    o_.lit(0, "TABLE");
    o_.lit(2, "BLOCK_RECORD");
    o_.hex(5, blockRecordTable_);
    o_.lit(330, "0");
    o_.lit(100, "AcDbSymbolTable");
    o_.integer(70, (int64_t)entries.size());
    for (const Entry &e : entries) {
        uint32_t rec = d_.tableEntry("BLOCK_RECORD", e.name);
        if (rec != UINT32_MAX && d_.records[rec].handle == e.handle && hasMarkers(rec)) {
            // Kept from the loaded file, with its layout and other links.
            o_.lit(0, "BLOCK_RECORD");
            o_.hex(5, e.handle);
            o_.hex(330, blockRecordTable_);
            writeRecordGroups(rec, plain_, 1, false);
            continue;
        }
        entryHead("BLOCK_RECORD", e.handle, blockRecordTable_);
        o_.str(2, e.name, true);
        if (e.layout) o_.hex(340, e.layout);
    }
    o_.lit(0, "ENDTAB");
}

void Writer::writeTables() {
    o_.lit(0, "SECTION");
    o_.lit(2, "TABLES");
    int slot = 0;
    for (const char *name : kStandardTables) {
        const Table *t = nullptr;
        for (const Table &tt : d_.tables)
            if (tt.name == name) t = &tt;
        writeTable(name, t, slot++);
    }
    if (r2000_) writeBlockRecordTable();
    for (const Table &t : d_.tables) {
        bool standard = t.name == "BLOCK_RECORD";
        for (const char *name : kStandardTables)
            if (t.name == name) standard = true;
        if (!standard) writeTable(t.name, &t, -1);
    }
    o_.lit(0, "ENDSEC");
}

// ---------------------------------------------------------------- blocks

// 0 BLOCK [5 330 100 AcDbEntity] 8 layer [100 AcDbBlockBegin] 2 name 70 ...
// the block's entities, 0 ENDBLK 5 [330 100 AcDbEntity] 8 layer [100 AcDbBlockEnd]
void Writer::writeBlock(int32_t b, const std::string &nameOut, uint64_t owner) {
    const BlockDef &bd = d_.blocks[(size_t)b];
    std::string_view layer = layerOf(bd.header);
    if (layer.empty()) layer = "0";
    bool rename = nameOut != bd.name;
    if (!rename) {
        writeEntity(bd.header, owner, layer);
    } else {
        // A layout block under the name this release gives it.
        o_.lit(0, "BLOCK");
        o_.hex(5, d_.records[bd.header].handle);
        if (r2000_) {
            o_.hex(330, owner);
            o_.lit(100, "AcDbEntity");
            if (isLayoutBlockName(nameOut, true)) o_.integer(67, 1);
        }
        o_.str(8, layer, r2000_);
        if (r2000_) o_.lit(100, "AcDbBlockBegin");
        o_.str(2, nameOut, r2000_);
        o_.integer(70, d_.intOf(bd.header, 70, 0));
        const Group *g = d_.find(bd.header, 10);
        if (g && g->kind == GKind::Point) o_.point(10, g->v[0], g->v[1], g->v[2]);
        else o_.point(10, 0, 0, 0);
        o_.str(3, nameOut, r2000_);
        o_.lit(1, "");
    }
    std::string_view parent;
    uint64_t sequenceOwner = 0;
    for (uint32_t rec : bd.entities) {
        if (d_.records[rec].erased) continue;
        writeEntity(rec, ownerInSequence(rec, owner, sequenceOwner, parent), parent);
    }
    writeEntity(bd.endblk, owner, layer);
}

// An empty layout block the database does not hold.
void Writer::writeLayoutBlock(bool paper) {
    const char *name = r2000_ ? (paper ? "*Paper_Space" : "*Model_Space")
                              : (paper ? "$PAPER_SPACE" : "$MODEL_SPACE");
    uint64_t owner = paper ? psRecord_ : msRecord_;
    o_.lit(0, "BLOCK");
    o_.hex(5, paper ? psBegin_ : msBegin_);
    if (r2000_) {
        o_.hex(330, owner);
        o_.lit(100, "AcDbEntity");
        if (paper) o_.integer(67, 1);
    }
    o_.lit(8, "0");
    if (r2000_) o_.lit(100, "AcDbBlockBegin");
    o_.lit(2, name);
    o_.integer(70, 0);
    o_.point(10, 0, 0, 0);
    o_.lit(3, name);
    o_.lit(1, "");
    o_.lit(0, "ENDBLK");
    o_.hex(5, paper ? psEnd_ : msEnd_);
    if (r2000_) {
        o_.hex(330, owner);
        o_.lit(100, "AcDbEntity");
        if (paper) o_.integer(67, 1);
    }
    o_.lit(8, "0");
    if (r2000_) o_.lit(100, "AcDbBlockEnd");
}

void Writer::writeBlocks() {
    o_.lit(0, "SECTION");
    o_.lit(2, "BLOCKS");
    const char *msName = r2000_ ? "*Model_Space" : "$MODEL_SPACE";
    const char *psName = r2000_ ? "*Paper_Space" : "$PAPER_SPACE";
    if (msBlock_ >= 0) {
        const std::string &n = d_.blocks[(size_t)msBlock_].name;
        writeBlock(msBlock_, upperName(n) == upperName(msName) ? n : std::string(msName), msRecord_);
    } else {
        writeLayoutBlock(false);
    }
    if (psBlock_ >= 0) {
        const std::string &n = d_.blocks[(size_t)psBlock_].name;
        writeBlock(psBlock_, upperName(n) == upperName(psName) ? n : std::string(psName), psRecord_);
    } else {
        writeLayoutBlock(true);
    }
    for (size_t b = 0; b < d_.blocks.size(); b++) {
        if ((int32_t)b == msBlock_ || (int32_t)b == psBlock_ || skipBlock_[b]) continue;
        const BlockDef &bd = d_.blocks[b];
        // A block still open (no ENDBLK yet) was never completed.
        if (d_.records[bd.header].erased || bd.endblk == UINT32_MAX) continue;
        writeBlock((int32_t)b, bd.name, r2000_ ? blockRecordHandle_[b] : 0);
    }
    o_.lit(0, "ENDSEC");
}

// ---------------------------------------------------------------- entities

// An entity record:
//   R12:  0 type 5 handle [8 layer when the record has none] groups...
//   2000: 0 type 5 handle 330 owner 100 AcDbEntity [67] 8 layer ...
//         100 <subclass> its groups ... [xdata]
// Angles go out in degrees.  A record loaded from a newer file keeps its
// own subclass markers.  parentLayer: the layer for a VERTEX or SEQEND
// (its POLYLINE's), BLOCK or ENDBLK that names none.
void Writer::writeEntity(uint32_t rec, uint64_t owner, std::string_view parentLayer) {
    const Record &r = d_.records[rec];
    const std::string &type = typeRef(rec);
    if (type.empty()) return;
    const Group *gs = d_.groupsOf(rec);
    bool hasLayer = false, markers = false;
    for (uint32_t i = 1; i < r.count; i++) {
        if (gs[i].code == 8) hasLayer = true;
        if (gs[i].code == 100) markers = true;
    }
    EKind k = kindOf(rec);
    const GroupStyle &st = *lastEntityStyle_;   // kindOf looked it up
    bool inherits = k == EKind::Vertex || k == EKind::Seqend || k == EKind::Block ||
                    k == EKind::Endblk || k == EKind::Attrib;
    std::string_view layer = !inherits || parentLayer.empty() ? std::string_view("0") : parentLayer;
    if (!r2000_ && k == EKind::Lwpolyline) {
        writeLwpolylineAsPolyline(rec);
        return;
    }
    o_.str(0, type, r2000_);
    o_.hex(5, r.handle);
    if (!r2000_) {
        if (!hasLayer) o_.str(8, layer, false);
        // A type release 12 does not know stays as the newer file had it.
        writeRecordGroups(rec, st, 1, markers && k != EKind::Kept && k != EKind::Lwpolyline);
        if (k == EKind::Polyline && !d_.find(rec, 66)) o_.integer(66, 1);
        return;
    }
    o_.hex(330, owner);
    if (markers || k == EKind::Kept || k == EKind::Lwpolyline) {
        // As the file had it; a record without markers gets the common part.
        if (!markers) {
            o_.lit(100, "AcDbEntity");
            if (!hasLayer) o_.str(8, layer, true);
        }
        writeRecordGroups(rec, st, 1, false);
        return;
    }
    long flags = d_.intOf(rec, 70, 0);
    if (k == EKind::Polyline) polylineFlags_ = flags;
    const Subclasses &subs = subclassesOf(type, polylineFlags_, flags);
    // AcDbEntity: the common groups.
    o_.lit(100, "AcDbEntity");
    for (uint32_t i = 1; i < r.count; i++)
        if (gs[i].code == 67) writeGroup(st, gs[i]);
    if (!hasLayer) o_.str(8, layer, true);
    for (uint32_t i = 1; i < r.count; i++)
        if (entityCommonCode(gs[i].code) && gs[i].code != 67) writeGroup(st, gs[i]);
    // The subclasses, each with its groups in the record's order; groups
    // no subclass names go with the last one; extended data at the end.
    auto owning = [&](int code) -> int {
        for (size_t s = 0; s < subs.size(); s++)
            for (int c : subs[s].codes)
                if (c == code) return (int)s;
        return (int)subs.size() - 1;
    };
    for (size_t s = 0; s < subs.size(); s++) {
        o_.lit(100, subs[s].marker);
        for (uint32_t i = 1; i < r.count; i++) {
            int c = gs[i].code;
            if (entityCommonCode(c) || c >= 1000 || c == 999 || c == 5 || c == 330) continue;
            if (owning(c) == (int)s) writeGroup(st, gs[i]);
        }
        if (k == EKind::Polyline && s == 0 && !d_.find(rec, 66)) o_.integer(66, 1);
        if (k == EKind::Polyline && s == 0 && !d_.find(rec, 10)) o_.point(10, 0, 0, 0);
    }
    for (uint32_t i = 1; i < r.count; i++)
        if (gs[i].code >= 1000) writeGroup(st, gs[i]);
}

// Release 12 has no LWPOLYLINE: it becomes the POLYLINE it stands for.
//   0 POLYLINE 5 h 8 layer [6 62 ...] 66 1 10/20/30 0,0,elevation 70 flags
//   [40/41 constant width] [39 thickness] [210 extrusion]
//   per vertex: 0 VERTEX 5 h 8 layer 10/20/30 x,y,elevation [40 41 widths] [42 bulge]
//   0 SEQEND 5 h 8 layer
void Writer::writeLwpolylineAsPolyline(uint32_t rec) {
    const Group *gs = d_.groupsOf(rec);
    uint32_t n = d_.records[rec].count;
    auto value = [&](int code, double dflt) {
        for (uint32_t i = 1; i < n; i++)
            if (gs[i].code == code && gs[i].kind == GKind::Real) return gs[i].v[0];
        return dflt;
    };
    std::string_view layer = layerOf(rec);
    if (layer.empty()) layer = "0";
    double elevation = value(38, 0);
    bool constWidth = false;
    for (uint32_t i = 1; i < n; i++)
        if (gs[i].code == 43) constWidth = true;
    double width = value(43, 0);
    o_.lit(0, "POLYLINE");
    o_.hex(5, d_.records[rec].handle);
    bool hasLayer = false;
    for (uint32_t i = 1; i < n; i++) {
        int c = gs[i].code;
        if (c == 8) hasLayer = true;
        if (c == 8 || c == 6 || c == 62 || c == 48 || c == 60 || c == 67) writeGroup(plain_, gs[i]);
    }
    if (!hasLayer) o_.str(8, layer, false);
    o_.integer(66, 1);
    o_.point(10, 0, 0, elevation);
    o_.integer(70, d_.intOf(rec, 70, 0) & (1 | 128));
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
        double x = gs[i].kind == GKind::Point ? gs[i].v[0] : gs[i].v[0];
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

// A hatch as a HATCH entity (release 2000), in place of its INSERT:
//   0 HATCH 5 h 330 owner 100 AcDbEntity 8 layer [62 colour]
//   100 AcDbHatch 10/20/30 0,0,elevation 210/220/230 0,0,1 2 name
//   70 0 (pattern fill) 71 0 (not associative) 91 loops
//   per loop: 92 2 (polyline) 72 0 (no bulges) 73 1 (closed) 93 n 10/20... 97 0
//   75 0 (odd parity) 76 0 user / 1 predefined 52 angle 41 scale or spacing
//   77 double 78 lines, per line: 53 angle 43/44 base 45/46 offset 79 dashes 49...
//   98 0
void Writer::writeHatch(const HatchInfo &h, uint32_t insertRec, uint64_t owner) {
    o_.lit(0, "HATCH");
    o_.hex(5, d_.records[insertRec].handle);
    o_.hex(330, owner);
    o_.lit(100, "AcDbEntity");
    std::string_view layer = layerOf(insertRec);
    o_.str(8, layer.empty() ? std::string_view("0") : layer, true);
    if (const Group *g = d_.find(insertRec, 62)) o_.integer(62, g->i);
    o_.lit(100, "AcDbHatch");
    o_.point(10, 0, 0, h.elevation);
    o_.point(210, 0, 0, 1);
    bool user = upperName(h.pattern) == "U";
    std::string name = user ? std::string("_USER") : upperName(h.pattern);
    o_.str(2, name, true);
    o_.integer(70, 0);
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
    o_.integer(76, user ? 0 : 1);
    double deg = toDegrees(h.angle);
    o_.real(52, deg);
    o_.real(41, user ? h.spacing : h.scale);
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
        lines.push_back({h.angle, h.spacing, {}});
        if (h.doubleHatch) lines.push_back({h.angle + M_PI / 2, h.spacing, {}});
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
    o_.integer(98, 0);
}

// The owner of an entity in a sequence: a POLYLINE owns its VERTEX and
// SEQEND records, an INSERT with attributes its ATTRIB and SEQEND records;
// everything else belongs to the block (layout) it is in.  parent gets the
// layer those sub-entities inherit.
uint64_t Writer::ownerInSequence(uint32_t rec, uint64_t blockOwner, uint64_t &sequenceOwner,
                                 std::string_view &parent) {
    EKind k = kindOf(rec);
    if (k == EKind::Polyline || k == EKind::Insert) {
        parent = layerOf(rec);
        sequenceOwner = k == EKind::Polyline || d_.intOf(rec, 66, 0) == 1 ? d_.records[rec].handle : 0;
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
    std::string_view parent;
    uint64_t sequenceOwner = 0;
    for (uint32_t rec : d_.modelSpace) {
        if (d_.records[rec].erased) continue;
        uint64_t owner = paperSpace(rec) ? psRecord_ : msRecord_;
        if (!hatchByInsert_.empty()) {
            auto it = hatchByInsert_.find(rec);
            if (it != hatchByInsert_.end() && it->second->block >= 0 &&
                skipBlock_[(size_t)it->second->block]) {
                writeHatch(*it->second, rec, owner);
                continue;
            }
        }
        writeEntity(rec, ownerInSequence(rec, owner, sequenceOwner, parent), parent);
    }
    o_.lit(0, "ENDSEC");
}

// ---------------------------------------------------------------- objects

// The objects a release 2000 file needs: the root dictionary with the
// group and layout dictionaries, and the two layouts.
//   0 DICTIONARY 5 h 330 0 100 AcDbDictionary 281 1 3 ACAD_GROUP 350 h 3 ACAD_LAYOUT 350 h
//   0 DICTIONARY 5 h 330 root 100 AcDbDictionary 281 1   (groups)
//   0 DICTIONARY 5 h 330 root 100 AcDbDictionary 281 1 3 Model 350 h 3 Layout1 350 h
//   0 LAYOUT 5 h 330 layouts 100 AcDbPlotSettings ... 100 AcDbLayout 1 name ... 330 block record
void Writer::writeObjects() {
    o_.lit(0, "SECTION");
    o_.lit(2, "OBJECTS");
    for (const RawSection &s : d_.extraSections) {
        if (s.name != "OBJECTS") continue;
        for (const auto &p : s.pairs) o_.kept(p.first, p.second);
    }
    if (ownObjects_) {
        o_.lit(0, "DICTIONARY");
        o_.hex(5, rootDict_);
        o_.lit(330, "0");
        o_.lit(100, "AcDbDictionary");
        o_.integer(281, 1);
        o_.lit(3, "ACAD_GROUP");
        o_.hex(350, groupDict_);
        o_.lit(3, "ACAD_LAYOUT");
        o_.hex(350, layoutDict_);
        o_.lit(0, "DICTIONARY");
        o_.hex(5, groupDict_);
        o_.hex(330, rootDict_);
        o_.lit(100, "AcDbDictionary");
        o_.integer(281, 1);
        o_.lit(0, "DICTIONARY");
        o_.hex(5, layoutDict_);
        o_.hex(330, rootDict_);
        o_.lit(100, "AcDbDictionary");
        o_.integer(281, 1);
        o_.lit(3, "Layout1");
        o_.hex(350, psLayout_);
        o_.lit(3, "Model");
        o_.hex(350, msLayout_);
        for (int paper = 0; paper < 2; paper++) {
            o_.lit(0, "LAYOUT");
            o_.hex(5, paper ? psLayout_ : msLayout_);
            o_.hex(330, layoutDict_);
            o_.lit(100, "AcDbPlotSettings");
            o_.lit(1, "");
            o_.lit(2, "none_device");
            o_.lit(4, "");
            o_.lit(6, "");
            for (int c = 40; c <= 49; c++) o_.real(c, 0);
            o_.real(140, 0);
            o_.real(141, 0);
            o_.real(142, 1);
            o_.real(143, 1);
            o_.integer(70, paper ? 688 : 1712);
            o_.integer(72, 0);
            o_.integer(73, 0);
            o_.integer(74, 5);
            o_.lit(7, "");
            o_.integer(75, 16);
            o_.real(147, 1);
            o_.real(148, 0);
            o_.real(149, 0);
            o_.lit(100, "AcDbLayout");
            o_.lit(1, paper ? "Layout1" : "Model");
            o_.integer(70, 1);
            o_.integer(71, paper ? 1 : 0);
            o_.point(10, 0, 0, 0, true);
            o_.point(11, 12, 9, 0, true);
            o_.point(12, 0, 0, 0);
            if (extents_.empty() || paper) {
                o_.point(14, 1e20, 1e20, 1e20);
                o_.point(15, -1e20, -1e20, -1e20);
            } else {
                o_.point(14, extents_.lo[0], extents_.lo[1], extents_.lo[2]);
                o_.point(15, extents_.hi[0], extents_.hi[1], extents_.hi[2]);
            }
            o_.real(146, 0);
            o_.point(13, 0, 0, 0);
            o_.point(16, 1, 0, 0);
            o_.point(17, 0, 1, 0);
            o_.integer(76, 0);
            o_.hex(330, paper ? psRecord_ : msRecord_);
        }
    }
    o_.lit(0, "ENDSEC");
}

// ---------------------------------------------------------------- files

std::string dirOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

} // namespace

HeaderValues headerValuesOf(const Drawing &d) {
    HeaderValues hv;
    for (const auto &v : d.headerVars) {
        const std::vector<Group> &g = v.second;
        if (g.empty()) continue;
        const Group &f = g[0];
        auto real = [&](double &out) {
            if (f.kind == GKind::Real || f.kind == GKind::Point) out = f.v[0];
        };
        if (v.first == "$CLAYER" && f.kind == GKind::Str) hv.clayer = d.str(f.s);
        else if (v.first == "$CECOLOR" && (f.kind == GKind::Short || f.kind == GKind::Long)) hv.cecolor = (int)f.i;
        else if (v.first == "$CELTYPE" && f.kind == GKind::Str) hv.celtype = d.str(f.s);
        else if (v.first == "$TEXTSTYLE" && f.kind == GKind::Str) hv.textstyle = d.str(f.s);
        else if (v.first == "$ELEVATION") real(hv.elevation);
        else if (v.first == "$TEXTSIZE") real(hv.textsize);
        else if (v.first == "$VIEWSIZE") real(hv.viewsize);
        else if (v.first == "$VIEWCTR") {
            real(hv.viewctr[0]);
            if (g.size() > 1 && g[1].kind == GKind::Real) hv.viewctr[1] = g[1].v[0];
        }
    }
    return hv;
}

bool writeDxf(const Drawing &d, int release, const HeaderValues &header, std::string &out,
              std::string &error) {
    if (release != 12 && release != 2000) {
        error = "DXF release must be 12 or 2000";
        return false;
    }
    out.clear();
    Out o(out);
    Writer w(d, release, header, o);
    w.write();
    return true;
}

bool saveDxf(const Drawing &d, const std::string &path, int release, std::string &error) {
    return saveDxf(d, path, release, headerValuesOf(d), error);
}

bool saveDxf(const Drawing &d, const std::string &path, int release, const HeaderValues &header,
             std::string &error) {
    if (release != 12 && release != 2000) {
        error = "DXF release must be 12 or 2000";
        return false;
    }
    if (path.empty()) {
        error = "no file name to save the drawing to";
        return false;
    }
    // A drawing reached through a symbolic link is replaced where it is.
    std::string target = path;
    struct stat lst;
    if (::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        if (char *real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    std::string dir = dirOf(target);
    std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
    std::string tmp = dir + "/." + base + ".XXXXXX";
    std::vector<char> tmpl(tmp.begin(), tmp.end());
    tmpl.push_back('\0');
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    tmp.assign(tmpl.data());
    // The file gets the mode a new file would get (or the one it had).
    struct stat st;
    mode_t mode;
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    (void)::fchmod(fd, mode);

    std::string buf;
    Out o(buf, fd);
    Writer w(d, release, header, o);
    w.write();
    o.flush();
    int err = o.error();
    if (!err && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (!err && ::rename(tmp.c_str(), target.c_str()) != 0) err = errno;
    if (err) {
        ::unlink(tmp.c_str());
        error = std::strerror(err);
        return false;
    }
    return true;
}

} // namespace platform
