/*
 * entity_checks.h - what ads_entmake and ads_entmod check of an entity's
 * groups before it enters the drawing, and the entity types they know
 * (entity_checks.cpp).  Both ways entities.cpp decodes a list into groups
 * end in checkGroups, so that a rule lives in one place.
 */
#ifndef MERAVI_PLATFORM_ENTITY_CHECKS_H
#define MERAVI_PLATFORM_ENTITY_CHECKS_H

#include <cstddef>
#include <cstdint>

#include "platform/drawing/database.h"

namespace platform {

enum EntType {
    T_LINE, T_POINT, T_CIRCLE, T_ARC, T_TRACE, T_SOLID, T_TEXT, T_SHAPE, T_INSERT,
    T_ATTDEF, T_ATTRIB, T_POLYLINE, T_VERTEX, T_SEQEND, T_3DFACE, T_BLOCK, T_ENDBLK,
    T_COUNT, T_UNKNOWN = -1
};

// The name of each type, upper case.
extern const char *const typeNames[T_COUNT];

// The type of a name in any letter case; T_UNKNOWN for none.
int typeOfName(const char *s);

// The codes the checks ask after, as bits: those a type needs, a
// POLYLINE's 66, the layer, and the values checked.
constexpr uint32_t bitOf(int code) {
    switch (code) {
    case 1: return 1u << 0;
    case 2: return 1u << 1;
    case 3: return 1u << 2;
    case 10: return 1u << 3;
    case 11: return 1u << 4;
    case 12: return 1u << 5;
    case 13: return 1u << 6;
    case 40: return 1u << 7;
    case 50: return 1u << 8;
    case 51: return 1u << 9;
    case 66: return 1u << 10;
    case 8: return 1u << 11;
    case 6: return 1u << 12;
    case 62: return 1u << 13;
    }
    return 0;
}

// bitOf by table (every code of bitOf is below 128).
struct CodeBits {
    uint32_t bits[128];
    constexpr CodeBits() : bits() {
        for (int c = 0; c < 128; c++) bits[c] = bitOf(c);
    }
};
inline constexpr CodeBits codeBits;
inline uint32_t codeBit(int code) { return (unsigned)code < 128 ? codeBits.bits[code] : 0; }

// The codes of the groups, as bits of bitOf: what checkGroups is told of
// them.  A decoder may gather them as it makes each group instead
// (have |= codeBit(code)).
inline uint32_t codesOf(const Group *g, size_t n) {
    uint32_t have = 0;
    for (size_t i = 1; i < n; i++) have |= codeBit(g[i].code);
    return have;
}

// Groups the checks may add to a list, at most: its layer, and SOLID's
// fourth corner or POLYLINE's 66.
constexpr size_t kCheckRoom = 2;

// Checks the n groups of an entity of that type (group 0 first) and
// completes them as the host does, in this order: the groups the type
// needs are there; the layer is the one given, the open complex entity's
// (complexHeader: its POLYLINE or INSERT record, for VERTEX, SEQEND and
// ATTRIB; UINT32_MAX when none) or the current one, spelt as its table
// entry spells it, and made when new; colours are 0..256, linetypes
// exist, radii and text heights are positive; the text style exists; a
// SOLID's or 3DFACE's fourth corner is its third when not given; the
// block inserted exists and is not the one being defined; a POLYLINE has
// its 66.  g has room for kCheckRoom groups more than n; n counts those
// added; have is codesOf(g, n).  False with the reason when the host
// refuses the entity (a new layer is made all the same when only a later
// check fails).
bool checkGroups(Drawing &d, int type, Group *g, size_t &n, uint32_t have, uint32_t complexHeader,
                 const char *&why);

} // namespace platform

#endif
