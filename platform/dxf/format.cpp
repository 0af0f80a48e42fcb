/*
 * format.cpp - number, text and angle formats of DXF value lines.
 */
#include "platform/dxf/format.h"

#include <cctype>
#include <cerrno>
#include <iconv.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "host/constants.h"

namespace platform {
namespace dxf {

namespace {

// Plot coordinates repeat (a plotter has a few tens of thousands of
// positions per axis), so formatted numbers are remembered: a table of
// recent numbers, placed by a hash of the double's bits, each slot holding
// the bits and the text made for them.  Texts longer than a slot holds are
// made every time.  One table per thread, made on first use.
struct CachedNumber {
    uint64_t bits;
    uint8_t len;    // 0: slot unused
    char text[23];
};
static_assert(sizeof(CachedNumber) == 32, "a slot is half a cache line");

constexpr unsigned kCacheBits = 18;

struct FreeTable {
    void operator()(CachedNumber *p) const { std::free(p); }
};

struct NumberCache {
    std::unique_ptr<CachedNumber, FreeTable> table;
    unsigned bits = kCacheBits;
    bool refused = false;   // no memory for the table: numbers are made without it, never asked again
};
thread_local NumberCache numbers;

// calloc: the system's zeroed pages, touched only where numbers land, so
// a small drawing does not pay for clearing the whole table.
CachedNumber *numberCache() {
    NumberCache &c = numbers;
    if (!c.table && !c.refused) {
        c.table.reset((CachedNumber *)std::calloc(size_t(1) << c.bits, sizeof(CachedNumber)));
        c.refused = !c.table;
    }
    return c.table.get();
}

int formatRealUncached(double v, char *buf) {
    // Whole numbers (common in plots): integer digits are quicker to make.
    if (v == std::trunc(v) && std::fabs(v) < 1e15) {
        auto r = std::to_chars(buf, buf + 30, (long long)v);
        if (v == 0) {   // -0.0
            std::memcpy(buf, "-0.0", 4);
            return 4;
        }
        int n = (int)(r.ptr - buf);
        buf[n++] = '.';
        buf[n++] = '0';
        return n;
    }
    auto res = std::to_chars(buf, buf + 30, v);
    int n = (int)(res.ptr - buf);
    bool plain = true;
    for (int i = 0; i < n; i++)
        if (buf[i] == '.' || buf[i] == 'e') plain = false;
    if (plain) {
        buf[n++] = '.';
        buf[n++] = '0';
    }
    return n;
}

} // namespace

int formatReal(double v, char *buf) {
    if (!std::isfinite(v) || (v == 0 && !std::signbit(v))) {
        std::memcpy(buf, "0.0", 3);
        return 3;
    }
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    CachedNumber *cache = numberCache();
    if (!cache) return formatRealUncached(v, buf);
    CachedNumber &slot = cache[(bits * 0x9E3779B97F4A7C15ull) >> (64 - numbers.bits)];
    if (slot.len && slot.bits == bits) {
        std::memcpy(buf, slot.text, sizeof slot.text);   // buf holds 32
        return slot.len;
    }
    int n = formatRealUncached(v, buf);
    if (n <= (int)sizeof slot.text) {
        slot.bits = bits;
        slot.len = (uint8_t)n;
        std::memcpy(slot.text, buf, (size_t)n);
    }
    return n;
}

void setNumberCacheBits(unsigned b) {
    if (!numbers.table && b >= 4 && b <= kCacheBits) numbers.bits = b;
}

static std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool parseReal(std::string_view s, double &v) {
    s = trimmed(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    // from_chars takes "inf" and "nan": a drawing holds neither.
    char c = s.front() == '-' && s.size() > 1 ? s[1] : s.front();
    if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
    return std::isfinite(v);
}

bool parseInt(std::string_view s, int64_t &v) {
    s = trimmed(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    if (res.ec == std::errc() && res.ptr == s.data() + s.size()) return true;
    // Some writers put integral reals ("1.0") into integer groups.
    double d;
    if (parseReal(s, d) && d == std::floor(d) && std::fabs(d) < 9.2e18) {
        v = (int64_t)d;
        return true;
    }
    return false;
}

bool parseHex(std::string_view s, uint64_t &v) {
    s = trimmed(s);
    if (s.empty() || s.size() > 16) return false;
    auto res = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

// ANSI_1252 bytes 0x80..0x9F; 0 where the code page defines none (those
// bytes stand for the code point of the same number, as Windows maps them).
static const uint16_t kAnsi80[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

uint32_t ansiToUnicode(unsigned char b) {
    if (b >= 0x80 && b < 0xA0 && kAnsi80[b - 0x80]) return kAnsi80[b - 0x80];
    return b;
}

int unicodeToAnsi(uint32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) return (int)cp;
    for (int i = 0; i < 32; i++)
        if (kAnsi80[i] == cp) return 0x80 + i;
    if (cp >= 0x80 && cp < 0xA0 && kAnsi80[cp - 0x80] == 0) return (int)cp;
    return -1;
}

static int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "\U+XXXX" at p (4 hex digits): the code point, or -1.
static long unicodeEscapeAt(std::string_view s, size_t p) {
    if (p + 7 > s.size() || s[p] != '\\' || (s[p + 1] != 'U' && s[p + 1] != 'u') || s[p + 2] != '+')
        return -1;
    long cp = 0;
    for (size_t k = 0; k < 4; k++) {
        int h = hexDigit(s[p + 3 + k]);
        if (h < 0) return -1;
        cp = cp * 16 + h;
    }
    return cp;
}

// Text of releases 12 to 2004 goes out as ASCII: readers that take it
// for UTF-8 (FreeCAD) fail on a single ANSI_1252 byte, while every reader
// decodes \U+XXXX.  release2000 is kept for the callers; both releases
// are written alike.
static bool escapesAt(std::string_view text, size_t i, bool) {
    unsigned char b = (unsigned char)text[i];
    if (b < 32 || b == '^' || b >= 0x80) return true;
    if (b == '\\') {
        long cp = unicodeEscapeAt(text, i);
        return cp >= 0 && unicodeToAnsi((uint32_t)cp) >= 0;
    }
    return false;
}

bool needsEscape(std::string_view text, bool release2000) {
    for (size_t i = 0; i < text.size(); i++)
        if (escapesAt(text, i, release2000)) return true;
    return false;
}

void escapeText(std::string_view text, bool release2000, std::string &out) {
    static const char hex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char b = (unsigned char)text[i];
        if (!escapesAt(text, i, release2000)) {
            out += (char)b;
        } else if (b < 32) {
            out += '^';
            out += (char)(b + 64);
        } else if (b == '^') {
            out += "^ ";
        } else {
            // A byte of the code page as its character (one the code page
            // leaves undefined as the code point of its number), a
            // backslash as itself.
            uint32_t cp = b == '\\' ? (uint32_t)'\\' : ansiToUnicode(b);
            out += "\\U+";
            for (int sh = 12; sh >= 0; sh -= 4) out += hex[(cp >> sh) & 15];
        }
    }
}

// One UTF-8 sequence at s[i]: the code point and its length, or -1.
static long utf8At(std::string_view s, size_t i, size_t &len) {
    unsigned char b = (unsigned char)s[i];
    int n = b >= 0xF0 && b < 0xF8 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return -1;
    long cp = b & (0x3F >> (n - 1));
    for (int k = 1; k < n; k++) {
        unsigned char c = (unsigned char)s[i + k];
        if ((c & 0xC0) != 0x80) return -1;
        cp = (cp << 6) | (c & 0x3F);
    }
    len = (size_t)n;
    return cp;
}

static void appendUnicode(uint32_t cp, std::string &out) {
    int b = unicodeToAnsi(cp);
    if (b >= 0) {
        out += (char)b;
        return;
    }
    static const char hex[] = "0123456789ABCDEF";
    if (cp > 0xFFFF) cp = 0xFFFD;   // outside what \U+XXXX can say
    out += "\\U+";
    for (int sh = 12; sh >= 0; sh -= 4) out += hex[(cp >> sh) & 15];
}

void unescapeText(std::string_view s, bool unicodeEscapes, bool utf8, std::string &out) {
    for (size_t i = 0; i < s.size(); i++) {
        unsigned char b = (unsigned char)s[i];
        if (b == '^' && i + 1 < s.size()) {
            unsigned char c = (unsigned char)s[i + 1];
            if (c == ' ') {
                out += '^';
                i++;
                continue;
            }
            if (c >= '@' && c <= '_') {
                out += (char)(c - 64);
                i++;
                continue;
            }
            out += '^';
            continue;
        }
        if (b == '\\' && unicodeEscapes) {
            long cp = unicodeEscapeAt(s, i);
            if (cp >= 0) {
                int a = unicodeToAnsi((uint32_t)cp);
                if (a >= 0) {
                    out += (char)a;
                } else {
                    out.append(s.data() + i, 7);
                }
                i += 6;
                continue;
            }
        }
        if (b >= 0x80 && utf8) {
            size_t len = 0;
            long cp = utf8At(s, i, len);
            if (cp >= 0) {
                appendUnicode((uint32_t)cp, out);
                i += len - 1;
                continue;
            }
        }
        out += (char)b;
    }
}

static double degreesRaw(double r) { return r * 180.0 / PI; }
static double radiansRaw(double d) { return d * PI / 180.0; }

double toDegrees(double r) {
    if (!std::isfinite(r)) return 0;
    double d = degreesRaw(r);
    // Angles that were whole or short decimals of a degree before the
    // program made radians of them come out as such.
    if (std::fabs(d) < 1e7) {
        double c = std::round(d * 1e9) / 1e9;
        if (c != d && radiansRaw(c) == r) return c;
    }
    return d;
}

double toRadians(double d) {
    double r = radiansRaw(d);
    if (!std::isfinite(r)) return 0;
    // The double whose degrees are d, so that a file written from the
    // database reads back to the same numbers.
    if (toDegrees(r) == d) return r;
    double up = r, down = r;
    for (int k = 0; k < 4; k++) {
        up = std::nextafter(up, INFINITY);
        if (toDegrees(up) == d) return up;
        down = std::nextafter(down, -INFINITY);
        if (toDegrees(down) == d) return down;
    }
    return r;
}

bool isModelledType(std::string_view t) {
    static const char *const kTypes[] = {
        "LINE", "POINT", "CIRCLE", "ARC", "TRACE", "SOLID", "3DFACE", "TEXT", "SHAPE",
        "INSERT", "ATTDEF", "ATTRIB", "POLYLINE", "VERTEX", "SEQEND", "BLOCK", "ENDBLK"};
    for (const char *k : kTypes)
        if (t == k) return true;
    return false;
}

bool isAngleCode(std::string_view t, int code) {
    if (code == 50)
        return t == "ARC" || t == "TEXT" || t == "SHAPE" || t == "ATTDEF" || t == "ATTRIB" ||
               t == "INSERT" || t == "VERTEX" || t == "POINT" || t == "STYLE";
    if (code == 51) return t == "ARC" || t == "TEXT" || t == "SHAPE" || t == "ATTDEF" || t == "ATTRIB";
    return false;
}

bool needsUtf8(std::string_view text) {
    for (char ch : text) {
        unsigned char b = (unsigned char)ch;
        if (b < 32 || b >= 0x80 || b == '^' || b == '\\') return true;
    }
    return false;
}

static void appendUtf8(uint32_t cp, std::string &out) {
    if (cp < 0x80) {
        out += (char)cp;
    } else if (cp < 0x800) {
        out += (char)(0xC0 | (cp >> 6));
        out += (char)(0x80 | (cp & 0x3F));
    } else {
        out += (char)(0xE0 | (cp >> 12));
        out += (char)(0x80 | ((cp >> 6) & 0x3F));
        out += (char)(0x80 | (cp & 0x3F));
    }
}

void utf8Text(std::string_view text, std::string &out) {
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char b = (unsigned char)text[i];
        if (b < 32) {
            out += '^';
            out += (char)(b + 64);
        } else if (b == '^') {
            out += "^ ";
        } else if (b == '\\' && unicodeEscapeAt(text, i) >= 0) {
            long cp = unicodeEscapeAt(text, i);
            // An escape the reader kept for a character outside ANSI_1252
            // (or a surrogate, which has no character of its own).
            if (cp >= 0xD800 && cp < 0xE000) out.append(text.data() + i, 7);
            else appendUtf8((uint32_t)cp, out);
            i += 6;
        } else {
            appendUtf8(ansiToUnicode(b), out);
        }
    }
}

CodePageText::CodePageText(const std::string &dwgCodePage) {
    std::string n = dwgCodePage;
    for (char &c : n) c = (char)std::toupper((unsigned char)c);
    if (n.compare(0, 5, "ANSI_") != 0 || n == "ANSI_1252") return;
    std::string digits = n.substr(5);
    if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos) return;
    iconv_t cd = iconv_open(("CP" + digits).c_str(), "UTF-8");
    if (cd == (iconv_t)-1) return;
    cd_ = (void *)cd;
    name_ = n;
}

CodePageText::~CodePageText() {
    if (ok()) iconv_close((iconv_t)cd_);
}

void CodePageText::encode(std::string_view text, std::string &out) {
    std::string u8;
    utf8Text(text, u8);
    iconv_t cd = (iconv_t)cd_;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char *in = &u8[0];
    size_t inLeft = u8.size();
    char buf[256];
    while (inLeft > 0) {
        char *o = buf;
        size_t outLeft = sizeof buf;
        size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
        out.append(buf, (size_t)(o - buf));
        if (r != (size_t)-1 || errno == E2BIG) continue;
        // A character the code page lacks (or a broken sequence): \U+XXXX.
        size_t len = 0;
        long cp = utf8At(std::string_view(in, inLeft), 0, len);
        if (cp < 0) {
            cp = 0xFFFD;
            len = 1;
        }
        static const char hex[] = "0123456789ABCDEF";
        if (cp > 0xFFFF) cp = 0xFFFD;
        out += "\\U+";
        for (int sh = 12; sh >= 0; sh -= 4) out += hex[(cp >> sh) & 15];
        in += len;
        inLeft -= len;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
}

} // namespace dxf
} // namespace platform
