/*
 * arena.cpp - the packed groups of the drawing's records and the chunks
 * that hold them, in memory or in the spill file.
 */
#include "platform/drawing/arena.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <unistd.h>

#include "platform/drawing/database.h"

namespace platform {

// ---- chunks -----------------------------------------------------------------

Arena::Arena() = default;

Arena::~Arena() {
    for (Chunk &c : chunks_) delete[] c.mem;
    for (uint8_t *m : spare_) delete[] m;
    if (fd_ >= 0) ::close(fd_);
}

void Arena::swap(Arena &o) noexcept {
    std::swap(chunks_, o.chunks_);
    std::swap(spare_, o.spare_);
    std::swap(resident_, o.resident_);
    std::swap(spilled_, o.spilled_);
    std::swap(limit_, o.limit_);
    std::swap(nextToSpill_, o.nextToSpill_);
    std::swap(fd_, o.fd_);
    std::swap(spillBroken_, o.spillBroken_);
    std::swap(fileEnd_, o.fileEnd_);
    for (int k = 0; k < 4; k++) std::swap(cache_[k], o.cache_[k]);
    std::swap(uses_, o.uses_);
}

void Arena::setSpillLimit(size_t bytes) {
    limit_ = bytes;
    spillOld();
}

Arena::Chunk &Arena::newChunk(size_t atLeast) {
    if (atLeast > UINT32_MAX) throw std::bad_alloc();   // a place holds a 32-bit offset
    if (chunks_.size() >= (size_t(1) << 26)) throw std::bad_alloc();
    // Room for the chunk's entry first, so that nothing can fail once its
    // memory is taken.
    if (chunks_.size() == chunks_.capacity()) chunks_.reserve(std::max<size_t>(64, chunks_.capacity() * 2));
    Chunk c;
    c.cap = atLeast > kChunkBytes ? atLeast : kChunkBytes;
    if (c.cap == kChunkBytes && !spare_.empty()) {
        c.mem = spare_.back();
        spare_.pop_back();
    } else {
        c.mem = new uint8_t[c.cap];   // throws bad_alloc like any allocation
    }
    chunks_.push_back(c);
    resident_ += c.cap;
    spillOld();
    return chunks_.back();
}

uint64_t Arena::append(const uint8_t *bytes, size_t n) {
    if (n > UINT32_MAX) throw std::bad_alloc();
    std::memcpy(reserve(n), bytes, n);
    return commit(n);
}

// Full chunks move out, oldest first, while memory holds more than the
// limit.  The chunk being filled always stays.
void Arena::spillOld() {
    while (!spillBroken_ && resident_ > limit_ && nextToSpill_ + 1 < chunks_.size()) {
        Chunk &c = chunks_[nextToSpill_];
        if (c.mem && !spill(c)) {
            spillBroken_ = true;
            return;
        }
        nextToSpill_++;
    }
}

bool Arena::spill(Chunk &c) {
    if (fd_ < 0) {
        // An unnamed file in the system's temporary folder: it goes away
        // with the process, whatever way the process ends.
        std::FILE *f = std::tmpfile();
        if (!f) return false;
        fd_ = ::dup(fileno(f));
        std::fclose(f);
        if (fd_ < 0) return false;
    }
    size_t done = 0;
    while (done < c.used) {
        ssize_t w = ::pwrite(fd_, c.mem + done, c.used - done, fileEnd_ + (int64_t)done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;   // a full disk: the chunk stays in memory
        done += (size_t)w;
    }
    c.fileOffset = fileEnd_;
    fileEnd_ += (int64_t)c.used;
    if (c.cap == kChunkBytes && spare_.size() < 4) spare_.push_back(c.mem);
    else delete[] c.mem;
    c.mem = nullptr;
    resident_ -= c.cap;
    spilled_ += c.used;
    return true;
}

// A spilled chunk is read into memory of the reader's own.  (Mapping the
// file's pages instead measured slower: a conversion has several threads,
// and every mapping given up stops them all for the change.)
void Arena::fetch(size_t chunk, ReadBuffer &to) const {
    const Chunk &c = chunks_[chunk];
    to.chunk = -1;
    if (to.cap < c.used) {
        to.mem.reset(new uint8_t[c.used]);
        to.cap = c.used;
    }
    size_t done = 0;
    while (done < c.used) {
        ssize_t r = ::pread(fd_, to.mem.get() + done, c.used - done, c.fileOffset + (int64_t)done);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            // The drawing cannot be had back: nothing sound can go on.
            std::fputs("meravi: the drawing's spill file cannot be read back\n", stderr);
            std::abort();
        }
        done += (size_t)r;
    }
    to.chunk = (int64_t)chunk;
}

// The thread that builds and saves the drawing keeps a few chunks at hand,
// the least recently used giving way.
const uint8_t *Arena::readBack(size_t chunk) const {
    CacheSlot *slot = &cache_[0];
    for (CacheSlot &s : cache_) {
        if (s.buf.chunk == (int64_t)chunk) {
            s.lastUse = ++uses_;
            return s.buf.mem.get();
        }
        if (s.lastUse < slot->lastUse) slot = &s;
    }
    fetch(chunk, slot->buf);
    slot->lastUse = ++uses_;
    return slot->buf.mem.get();
}

const uint8_t *Arena::at(uint64_t where, ReadBuffer &own) const {
    size_t chunk = (size_t)(where >> 32);
    size_t off = (size_t)(where & 0xFFFFFFFFu);
    const Chunk &c = chunks_[chunk];
    if (c.mem) return c.mem + off;
    if (own.chunk != (int64_t)chunk) fetch(chunk, own);
    return own.mem.get() + off;
}

// ---- packing --------------------------------------------------------------------

namespace pack {

namespace {

// Value forms: the five kinds, and shorter forms of common values.
enum Form : uint8_t {
    FStr = 0, FReal = 1, FPoint = 2, FShort = 3, FLong = 4,
    FPoint2 = 5,   // a point whose z is +0.0
    FZero = 6,     // a real that is +0.0
    FWide = 7,     // code outside 0..8191: int16 code, kind byte, then the value by kind
};

inline void putVarint(uint8_t *&p, uint64_t v) {
    while (v >= 0x80) {
        *p++ = (uint8_t)(v | 0x80);
        v >>= 7;
    }
    *p++ = (uint8_t)v;
}

inline uint64_t getVarint(const uint8_t *&p) {
    if (*p < 0x80) return *p++;
    uint64_t v = 0;
    int shift = 0;
    while (*p & 0x80) {
        v |= (uint64_t)(*p++ & 0x7F) << shift;
        shift += 7;
    }
    v |= (uint64_t)(*p++) << shift;
    return v;
}

inline uint64_t zigzag(int64_t v) { return ((uint64_t)v << 1) ^ (uint64_t)(v >> 63); }
inline int64_t unzigzag(uint64_t v) { return (int64_t)(v >> 1) ^ -(int64_t)(v & 1); }

inline void putBytes(uint8_t *&p, const void *from, size_t n) {
    std::memcpy(p, from, n);
    p += n;
}

inline uint64_t bitsOf(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

void putValue(uint8_t *&p, const Group &g) {
    switch (g.kind) {
    case GKind::Str: putVarint(p, g.s); break;
    case GKind::Real: putBytes(p, &g.v[0], 8); break;
    case GKind::Point: putBytes(p, g.v, 24); break;
    case GKind::Short:
    case GKind::Long: putVarint(p, zigzag(g.i)); break;
    }
}

inline void putHead(uint8_t *&p, Form f, int code) {
    uint16_t h = (uint16_t)(((unsigned)f << 13) | (unsigned)code);
    *p++ = (uint8_t)h;
    *p++ = (uint8_t)(h >> 8);
}

inline void getValue(const uint8_t *&p, GKind kind, Group &g) {
    g.kind = kind;
    g.v[0] = g.v[1] = g.v[2] = 0;
    switch (kind) {
    case GKind::Str: g.s = (uint32_t)getVarint(p); break;
    case GKind::Real: std::memcpy(&g.v[0], p, 8); p += 8; break;
    case GKind::Point: std::memcpy(g.v, p, 24); p += 24; break;
    case GKind::Short:
    case GKind::Long: g.i = unzigzag(getVarint(p)); break;
    }
}

// Reads one group at p; returns where the next one begins.  The forms a
// plot's records are made of come first, with the cursor kept in a
// register: a save unpacks every record two or three times.
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline const uint8_t *getGroup(const uint8_t *p, Group &g) {
    unsigned h = (unsigned)p[0] | ((unsigned)p[1] << 8);
    p += 2;
    Form f = (Form)(h >> 13);
    g.code = (int16_t)(h & 0x1FFF);
    if (f == FPoint2) {
        g.kind = GKind::Point;
        std::memcpy(g.v, p, 16);
        g.v[2] = 0;
        return p + 16;
    }
    if (f == FStr && p[0] < 0x80) {
        g.kind = GKind::Str;
        g.v[0] = g.v[1] = g.v[2] = 0;
        g.s = p[0];
        return p + 1;
    }
    switch (f) {
    case FStr: getValue(p, GKind::Str, g); break;
    case FReal: getValue(p, GKind::Real, g); break;
    case FPoint: getValue(p, GKind::Point, g); break;
    case FShort: getValue(p, GKind::Short, g); break;
    case FLong: getValue(p, GKind::Long, g); break;
    case FPoint2: break;   // above
    case FZero:
        g.kind = GKind::Real;
        g.v[0] = g.v[1] = g.v[2] = 0;
        break;
    case FWide: {
        int16_t code;
        std::memcpy(&code, p, 2);
        g.code = code;
        GKind kind = (GKind)p[2];
        p += 3;
        getValue(p, kind, g);
        break;
    }
    }
    return p;
}

// Skips one group at p.
inline const uint8_t *skipGroup(const uint8_t *p) {
    Group g;
    return getGroup(p, g);
}

} // namespace

size_t recordTo(const Group *groups, size_t n, int32_t ownerIndex, uint8_t *begin) {
    uint8_t *p = begin;
    putVarint(p, n);
    putVarint(p, (uint64_t)((int64_t)ownerIndex + 1));
    for (size_t i = 0; i < n; i++) {
        const Group &g = groups[i];
        if (g.code < 0 || g.code > 0x1FFF) {
            putHead(p, FWide, 0);
            putBytes(p, &g.code, 2);
            *p++ = (uint8_t)g.kind;
            putValue(p, g);
            continue;
        }
        if (g.kind == GKind::Point && bitsOf(g.v[2]) == 0) {
            putHead(p, FPoint2, g.code);
            putBytes(p, g.v, 16);
            continue;
        }
        if (g.kind == GKind::Real && bitsOf(g.v[0]) == 0) {
            putHead(p, FZero, g.code);
            continue;
        }
        putHead(p, (Form)g.kind, g.code);
        putValue(p, g);
    }
    return (size_t)(p - begin);
}

void record(const Group *groups, size_t n, int32_t ownerIndex, std::vector<uint8_t> &out) {
    // At most: two varints of ten bytes, and per group a head, a wide
    // group's code and kind, and a point.
    const size_t most = mostBytes(n);
    if (out.size() < most) out.resize(most);
    out.resize(recordTo(groups, n, ownerIndex, out.data()));
}

uint32_t count(const uint8_t *p) { return (uint32_t)getVarint(p); }

int32_t owner(const uint8_t *p) {
    getVarint(p);
    return (int32_t)((int64_t)getVarint(p) - 1);
}

std::vector<Group> groups(const uint8_t *p) {
    uint32_t n = (uint32_t)getVarint(p);
    getVarint(p);
    // Reserved and filled one by one: nothing is cleared first.
    std::vector<Group> out;
    out.reserve(n);
    for (uint32_t i = 0; i < n; i++) {
        Group g;
        p = getGroup(p, g);
        out.push_back(g);
    }
    return out;
}

void groups(const uint8_t *p, std::vector<Group> &out) {
    uint32_t n = (uint32_t)getVarint(p);
    getVarint(p);
    if (out.size() != n) out.resize(n);
    Group *g = out.data();
    for (uint32_t i = 0; i < n; i++) p = getGroup(p, g[i]);
}

bool find(const uint8_t *p, int code, Group &out) {
    uint32_t n = (uint32_t)getVarint(p);
    getVarint(p);
    for (uint32_t i = 0; i < n; i++) {
        unsigned h = (unsigned)p[0] | ((unsigned)p[1] << 8);
        if ((h >> 13) != FWide && (int)(h & 0x1FFF) != code) {
            p = skipGroup(p);
            continue;
        }
        p = getGroup(p, out);
        if (out.code == code) return true;
    }
    return false;
}

uint32_t typeId(const uint8_t *p) {
    uint32_t n = (uint32_t)getVarint(p);
    getVarint(p);
    if (n == 0) return UINT32_MAX;
    Group g;
    getGroup(p, g);
    return g.kind == GKind::Str ? g.s : UINT32_MAX;
}

} // namespace pack

} // namespace platform
