/*
 * database.h - the stand-in host's drawing database.
 *
 * Everything the drawing holds is a record of (group code, value) pairs,
 * the same pairs that ads_entmake / ads_entget speak and that DXF stores:
 * entities of model space, entities inside block definitions (with their
 * BLOCK and ENDBLK records), and table entries (LAYER, STYLE, LTYPE,
 * VIEW, VPORT, APPID, ... and any table a loaded DXF brought along).
 *
 * Storage is compact because a converted plot may hold millions of
 * entities: strings are interned, a record's groups are packed into an
 * append-only arena (arena.h: a LINE in about 44 bytes), handles that count
 * up are kept as runs, and what is left per record is eight bytes.  entmod
 * packs the record anew at the arena's end.  A large drawing's older
 * chunks live in a spill file.
 *
 * Record indices are stable for the life of the drawing; an entity name
 * (ads_name[0]) is its record index + 1, so 0 is never a valid name.
 * Coordinates are world coordinates, angles radians (DXF degrees are
 * converted in the DXF code only).
 */
#ifndef MERAVI_PLATFORM_DRAWING_H
#define MERAVI_PLATFORM_DRAWING_H

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/drawing/arena.h"

namespace platform {

enum class GKind : uint8_t { Str, Real, Point, Short, Long };

// The kind of value a DXF group code carries.
GKind kindOfCode(int code);

struct Group {
    int16_t code;
    GKind kind;
    union {
        double v[3];   // Real: v[0]; Point: x, y, z
        int64_t i;     // Short, Long
        uint32_t s;    // Str: index into the string pool
    };
};

enum class Space : uint8_t { Model, Block, Table };

// What the drawing keeps of each record beside its packed groups: eight
// bytes.  The handle, the owner and the groups are asked of the Drawing.
struct Record {
    uint64_t where : 58;    // the packed groups in the arena
    bool erased : 1;
    bool subEntity : 1;     // VERTEX, SEQEND, ATTRIB: not what entlast answers
    Space space : 2;
};
static_assert(sizeof(Record) == 8, "a record is eight bytes");

struct BlockDef {
    uint32_t header = 0;              // the BLOCK record
    uint32_t endblk = UINT32_MAX;     // the ENDBLK record, UINT32_MAX while open
    std::string name;                 // upper-case key is in Drawing::blockByName
    std::vector<uint32_t> entities;   // entity records in order
};

struct Table {
    std::string name;                                 // "LAYER", "STYLE" ...
    std::vector<uint32_t> entries;                    // table entry records
    std::unordered_map<std::string, uint32_t> byName; // upper-case name -> record
    std::vector<Group> headerExtra;                   // groups of the TABLE record beyond 0/2/70 (kept from a loaded file)
};

// A section the database does not model (CLASSES, OBJECTS ... of a loaded
// file), kept verbatim for saving.
struct RawSection {
    std::string name;
    std::vector<std::pair<int, std::string>> pairs;   // raw code/value lines
};

// A hatch made by the HATCH command.  The drawing keeps it as the host of
// release 12 did - an anonymous block (flag 1) of LINE and POINT entities
// inserted on the current layer - and remembers how it was made, so that a
// newer DXF can save it as a true HATCH entity instead.
struct HatchInfo {
    uint32_t insert = 0;                 // the INSERT record in model space
    int32_t block = -1;                  // its anonymous block
    std::string pattern;                 // "U" (user-defined) or a pattern name ("DOTS")
    double angle = 0;                    // radians
    double spacing = 0;                  // "U": line spacing, drawing units
    double scale = 1;                    // predefined pattern: scale
    bool doubleHatch = false;            // "U": crossing lines
    std::vector<std::vector<std::array<double, 2>>> loops;   // boundary loops, world x, y
    double elevation = 0;                // z of the hatch
};

class Drawing {
public:
    Drawing();

    // ---- strings
    uint32_t intern(std::string_view text);
    const std::string &str(uint32_t id) const { return strings_[id]; }

    // ---- records
    std::vector<Record> records;
    uint64_t nextHandle = 0x20;

    // Adds a record made of groups (group 0 first).  Assigns a handle when
    // handle is 0.  Returns the record index.
    uint32_t addRecord(const Group *groups, size_t n, Space space, int32_t owner,
                       uint64_t handle = 0);
    // Replaces a record's groups (entmod): they are packed anew.
    void replaceGroups(uint32_t rec, const Group *groups, size_t n);
    // The groups of a record, unpacked (into out, cleared first).
    std::vector<Group> groupsOf(uint32_t rec) const;
    void groupsOf(uint32_t rec, std::vector<Group> &out) const;
    // The same for one of several threads reading at once (the drawing
    // unchanged meanwhile): a spilled record is read into own.
    void groupsOf(uint32_t rec, std::vector<Group> &out, Arena::ReadBuffer &own) const;
    uint32_t groupCount(uint32_t rec) const;
    // Moves a record into a space and owner (a complex entity begun
    // outside the block that its SEQEND completes in).
    void setPlace(uint32_t rec, Space space, int32_t owner);
    uint64_t handleOf(uint32_t rec) const;
    // Block index (Space::Block) or table index (Space::Table), else -1.
    int32_t ownerOf(uint32_t rec) const;
    // Gives every record whose handle is at least from a new one, counting
    // up from next in record order; returns the next free handle.
    uint64_t renumberHandles(uint64_t from, uint64_t next);
    std::string typeOf(uint32_t rec) const;             // value of group 0
    const std::string &typeName(uint32_t rec) const;    // the same, without a copy
    uint32_t typeIdOf(uint32_t rec) const;              // its string id, UINT32_MAX if none
    std::optional<Group> find(uint32_t rec, int code) const;   // first group of that code
    std::string stringOf(uint32_t rec, int code, const char *dflt = "") const;
    double realOf(uint32_t rec, int code, double dflt = 0.0) const;
    long intOf(uint32_t rec, int code, long dflt = 0) const;

    // Packed groups in memory beyond this many bytes move to a spill file
    // (SIZE_MAX: never).
    void setSpillLimit(size_t bytes) { arena_.setSpillLimit(bytes); }
    size_t spilledBytes() const { return arena_.spilledBytes(); }

    // ---- model space
    std::vector<uint32_t> modelSpace;   // entity records in drawing order
    // Where rec stands in modelSpace (modelSpace.size(): not there).  The
    // list is in the order records were made, so this halves; a list in
    // another order is walked.
    size_t modelSpaceIndex(uint32_t rec) const;

    // ---- blocks
    std::vector<BlockDef> blocks;
    std::unordered_map<std::string, uint32_t> blockByName;   // upper-case name
    int32_t openBlock = -1;   // block receiving entities (anonymous block protocol)
    uint32_t anonymousCounter = 0;

    // ---- tables
    std::vector<Table> tables;
    Table *table(std::string_view name);                 // null when absent
    Table &tableOrCreate(std::string_view name);
    // Entry by name (case-insensitive), UINT32_MAX when missing or erased.
    uint32_t tableEntry(std::string_view table, std::string_view name) const;
    uint32_t addTableEntry(std::string_view table, const Group *groups, size_t n,
                           uint64_t handle = 0);

    // ---- hatches (index by the INSERT record)
    std::vector<HatchInfo> hatches;

    // ---- header variables and unmodelled sections of a loaded file
    std::vector<std::pair<std::string, std::vector<Group>>> headerVars;
    std::vector<RawSection> extraSections;

    // Erases every entity record made at or after mark (undo).
    void eraseFrom(uint32_t mark);
    // Takes back everything added at or after record mark (undo): those
    // records are erased and leave model space, their blocks, their table
    // entries and hatches.
    void rollbackTo(uint32_t mark);

    // Distinguishes drawings of one process (entity names carry it).
    uint32_t serial = 0;

    // A digest of everything the drawing holds (records, their places and
    // marks, model space, blocks): equal digests, the same drawing.  Reads
    // each record's eight bytes once, in several mixing lanes at a time, so
    // it costs about what reading those words from memory costs.
    uint64_t digest() const;

private:
    uint32_t subTypeIds_[3] = {0, 0, 0};   // "VERTEX", "SEQEND", "ATTRIB"
    Arena arena_;
    uint64_t packed(const Group *groups, size_t n, int32_t owner);
    // Handles by runs: from record firstRec on, handles count up from
    // firstHandle.  A converted plot has one run.
    struct HandleRun {
        uint32_t firstRec;
        uint64_t firstHandle;
    };
    std::vector<HandleRun> handleRuns_;
    std::deque<std::string> strings_;
    // The strings by their text: an open table of (32-bit hash, id + 1)
    // words, 0 for a free slot, at most half full.  A lookup reads one
    // word before it compares any text, and growing never reads a string.
    std::vector<uint64_t> stringSlots_;
    size_t stringSlotsUsed_ = 0;
    void growStringSlots();
};

std::string upperName(std::string_view s);

// Group makers.
Group strGroup(Drawing &d, int code, std::string_view s);
Group realGroup(int code, double v);
Group pointGroup(int code, double x, double y, double z);
Group intGroup(int code, int64_t v);

// Adds the tables and entries of a new drawing that d does not hold yet:
// VPORT *ACTIVE, LTYPE CONTINUOUS, LAYER "0" (colour 7), STYLE STANDARD
// (font txt), APPID ACAD, and the empty VIEW, UCS and DIMSTYLE tables, in
// the order a DXF file lists them.
void ensureDefaultTables(Drawing &d);

// The drawing of the session; resetDrawing starts an empty one.
Drawing &drawing();
void resetDrawing();

} // namespace platform

#endif
