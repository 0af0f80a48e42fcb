/*
 * groups.h - the low-level group writer of DXF files: (code, value) line
 * pairs formatted straight into a buffer, flushed to a file descriptor in
 * chunks when one is given (groups.cpp: the writing thread, direct writes
 * of a large file).
 */
#ifndef MERAVI_PLATFORM_DXF_GROUPS_H
#define MERAVI_PLATFORM_DXF_GROUPS_H

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "platform/dxf/format.h"

namespace platform {
namespace dxf {

// How the group writer reaches the file: write(2), and turning direct
// (unbuffered, O_DIRECT) writes on or off with fcntl(2).  Replaceable, so
// that a test can play a file system that refuses direct writes or runs
// full.  setDirect returns false when the file system refuses the change.
struct OutSystem {
    ssize_t (*write)(int fd, const void *p, size_t n);
    bool (*setDirect)(int fd, bool on);
};
extern OutSystem outSystem;

// Buffered output of (code, value) lines to a string, flushed to a file
// descriptor when one is given.  The first failed write is remembered.
// Values are formatted straight into the buffer.
class Out {
public:
    explicit Out(std::string &buf, int fd = -1);
    ~Out();
    Out(const Out &) = delete;
    Out &operator=(const Out &) = delete;

    // A large file written from its start (a new file of its own): once
    // this many bytes have gone out, the rest goes out in direct writes of
    // whole aligned blocks, past the system's page cache (copying a file
    // of gigabytes into that cache costs more than the disk's own writes),
    // and the last part that fills no block is written as usual.  Where the
    // file system refuses direct writes the file is written as usual.
    void directAfter(uint64_t bytes) { directAfter_ = bytes; }
    // Bytes handed to the file so far.
    uint64_t handed() const { return handed_; }
    // A file that would pass this many bytes fails (EFBIG) before the
    // bytes past it are written; 0: no limit.
    void limitTo(uint64_t bytes) { limit_ = bytes; }
    bool overLimit() const { return over_; }

    void code(int c) {
        room(8);
        char *p = p_ + len_;
        if (c >= 0 && c < 10) {
            p[0] = ' ';
            p[1] = ' ';
            p[2] = (char)('0' + c);
            p[3] = '\n';
            len_ += 4;
            return;
        }
        if (c >= 10 && c < 100) {
            p[0] = ' ';
            p[1] = (char)('0' + c / 10);
            p[2] = (char)('0' + c % 10);
            p[3] = '\n';
            len_ += 4;
            return;
        }
        auto r = std::to_chars(p, p + 7, c);
        *r.ptr = '\n';
        len_ += (size_t)(r.ptr - p) + 1;
    }
    // Text is written as UTF-8 (releases 2007 and later), or in the code
    // page of the file the drawing came from.
    bool utf8 = false;
    CodePageText *codePage = nullptr;

    // A string value, escaped.
    void str(int c, std::string_view s, bool r2000) {
        code(c);
        if (codePage && needsUtf8(s)) {
            std::string esc;
            codePage->encode(s, esc);
            raw(esc);
        } else if (utf8 && needsUtf8(s)) {
            std::string esc;
            utf8Text(s, esc);
            raw(esc);
        } else if (!utf8 && needsEscape(s, r2000)) {
            std::string esc;
            escapeText(s, r2000, esc);
            raw(esc);
        } else {
            raw(s);
        }
        room(1);
        p_[len_++] = '\n';
        maybeFlush();
    }
    // True when str() writes s as it is: nothing to escape or encode.
    bool plainText(std::string_view s, bool r2000) const {
        if ((codePage || utf8) && needsUtf8(s)) return false;
        return utf8 || !needsEscape(s, r2000);
    }
    // A value kept as a file had it; only a control character (which
    // would end the line for some readers) is escaped.
    void kept(int c, std::string_view s) {
        for (char ch : s)
            if ((unsigned char)ch < 32) {
                code(c);
                std::string esc;
                for (char e : s) {
                    if ((unsigned char)e < 32) {
                        esc += '^';
                        esc += (char)(e + 64);
                    } else {
                        esc += e;
                    }
                }
                raw(esc);
                room(1);
                p_[len_++] = '\n';
                return;
            }
        lit(c, s);
    }
    // A fixed value that needs no escaping.
    void lit(int c, std::string_view s) {
        code(c);
        raw(s);
        room(1);
        p_[len_++] = '\n';
        maybeFlush();
    }
    void real(int c, double v) {
        code(c);
        room(40);
        int n = formatReal(v, p_ + len_);
        len_ += (size_t)n;
        p_[len_++] = '\n';
    }
    void integer(int c, int64_t v) {
        code(c);
        room(32);
        char *p = p_ + len_;
        auto r = std::to_chars(p, p + 30, v);
        *r.ptr = '\n';
        len_ += (size_t)(r.ptr - p) + 1;
    }
    void hex(int c, uint64_t v) {
        static const char digits[] = "0123456789ABCDEF";
        code(c);
        room(24);
        char tmp[20];
        int n = 0;
        do {
            tmp[n++] = digits[v & 15];
            v >>= 4;
        } while (v);
        char *p = p_ + len_;
        for (int k = 0; k < n; k++) p[k] = tmp[n - 1 - k];
        p[n] = '\n';
        len_ += (size_t)n + 1;
    }
    void point(int c, double x, double y, double z, bool twoD = false) {
        real(c, x);
        real(c + 10, y);
        if (!twoD) real(c + 20, z);
        maybeFlush();
    }
    // Bytes made elsewhere (another Out's text), as they are.
    void bytes(std::string_view s);
    // Without a file: the text made so far goes to `into` (whose old
    // bytes become the buffer), and the text starts again empty.
    void takeText(std::string &into);
    void maybeFlush() {
        if (fd_ >= 0 && len_ >= chunk_) handOff();
    }
    // Writes out what the buffer holds, and waits until everything handed
    // on before is written; false after a failed write.
    bool flush();
    int error() const { return error_; }

    // Direct writes go out in whole blocks of this many bytes, from
    // buffers placed at a multiple of it.
    static constexpr size_t kAlign = 4096;

private:
    static constexpr size_t kChunk = 1 << 20;          // a buffer handed on when this full
    static constexpr size_t kDirectChunk = 2 << 20;    // the same, in direct writes
    static constexpr size_t kSlack = 4096;
    std::string &buf_;   // the text, when there is no file
    char *p_ = nullptr;  // the buffer: buf_'s bytes, or (to a file) an aligned one of our own
    size_t cap_ = 0;
    size_t len_ = 0;
    size_t chunk_ = kChunk;
    int fd_;
    int error_ = 0;
    uint64_t handed_ = 0;                // bytes handed on to the file
    uint64_t limit_ = 0;                 // see limitTo
    bool over_ = false;
    // True (and the error set) when the buffer would take the file past
    // its limit.
    bool passesLimit() {
        if (limit_ == 0 || handed_ + len_ <= limit_) return false;
        over_ = true;
        error_ = EFBIG;
        len_ = 0;
        return true;
    }
    uint64_t directAfter_ = UINT64_MAX;  // see directAfter
    bool direct_ = false;                // handing on whole blocks for direct writes
    // A full buffer bound for a regular file is written by a thread of its
    // own while the next one fills; other files are written in turn.
    struct Background;
    Background *bg_ = nullptr;   // owned; ended by the destructor
    bool inTurn_ = false;   // the file is no regular file (or no thread could start)
    void handOff();
    bool writeNow();
    void grow(size_t need);

    void room(size_t n) {
        if (len_ + n <= cap_) return;
        grow(len_ + n);
    }
    void raw(std::string_view s) {
        room(s.size());
        std::memcpy(p_ + len_, s.data(), s.size());
        len_ += s.size();
    }
};

} // namespace dxf
} // namespace platform

#endif
