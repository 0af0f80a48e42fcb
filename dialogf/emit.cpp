/*
 * emit.cpp - entity lists built and made (emit.h gives each record).
 * The LINE and VERTEX lists are kept: a plot of millions of strokes
 * builds its list once per layer and linetype and then only copies the
 * points into it.
 */
#include "dialogf/emit.h"

#include <cstring>
#include <string>

namespace {

// A list kept between calls, and the groups that decide its shape.
struct KeptList {
    resbuf *list = nullptr;
    std::string layer;
    std::string linetype;      // "" for none
    // Compared through fits, so a change of ink alone is enough to make the next emitLine build a
    // new list.
    short colour = NO_COLOUR;
    long rgb = -1;
    // Points into list and is not owned separately; it is valid only as long as list is.
    resbuf *firstPoint = nullptr;   // the group the first point goes in
};
KeptList keptLine, keptVertex;

// The ink (setInkColour).
short inkColour = NO_COLOUR;
long inkRgb = -1;

// The colour a call gets: its own, else the ink's (with its true colour).
struct Ink {
    short colour;
    long rgb;
};
// An explicit colour comes with rgb -1, so the ink's true colour is never paired with a colour the
// ink didn't supply.
Ink inkFor(short colour) { return colour != NO_COLOUR ? Ink{colour, -1} : Ink{inkColour, inkRgb}; }

bool named(const char *linetype) { return linetype && *linetype; }

// Resets the shape fields together with the pointers, so a second call finds a null list and frees
// nothing.
void release(KeptList &k) {
    if (k.list) ads_relrb(k.list);
    k.list = nullptr;
    k.firstPoint = nullptr;
    k.layer.clear();
    k.linetype.clear();
    k.colour = NO_COLOUR;
    k.rgb = -1;
}

// The kept list fits when its layer, linetype and colour are these.
bool fits(const KeptList &k, const char *layer, const char *linetype, Ink ink) {
    // The null test comes first, so an empty slot never matches. linetype must not be null here:
    // callers pass "" for none, which equals the cleared field.
    return k.list && k.colour == ink.colour && k.rgb == ink.rgb && std::strcmp(k.layer.c_str(), layer) == 0 &&
           std::strcmp(k.linetype.c_str(), linetype) == 0;
}

// Keeps a freshly built list (null: nothing kept) with its first point
// in the group after the first `before` ones.
bool keep(KeptList &k, resbuf *list, int before, const char *layer, const char *linetype, Ink ink) {
    // The old list goes before the new one is checked. After a failed build the slot is therefore
    // empty and the next call builds again, instead of reusing a list of another shape.
    release(k);
    if (!list) return false;
    k.list = list;
    k.firstPoint = list;
    // Counts from the head: with before = 2 the walk passes groups 0 and 8 and stops at group 10.
    for (int i = 0; i < before; ++i) k.firstPoint = k.firstPoint->rbnext;
    k.layer = layer;
    k.linetype = linetype;
    k.colour = ink.colour;
    k.rgb = ink.rgb;
    return true;
}

// Builds, makes and frees one list.
int makeOnce(resbuf *list) {
    if (!list) return RTERROR;
    int status = ads_entmake(list);
    ads_relrb(list);
    return status;
}

// The colour groups, or the list's end, at the tail of a list.
resbuf *withColour(resbuf *list, Ink ink) {
    // A null list passes through, so a failed build reaches makeOnce or keep without a check in
    // between.
    if (!list || ink.colour == NO_COLOUR) return list;
    resbuf *tail = list;
    while (tail->rbnext) tail = tail->rbnext;
    // The test is >= 0 because 0 is a true colour (black) and only a negative value means none.
    // The cast makes the variadic argument an int.
    tail->rbnext = ink.rgb >= 0 ? ads_buildlist(62, (int)ink.colour, 420, ink.rgb, RTNONE)
                                : ads_buildlist(62, (int)ink.colour, RTNONE);
    // The caller gives up its list to this function, so when the colour groups can't be built the
    // whole list is freed here and only null goes back.
    if (!tail->rbnext) {
        ads_relrb(list);
        return nullptr;
    }
    return list;
}

}  // namespace

int emitLine(const ads_point start, const ads_point end, const char *layer, const char *linetype, short colour) {
    const char *ltype = named(linetype) ? linetype : "";
    KeptList &k = keptLine;
    Ink ink = inkFor(colour);
    if (!fits(k, layer, ltype, ink)) {
        resbuf *list = *ltype ? ads_buildlist(RTDXF0, "LINE", 8, layer, 6, ltype, 10, start, 11, end, RTNONE)
                              : ads_buildlist(RTDXF0, "LINE", 8, layer, 10, start, 11, end, RTNONE);
        // Groups 0 and 8 precede the start point, and group 6 too when a linetype is named: hence
        // 2 or 3. Reordering the groups above means changing this count.
        if (!keep(k, withColour(list, ink), *ltype ? 3 : 2, layer, ltype, ink)) return RTERROR;
    } else {
        // Relies on group 11 directly following group 10. The size is that of the type, since
        // start is only a pointer here and sizeof(start) would not cover the three reals.
        std::memcpy(k.firstPoint->resval.rpoint, start, sizeof(ads_point));
        std::memcpy(k.firstPoint->rbnext->resval.rpoint, end, sizeof(ads_point));
    }
    // The list stays in the slot whatever the status, ready for the next stroke; makeOnce would
    // free it.
    return ads_entmake(k.list);
}

int polylineFlags(bool closed, const char *linetype, bool runsOn) {
    // A closed polyline with a named linetype that runs on gives 1 | 128 = 129; without a linetype
    // the same call gives 1.
    return (closed ? 1 : 0) | (named(linetype) && runsOn ? 128 : 0);
}

int emitPolylineHeader(const char *layer, const char *linetype, bool runsOn, bool closed, double width) {
    int flags = polylineFlags(closed, linetype, runsOn);
    // There is no colour parameter, so NO_COLOUR is passed to inkFor and the header takes the ink,
    // if one is set.
    return makeOnce(withColour(named(linetype) ? ads_buildlist(RTDXF0, "POLYLINE", 40, width, 41, width, 66, 1, 70,
                                                               flags, 8, layer, 6, linetype, RTNONE)
                                               : ads_buildlist(RTDXF0, "POLYLINE", 40, width, 41, width, 66, 1, 70,
                                                               flags, 8, layer, RTNONE),
                               inkFor(NO_COLOUR)));
}

int emitVertex(const ads_point point, const char *layer) {
    KeptList &k = keptVertex;
    // The ink is deliberately bypassed: vertices carry no colour groups, so changing the ink does
    // not cost a rebuild of this list.
    if (!fits(k, layer, "", Ink{NO_COLOUR, -1})) {
        if (!keep(k, ads_buildlist(RTDXF0, "VERTEX", 10, point, 8, layer, RTNONE), 1, layer, "", Ink{NO_COLOUR, -1}))
            return RTERROR;
    } else {
        std::memcpy(k.firstPoint->resval.rpoint, point, sizeof(ads_point));
    }
    return ads_entmake(k.list);
}

int emitBulgeVertex(const ads_point point, double bulge, const char *layer) {
    // Built afresh each time because the extra group 42 gives it another shape than the kept
    // VERTEX list, which stays untouched. A half circle counter-clockwise has bulge tan(pi / 4) =
    // 1.
    return makeOnce(ads_buildlist(RTDXF0, "VERTEX", 10, point, 42, bulge, 8, layer, RTNONE));
}

int emitSeqend(const char *layer) { return makeOnce(ads_buildlist(RTDXF0, "SEQEND", 8, layer, RTNONE)); }

int emitSolid(const ads_point c10, const ads_point c11, const ads_point c12, const ads_point c13, const char *layer,
              short colour) {
    // For an upright rectangle, c10 lower left, c11 lower right, c12 upper left and c13 upper
    // right give the plain outline; passing the corners in running order would cross it.
    return makeOnce(withColour(ads_buildlist(RTDXF0, "SOLID", 8, layer, 10, c10, 11, c11, 12, c12, 13, c13, RTNONE),
                               inkFor(colour)));
}

int emitArc(const ads_point centre, double radius, double startAngle, double endAngle, const char *layer,
            const char *linetype) {
    return makeOnce(withColour(named(linetype) ? ads_buildlist(RTDXF0, "ARC", 8, layer, 6, linetype, 10, centre, 40,
                                                               radius, 50, startAngle, 51, endAngle, RTNONE)
                                               : ads_buildlist(RTDXF0, "ARC", 8, layer, 10, centre, 40, radius, 50,
                                                               startAngle, 51, endAngle, RTNONE),
                               inkFor(NO_COLOUR)));
}

int emitCircle(const ads_point centre, double radius, const char *layer, const char *linetype) {
    return makeOnce(withColour(named(linetype)
                                   ? ads_buildlist(RTDXF0, "CIRCLE", 8, layer, 6, linetype, 10, centre, 40, radius,
                                                   RTNONE)
                                   : ads_buildlist(RTDXF0, "CIRCLE", 8, layer, 10, centre, 40, radius, RTNONE),
                               inkFor(NO_COLOUR)));
}

int emitText(const TextEntity &t) {
    resbuf *list =
        t.horizontal == 0 && t.vertical == 0
            ? ads_buildlist(RTDXF0, "TEXT", 1, t.text, 7, t.style, 8, t.layer, 10, t.first, 11, t.second, 40,
                            t.height, 50, t.rotation, 51, t.oblique, 41, t.widthFactor, RTNONE)
            : ads_buildlist(RTDXF0, "TEXT", 1, t.text, 7, t.style, 8, t.layer, 10, t.first, 11, t.second, 40,
                            t.height, 50, t.rotation, 51, t.oblique, 41, t.widthFactor, 72, (int)t.horizontal,
                            73, (int)t.vertical, RTNONE);
    // The colour groups are appended after 72 and 73 when those are present, since withColour
    // works at the tail.
    return makeOnce(withColour(list, inkFor(t.colour)));
}

int emitAnonymousBlock(const ads_point base) {
    return makeOnce(ads_buildlist(RTDXF0, "BLOCK", 2, "*U", 10, base, 70, 1, RTNONE));
}

// makeOnce hands the status back unchanged, which lets RTKWORD reach the caller.
int emitEndblk() { return makeOnce(ads_buildlist(RTDXF0, "ENDBLK", RTNONE)); }

int emitInsert(const char *block, const char *layer, const ads_point at) {
    return makeOnce(ads_buildlist(RTDXF0, "INSERT", 2, block, 8, layer, 10, at, RTNONE));
}

void setInkColour(short colour, long rgb) {
    inkColour = colour;
    // Without a colour the true colour is dropped, as withColour writes group 420 only together
    // with a 62.
    inkRgb = colour == NO_COLOUR ? -1 : rgb;
}

// Later emit calls remain possible: the emptied slots make them build new lists.
void releaseEmitLists() {
    release(keptLine);
    release(keptVertex);
    setInkColour(NO_COLOUR, -1);
}
