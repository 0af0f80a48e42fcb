/*
 * database.cpp - the drawing database: string pool, group arena, records,
 * blocks and tables.
 */
#include "platform/drawing/database.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <new>

#include <unistd.h>

namespace platform {

// Keeps a drawing as numbered records: a small fixed-size word for each, its groups packed in the
// arena, and its strings as numbers into a pool that holds each text once. addRecord packs the
// groups and notes the handle; the readers go from the record's place in the arena back through
// pack. A change packs the groups anew and moves that place, so record numbers stay stable.
// Numbers rise in the order of creation, which the handle runs, modelSpaceIndex and rollbackTo
// build on. ensureDefaultTables fills in the standard table entries, and drawing() hands out the
// one drawing of the process.
GKind kindOfCode(int code) {
    if (code >= 0 && code <= 9) return GKind::Str;
    if (code >= 10 && code <= 18) return GKind::Point;
    if (code >= 20 && code <= 37) return GKind::Real;     // y, z of points read alone
    if (code >= 38 && code <= 59) return GKind::Real;
    if (code >= 60 && code <= 79) return GKind::Short;
    if (code >= 90 && code <= 99) return GKind::Long;
    if (code == 100 || code == 102 || code == 105) return GKind::Str;
    if (code >= 110 && code <= 112) return GKind::Point;
    if (code >= 113 && code <= 149) return GKind::Real;
    if (code >= 160 && code <= 169) return GKind::Long;
    if (code >= 170 && code <= 179) return GKind::Short;
    if (code == 210) return GKind::Point;
    if (code >= 211 && code <= 239) return GKind::Real;
    if (code >= 270 && code <= 289) return GKind::Short;
    if (code >= 290 && code <= 299) return GKind::Short;
    if (code >= 300 && code <= 369) return GKind::Str;
    if (code >= 370 && code <= 389) return GKind::Short;
    if (code >= 390 && code <= 399) return GKind::Str;
    if (code >= 400 && code <= 409) return GKind::Short;
    if (code >= 410 && code <= 419) return GKind::Str;
    if (code >= 420 && code <= 429) return GKind::Long;
    if (code >= 430 && code <= 439) return GKind::Str;
    if (code >= 440 && code <= 459) return GKind::Long;
    if (code >= 460 && code <= 469) return GKind::Real;
    if (code >= 470 && code <= 481) return GKind::Str;
    if (code == 999) return GKind::Str;
    if (code >= 1000 && code <= 1009) return GKind::Str;
    if (code >= 1010 && code <= 1013) return GKind::Point;
    if (code >= 1014 && code <= 1059) return GKind::Real;
    if (code >= 1060 && code <= 1070) return GKind::Short;
    if (code == 1071) return GKind::Long;
    // The ranges above do not overlap, so their order has no effect on the result; a code in a
    // gap, such as 19, 85 or 150, ends here as a string.
    return GKind::Str;
}

std::string upperName(std::string_view s) {
    std::string out(s);
    // The cast matters: toupper is undefined for a negative char, which a byte above 127 may be.
    for (char &c : out) c = (char)std::toupper((unsigned char)c);
    return out;
}

Group strGroup(Drawing &d, int code, std::string_view s) {
    Group g;
    g.code = (int16_t)code;
    g.kind = GKind::Str;
    g.v[0] = g.v[1] = g.v[2] = 0;
    g.s = d.intern(s);
    return g;
}

Group realGroup(int code, double v) {
    Group g;
    g.code = (int16_t)code;
    g.kind = GKind::Real;
    g.v[0] = v;
    g.v[1] = g.v[2] = 0;
    return g;
}

Group pointGroup(int code, double x, double y, double z) {
    Group g;
    g.code = (int16_t)code;
    g.kind = GKind::Point;
    g.v[0] = x;
    g.v[1] = y;
    g.v[2] = z;
    return g;
}

Group intGroup(int code, int64_t v) {
    Group g;
    g.code = (int16_t)code;
    // Only Long or Short comes out, even for a code that kindOfCode calls a real or a string: 90
    // gives Long, 70 and 40 give Short. The value itself is not narrowed.
    g.kind = kindOfCode(code) == GKind::Long ? GKind::Long : GKind::Short;
    g.v[1] = g.v[2] = 0;
    g.i = v;
    return g;
}

// Numbers the drawings of this process from 1. The digest mixes the number in, so a fresh drawing
// is told apart from an equal older one.
static uint32_t drawingSerials = 0;

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the constructor skips the large reservation and the vectors grow as
// usual.
#define MERAVI_NO_RESERVE 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MERAVI_NO_RESERVE 1
#endif
#endif

Drawing::Drawing() {
    // Interned first, so that the empty string has number 0; the three type names below follow as
    // 1 to 3, and addRecord can then tell sub-entities by comparing numbers.
    intern("");
    for (int k = 0; k < 3; k++) subTypeIds_[k] = intern(k == 0 ? "VERTEX" : k == 1 ? "SEQEND" : "ATTRIB");
    serial = ++drawingSerials;
#ifndef MERAVI_NO_RESERVE
    // A converted plot may hold millions of entities.  Growing the record
    // arrays by doubling would copy them again and again and, while they
    // copy, hold them twice.  Reserving address space up front costs
    // nothing until the pages are used, and the arrays then grow in
    // place.  When the system does not give that much address space, the
    // vectors simply grow as usual.
    long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 for a value it cannot tell.
    if (pages > 0 && pageSize > 0) {
        // Records for a sixteenth of physical memory: with 16 GiB and records of 8 bytes,
        // 134217728 of them. modelSpace gets the same count.
        size_t count = (size_t)pages * (size_t)pageSize / 16 / sizeof(Record);
        try {
            records.reserve(count);
            modelSpace.reserve(count);
        } catch (const std::bad_alloc &) {
            // The first reserve may have succeeded before the second failed. Swapping with an
            // empty vector gives its storage back, which clear() would not do.
            std::vector<Record>().swap(records);
            std::vector<uint32_t>().swap(modelSpace);
        }
    }
#endif
}

namespace {

// A 32-bit hash of a string: eight bytes at a time, multiplied and folded.
uint32_t textHash(std::string_view text) {
    const unsigned char *p = (const unsigned char *)text.data();
    size_t n = text.size();
    // The length goes into the seed because the tail below is padded with zero bytes: without it,
    // a text and the same text with a zero byte added could hash alike.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ (n * 0xC2B2AE3D27D4EB4Full);
    auto mix = [&h](uint64_t w) {
        h ^= w;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    };
    for (; n >= 8; n -= 8, p += 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        mix(w);
    }
    if (n) {
        uint64_t w = 0;
        std::memcpy(&w, p, n);
        mix(w ^ 0xA5);
    }
    h *= 0xC4CEB9FE1A85EC53ull;
    return (uint32_t)(h >> 32);
}

} // namespace

void Drawing::growStringSlots() {
    size_t size = stringSlots_.empty() ? 1024 : stringSlots_.size() * 2;
    std::vector<uint64_t> grown(size, 0);
    const size_t mask = size - 1;
    // A slot holds the hash in its upper half and the string number plus one in its lower half; 0
    // marks it empty. The stored hash is enough to place it again, so no text is read, and no
    // comparison is needed because the entries are already distinct.
    for (uint64_t slot : stringSlots_) {
        if (!slot) continue;
        size_t i = (size_t)(slot >> 32) & mask;
        while (grown[i]) i = (i + 1) & mask;
        grown[i] = slot;
    }
    stringSlots_.swap(grown);
}

uint32_t Drawing::intern(std::string_view text) {
    // Keeps the table at most half full, so the probe below is sure to meet an empty slot and
    // stop. The 513th string turns 1024 slots into 2048. This has to come before mask and i are
    // computed, since growing changes both.
    if ((stringSlotsUsed_ + 1) * 2 > stringSlots_.size()) growStringSlots();
    const uint32_t hash = textHash(text);
    const size_t mask = stringSlots_.size() - 1;
    size_t i = hash & mask;
    for (uint64_t slot; (slot = stringSlots_[i]) != 0; i = (i + 1) & mask) {
        // A differing hash rules the slot out without touching the text; an equal one is only a
        // hint, and the comparison below decides.
        if ((uint32_t)(slot >> 32) != hash) continue;
        uint32_t id = (uint32_t)slot - 1;
        if (strings_[id] == text) return id;
    }
    // Keeps number plus one within 32 bits and leaves UINT32_MAX free to mean that there is no
    // string.
    if (strings_.size() >= UINT32_MAX - 1) throw std::bad_alloc();
    strings_.emplace_back(text);
    uint32_t id = (uint32_t)(strings_.size() - 1);
    // Slot i is the empty one where the probe stopped. The plus one keeps string 0 with a hash of
    // 0 from looking like an empty slot.
    stringSlots_[i] = ((uint64_t)hash << 32) | (uint64_t)(id + 1);
    stringSlotsUsed_++;
    return id;
}


uint32_t Drawing::addRecord(const Group *groups, size_t n, Space space, int32_t owner,
                            uint64_t handle) {
    // UINT32_MAX is what the lookups return for no record, so it must not become a record's
    // number.
    if (records.size() >= UINT32_MAX - 1) throw std::bad_alloc();
    // Handle 0 asks for the next free one. A given handle at or above nextHandle pushes the
    // counter past itself, so later automatic handles cannot repeat it.
    if (handle == 0) {
        handle = nextHandle++;
    } else if (handle >= nextHandle) {
        nextHandle = handle + 1;
    }
    uint32_t idx = (uint32_t)records.size();
    // Handles are kept as runs, not per record. Records 0 to 9 with handles 1 to 10 need the
    // single run {0, 1}; if record 10 then comes with handle 50 where 11 would continue the run,
    // {10, 50} is added.
    if (handleRuns_.empty() ||
        handleRuns_.back().firstHandle + (idx - handleRuns_.back().firstRec) != handle)
        handleRuns_.push_back(HandleRun{idx, handle});
    Record r;
    r.where = packed(groups, n, owner);
    r.erased = false;
    r.subEntity = false;
    r.space = space;
    // The type is read from the first group, so callers must put it there. The flag lets a reader
    // know a sub-entity without unpacking it.
    if (n > 0 && groups[0].kind == GKind::Str) {
        uint32_t t = groups[0].s;
        r.subEntity = t == subTypeIds_[0] || t == subTypeIds_[1] || t == subTypeIds_[2];
    }
    records.push_back(r);
    return idx;
}

// Reserves the worst case, 20 + 29 bytes a group, and commits only what recordTo wrote: ten groups
// reserve 310 bytes. Nothing may append between the two calls, or the place returned would not
// match the bytes.
uint64_t Drawing::packed(const Group *groups, size_t n, int32_t owner) {
    // Packed in place at the arena's end.
    uint8_t *room = arena_.reserve(pack::mostBytes(n));
    return arena_.commit(pack::recordTo(groups, n, owner, room));
}

// The owner is read from the old bytes and carried over, since it is packed along with the groups.
// Number, handle and flags stay; subEntity is not worked out again, so the new groups must keep
// the record's type. The old bytes remain in the arena, unreferenced by this record.
void Drawing::replaceGroups(uint32_t rec, const Group *groups, size_t n) {
    records[rec].where = packed(groups, n, ownerOf(rec));
}

void Drawing::setPlace(uint32_t rec, Space space, int32_t owner) {
    records[rec].space = space;
    // The space lives in the record word, but the owner lies in the packed bytes, so only a new
    // owner costs a repacking.
    if (ownerOf(rec) == owner) return;
    std::vector<Group> g = groupsOf(rec);
    records[rec].where = packed(g.data(), g.size(), owner);
}

std::vector<Group> Drawing::groupsOf(uint32_t rec) const { return pack::groups(arena_.at(records[rec].where)); }

void Drawing::groupsOf(uint32_t rec, std::vector<Group> &out) const {
    pack::groups(arena_.at(records[rec].where), out);
}

// For reading on several threads, each with its own buffer; the other readers here go through the
// arena's shared cache and belong to one thread.
void Drawing::groupsOf(uint32_t rec, std::vector<Group> &out, Arena::ReadBuffer &own) const {
    pack::groups(arena_.at(records[rec].where, own), out);
}

size_t Drawing::modelSpaceIndex(uint32_t rec) const {
    const std::vector<uint32_t> &ms = modelSpace;
    // Record numbers are normally appended in rising order, so a binary search finds most of them.
    // The scan from the end covers a list that is out of order; a record that is absent costs the
    // whole scan and gives the list's size.
    size_t i = (size_t)(std::lower_bound(ms.begin(), ms.end(), rec) - ms.begin());
    if (i < ms.size() && ms[i] == rec) return i;
    for (i = ms.size(); i-- > 0;)
        if (ms[i] == rec) return i;
    return ms.size();
}

uint32_t Drawing::groupCount(uint32_t rec) const { return pack::count(arena_.at(records[rec].where)); }

int32_t Drawing::ownerOf(uint32_t rec) const { return pack::owner(arena_.at(records[rec].where)); }

// With runs {0, 1} and {10, 50}, record 12 falls in the second and has handle 50 + 2 = 52. The
// last run has no stored end, so rec must be an existing record.
uint64_t Drawing::handleOf(uint32_t rec) const {
    // The last run that starts at or before rec.
    auto it = std::upper_bound(handleRuns_.begin(), handleRuns_.end(), rec,
                               [](uint32_t r, const HandleRun &run) { return r < run.firstRec; });
    if (it == handleRuns_.begin()) return 0;
    --it;
    return it->firstHandle + (rec - it->firstRec);
}

// Gives new handles, in record order, to those at or above from, and keeps the lower ones. Handles
// 5, 100, 250 with from 100 and next 6 become 5, 6, 7, and 8 is returned. nextHandle is left
// alone. The runs are built aside because handleOf still reads the old ones.
uint64_t Drawing::renumberHandles(uint64_t from, uint64_t next) {
    std::vector<HandleRun> runs;
    for (uint32_t rec = 0; rec < records.size(); rec++) {
        uint64_t h = handleOf(rec);
        if (h >= from) h = next++;
        if (runs.empty() || runs.back().firstHandle + (rec - runs.back().firstRec) != h)
            runs.push_back(HandleRun{rec, h});
    }
    handleRuns_.swap(runs);
    return next;
}

uint32_t Drawing::typeIdOf(uint32_t rec) const { return pack::typeId(arena_.at(records[rec].where)); }

const std::string &Drawing::typeName(uint32_t rec) const {
    // Gives the returned reference something to name when the first group is not a string.
    static const std::string none;
    uint32_t id = typeIdOf(rec);
    return id == UINT32_MAX ? none : strings_[id];
}

std::string Drawing::typeOf(uint32_t rec) const { return typeName(rec); }

std::optional<Group> Drawing::find(uint32_t rec, int code) const {
    Group g;
    if (pack::find(arena_.at(records[rec].where), code, g)) return g;
    return std::nullopt;
}

// A group of another kind counts as missing. dflt must not be null, because a std::string is built
// from it.
std::string Drawing::stringOf(uint32_t rec, int code, const char *dflt) const {
    auto g = find(rec, code);
    return g && g->kind == GKind::Str ? strings_[g->s] : std::string(dflt);
}

double Drawing::realOf(uint32_t rec, int code, double dflt) const {
    auto g = find(rec, code);
    if (!g) return dflt;
    // A point answers with its x.
    if (g->kind == GKind::Real || g->kind == GKind::Point) return g->v[0];
    if (g->kind == GKind::Short || g->kind == GKind::Long) return (double)g->i;
    return dflt;
}

long Drawing::intOf(uint32_t rec, int code, long dflt) const {
    auto g = find(rec, code);
    if (!g) return dflt;
    if (g->kind == GKind::Short || g->kind == GKind::Long) return (long)g->i;
    // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2. A point gives the default here, unlike in
    // realOf.
    if (g->kind == GKind::Real) return (long)g->v[0];
    return dflt;
}

namespace {

// Four independent mixing lanes over an array of words, so that the
// multiplies of neighbouring words overlap: the digest of a large drawing
// then costs about what reading its record words from memory costs.
struct Lanes {
    uint64_t h[4];
    explicit Lanes(uint64_t seed) {
        // Each lane starts from a different value, so equal words in different lanes leave
        // different states.
        for (int k = 0; k < 4; k++) h[k] = seed + 0x9E3779B97F4A7C15ull * (uint64_t)(k + 1);
    }
    static uint64_t step(uint64_t h, uint64_t v) {
        h ^= v;
        h *= 0xFF51AFD7ED558CCDull;
        // A multiplication carries only upward; the shift brings the high bits back down so that
        // they affect the next step.
        return h ^ (h >> 32);
    }
    void mix(uint64_t v) { h[0] = step(h[0], v); }
    void words(const uint64_t *w, size_t n) {
        size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            h[0] = step(h[0], w[i]);
            h[1] = step(h[1], w[i + 1]);
            h[2] = step(h[2], w[i + 2]);
            h[3] = step(h[3], w[i + 3]);
        }
        // Ten words put eight through the four lanes and the last two through lane 0; the count
        // mixed in afterwards marks where this array ended.
        for (; i < n; i++) h[0] = step(h[0], w[i]);
        mix(n);
    }
    uint64_t result() const {
        uint64_t r = h[0];
        for (int k = 1; k < 4; k++) r = step(r, h[k]);
        return r;
    }
};

} // namespace

// Reads no group bytes: a changed record is packed at a new place, so its record word changes too.
// That keeps the cost to the record words and lists, and holds only while written arena bytes are
// never altered.
uint64_t Drawing::digest() const {
    Lanes lanes(0x9E3779B97F4A7C15ull ^ serial);
    static_assert(sizeof(Record) == sizeof(uint64_t), "a record is one word");
    {
        // The record words as they are, read a block at a time.
        uint64_t block[256];
        const Record *r = records.data();
        size_t n = records.size();
        for (size_t i = 0; i < n; i += 256) {
            size_t m = std::min<size_t>(256, n - i);
            std::memcpy(block, r + i, m * sizeof(uint64_t));
            lanes.words(block, m);
        }
        lanes.mix(n);
    }
    {
        // Model space two record numbers a word.
        uint64_t block[256];
        const uint32_t *ms = modelSpace.data();
        size_t n = modelSpace.size();
        for (size_t i = 0; i < n; i += 512) {
            size_t m = std::min<size_t>(512, n - i);
            size_t w = (m + 1) / 2;
            // With an odd count the last word is only half filled. For five numbers w is 3, and
            // clearing block[2] keeps the previous round's leftovers out of the digest.
            block[w - 1] = 0;
            std::memcpy(block, ms + i, m * sizeof(uint32_t));
            lanes.words(block, w);
        }
        lanes.mix(n);
    }
    for (const BlockDef &b : blocks) {
        lanes.mix(b.header);
        lanes.mix(b.endblk);
        // The list is represented by its length and last number, both cheap to take; appending or
        // removing an entity at the end changes the length.
        lanes.mix(b.entities.size());
        if (!b.entities.empty()) lanes.mix(b.entities.back());
    }
    lanes.mix(blocks.size());
    lanes.mix(blockByName.size());
    lanes.mix(nextHandle);
    for (const HandleRun &run : handleRuns_) {
        lanes.mix(run.firstRec);
        lanes.mix(run.firstHandle);
    }
    return lanes.result();
}

Table *Drawing::table(std::string_view name) {
    for (Table &t : tables)
        if (t.name == name) return &t;
    return nullptr;
}

// Creating a table may move the others, so a Table reference or pointer from an earlier call must
// not be used after this.
Table &Drawing::tableOrCreate(std::string_view name) {
    if (Table *t = table(name)) return *t;
    tables.push_back(Table());
    tables.back().name = std::string(name);
    return tables.back();
}

uint32_t Drawing::tableEntry(std::string_view tableName, std::string_view name) const {
    for (const Table &t : tables) {
        if (t.name != tableName) continue;
        auto it = t.byName.find(upperName(name));
        // An erased entry counts as missing, so the caller may add the name again.
        if (it == t.byName.end() || records[it->second].erased) return UINT32_MAX;
        return it->second;
    }
    return UINT32_MAX;
}

uint32_t Drawing::addTableEntry(std::string_view tableName, const Group *groups, size_t n,
                                uint64_t handle) {
    Table &t = tableOrCreate(tableName);
    // The owner of a table record is the index of its table, so tables must keep their order once
    // they have entries.
    int32_t owner = (int32_t)(&t - tables.data());
    uint32_t rec = addRecord(groups, n, Space::Table, owner, handle);
    t.entries.push_back(rec);
    std::string name = stringOf(rec, 2);
    // The newest record takes over a repeated name; the older one stays in entries.
    t.byName[upperName(name)] = rec;
    return rec;
}

// Only marks the records; the lists keep their numbers, so whoever walks them must check the flag.
// Table entries made since the mark, such as layers, survive, unlike in rollbackTo.
void Drawing::eraseFrom(uint32_t mark) {
    for (uint32_t i = mark; i < records.size(); i++)
        if (records[i].space != Space::Table) records[i].erased = true;
}

void Drawing::rollbackTo(uint32_t mark) {
    // The records are marked and not removed, so later numbers and handles do not reuse theirs,
    // and their groups can still be read for the names needed below.
    for (uint32_t i = mark; i < records.size(); i++) records[i].erased = true;
    while (!modelSpace.empty() && modelSpace.back() >= mark) modelSpace.pop_back();
    while (!blocks.empty() && blocks.back().header >= mark) {
        auto it = blockByName.find(upperName(blocks.back().name));
        // The name is dropped only if it still leads to this block. The index test, like the one
        // for openBlock, needs the size from before pop_back.
        if (it != blockByName.end() && it->second == blocks.size() - 1) blockByName.erase(it);
        if (openBlock == (int32_t)blocks.size() - 1) openBlock = -1;
        blocks.pop_back();
    }
    // Blocks begun before the mark stay, but lose what they gained since. Losing the end record
    // makes endblk UINT32_MAX again, meaning none.
    for (BlockDef &b : blocks) {
        while (!b.entities.empty() && b.entities.back() >= mark) b.entities.pop_back();
        if (b.endblk != UINT32_MAX && b.endblk >= mark) b.endblk = UINT32_MAX;
    }
    for (Table &t : tables) {
        // Stops at the first number below mark, which is enough because addTableEntry appends
        // rising numbers.
        while (!t.entries.empty() && t.entries.back() >= mark) {
            uint32_t rec = t.entries.back();
            auto it = t.byName.find(upperName(stringOf(rec, 2)));
            if (it != t.byName.end() && it->second == rec) t.byName.erase(it);
            t.entries.pop_back();
        }
    }
    while (!hatches.empty() && hatches.back().insert >= mark) hatches.pop_back();
}

void ensureDefaultTables(Drawing &d) {
    // Tables in DXF order, so that a new drawing lists them as a file does.
    static const char *order[] = {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE"};
    // Done for all tables before any entry is added, since an entry would create its table at the
    // end of the list. VIEW, UCS and DIMSTYLE get no entry here.
    for (const char *t : order) d.tableOrCreate(t);
    if (d.tableEntry("VPORT", "*ACTIVE") == UINT32_MAX) {
        // The type must come first and the name under code 2, where addTableEntry looks for its
        // key. Each block runs only when its entry is missing, so existing settings are kept.
        Group g[] = {strGroup(d, 0, "VPORT"), strGroup(d, 2, "*ACTIVE"), intGroup(70, 0),
                     pointGroup(10, 0, 0, 0), pointGroup(11, 1, 1, 0), pointGroup(12, 6, 4.5, 0),
                     pointGroup(13, 0, 0, 0), pointGroup(14, 0.5, 0.5, 0), pointGroup(15, 0.5, 0.5, 0),
                     pointGroup(16, 0, 0, 1), pointGroup(17, 0, 0, 0), realGroup(40, 9.0),
                     realGroup(41, 800.0 / 600.0), realGroup(42, 50.0), realGroup(43, 0), realGroup(44, 0),
                     realGroup(50, 0), realGroup(51, 0), intGroup(71, 0), intGroup(72, 100),
                     intGroup(73, 1), intGroup(74, 3), intGroup(75, 0), intGroup(76, 0),
                     intGroup(77, 0), intGroup(78, 0)};
        d.addTableEntry("VPORT", g, sizeof g / sizeof g[0]);
    }
    if (d.tableEntry("LTYPE", "CONTINUOUS") == UINT32_MAX) {
        Group g[] = {strGroup(d, 0, "LTYPE"), strGroup(d, 2, "CONTINUOUS"), intGroup(70, 0),
                     strGroup(d, 3, "Solid line"), intGroup(72, 65), intGroup(73, 0), realGroup(40, 0.0)};
        d.addTableEntry("LTYPE", g, sizeof g / sizeof g[0]);
    }
    if (d.tableEntry("LAYER", "0") == UINT32_MAX) {
        Group g[] = {strGroup(d, 0, "LAYER"), strGroup(d, 2, "0"), intGroup(70, 0), intGroup(62, 7),
                     strGroup(d, 6, "CONTINUOUS")};
        d.addTableEntry("LAYER", g, sizeof g / sizeof g[0]);
    }
    if (d.tableEntry("STYLE", "STANDARD") == UINT32_MAX) {
        Group g[] = {strGroup(d, 0, "STYLE"), strGroup(d, 2, "STANDARD"), intGroup(70, 0),
                     realGroup(40, 0.0), realGroup(41, 1.0), realGroup(50, 0.0), intGroup(71, 0),
                     realGroup(42, 0.2), strGroup(d, 3, "txt"), strGroup(d, 4, "")};
        d.addTableEntry("STYLE", g, sizeof g / sizeof g[0]);
    }
    if (d.tableEntry("APPID", "ACAD") == UINT32_MAX) {
        Group g[] = {strGroup(d, 0, "APPID"), strGroup(d, 2, "ACAD"), intGroup(70, 0)};
        d.addTableEntry("APPID", g, sizeof g / sizeof g[0]);
    }
}

// Never destroyed at exit: freeing millions of strings and chunks one by
// one only to end the process costs a tenth of a conversion; the system
// takes the memory back at once.
static Drawing *theDrawing = nullptr;

Drawing &drawing() {
    // Made on first use and without a lock, so the first call must not race with another.
    if (!theDrawing) theDrawing = new Drawing();
    return *theDrawing;
}

void resetDrawing() {
    // Built before the old one is deleted, so if the constructor throws, the old drawing stays in
    // force. References from earlier drawing() calls, and record numbers, are void afterwards.
    Drawing *fresh = new Drawing();
    delete theDrawing;
    theDrawing = fresh;
}

} // namespace platform
