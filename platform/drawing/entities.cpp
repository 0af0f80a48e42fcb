/*
 * entities.cpp - the entity operations on the drawing database:
 * ads_entmake, ads_entget, ads_entmod, ads_entdel, ads_entlast,
 * ads_tblsearch.  The lists they take and give are made and freed in
 * resbuf_nodes.cpp; the checks an entity passes are in entity_checks.cpp.
 *
 * ads_entmake decodes a list into groups - the type is known, every node
 * can be a group, every number is finite - then checks them as the host
 * does before anything enters the drawing (checkGroups): the groups each
 * type needs are there, the layer is a valid name (made when new), a
 * linetype or text style named exists, a block to insert exists.  A
 * POLYLINE (or an INSERT with attributes) opens a complex entity that its
 * VERTEX (or ATTRIB) records continue and SEQEND completes; it enters the
 * drawing whole at the SEQEND.  A BLOCK opens a block definition: every
 * entity made until ENDBLK goes into it; an anonymous one ("*U", flag 1)
 * is named at its ENDBLK, which then answers RTKWORD, and ads_getinput
 * gives the name.
 *
 * The LINE path is the hot one (a converted plot may hold millions): list
 * nodes come from a free list, short strings live inside their node, the
 * type is told without allocating, a layer once checked is remembered by
 * its interned name, and the groups go straight into the drawing's arena.
 * LINE, VERTEX, POLYLINE, SEQEND, SOLID, TRACE, 3DFACE and POINT lists of
 * the common shape are decoded the short way (decodeShortList), into an
 * array on the stack, and go on to the same checks and the same store as
 * the lists the general way decodes (listToGroups).
 */
#include "platform/drawing/entities.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/ads.h"
#include "platform/commands/undo_log.h"
#include "platform/drawing/budget.h"
#include "platform/drawing/entity_checks.h"
#include "platform/drawing/extents.h"
#include "platform/drawing/resbuf_nodes.h"
#include "platform/session/messages.h"
#include "platform/session/session.h"
#include "platform/drawing/sysvars.h"

namespace platform {

namespace {

// Record numbers kept as runs of consecutive ones: the thousands of
// VERTEX records of a polyline are one run.
struct RecordRuns {
    std::vector<std::pair<uint32_t, uint32_t>> runs;   // first, count
    bool empty() const { return runs.empty(); }
    uint32_t front() const { return runs.front().first; }
    void clear() { runs.clear(); }
    void push(uint32_t rec) {
        if (!runs.empty() && runs.back().first + runs.back().second == rec) runs.back().second++;
        else runs.emplace_back(rec, 1);
    }
    template <class Fn> void forEach(Fn &&fn) const {
        for (const auto &r : runs)
            for (uint32_t k = 0; k < r.second; k++) fn(r.first + k);
    }
};

// ---- session state of the entity operations -----------------------------------

struct EntState {
    uint32_t drawingSerial = 0;
    uint32_t typeIds[T_COUNT] = {};
    // An open complex entity: its records (header first), not yet placed.
    RecordRuns complex;
    int complexType = T_UNKNOWN;        // T_POLYLINE or T_INSERT
    std::vector<Group> scratch;
    bool modified = false;
    // The last strings interned for groups 6, 7 and 8 (linetype, style,
    // layer): most lists name those of the list before.
    struct Recent {
        std::string text;
        uint32_t id = UINT32_MAX;
    } recent[3];
    void forgetRecent() {
        for (Recent &r : recent) r.id = UINT32_MAX;
    }
};

EntState st;

Drawing &currentDrawing() {
    Drawing &d = drawing();
    if (st.drawingSerial != d.serial) {
        st.drawingSerial = d.serial;
        for (int t = 0; t < T_COUNT; t++) st.typeIds[t] = d.intern(typeNames[t]);
        forgetLayerCache();
        st.complex.clear();
        st.complexType = T_UNKNOWN;
        st.forgetRecent();
    }
    return d;
}

// Finite, all three, with one test: x - x is 0 only then.
bool finite3(const double *p) { return (p[0] - p[0]) + (p[1] - p[1]) + (p[2] - p[2]) == 0; }

// The value of a group of a number kind copied from rb into g; false when
// a real or a point is not finite.
inline bool takeNumber(const resbuf *rb, GKind kind, Group &g) {
    g.kind = kind;
    g.v[1] = g.v[2] = 0;
    switch (kind) {
    case GKind::Real:
        g.v[0] = rb->resval.rreal;
        return std::isfinite(g.v[0]);
    case GKind::Point:
        g.v[0] = rb->resval.rpoint[0];
        g.v[1] = rb->resval.rpoint[1];
        g.v[2] = rb->resval.rpoint[2];
        return finite3(g.v);
    case GKind::Short:
        g.i = rb->resval.rint;
        return true;
    case GKind::Long:
        g.i = rb->resval.rlong;
        return true;
    default:
        return true;
    }
}

const Group *findIn(const Group *g, size_t n, int code) {
    for (size_t i = 0; i < n; i++)
        if (g[i].code == code) return &g[i];
    return nullptr;
}

const Group *findIn(const std::vector<Group> &g, int code) { return findIn(g.data(), g.size(), code); }

// Turns a list into groups (group 0 first), skipping -1, -2, -3 and 5.  False
// with the reason when a node cannot be a group.
bool listToGroups(Drawing &d, const resbuf *list, std::vector<Group> &out, int &type, const char *&why) {
    out.clear();
    type = T_UNKNOWN;
    why = nullptr;
    if (!list || (list->restype != 0 && list->restype != RTDXF0 && list->restype != -1)) {
        why = "the list does not begin with the entity type";
        return false;
    }
    bool haveType = false;
    for (const resbuf *rb = list; rb; rb = rb->rbnext) {
        int code = rb->restype == RTDXF0 ? 0 : rb->restype;
        if (code == -1 || code == -2 || code == -3 || code == 5) continue;
        if (code >= 5000 || code < 0) {
            why = "a node that is no group code";
            return false;
        }
        // Filled in place: a Group built aside and copied in costs more
        // than the rest of the list together.
        Group &g = out.emplace_back();
        g.code = (int16_t)code;
        if (nodeKind(code) == NodeKind::Binary) {
            // Binary data is kept as the hex text a DXF file holds.
            static const char hexDigits[] = "0123456789ABCDEF";
            std::string hex;
            const ads_binary &bin = rb->resval.rbinary;
            for (short k = 0; k < bin.clen && bin.buf; k++) {
                hex += hexDigits[((unsigned char)bin.buf[k]) >> 4];
                hex += hexDigits[((unsigned char)bin.buf[k]) & 15];
            }
            g.kind = GKind::Str;
            g.v[1] = g.v[2] = 0;
            g.s = d.intern(hex);
            continue;
        }
        const GKind kind = groupKind(code);
        switch (kind) {
        case GKind::Str: {
            const char *s = rb->resval.rstring;
            g.kind = GKind::Str;
            g.v[0] = g.v[1] = g.v[2] = 0;
            if (!s) {
                why = "a string group without a string";
                return false;
            }
            if (code == 0) {
                if (haveType) {
                    why = "two entity types in one list";
                    return false;
                }
                haveType = true;
                type = typeOfName(s);
                if (type == T_UNKNOWN) {
                    why = "an entity type the host cannot make";
                    return false;
                }
                g.s = st.typeIds[type];
                if (out.size() > 1) std::rotate(out.begin(), out.end() - 1, out.end());   // the type leads
                continue;
            }
            if (code >= 6 && code <= 8) {
                EntState::Recent &r = st.recent[code - 6];
                if (r.id != UINT32_MAX && r.text == s) {
                    g.s = r.id;
                } else {
                    g.s = d.intern(s);
                    r.text = s;
                    r.id = g.s;
                }
            } else {
                g.s = d.intern(s);
            }
            break;
        }
        default: {
            if (!takeNumber(rb, kind, g)) {
                why = kind == GKind::Point ? "a point that is not finite" : "a number that is not finite";
                return false;
            }
            break;
        }
        }
    }
    if (!haveType) {
        why = "the list has no entity type";
        return false;
    }
    return true;
}

// checkGroups of a vector of groups, which grows by the groups added.
bool checkGroupList(Drawing &d, int type, std::vector<Group> &g, uint32_t complexHeader, const char *&why) {
    size_t n = g.size();
    g.resize(n + kCheckRoom);
    bool fit = checkGroups(d, type, g.data(), n, codesOf(g.data(), n), complexHeader, why);
    g.resize(n);
    return fit;
}

// Places finished records where they belong: the open block or model space.
void place(Drawing &d, const uint32_t *recs, size_t n) {
    if (d.openBlock >= 0) {
        BlockDef &b = d.blocks[d.openBlock];
        for (size_t i = 0; i < n; i++) {
            d.setPlace(recs[i], Space::Block, d.openBlock);
            b.entities.push_back(recs[i]);
        }
    } else {
        d.modelSpace.insert(d.modelSpace.end(), recs, recs + n);
    }
}

void dropComplex(Drawing &d) {
    st.complex.forEach([&](uint32_t r) { d.records[r].erased = true; });
    st.complex.clear();
    st.complexType = T_UNKNOWN;
}

int makeBlock(Drawing &d, std::vector<Group> &g) {
    if (d.openBlock >= 0) return RTREJ;   // definitions do not nest
    const Group *nameG = findIn(g, 2);
    std::string name = d.str(nameG->s);
    const Group *flags = findIn(g, 70);
    bool anonymous = (flags && (flags->i & 1)) || (!name.empty() && name[0] == '*');
    if (!anonymous) {
        if (!validSymbolName(name) || d.blockByName.count(upperName(name))) return RTREJ;
    }
    if (!findIn(g, 10)) g.push_back(pointGroup(10, 0, 0, 0));
    if (!findIn(g, 70)) g.push_back(intGroup(70, 0));
    uint32_t rec = d.addRecord(g.data(), g.size(), Space::Block, (int32_t)d.blocks.size());
    BlockDef b;
    b.header = rec;
    b.name = name;
    d.blocks.push_back(b);
    d.openBlock = (int32_t)d.blocks.size() - 1;
    return RTNORM;
}

int endBlock(Drawing &d, std::vector<Group> &g) {
    if (d.openBlock < 0) return RTREJ;
    if (!st.complex.empty()) dropComplex(d);
    BlockDef &b = d.blocks[d.openBlock];
    auto hl = d.find(b.header, 8);
    if (!findIn(g, 8) && hl) g.push_back(*hl);
    uint32_t rec = d.addRecord(g.data(), g.size(), Space::Block, d.openBlock);
    b.endblk = rec;
    long flags = d.intOf(b.header, 70, 0);
    bool anonymous = (flags & 1) || (!b.name.empty() && b.name[0] == '*');
    int answer = RTNORM;
    if (anonymous) {
        // "*U" becomes "*U1", "*U2" ...: the first free number.
        std::string prefix = b.name.size() >= 2 ? upperName(b.name.substr(0, 2)) : std::string("*U");
        std::string name;
        do {
            name = prefix + std::to_string(++d.anonymousCounter);
        } while (d.blockByName.count(name));
        b.name = name;
        std::vector<Group> hg = d.groupsOf(b.header);
        for (Group &x : hg)
            if (x.code == 2) x.s = d.intern(name);
        d.replaceGroups(b.header, hg.data(), hg.size());
        setLastKeyword(name);
        answer = RTKWORD;
    }
    d.blockByName[upperName(b.name)] = (uint32_t)d.openBlock;
    d.openBlock = -1;
    return answer;
}

// Whether lists of the common kinds take the short way (tests compare the
// two ways).
bool shortcutOn = true;

// A checked entity enters the drawing: it opens or continues a complex
// entity, or is placed in the open block or model space.
int storeEntity(Drawing &d, int type, const Group *g, size_t n) {
    bool sub = type == T_VERTEX || type == T_SEQEND || type == T_ATTRIB;
    if (!sub && !st.complex.empty()) dropComplex(d);   // an unfinished complex entity is given up

    Space space = d.openBlock >= 0 ? Space::Block : Space::Model;
    uint32_t rec = d.addRecord(g, n, space, d.openBlock >= 0 ? d.openBlock : -1);
    st.modified = true;

    bool opens = type == T_POLYLINE;
    if (type == T_INSERT) {
        const Group *follow = findIn(g, n, 66);
        opens = follow && follow->i == 1;
    }
    if (opens) {
        st.complex.clear();
        st.complex.push(rec);
        st.complexType = type;
        return RTNORM;
    }
    if (sub) {
        st.complex.push(rec);
        if (type == T_SEQEND) {
            if (d.openBlock >= 0) {
                st.complex.forEach([&](uint32_t r) { place(d, &r, 1); });
            } else {
                for (const auto &run : st.complex.runs)
                    for (uint32_t k = 0; k < run.second; k++) d.modelSpace.push_back(run.first + k);
            }
            st.complex.clear();
            st.complexType = T_UNKNOWN;
        }
        return RTNORM;
    }
    place(d, &rec, 1);
    return RTNORM;
}

// Whether text is the one remembered in r (the list before named the same
// layer or linetype), with its length in len either way: one pass over
// the text, no call.
inline bool sameAsRecent(const EntState::Recent &r, const char *text, size_t &len) {
    if (r.id == UINT32_MAX) {
        len = std::strlen(text);
        return false;
    }
    const char *known = r.text.c_str();
    size_t i = 0;
    while (known[i] && known[i] == text[i]) i++;
    if (!text[i] && i == r.text.size()) {
        len = i;
        return true;
    }
    len = i + std::strlen(text + i);
    return false;
}

// s is exactly name (upper case, as the program spells types); reads s no
// further than its end.
template <size_t N>
inline bool exactly(const char *s, const char (&name)[N]) {
    for (size_t i = 0; i < N; i++)
        if (s[i] != name[i]) return false;
    return true;
}

// The type of a list's name: the common ones as the program spells them
// at once, any other as typeOfName tells.
inline int shortcutType(const char *s) {
    switch (s[0]) {
    case 'L': if (exactly(s, "LINE")) return T_LINE; break;
    case 'V': if (exactly(s, "VERTEX")) return T_VERTEX; break;
    case 'P': if (exactly(s, "POLYLINE")) return T_POLYLINE; break;
    case 'S':
        if (exactly(s, "SEQEND")) return T_SEQEND;
        if (exactly(s, "SOLID")) return T_SOLID;
        break;
    }
    return typeOfName(s);
}

// The conversion's work budget for a list, before anything is stored: one
// unit a record, and more for the bytes of its strings of groups 1 to 9
// (budget.h).  False when it is spent.
inline bool takeEntityBudget(uint64_t textBytes) { return budgetTake(1 + textBytes / kBudgetTextBytes); }

// A list decoded the short way: its groups, with room for what the
// checks add, and its strings (linetype 6 and layer 8) by their place in
// g, measured and compared with the list before's but not yet interned.
struct ShortList {
    static constexpr size_t kMost = 12;
    Drawing *d = nullptr;   // the current drawing (currentDrawing)
    Group g[kMost + kCheckRoom];
    size_t n = 1;
    int type = T_UNKNOWN;
    uint32_t have = 0;   // codesOf(g, n)
    size_t at6 = 0, at8 = 0;
    size_t len6 = 0, len8 = 0;
    const char *text6 = nullptr, *text8 = nullptr;
    bool same6 = false, same8 = false;   // the text of the list before
};

// The entities a converted plot makes by the million - LINE, VERTEX,
// POLYLINE, SEQEND, and the SOLID, TRACE, 3DFACE and POINT of raster and
// filled pages, their type first, then a layer, a linetype and numbers -
// are decoded in one pass over the list into an array, with no vector
// built aside.  The groups are those listToGroups makes of the list.  A
// list of any other shape, or one that listToGroups refuses, is left to
// it: false, and nothing here has had any effect.
bool decodeShortList(const resbuf *list, ShortList &out) {
    if (!list || (list->restype != 0 && list->restype != RTDXF0) || !list->resval.rstring) return false;
    int type = shortcutType(list->resval.rstring);
    switch (type) {
    case T_LINE: case T_POINT: case T_VERTEX: case T_SOLID: case T_3DFACE: case T_TRACE:
    case T_POLYLINE: case T_SEQEND: break;
    default: return false;
    }
    // The strings are compared with the drawing's recent ones.
    Drawing &d = drawing();
    if (st.drawingSerial != d.serial) return false;
    out.d = &d;

    Group *g = out.g;
    size_t n = 1;
    g[0].code = 0;
    g[0].kind = GKind::Str;
    g[0].v[0] = g[0].v[1] = g[0].v[2] = 0;
    for (const resbuf *rb = list->rbnext; rb; rb = rb->rbnext) {
        int code = rb->restype;
        // Binary groups (310..319, 1004) are strings by their code: they
        // go the general way with every string but 6 and 8.
        if (code <= 0 || code >= 1072 || code == 5 || n == ShortList::kMost) return false;
        Group &x = g[n];
        x.code = (int16_t)code;
        out.have |= codeBit(code);
        const GKind kind = groupKind(code);
        if (kind == GKind::Str) {
            const char *str = rb->resval.rstring;
            if (!str) return false;
            if (code == 8 && !out.at8) {
                out.at8 = n;
                out.text8 = str;
                out.same8 = sameAsRecent(st.recent[2], str, out.len8);
            } else if (code == 6 && !out.at6) {
                out.at6 = n;
                out.text6 = str;
                out.same6 = sameAsRecent(st.recent[0], str, out.len6);
            } else {
                return false;
            }
            x.kind = GKind::Str;
            x.v[0] = x.v[1] = x.v[2] = 0;
        } else if (!takeNumber(rb, kind, x)) {
            return false;
        }
        n++;
    }
    out.n = n;
    out.type = type;
    return true;
}

// The strings of a short list interned, in the order of the list, as
// listToGroups interns them.
void internShortList(Drawing &d, ShortList &l) {
    Group *g = l.g;
    g[0].s = st.typeIds[l.type];
    auto intern = [&](size_t at, const char *text, size_t len, bool same) {
        EntState::Recent &r = st.recent[g[at].code - 6];
        if (same) {
            g[at].s = r.id;
        } else {
            g[at].s = d.intern(std::string_view(text, len));
            r.text.assign(text, len);
            r.id = g[at].s;
        }
    };
    if (l.at6 && (!l.at8 || l.at6 < l.at8)) intern(l.at6, l.text6, l.len6, l.same6);
    if (l.at8) intern(l.at8, l.text8, l.len8, l.same8);
    if (l.at6 && l.at8 && l.at6 > l.at8) intern(l.at6, l.text6, l.len6, l.same6);
}

// The groups of a list, decoded either way, checked and stored: every
// type but BLOCK and ENDBLK.  g has room for kCheckRoom groups more.
int makeEntity(Drawing &d, int type, Group *g, size_t n, uint32_t have) {
    if (type == T_VERTEX && st.complexType != T_POLYLINE) return RTREJ;
    if (type == T_ATTRIB && st.complexType != T_INSERT) return RTREJ;
    if (type == T_SEQEND && st.complex.empty()) return RTREJ;
    uint32_t header = st.complex.empty() ? UINT32_MAX : st.complex.front();
    const char *why;
    if (!checkGroups(d, type, g, n, have, header, why)) return RTREJ;
    return storeEntity(d, type, g, n);
}

} // namespace

// ---- shared with the rest of the stand-in ---------------------------------------

bool validSymbolName(std::string_view name) {
    if (name.empty() || name.size() > 255) return false;
    for (char c : name) {
        unsigned char u = (unsigned char)c;
        if (u < 32 || u == 127 || std::strchr("<>/\\\":;?*|,=`", c)) return false;
    }
    return true;
}

uint32_t layerOrCreate(Drawing &d, std::string_view name) {
    uint32_t rec = d.tableEntry("LAYER", name);
    if (rec != UINT32_MAX) return rec;
    if (!validSymbolName(name)) return UINT32_MAX;
    Group g[] = {strGroup(d, 0, "LAYER"), strGroup(d, 2, name), intGroup(70, 0), intGroup(62, 7),
                 strGroup(d, 6, "CONTINUOUS")};
    st.modified = true;
    return d.addTableEntry("LAYER", g, sizeof g / sizeof g[0]);
}

bool drawingExtents(double mn[3], double mx[3]) {
    Extents e = modelSpaceExtents(drawing());
    for (int k = 0; k < 3; k++) {
        mn[k] = e.empty() ? 1e300 : e.lo[k];
        mx[k] = e.empty() ? -1e300 : e.hi[k];
    }
    return !e.empty();
}

bool drawingModified() { return st.modified; }
void setDrawingModified(bool modified) { st.modified = modified; }

uint32_t recordOfName(const long name[2]) {
    if (!name) return UINT32_MAX;
    const Drawing &d = drawing();
    if ((uint32_t)name[1] != d.serial || name[0] <= 0 || (unsigned long)name[0] > d.records.size()) return UINT32_MAX;
    uint32_t rec = (uint32_t)(name[0] - 1);
    if (d.records[rec].space == Space::Table) return UINT32_MAX;
    return rec;
}

void nameOfRecord(uint32_t rec, long name[2]) {
    name[0] = (long)rec + 1;
    name[1] = (long)drawing().serial;
}

void resetEntityState() {
    st.complex.clear();
    st.complexType = T_UNKNOWN;
    forgetLayerCache();
    st.drawingSerial = 0;
    st.forgetRecent();
}

void setEntmakeShortcut(bool on) { shortcutOn = on; }

} // namespace platform

using namespace platform;

// ---- entmake ------------------------------------------------------------------------

int ads_entmake(const struct resbuf *list) {
    ShortList l;
    if (shortcutOn && decodeShortList(list, l)) {
        if (!takeEntityBudget(l.len6 + l.len8)) return RTREJ;
        internShortList(*l.d, l);
        return makeEntity(*l.d, l.type, l.g, l.n, l.have);
    }
    uint64_t textBytes = 0;
    for (const struct resbuf *rb = list; rb; rb = rb->rbnext)
        if (rb->restype >= 1 && rb->restype <= 9 && rb->resval.rstring) textBytes += std::strlen(rb->resval.rstring);
    if (!takeEntityBudget(textBytes)) return RTREJ;
    Drawing &d = currentDrawing();
    std::vector<Group> &g = st.scratch;
    int type;
    const char *why;
    if (!listToGroups(d, list, g, type, why)) return RTREJ;

    if (type == T_BLOCK || type == T_ENDBLK) {
        if (!checkGroupList(d, type, g, UINT32_MAX, why)) return RTREJ;
        int r = type == T_BLOCK ? makeBlock(d, g) : endBlock(d, g);
        if (r == RTNORM || r == RTKWORD) st.modified = true;
        return r;
    }
    size_t n = g.size();
    g.resize(n + kCheckRoom);
    return makeEntity(d, type, g.data(), n, codesOf(g.data(), n));
}

int ads_entlast(ads_name result) {
    if (!result) return RTERROR;
    const Drawing &d = drawing();
    for (size_t i = d.modelSpace.size(); i-- > 0;) {
        uint32_t rec = d.modelSpace[i];
        const Record &r = d.records[rec];
        if (r.erased || r.subEntity) continue;
        nameOfRecord(rec, result);
        return RTNORM;
    }
    return RTERROR;
}

// ---- entget ------------------------------------------------------------------------

static resbuf *groupsToList(const Drawing &d, uint32_t rec, bool withName) {
    resbuf *head = nullptr, *tail = nullptr;
    auto append = [&](resbuf *rb) {
        if (tail) tail->rbnext = rb;
        else head = rb;
        tail = rb;
    };
    if (withName) {
        resbuf *rb = allocNode(-1);
        if (!rb) return nullptr;
        nameOfRecord(rec, rb->resval.rlname);
        append(rb);
    }
    thread_local std::vector<Group> g;
    d.groupsOf(rec, g);
    for (size_t i = 0; i < g.size(); i++) {
        resbuf *rb = allocNode(g[i].code);
        if (!rb) {
            ads_relrb(head);
            return nullptr;
        }
        append(rb);
        switch (g[i].kind) {
        case GKind::Str: {
            const std::string &s = d.str(g[i].s);
            if (!setNodeString(rb, s.data(), s.size())) {
                ads_relrb(head);
                return nullptr;
            }
            break;
        }
        case GKind::Real: rb->resval.rreal = g[i].v[0]; break;
        case GKind::Point:
            rb->resval.rpoint[0] = g[i].v[0];
            rb->resval.rpoint[1] = g[i].v[1];
            rb->resval.rpoint[2] = g[i].v[2];
            break;
        case GKind::Short: rb->resval.rint = (short)g[i].i; break;
        case GKind::Long: rb->resval.rlong = (long)g[i].i; break;
        }
        if (i == 0 && withName) {
            // The handle follows the type, as the host lists it.
            char hex[24];
            std::snprintf(hex, sizeof hex, "%llX", (unsigned long long)d.handleOf(rec));
            resbuf *h = allocNode(5);
            if (!h || !setNodeString(h, hex, std::strlen(hex))) {
                if (h) freeNode(h);
                ads_relrb(head);
                return nullptr;
            }
            append(h);
        }
    }
    return head;
}

struct resbuf *ads_entget(const ads_name entity) {
    uint32_t rec = recordOfName(entity);
    if (rec == UINT32_MAX) return nullptr;
    const Drawing &d = drawing();
    if (d.records[rec].erased) return nullptr;
    return groupsToList(d, rec, true);
}

// ---- entmod / entdel -------------------------------------------------------------

int ads_entmod(const struct resbuf *list) {
    if (!list) return RTERROR;
    const resbuf *nameNode = nullptr;
    for (const resbuf *rb = list; rb; rb = rb->rbnext)
        if (rb->restype == -1) {
            nameNode = rb;
            break;
        }
    if (!nameNode) return RTREJ;
    uint32_t rec = recordOfName(nameNode->resval.rlname);
    Drawing &d = currentDrawing();
    if (rec == UINT32_MAX || d.records[rec].erased) return RTREJ;
    // The list may begin with its name: find the type wherever it stands.
    const resbuf *start = list;
    while (start && start->restype == -1) start = start->rbnext;
    std::vector<Group> g;
    int type;
    const char *why;
    if (!listToGroups(d, start, g, type, why)) return RTREJ;
    if (g[0].s != d.groupsOf(rec)[0].s) return RTREJ;   // the type cannot change
    if (!checkGroupList(d, type, g, UINT32_MAX, why)) return RTREJ;
    undoNoteModify(rec);
    d.replaceGroups(rec, g.data(), g.size());
    st.modified = true;
    return RTNORM;
}

int ads_entdel(const ads_name entity) {
    uint32_t rec = recordOfName(entity);
    if (rec == UINT32_MAX) return RTERROR;
    Drawing &d = drawing();
    Record &r = d.records[rec];
    if (r.subEntity || r.space == Space::Block) return RTREJ;
    // Erasing an erased entity brings it back, as the host does.
    bool erase = !r.erased;
    std::vector<uint32_t> recs{rec};
    const std::string type = d.typeOf(rec);
    if (type == "POLYLINE" || type == "INSERT") {
        const std::vector<uint32_t> &ms = d.modelSpace;
        size_t i = d.modelSpaceIndex(rec);
        if (i < ms.size()) {
            for (size_t k = i + 1; k < ms.size() && d.records[ms[k]].subEntity; k++) {
                recs.push_back(ms[k]);
                if (d.typeOf(ms[k]) == "SEQEND") break;
            }
        }
    }
    for (uint32_t x : recs) {
        if (d.records[x].erased == erase) continue;
        undoNoteErase(x);
        d.records[x].erased = erase;
    }
    st.modified = true;
    return RTNORM;
}

// ---- tblsearch ---------------------------------------------------------------------

struct resbuf *ads_tblsearch(const char *tableName, const char *symbol, int setnext) {
    (void)setnext;
    if (!tableName || !symbol) return nullptr;
    Drawing &d = drawing();
    std::string t = upperName(tableName);
    if (t == "BLOCK") {
        auto it = d.blockByName.find(upperName(symbol));
        if (it == d.blockByName.end()) return nullptr;
        const BlockDef &b = d.blocks[it->second];
        if (d.records[b.header].erased) return nullptr;
        resbuf *list = groupsToList(d, b.header, false);
        if (!list) return nullptr;
        // The first entity of the definition, as the host adds it.
        if (!b.entities.empty()) {
            resbuf *tail = list;
            while (tail->rbnext) tail = tail->rbnext;
            resbuf *first = allocNode(-2);
            if (first) {
                nameOfRecord(b.entities.front(), first->resval.rlname);
                tail->rbnext = first;
            }
        }
        return list;
    }
    uint32_t rec = d.tableEntry(t, symbol);
    if (rec == UINT32_MAX) return nullptr;
    return groupsToList(d, rec, false);
}
