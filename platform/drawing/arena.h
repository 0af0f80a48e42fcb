/*
 * arena.h - where the drawing's records keep their groups: packed bytes in
 * an append-only arena of chunks, and the packing itself.
 *
 * A record's groups are packed one after the other, each as a two-byte
 * head (the value's form and the group code) and its value: a string as
 * the varint number of its interned text, a real as its eight bytes, a
 * point as 24 bytes (16 when z is zero), an integer as a zigzag varint.
 * A LINE on a named layer takes about 44 bytes, a VERTEX about 28.
 *
 * Nothing written to the arena changes afterwards; a record that changes
 * is packed again at the end.  When the chunks in memory pass a limit,
 * the oldest full ones move to a spill file (unlinked, in the system's
 * temporary folder) and are read back, a chunk at a time, when a record
 * in them is asked for.  When no spill file can be made or written, the
 * chunks simply stay in memory.
 */
#ifndef MERAVI_PLATFORM_DRAWING_ARENA_H
#define MERAVI_PLATFORM_DRAWING_ARENA_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct Group;

class Arena {
public:
    Arena();
    ~Arena();
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;
    Arena(Arena &&other) noexcept { swap(other); }
    Arena &operator=(Arena &&other) noexcept {
        swap(other);
        return *this;
    }
    void swap(Arena &other) noexcept;

    // Appends n bytes; returns their place.
    uint64_t append(const uint8_t *bytes, size_t n);
    // Room for up to most bytes at the end, to write a record in place;
    // commit(used) then makes the first used of them a record and returns
    // its place.  Nothing else may touch the arena in between.
    uint8_t *reserve(size_t most) {
        if (chunks_.empty() || chunks_.back().mem == nullptr || chunks_.back().cap - chunks_.back().used < most)
            newChunk(most);
        Chunk &c = chunks_.back();
        return c.mem + c.used;
    }
    uint64_t commit(size_t used) {
        Chunk &c = chunks_.back();
        uint64_t where = ((uint64_t)(chunks_.size() - 1) << 32) | c.used;
        c.used += used;
        return where;
    }
    // The bytes at a place.  A pointer into a spilled chunk is good until
    // the next call of at (it points into the read-back cache).
    const uint8_t *at(uint64_t where) const {
        const Chunk &c = chunks_[(size_t)(where >> 32)];
        size_t off = (size_t)(where & 0xFFFFFFFFu);
        if (c.mem) return c.mem + off;
        return readBack((size_t)(where >> 32)) + off;
    }

    // For reading on several threads at once (at() keeps one cache, for
    // one thread): a spilled chunk is read into the reader's own buffer.
    // Nothing may be appended meanwhile.
    struct ReadBuffer {
        int64_t chunk = -1;
        std::unique_ptr<uint8_t[]> mem;
        size_t cap = 0;
    };
    const uint8_t *at(uint64_t where, ReadBuffer &own) const;

    // Chunks in memory beyond this many bytes are spilled (0: spill every
    // full chunk).  SIZE_MAX keeps everything in memory.
    void setSpillLimit(size_t bytes);
    size_t residentBytes() const { return resident_; }
    size_t spilledBytes() const { return spilled_; }

    static constexpr size_t kChunkBytes = size_t(1) << 20;
    static constexpr size_t kDefaultSpillLimit = size_t(16) << 20;

private:
    struct Chunk {
        uint8_t *mem = nullptr;   // null when spilled
        size_t cap = 0;
        size_t used = 0;
        int64_t fileOffset = -1;  // in the spill file, once spilled
    };
    struct CacheSlot {
        ReadBuffer buf;
        uint64_t lastUse = 0;
    };
    std::vector<Chunk> chunks_;
    std::vector<uint8_t *> spare_;   // freed chunk buffers of kChunkBytes, reused
    size_t resident_ = 0;
    size_t spilled_ = 0;
    size_t limit_ = kDefaultSpillLimit;
    size_t nextToSpill_ = 0;
    int fd_ = -1;
    bool spillBroken_ = false;
    int64_t fileEnd_ = 0;
    mutable CacheSlot cache_[4];
    mutable uint64_t uses_ = 0;

    Chunk &newChunk(size_t atLeast);
    void spillOld();
    bool spill(Chunk &c);
    const uint8_t *readBack(size_t chunk) const;
    void fetch(size_t chunk, ReadBuffer &to) const;
};

namespace pack {

// Packs groups (and the record's owner) into out (cleared first).
void record(const Group *groups, size_t n, int32_t owner, std::vector<uint8_t> &out);
// The most bytes n groups take packed, and the packing itself into room
// of that many bytes; returns the bytes written.
inline size_t mostBytes(size_t n) { return 20 + n * (2 + 3 + 24); }
size_t recordTo(const Group *groups, size_t n, int32_t owner, uint8_t *out);
// The number of groups and the owner of a packed record.
uint32_t count(const uint8_t *p);
int32_t owner(const uint8_t *p);
// Unpacks all groups into out (cleared first).
void groups(const uint8_t *p, std::vector<Group> &out);
std::vector<Group> groups(const uint8_t *p);
// The first group of that code; false when there is none.
bool find(const uint8_t *p, int code, Group &out);
// The string id of the first group (the type) when it is a string, else
// UINT32_MAX.
uint32_t typeId(const uint8_t *p);

} // namespace pack

} // namespace platform

#endif
