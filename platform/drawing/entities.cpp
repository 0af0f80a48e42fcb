/*
 * entities.cpp - entity lists and the drawing database behind them:
 * ads_buildlist, ads_newrb, ads_relrb, ads_entmake, ads_entget,
 * ads_entmod, ads_entdel, ads_entlast, ads_tblsearch.
 *
 * ads_entmake checks a list as the host does before anything enters the
 * drawing: the type is known, the groups each type needs are there, every
 * number is finite, the layer is a valid name (made when new), a linetype
 * or text style named exists, a block to insert exists.  A POLYLINE (or
 * an INSERT with attributes) opens a complex entity that its VERTEX (or
 * ATTRIB) records continue and SEQEND completes; it enters the drawing
 * whole at the SEQEND.  A BLOCK opens a block definition: every entity
 * made until ENDBLK goes into it; an anonymous one ("*U", flag 1) is named
 * at its ENDBLK, which then answers RTKWORD, and ads_getinput gives the
 * name.
 *
 * The LINE path is the hot one (a converted plot may hold millions): list
 * nodes come from a free list, short strings live inside their node, the
 * type is told without allocating, a layer once checked is remembered by
 * its interned name, and the groups go straight into the drawing's arena.
 * LINE, VERTEX, POLYLINE, SEQEND, SOLID, TRACE, 3DFACE and POINT lists
 * of the common shape are read, checked and stored in one pass
 * (entmakeShortcut), with the results of the general way.
 */
#include "platform/drawing/entities.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "host/ads.h"
#include "platform/commands/undo_log.h"
#include "platform/drawing/budget.h"
#include "platform/drawing/extents.h"
#include "platform/session/messages.h"
#include "platform/session/session.h"
#include "platform/drawing/sysvars.h"

#if defined(__SANITIZE_ADDRESS__)
#define MERAVI_PLAIN_NODES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MERAVI_PLAIN_NODES 1
#endif
#endif

namespace platform {

namespace {

// ---- resbuf nodes -----------------------------------------------------------
//
// A node carries room for a short string right behind it, so that the
// strings of an entity list ("LINE", "PEN_1") need no allocation of their
// own.  ads_relrb frees a string only when it does not live in its node.
// Sanitizer builds use plain malloc for every node and string, so that the
// checkers see each one.

struct FatNode {
    resbuf rb;
    char inlineText[24];
};

#ifndef MERAVI_PLAIN_NODES
std::vector<FatNode *> nodeChunks;
FatNode *freeNodes = nullptr;
const size_t chunkNodes = 1024;
#endif

resbuf *allocNode(short type) {
#ifdef MERAVI_PLAIN_NODES
    FatNode *n = (FatNode *)std::calloc(1, sizeof(FatNode));
    if (!n) return nullptr;
#else
    if (!freeNodes) {
        FatNode *chunk = (FatNode *)std::malloc(sizeof(FatNode) * chunkNodes);
        if (!chunk) return nullptr;
        nodeChunks.push_back(chunk);
        for (size_t i = 0; i < chunkNodes; i++) {
            chunk[i].rb.rbnext = (resbuf *)(i + 1 < chunkNodes ? &chunk[i + 1] : nullptr);
        }
        freeNodes = chunk;
    }
    FatNode *n = freeNodes;
    freeNodes = (FatNode *)n->rb.rbnext;
    std::memset(n, 0, sizeof(resbuf));
#endif
    n->rb.restype = type;
    return &n->rb;
}

void freeNode(resbuf *rb) {
#ifdef MERAVI_PLAIN_NODES
    std::free(rb);
#else
    FatNode *n = (FatNode *)rb;
    n->rb.rbnext = (resbuf *)freeNodes;
    freeNodes = n;
#endif
}

// Gives the node a copy of text (in the node when it fits).  False when
// out of memory.
bool setNodeString(resbuf *rb, const char *text, size_t len) {
#ifndef MERAVI_PLAIN_NODES
    FatNode *n = (FatNode *)rb;
    if (len < sizeof n->inlineText) {
        std::memcpy(n->inlineText, text, len);
        n->inlineText[len] = '\0';
        rb->resval.rstring = n->inlineText;
        return true;
    }
#endif
    char *s = (char *)std::malloc(len + 1);
    if (!s) return false;
    std::memcpy(s, text, len);
    s[len] = '\0';
    rb->resval.rstring = s;
    return true;
}

void freeNodeString(resbuf *rb) {
    char *s = rb->resval.rstring;
    if (!s) return;
#ifndef MERAVI_PLAIN_NODES
    if (s == ((FatNode *)rb)->inlineText) return;
#endif
    std::free(s);
}

// Value kind of a node's type: group codes by their range, result types by
// themselves.
enum class NodeKind { None, Str, Real, Point, Short, Long, Name, Binary, Bad };

NodeKind nodeKindSlow(int type);

// What slow says of a code: codes 0..1071 from a table made at the first
// call, the rest by asking slow.
template <class Kind, Kind (*slow)(int)>
inline Kind byTable(int code) {
    struct Table {
        Kind kind[1072];
        Table() {
            for (int c = 0; c < 1072; c++) kind[c] = slow(c);
        }
    };
    static const Table table;
    if (code >= 0 && code < 1072) return table.kind[code];
    return slow(code);
}

inline NodeKind nodeKind(int type) { return byTable<NodeKind, nodeKindSlow>(type); }

NodeKind nodeKindSlow(int type) {
    switch (type) {
    case RTSTR: case RTDXF0: return NodeKind::Str;
    case RTREAL: case RTANG: case RTORINT: return NodeKind::Real;
    case RTPOINT: case RT3DPOINT: return NodeKind::Point;
    case RTSHORT: return NodeKind::Short;
    case RTLONG: return NodeKind::Long;
    case RTENAME: case RTPICKS: return NodeKind::Name;
    case RTLB: case RTLE: case RTDOTE: case RTNIL: case RTT: case RTVOID: return NodeKind::None;
    }
    if (type >= 5000) return NodeKind::Bad;
    if (type == -1 || type == -2) return NodeKind::Name;
    if (type == -3) return NodeKind::None;
    if (type == -4) return NodeKind::Str;
    if (type < 0) return NodeKind::Bad;
    if (type == 1004 || (type >= 310 && type <= 319)) return NodeKind::Binary;
    switch (kindOfCode(type)) {
    case GKind::Str: return NodeKind::Str;
    case GKind::Real: return NodeKind::Real;
    case GKind::Point: return NodeKind::Point;
    case GKind::Short: return NodeKind::Short;
    case GKind::Long: return NodeKind::Long;
    }
    return NodeKind::Bad;
}

// The value kind of group codes, by table for the common range.
inline GKind groupKind(int code) { return byTable<GKind, kindOfCode>(code); }

// ---- entity types --------------------------------------------------------------

enum EntType {
    T_LINE, T_POINT, T_CIRCLE, T_ARC, T_TRACE, T_SOLID, T_TEXT, T_SHAPE, T_INSERT,
    T_ATTDEF, T_ATTRIB, T_POLYLINE, T_VERTEX, T_SEQEND, T_3DFACE, T_BLOCK, T_ENDBLK,
    T_COUNT, T_UNKNOWN = -1
};

const char *const typeNames[T_COUNT] = {
    "LINE", "POINT", "CIRCLE", "ARC", "TRACE", "SOLID", "TEXT", "SHAPE", "INSERT",
    "ATTDEF", "ATTRIB", "POLYLINE", "VERTEX", "SEQEND", "3DFACE", "BLOCK", "ENDBLK",
};

// strcasecmp(s, name) == 0 for an upper-case name, in the C locale the
// program runs in (ASCII letters fold), inline.
inline bool sameNameFolded(const char *s, const char *name) {
    for (;; ++s, ++name) {
        unsigned char a = (unsigned char)*s;
        if (a >= 'a' && a <= 'z') a = (unsigned char)(a - ('a' - 'A'));
        if (a != (unsigned char)*name) return false;
        if (!a) return true;
    }
}

int typeOfName(const char *s) {
    if (!s || !*s) return T_UNKNOWN;
    // By the first letter: at most three names share one.
    static const int8_t byLetter[26][4] = {
        /*A*/ {T_ARC, T_ATTDEF, T_ATTRIB, -1}, /*B*/ {T_BLOCK, -1}, /*C*/ {T_CIRCLE, -1}, /*D*/ {-1},
        /*E*/ {T_ENDBLK, -1}, /*F*/ {-1}, /*G*/ {-1}, /*H*/ {-1}, /*I*/ {T_INSERT, -1}, /*J*/ {-1},
        /*K*/ {-1}, /*L*/ {T_LINE, -1}, /*M*/ {-1}, /*N*/ {-1}, /*O*/ {-1},
        /*P*/ {T_POINT, T_POLYLINE, -1}, /*Q*/ {-1}, /*R*/ {-1},
        /*S*/ {T_SOLID, T_SEQEND, T_SHAPE, -1}, /*T*/ {T_TEXT, T_TRACE, -1}, /*U*/ {-1},
        /*V*/ {T_VERTEX, -1}, /*W*/ {-1}, /*X*/ {-1}, /*Y*/ {-1}, /*Z*/ {-1},
    };
    int c = (unsigned char)s[0];
    if (c >= 'a' && c <= 'z') c -= 'a' - 'A';
    if (c == '3') return sameNameFolded(s, "3DFACE") ? T_3DFACE : T_UNKNOWN;
    if (c < 'A' || c > 'Z') return T_UNKNOWN;
    for (int8_t t : byLetter[c - 'A']) {
        if (t < 0) break;
        if (sameNameFolded(s, typeNames[t])) return t;
    }
    return T_UNKNOWN;
}

// Groups each type must have.
struct Required {
    int codes[5];
};
const Required requiredGroups[T_COUNT] = {
    {{10, 11}},          // LINE
    {{10}},              // POINT
    {{10, 40}},          // CIRCLE
    {{10, 40, 50, 51}},  // ARC
    {{10, 11, 12, 13}},  // TRACE
    {{10, 11, 12}},      // SOLID (13 defaults to 12)
    {{10, 40, 1}},       // TEXT
    {{10, 40, 2}},       // SHAPE
    {{2, 10}},           // INSERT
    {{10, 40, 1, 2, 3}}, // ATTDEF
    {{10, 40, 1, 2}},    // ATTRIB
    {{}},                // POLYLINE
    {{10}},              // VERTEX
    {{}},                // SEQEND
    {{10, 11, 12}},      // 3DFACE (13 defaults to 12)
    {{2}},               // BLOCK
    {{}},                // ENDBLK
};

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
    // By interned string id: the id of the layer's name as its table
    // entry spells it, UINT32_MAX when not known to exist.
    std::vector<uint32_t> layerKnown;
    // The same for text styles.
    std::vector<uint32_t> styleKnown;
    // An open complex entity: its records (header first), not yet placed.
    RecordRuns complex;
    int complexType = T_UNKNOWN;        // T_POLYLINE or T_INSERT
    std::vector<Group> scratch;
    bool modified = false;
    // The last string interned for a group 8: most lists name the layer of
    // the list before.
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
        st.layerKnown.clear();
        st.styleKnown.clear();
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

// Turns a list into groups (group 0 first), skipping -1, -3 and 5.  False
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

// The layer's name as the LAYER table spells it, or UINT32_MAX when there
// is no such layer.
uint32_t knownLayer(Drawing &d, uint32_t strId) {
    if (strId < st.layerKnown.size() && st.layerKnown[strId] != UINT32_MAX) return st.layerKnown[strId];
    uint32_t rec = d.tableEntry("LAYER", d.str(strId));
    if (rec == UINT32_MAX) return UINT32_MAX;
    auto name = d.find(rec, 2);
    uint32_t canonical = name && name->kind == GKind::Str ? name->s : strId;
    if (strId >= st.layerKnown.size()) st.layerKnown.resize(strId + 64, UINT32_MAX);
    st.layerKnown[strId] = canonical;
    return canonical;
}

// The text style's name as the STYLE table spells it ("standard" is kept
// as the style's own "STANDARD"), or UINT32_MAX when there is no such
// style.
uint32_t knownStyle(Drawing &d, uint32_t strId) {
    if (strId < st.styleKnown.size() && st.styleKnown[strId] != UINT32_MAX) return st.styleKnown[strId];
    uint32_t rec = d.tableEntry("STYLE", d.str(strId));
    if (rec == UINT32_MAX) return UINT32_MAX;
    auto name = d.find(rec, 2);
    uint32_t canonical = name && name->kind == GKind::Str ? name->s : strId;
    if (strId >= st.styleKnown.size()) st.styleKnown.resize(strId + 64, UINT32_MAX);
    st.styleKnown[strId] = canonical;
    return canonical;
}

// Checks the groups of a type and completes them as the host does (the
// layer, SOLID's fourth corner ...).  owner: the open POLYLINE / INSERT
// header, for the layer of its VERTEX and SEQEND records.
bool checkGroups(Drawing &d, int type, std::vector<Group> &g, uint32_t complexHeader, const char *&why) {
    for (int code : requiredGroups[type].codes) {
        if (code == 0) break;
        if (!findIn(g, code)) {
            why = "a group the entity needs is missing";
            return false;
        }
    }
    // The layer: given, the complex entity's, or the current one.
    const Group *layer = findIn(g, 8);
    if (!layer) {
        uint32_t id;
        if (complexHeader != UINT32_MAX && (type == T_VERTEX || type == T_SEQEND || type == T_ATTRIB)) {
            auto hl = d.find(complexHeader, 8);
            id = hl ? hl->s : d.intern("0");
        } else if (type == T_BLOCK || type == T_ENDBLK) {
            id = d.intern("0");
        } else {
            id = d.intern(sysString("CLAYER", "0"));
        }
        g.insert(g.begin() + 1, strGroup(d, 8, ""));
        g[1].s = id;
        layer = &g[1];
    }
    {
        Group *lg = nullptr;
        for (Group &x : g)
            if (x.code == 8) {
                lg = &x;
                break;
            }
        uint32_t canonical = knownLayer(d, lg->s);
        if (canonical == UINT32_MAX) {
            if (layerOrCreate(d, d.str(lg->s)) == UINT32_MAX) {
                why = "not a valid layer name";
                return false;
            }
            canonical = knownLayer(d, lg->s);
        }
        if (canonical != UINT32_MAX) lg->s = canonical;
    }
    for (const Group &x : g) {
        switch (x.code) {
        case 62:
            if (x.i < 0 || x.i > 256) {
                why = "a colour number outside 0 to 256";
                return false;
            }
            break;
        case 6: {
            const std::string &lt = d.str(x.s);
            if (strcasecmp(lt.c_str(), "BYLAYER") != 0 && strcasecmp(lt.c_str(), "BYBLOCK") != 0 &&
                d.tableEntry("LTYPE", lt) == UINT32_MAX) {
                why = "a linetype that does not exist";
                return false;
            }
            break;
        }
        case 40:
            if ((type == T_CIRCLE || type == T_ARC || type == T_TEXT || type == T_ATTDEF ||
                 type == T_ATTRIB || type == T_SHAPE) && !(x.v[0] > 0)) {
                why = type == T_CIRCLE || type == T_ARC ? "a radius that is not positive"
                                                        : "a text height that is not positive";
                return false;
            }
            break;
        }
    }
    if (type == T_TEXT || type == T_ATTDEF || type == T_ATTRIB) {
        Group *style = nullptr;
        for (Group &x : g)
            if (x.code == 7) style = &x;
        uint32_t canonical = style ? knownStyle(d, style->s) : d.tableEntry("STYLE", "STANDARD");
        if (canonical == UINT32_MAX) {
            why = "a text style that does not exist";
            return false;
        }
        if (style) style->s = canonical;
    }
    if (type == T_SOLID || type == T_3DFACE) {
        if (!findIn(g, 13)) {
            Group c = *findIn(g, 12);
            c.code = 13;
            g.push_back(c);
        }
    }
    if (type == T_INSERT) {
        const Group *name = findIn(g, 2);
        auto it = d.blockByName.find(upperName(d.str(name->s)));
        if (it == d.blockByName.end() || d.records[d.blocks[it->second].header].erased) {
            why = "a block that does not exist";
            return false;
        }
        if (d.openBlock >= 0 && (int32_t)it->second == d.openBlock) {
            why = "a block cannot insert itself";
            return false;
        }
        for (Group &x : g)
            if (x.code == 2) x.s = d.intern(d.blocks[it->second].name);
    }
    if (type == T_POLYLINE && !findIn(g, 66)) g.push_back(intGroup(66, 1));
    return true;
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

// The entities a converted plot makes by the million - LINE, VERTEX,
// POLYLINE, SEQEND, and the SOLID, TRACE, 3DFACE and POINT of raster and
// filled pages, their type first, then a layer, a linetype and numbers -
// are read, checked and stored in one pass over the list, with no list
// of groups built aside.  The results are those of the general way
// (ads_entmake below), step for step: the budget, the strings interned in
// list order, the layer completed, made or refused, the linetype looked
// up, the same groups stored.  A list of any other shape, or one that the
// general way refuses before it stores anything, is left to the general
// way: nothing here has any effect until the list is known to fit.
// result is set when the list was dealt with (true).
bool entmakeShortcut(const resbuf *list, int &result) {
    constexpr size_t kMost = 12;
    if (!list || (list->restype != 0 && list->restype != RTDXF0) || !list->resval.rstring) return false;
    int type = shortcutType(list->resval.rstring);
    // The points each of these types needs, as bits of codes 10 to 13.
    unsigned needs;
    switch (type) {
    case T_LINE: needs = 0x3; break;
    case T_POINT: case T_VERTEX: needs = 0x1; break;
    case T_SOLID: case T_3DFACE: needs = 0x7; break;
    case T_TRACE: needs = 0xF; break;
    case T_POLYLINE: case T_SEQEND: needs = 0; break;
    default: return false;
    }

    Group g[kMost + 2];   // room for the layer put in and POLYLINE's 66
    size_t n = 1;
    g[0].code = 0;
    g[0].kind = GKind::Str;
    g[0].v[0] = g[0].v[1] = g[0].v[2] = 0;
    // The strings (linetype 6 and layer 8) by their place in g.
    size_t at6 = 0, at8 = 0;
    size_t len6 = 0, len8 = 0;
    const char *text6 = nullptr, *text8 = nullptr;
    bool same6 = false, same8 = false;   // the text of the list before
    unsigned points = 0;   // codes 10 to 13 given, as bits
    bool have66 = false;
    for (const resbuf *rb = list->rbnext; rb; rb = rb->rbnext) {
        int code = rb->restype;
        // Binary groups (310..319, 1004) are strings by their code: they
        // go the general way with every string but 6 and 8.
        if (code <= 0 || code >= 1072 || code == 5 || n == kMost) return false;
        Group &x = g[n];
        x.code = (int16_t)code;
        const GKind kind = groupKind(code);
        switch (kind) {
        case GKind::Str: {
            const char *str = rb->resval.rstring;
            if (!str) return false;
            if (code == 8 && !at8) {
                at8 = n;
                text8 = str;
                same8 = sameAsRecent(st.recent[2], str, len8);
            } else if (code == 6 && !at6) {
                at6 = n;
                text6 = str;
                same6 = sameAsRecent(st.recent[0], str, len6);
            } else {
                return false;
            }
            x.kind = GKind::Str;
            x.v[0] = x.v[1] = x.v[2] = 0;
            break;
        }
        default: {
            if (!takeNumber(rb, kind, x)) return false;
            if (kind == GKind::Point && code >= 10 && code <= 13) points |= 1u << (code - 10);
            if (kind == GKind::Short) {
                if (code == 62 && (x.i < 0 || x.i > 256)) return false;
                have66 |= code == 66;
            }
            break;
        }
        }
        n++;
    }
    if ((points & needs) != needs) return false;
    // The open complex entity, as the drawing of the session has it.
    if (st.drawingSerial != drawing().serial) return false;
    if (type == T_VERTEX && st.complexType != T_POLYLINE) return false;
    if (type == T_SEQEND && st.complex.empty()) return false;

    // From here on the list is the shortcut's.
    result = RTREJ;
    if (!budgetTake(1 + (len6 + len8) / kBudgetTextBytes)) return true;
    Drawing &d = currentDrawing();
    g[0].s = st.typeIds[type];
    // Interned in the order of the list.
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
    if (at6 && (!at8 || at6 < at8)) intern(at6, text6, len6, same6);
    if (at8) intern(at8, text8, len8, same8);
    if (at6 && at8 && at6 > at8) intern(at6, text6, len6, same6);

    // The layer: given, the complex entity's, or the current one.
    if (!at8) {
        uint32_t header = st.complex.empty() ? UINT32_MAX : st.complex.front();
        uint32_t id;
        if (header != UINT32_MAX && (type == T_VERTEX || type == T_SEQEND)) {
            auto hl = d.find(header, 8);
            id = hl ? hl->s : d.intern("0");
        } else {
            id = d.intern(sysString("CLAYER", "0"));
        }
        for (size_t k = n; k > 1; k--) g[k] = g[k - 1];
        n++;
        if (at6) at6++;
        at8 = 1;
        g[1] = strGroup(d, 8, "");
        g[1].s = id;
    }
    uint32_t canonical = knownLayer(d, g[at8].s);
    if (canonical == UINT32_MAX) {
        if (layerOrCreate(d, d.str(g[at8].s)) == UINT32_MAX) return true;   // not a valid layer name
        canonical = knownLayer(d, g[at8].s);
    }
    if (canonical != UINT32_MAX) g[at8].s = canonical;
    if (at6) {
        const std::string &lt = d.str(g[at6].s);
        if (strcasecmp(lt.c_str(), "BYLAYER") != 0 && strcasecmp(lt.c_str(), "BYBLOCK") != 0 &&
            d.tableEntry("LTYPE", lt) == UINT32_MAX)
            return true;   // a linetype that does not exist
    }
    if ((type == T_SOLID || type == T_3DFACE) && !(points & 0x8)) {
        // The fourth corner is the third.
        g[n] = *findIn(g, n, 12);
        g[n++].code = 13;
    }
    if (type == T_POLYLINE && !have66) g[n++] = intGroup(66, 1);
    result = storeEntity(d, type, g, n);
    return true;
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
    st.layerKnown.clear();
    st.styleKnown.clear();
    st.drawingSerial = 0;
    st.forgetRecent();
}

void forgetLayerCache() {
    st.layerKnown.clear();
    st.styleKnown.clear();
}

void setEntmakeShortcut(bool on) { shortcutOn = on; }

} // namespace platform

using namespace platform;

// ---- lists ------------------------------------------------------------------------

struct resbuf *ads_newrb(int type) { return allocNode((short)type); }

int ads_relrb(struct resbuf *list) {
    while (list) {
        resbuf *next = list->rbnext;
        NodeKind k = nodeKind(list->restype);
        if (k == NodeKind::Str) freeNodeString(list);
        else if (k == NodeKind::Binary) std::free(list->resval.rbinary.buf);
        freeNode(list);
        list = next;
    }
    return RTNORM;
}

struct resbuf *ads_buildlist(int code, ...) {
    va_list ap;
    va_start(ap, code);
    resbuf *head = nullptr, *tail = nullptr;
    int t = code;
    while (t != RTNONE) {
        NodeKind kind = nodeKind(t);
        if (kind == NodeKind::Bad || kind == NodeKind::Binary) {
            ads_relrb(head);
            va_end(ap);
            return nullptr;
        }
        resbuf *rb = allocNode((short)t);
        if (!rb) {
            ads_relrb(head);
            va_end(ap);
            return nullptr;
        }
        switch (kind) {
        case NodeKind::Str: {
            const char *s = va_arg(ap, const char *);
            if (!s) s = "";
            if (!setNodeString(rb, s, std::strlen(s))) {
                freeNode(rb);
                ads_relrb(head);
                va_end(ap);
                return nullptr;
            }
            break;
        }
        case NodeKind::Real: rb->resval.rreal = va_arg(ap, double); break;
        case NodeKind::Point: {
            const ads_real *p = va_arg(ap, const ads_real *);
            if (p) {
                rb->resval.rpoint[0] = p[0];
                rb->resval.rpoint[1] = p[1];
                rb->resval.rpoint[2] = p[2];
            }
            break;
        }
        case NodeKind::Short: rb->resval.rint = (short)va_arg(ap, int); break;
        case NodeKind::Long: rb->resval.rlong = va_arg(ap, long); break;
        case NodeKind::Name: {
            const long *n = va_arg(ap, const long *);
            if (n) {
                rb->resval.rlname[0] = n[0];
                rb->resval.rlname[1] = n[1];
            }
            break;
        }
        default: break;
        }
        if (tail) tail->rbnext = rb;
        else head = rb;
        tail = rb;
        t = va_arg(ap, int);
    }
    va_end(ap);
    return head;
}

// ---- entmake ------------------------------------------------------------------------

int ads_entmake(const struct resbuf *list) {
    int result;
    if (shortcutOn && entmakeShortcut(list, result)) return result;
    // The conversion's work budget, before anything is stored: one unit a
    // record, and more for long strings (budget.h).
    uint64_t textBytes = 0;
    for (const struct resbuf *rb = list; rb; rb = rb->rbnext)
        if (rb->restype >= 1 && rb->restype <= 9 && rb->resval.rstring) textBytes += std::strlen(rb->resval.rstring);
    if (!budgetTake(1 + textBytes / kBudgetTextBytes)) return RTREJ;
    Drawing &d = currentDrawing();
    std::vector<Group> &g = st.scratch;
    int type;
    const char *why;
    if (!listToGroups(d, list, g, type, why)) return RTREJ;

    if (type == T_BLOCK || type == T_ENDBLK) {
        if (!checkGroups(d, type, g, UINT32_MAX, why)) return RTREJ;
        int r = type == T_BLOCK ? makeBlock(d, g) : endBlock(d, g);
        if (r == RTNORM || r == RTKWORD) st.modified = true;
        return r;
    }

    uint32_t header = st.complex.empty() ? UINT32_MAX : st.complex.front();
    if (type == T_VERTEX && st.complexType != T_POLYLINE) return RTREJ;
    if ((type == T_ATTRIB) && st.complexType != T_INSERT) return RTREJ;
    if (type == T_SEQEND && st.complex.empty()) return RTREJ;
    if (!checkGroups(d, type, g, header, why)) return RTREJ;
    return storeEntity(d, type, g.data(), g.size());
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
    uint32_t header = UINT32_MAX;
    if (!checkGroups(d, type, g, header, why)) return RTREJ;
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
