/*
 * extents.h - what the drawing covers: the one walker behind ZOOM Extents
 * (drawingExtents, entities.h), the DXF header's $EXTMIN/$EXTMAX
 * (platform/dxf/write_plan.cpp) and the preview's frame
 * (platform/preview/preview.cpp).
 *
 * Each entity covers its defining points: the 10..13 points of LINE,
 * POINT, SOLID, TRACE and 3DFACE; the vertices of a POLYLINE (not the face
 * records of a polyface mesh); the quadrant points an ARC or CIRCLE
 * passes; for TEXT, ATTRIB and SHAPE the box of the insertion point, the
 * text's height and its length estimated as kTextCharWidth of the height
 * a character (kMonospacedCharWidth in a style of the monospaced font),
 * and the alignment point when aligned; for INSERT its
 * block's box placed by the insert (base point, scales, rotation, the
 * first and last element of an array); for a type kept as a loaded file
 * had it, the 10/20/30 coordinates it names.  ATTDEF, SEQEND, BLOCK and
 * ENDBLK cover nothing.  Non-finite numbers are passed over.
 */
#ifndef MERAVI_PLATFORM_DRAWING_EXTENTS_H
#define MERAVI_PLATFORM_DRAWING_EXTENTS_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/drawing/database.h"

namespace platform {

// A character's advance, as a part of the text's height, for the length
// of a TEXT: the proportional fonts' mean, and the cell of the monospaced
// font (monotxt), which the preview draws every character in.
constexpr double kTextCharWidth = 0.8;
constexpr double kMonospacedCharWidth = 1.0;

// Whether an SHX font name or path ("monotxt", "C:\\FONTS\\MONOTXT.SHX")
// names the monospaced font.
bool isMonospacedFont(std::string_view shxFont);

// A box in the coordinates of the space walked (world x, y, z for model
// space, the block's own for a block).
struct Extents {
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
    void add(const Extents &b) {
        if (b.empty()) return;
        add(b.lo[0], b.lo[1], b.lo[2]);
        add(b.hi[0], b.hi[1], b.hi[2]);
    }
};

// Says what entity records cover.  A block's box is worked out once, in
// the block's own coordinates, and placed by each INSERT of it.
class ExtentsWalker {
public:
    explicit ExtentsWalker(const Drawing &d);

    // Widens box by what record rec covers, in the coordinates of the space
    // it is in.  Erased and paper-space records are the caller's to skip.
    void addEntity(uint32_t rec, Extents &box) { addEntity(rec, nullptr, Xform(), box, 0); }
    // The same for a record whose groups the caller unpacked already.
    void addEntity(uint32_t rec, const std::vector<Group> &groups, Extents &box) {
        addEntity(rec, &groups, Xform(), box, 0);
    }

    // Model space walked in ranges, each by a walker of its own on a
    // thread of its own.  The vertices of a polyline carry a state from
    // one record to the next (a bulge bends the segment to the next
    // vertex, to the first one from the last of a closed polyline).
    struct PolylineWalk {
        bool closed = false;
        bool haveFirst = false;
        double first[3] = {0, 0, 0}, prev[3] = {0, 0, 0};
        double prevBulge = 0;
    };
    PolylineWalk &polylineState() { return polyline_; }
    // What a range's walk did before its first POLYLINE or SEQEND (of the
    // space walked, not of a block): the part that the state the range
    // before leaves would change.
    struct RangeStart {
        bool reset = false;           // a POLYLINE or SEQEND was walked
        bool resetBySeqend = false;   // the first of them a SEQEND
        size_t vertices = 0;          // vertices walked before it
        double first[3] = {0, 0, 0}, last[3] = {0, 0, 0};
        double lastBulge = 0;         // of the last of them
    };
    void noteRangeStart(RangeStart *notes) { notes_ = notes; }
    // Records are read through own (Drawing::groupsOf): the walker is one
    // of several threads reading at once.
    void readThrough(Arena::ReadBuffer *own) { own_ = own; }

private:
    // x' = a x + b y + tx, y' = c x + d y + ty, z' = sz z + tz
    struct Xform {
        double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0, sz = 1, tz = 0;
    };
    enum class Kind : uint8_t {
        Points, Circle, Arc, Text, Attrib, Attdef, Shape, Insert, Polyline, Vertex, Seqend,
        Block, Endblk, Lwpolyline, Kept,
    };

    void addEntity(uint32_t rec, const std::vector<Group> *groups, const Xform &x, Extents &box,
                   int depth);
    void addInsert(uint32_t rec, const double p[3], const Xform &x, Extents &box, int depth);
    const Extents &blockBox(int32_t block, int depth);
    Kind kindOfId(uint32_t typeId);

    // The polyline whose vertices are being walked.  A block's walk has a
    // state of its own: the box of a block is the same wherever it is
    // first asked for.
    PolylineWalk polyline_;
    RangeStart *notes_ = nullptr;
    Arena::ReadBuffer *own_ = nullptr;
    std::vector<Group> scratch_;
    // The record's first group of that code (Drawing::find), through own_.
    bool findGroup(uint32_t rec, int code, Group &g);
    double realOf(uint32_t rec, int code, double dflt);
    long intOf(uint32_t rec, int code, long dflt);
    std::string stringOf(uint32_t rec, int code);
    void addBulge(const double a[3], const double b[3], double bulge, const Xform &x, Extents &box);

    const Drawing &d_;
    std::vector<Extents> blockBoxes_;
    std::vector<char> blockBoxState_;   // 0 not yet, 1 in progress, 2 done
    std::unordered_map<uint32_t, Kind> kinds_;   // by string id of the type name
    std::unordered_map<uint32_t, double> charWidths_;   // by string id of the style name
    double charWidth(const std::vector<Group> &groups);
    uint32_t lastKindId_ = UINT32_MAX;
    Kind lastKind_ = Kind::Kept;
    std::deque<std::vector<Group>> groups_;   // unpacked records, one per depth
};

// What model space shows: its entities that are neither erased nor on the
// paper-space layout (67 = 1).  Empty when there is nothing to measure.
Extents modelSpaceExtents(const Drawing &d);
// Tells modelSpaceExtents what d's model space covers, as a walk that
// measured it just found (the DXF writer's): asked again while the drawing
// is unchanged, modelSpaceExtents answers without walking again.
void rememberModelSpaceExtents(const Drawing &d, const Extents &box);

} // namespace platform

#endif
