/*
 * entity_checks.cpp - the entity types ads_entmake knows and the checks an
 * entity's groups pass before it enters the drawing (entity_checks.h).
 * entities.cpp decodes a list into groups, the general way or the short
 * one; either way the groups come here, then go into the drawing.
 *
 * Layer and text style names found in their tables are remembered by
 * interned string id, so that the millions of entities of a plot on a few
 * layers look each layer up once.
 */
#include "platform/drawing/entity_checks.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/drawing/entities.h"
#include "platform/session/session.h"

namespace platform {

const char *const typeNames[T_COUNT] = {
    "LINE", "POINT", "CIRCLE", "ARC", "TRACE", "SOLID", "TEXT", "SHAPE", "INSERT",
    "ATTDEF", "ATTRIB", "POLYLINE", "VERTEX", "SEQEND", "3DFACE", "BLOCK", "ENDBLK",
};

namespace {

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

constexpr uint32_t codes(std::initializer_list<int> list) {
    uint32_t bits = 0;
    for (int c : list) bits |= bitOf(c);
    return bits;
}

// What a type asks beyond its layer.
enum : uint8_t {
    kComplexLayer = 1,   // without a layer, the open complex entity's
    kLayerZero = 2,      // without a layer, layer 0 (not the current one)
    kPositive40 = 4,     // 40 (a radius, a text height) is positive
    kTextStyle = 8,      // its text style (7, or STANDARD) exists
    kFourthCorner = 16,  // 13 is 12 when not given
    kBlockName = 32,     // the block of its 2 exists
    kFollows = 64,       // 66 is 1 when not given
};

struct TypeRule {
    uint32_t required;   // codes the type must have, as bits
    uint8_t asks;        // of the enum above
};

const TypeRule typeRules[T_COUNT] = {
    {codes({10, 11}), 0},                                        // LINE
    {codes({10}), 0},                                            // POINT
    {codes({10, 40}), kPositive40},                              // CIRCLE
    {codes({10, 40, 50, 51}), kPositive40},                      // ARC
    {codes({10, 11, 12, 13}), 0},                                // TRACE
    {codes({10, 11, 12}), kFourthCorner},                        // SOLID
    {codes({10, 40, 1}), kPositive40 | kTextStyle},              // TEXT
    {codes({10, 40, 2}), kPositive40},                           // SHAPE
    {codes({2, 10}), kBlockName},                                // INSERT
    {codes({10, 40, 1, 2, 3}), kPositive40 | kTextStyle},        // ATTDEF
    {codes({10, 40, 1, 2}), kComplexLayer | kPositive40 | kTextStyle},   // ATTRIB
    {0, kFollows},                                               // POLYLINE
    {codes({10}), kComplexLayer},                                // VERTEX
    {0, kComplexLayer},                                          // SEQEND
    {codes({10, 11, 12}), kFourthCorner},                        // 3DFACE
    {codes({2}), kLayerZero},                                    // BLOCK
    {0, kLayerZero},                                             // ENDBLK
};

const Group *findIn(const Group *g, size_t n, int code) {
    for (size_t i = 0; i < n; i++)
        if (g[i].code == code) return &g[i];
    return nullptr;
}

// By interned string id: the id of the name as its table entry spells it,
// UINT32_MAX when not known to exist.
std::vector<uint32_t> layerKnown, styleKnown;

// The name as the table's entry spells it ("standard" is kept as the
// style's own "STANDARD"), or UINT32_MAX when the table has no such entry;
// remembered in known.
uint32_t lookUpName(Drawing &d, const char *table, std::vector<uint32_t> &known, uint32_t strId) {
    uint32_t rec = d.tableEntry(table, d.str(strId));
    if (rec == UINT32_MAX) return UINT32_MAX;
    auto name = d.find(rec, 2);
    uint32_t canonical = name && name->kind == GKind::Str ? name->s : strId;
    if (strId >= known.size()) known.resize(strId + 64, UINT32_MAX);
    known[strId] = canonical;
    return canonical;
}

inline uint32_t knownName(Drawing &d, const char *table, std::vector<uint32_t> &known, uint32_t strId) {
    if (strId < known.size() && known[strId] != UINT32_MAX) return known[strId];
    return lookUpName(d, table, known, strId);
}

// The value checks of the groups 62, 6 and 40.
bool valuesFit(Drawing &d, uint8_t asks, const Group *g, size_t n, const char *&why) {
    for (size_t i = 1; i < n; i++) {
        const Group &x = g[i];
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
            if ((asks & kPositive40) && !(x.v[0] > 0)) {
                why = asks & kTextStyle ? "a text height that is not positive" : "a radius or size that is not positive";
                return false;
            }
            break;
        }
    }
    return true;
}

// The layer of a list that names none: layer 0, the open complex
// entity's, or the current one; put in after the type.
void putLayer(Drawing &d, uint8_t asks, Group *g, size_t &n, uint32_t complexHeader) {
    uint32_t id;
    if (complexHeader != UINT32_MAX && (asks & kComplexLayer)) {
        auto hl = d.find(complexHeader, 8);
        id = hl ? hl->s : d.intern("0");
    } else if (asks & kLayerZero) {
        id = d.intern("0");
    } else {
        id = d.intern(sysString("CLAYER", "0"));
    }
    std::copy_backward(g + 1, g + n, g + n + 1);
    n++;
    g[1] = strGroup(d, 8, "");
    g[1].s = id;
}

bool textStyleExists(Drawing &d, Group *g, size_t n) {
    Group *style = nullptr;
    for (size_t i = 1; i < n; i++)
        if (g[i].code == 7) style = &g[i];
    uint32_t canonical = style ? knownName(d, "STYLE", styleKnown, style->s) : d.tableEntry("STYLE", "STANDARD");
    if (canonical == UINT32_MAX) return false;
    if (style) style->s = canonical;
    return true;
}

// The block an INSERT names exists and is not the one being defined; its
// 2 groups spell the name as the block does.
bool insertableBlock(Drawing &d, Group *g, size_t n, const char *&why) {
    auto it = d.blockByName.find(upperName(d.str(findIn(g, n, 2)->s)));
    if (it == d.blockByName.end() || d.records[d.blocks[it->second].header].erased) {
        why = "a block that does not exist";
        return false;
    }
    if (d.openBlock >= 0 && (int32_t)it->second == d.openBlock) {
        why = "a block cannot insert itself";
        return false;
    }
    for (size_t i = 1; i < n; i++)
        if (g[i].code == 2) g[i].s = d.intern(d.blocks[it->second].name);
    return true;
}

} // namespace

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

bool checkGroups(Drawing &d, int type, Group *g, size_t &n, uint32_t have, uint32_t complexHeader,
                 const char *&why) {
    const TypeRule &rule = typeRules[type];
    if ((have & rule.required) != rule.required) {
        why = "a group the entity needs is missing";
        return false;
    }

    // The layer: given, the complex entity's, or the current one.
    size_t at8 = 1;
    if (!(have & bitOf(8))) putLayer(d, rule.asks, g, n, complexHeader);
    else
        while (g[at8].code != 8) at8++;
    uint32_t canonical = knownName(d, "LAYER", layerKnown, g[at8].s);
    if (canonical == UINT32_MAX) {
        if (layerOrCreate(d, d.str(g[at8].s)) == UINT32_MAX) {
            why = "not a valid layer name";
            return false;
        }
        canonical = knownName(d, "LAYER", layerKnown, g[at8].s);
    }
    if (canonical != UINT32_MAX) g[at8].s = canonical;

    if ((have & codes({62, 6, 40})) && !valuesFit(d, rule.asks, g, n, why)) return false;
    if ((rule.asks & kTextStyle) && !textStyleExists(d, g, n)) {
        why = "a text style that does not exist";
        return false;
    }
    if ((rule.asks & kFourthCorner) && !(have & bitOf(13))) {
        g[n] = *findIn(g, n, 12);
        g[n++].code = 13;
    }
    if ((rule.asks & kBlockName) && !insertableBlock(d, g, n, why)) return false;
    if ((rule.asks & kFollows) && !(have & bitOf(66))) g[n++] = intGroup(66, 1);
    return true;
}

void forgetLayerCache() {
    layerKnown.clear();
    styleKnown.clear();
}

} // namespace platform
