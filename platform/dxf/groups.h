/*
 * groups.h - the low-level group writer of DXF files: (code, value) line
 * pairs formatted straight into a buffer, flushed to a file descriptor in
 * chunks when one is given.
 */
#ifndef MERAVI_PLATFORM_DXF_GROUPS_H
#define MERAVI_PLATFORM_DXF_GROUPS_H

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/dxf/format.h"

namespace platform {
namespace dxf {

// Buffered output of (code, value) lines to a string, flushed to a file
// descriptor when one is given.  The first failed write is remembered.
// Values are formatted straight into the buffer.
class Out {
public:
    explicit Out(std::string &buf, int fd = -1) : buf_(buf), fd_(fd) {
        buf_.clear();
        buf_.resize(fd_ >= 0 ? kChunk + kSlack : 1 << 16);
    }
    ~Out();
    Out(const Out &) = delete;
    Out &operator=(const Out &) = delete;

    void code(int c) {
        room(8);
        char *p = &buf_[len_];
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
        int n = 0;
        auto r = std::to_chars(p + n, p + 7, c);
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
        buf_[len_++] = '\n';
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
                buf_[len_++] = '\n';
                return;
            }
        lit(c, s);
    }
    // A fixed value that needs no escaping.
    void lit(int c, std::string_view s) {
        code(c);
        raw(s);
        room(1);
        buf_[len_++] = '\n';
        maybeFlush();
    }
    void real(int c, double v) {
        code(c);
        room(40);
        int n = formatReal(v, &buf_[len_]);
        len_ += (size_t)n;
        buf_[len_++] = '\n';
    }
    void integer(int c, int64_t v) {
        code(c);
        room(32);
        char *p = &buf_[len_];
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
        char *p = &buf_[len_];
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
    void maybeFlush() {
        if (fd_ >= 0 && len_ >= kChunk) handOff();
    }
    // Writes out what the buffer holds, and waits until everything handed
    // on before is written; false after a failed write.
    bool flush();
    int error() const { return error_; }

private:
    static constexpr size_t kChunk = 1 << 20;
    static constexpr size_t kSlack = 4096;
    std::string &buf_;
    size_t len_ = 0;
    int fd_;
    int error_ = 0;
    // A full buffer bound for a regular file is written by a thread of its
    // own while the next one fills; other files are written in turn.
    struct Background;
    Background *bg_ = nullptr;   // owned; ended by the destructor
    bool inTurn_ = false;   // the file is no regular file (or no thread could start)
    void handOff();
    bool writeNow();

    void room(size_t n) {
        if (len_ + n <= buf_.size()) return;
        buf_.resize(std::max(buf_.size() * 2, len_ + n + kSlack));
    }
    void raw(std::string_view s) {
        room(s.size());
        std::memcpy(&buf_[len_], s.data(), s.size());
        len_ += s.size();
    }
};

} // namespace dxf
} // namespace platform

#endif
