/*
 * writer.cpp - the drawing database as DXF text, to a target or in memory
 * (how a file name is saved to: platform/session/save_target.cpp).
 *
 * Writer::write fixes the structure - HEADER, [CLASSES], TABLES, BLOCKS,
 * ENTITIES, [OBJECTS], kept sections, EOF - and asks the database for each
 * part; each section has its own file (write_header.cpp ...).  Records are
 * written group by group as the database holds them; the writer adds what
 * a file needs and a record may lack (handle, owner, layer, subclass
 * markers of release 2000) and converts angles from radians to degrees.
 *
 * The release is checked once, where every save and every text in memory
 * begins (writeDxf at the end of this file).  Inside the writer `r2000_`
 * decides the structure; the constructor (writer.h) sets what else a
 * release changes: the $ACADVER it names, UTF-8 text from 2007 on.
 */
#include "platform/dxf/dxf.h"

#include <cstdlib>
#include <cstring>

#include "platform/dxf/writer.h"

namespace platform {
namespace dxf {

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

// ---------------------------------------------------------------- groups

// One group as a value line (or three for a point).  Angles of modelled
// records go out in degrees.
void Writer::strGroup(int code, uint32_t id) {
    const std::string &s = d_.str(id);
    if (id >= plainStrings_.size()) plainStrings_.resize((size_t)id + 1024, 0);
    uint8_t &plain = plainStrings_[id];
    if (!plain) plain = o_.plainText(s, r2000_) ? 1 : 2;
    if (plain == 1) o_.lit(code, s);
    else o_.str(code, s, r2000_);
}

void Writer::writeGroup(const GroupStyle &st, const Group &g) {
    int c = g.code;
    switch (g.kind) {
    case GKind::Str:
        strGroup(c, g.s);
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
    writeRecordGroups(d_.groupsOf(rec), st, from, filter);
}

void Writer::writeRecordGroups(const std::vector<Group> &gs, const GroupStyle &st, size_t from,
                               bool filter) {
    size_t n = gs.size();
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

} // namespace dxf

using namespace dxf;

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

namespace {

struct ReleaseName {
    int release;
    const char *acadver;
};
const ReleaseName kReleases[] = {{12, "AC1009"}, {2000, "AC1015"}, {2004, "AC1018"}, {2007, "AC1021"},
                                 {2010, "AC1024"}, {2013, "AC1027"}, {2018, "AC1032"}};

} // namespace

bool knownRelease(int release) {
    for (const ReleaseName &r : kReleases)
        if (r.release == release) return true;
    return false;
}

const char *acadverOf(int release) {
    for (const ReleaseName &r : kReleases)
        if (r.release == release) return r.acadver;
    return "AC1009";
}

int ownRelease(const Drawing &d) {
    for (const auto &v : d.headerVars) {
        if (v.first != "$ACADVER" || v.second.empty() || v.second[0].kind != GKind::Str) continue;
        std::string a = d.str(v.second[0].s);
        if (a.size() != 6 || a.compare(0, 2, "AC") != 0) return 12;
        int n = std::atoi(a.c_str() + 2);
        int release = 12;
        if (n >= 1012) release = 2000;   // releases 13 and 14 keep what they hold in 2000
        for (const ReleaseName &r : kReleases)
            if (r.release >= 2000 && n >= std::atoi(r.acadver + 2)) release = r.release;
        return release;
    }
    return 12;
}

uint64_t dxfOutputLimit = kDefaultOutputLimit;

namespace {

// A file past this size goes on in direct writes (groups.h) when it is new
// and written from its start.
constexpr uint64_t kDirectWritesAfter = uint64_t(64) << 20;

// Where every save and every text in memory is made: into `text` when
// `file` is null.
bool writeThrough(const Drawing &d, int release, const HeaderValues &header, DxfTarget *file,
                  std::string &text, std::string &error) {
    if (!knownRelease(release)) {
        error = "DXF release must be 12 or 2000";
        return false;
    }
    int fd = -1;
    if (file && (fd = file->open(error)) < 0) return false;
    int err;
    std::string limitError;
    {
        // Ended before the target is finished: its last buffer written,
        // its writing thread gone.
        Out o(text, fd);
        if (file && file->fresh()) o.directAfter(kDirectWritesAfter);
        if (file) o.limitTo(dxfOutputLimit);
        Writer w(d, release, header, o);
        w.write();
        o.flush();
        err = o.error();
        if (o.overLimit())
            limitError = "the drawing would pass the most a conversion writes, " + std::to_string(dxfOutputLimit) +
                    " bytes (--max-output SIZE sets it, 0 for no limit)";
    }
    if (err) error = limitError.empty() ? std::strerror(err) : limitError;
    return file ? file->finish(fd, err == 0, error) : err == 0;
}

} // namespace

bool writeDxf(const Drawing &d, int release, const HeaderValues &header, DxfTarget &to,
              std::string &error) {
    std::string buf;
    return writeThrough(d, release, header, &to, buf, error);
}

bool writeDxf(const Drawing &d, int release, const HeaderValues &header, std::string &out,
              std::string &error) {
    return writeThrough(d, release, header, nullptr, out, error);
}

} // namespace platform
