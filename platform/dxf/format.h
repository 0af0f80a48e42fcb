/*
 * format.h - the value formats of DXF files, shared by the writer and
 * the reader: numbers, text escaping, the ANSI_1252 code page, and the
 * group codes that hold angles (radians in the database, degrees in the
 * file).
 */
#ifndef MERAVI_PLATFORM_DXF_FORMAT_H
#define MERAVI_PLATFORM_DXF_FORMAT_H

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {
namespace dxf {

// Writes v in the shortest form that reads back to the same double, with
// ".0" added to integral values ("12.0", "-0.0", "1e-300").  Non-finite
// values cannot be stored in a drawing; they come out as "0.0".  buf must
// hold 32 characters; returns the length.
int formatReal(double v, char *buf);
// formatReal remembers the numbers it made, in a table of each thread's
// own (2^18 numbers, 8 MB, unless told otherwise before the thread's first
// number: a thread among several that share the formatting takes a
// smaller one, so that their tables together stay small).
void setNumberCacheBits(unsigned bits);

// Strict number parsers for value lines (surrounding blanks allowed).
bool parseReal(std::string_view s, double &v);
bool parseInt(std::string_view s, int64_t &v);
bool parseHex(std::string_view s, uint64_t &v);

// Appends text escaped for a value line of release 12 to 2004, in ASCII:
// control characters as ^@..^_, "^" as "^ ", every ANSI_1252 byte past
// ASCII as the \U+XXXX of its character, and a backslash that would
// otherwise start such a sequence as \U+005C.  Both releases alike.
void escapeText(std::string_view text, bool release2000, std::string &out);
// True when escapeText would change text (fast path for the writer).
bool needsEscape(std::string_view text, bool release2000);

// Appends text as a file of release 2007 or later holds it: UTF-8, with
// control characters as ^@..^_ and "^" as "^ ".  The database holds text
// in ANSI_1252 with \U+XXXX for characters outside it; both become the
// characters they stand for.
void utf8Text(std::string_view text, std::string &out);
// True when utf8Text would change text.
bool needsUtf8(std::string_view text);

// Text in a code page other than ANSI_1252, for a drawing opened from a
// file of release 2004 or before that had one ($DWGCODEPAGE ANSI_1251,
// ANSI_936 ...): saved again in it, its names and texts keep their bytes.
// Converts through the C library's iconv.
class CodePageText {
public:
    explicit CodePageText(const std::string &dwgCodePage);   // "ANSI_1251"
    ~CodePageText();
    CodePageText(const CodePageText &) = delete;
    CodePageText &operator=(const CodePageText &) = delete;
    // False for ANSI_1252 and for code pages the C library does not know.
    bool ok() const { return cd_ != (void *)-1; }
    const std::string &name() const { return name_; }
    // Appends text (as the database holds it) in the code page: control
    // characters as ^@..^_, "^" as "^ ", a character the code page lacks
    // as \U+XXXX.
    void encode(std::string_view text, std::string &out);

private:
    std::string name_;
    void *cd_ = (void *)-1;   // iconv_t from UTF-8
};

// Reverses escapeText.  unicodeEscapes: decode \U+XXXX (every file the
// reader opens: release 12 files of ours hold them too); utf8: the file is UTF-8 (release 2007 and later) and its
// text is brought into ANSI_1252, characters outside it as \U+XXXX.
void unescapeText(std::string_view text, bool unicodeEscapes, bool utf8, std::string &out);

// ANSI_1252: the byte for a Unicode code point, or -1.
int unicodeToAnsi(uint32_t cp);
uint32_t ansiToUnicode(unsigned char b);

// Angles: database radians <-> file degrees.  toRadians(toDegrees(r)) == r
// and toDegrees(toRadians(d)) == d for every d that toDegrees gives.
double toDegrees(double radians);
double toRadians(double degrees);

// Entity and table types whose groups the database models (points merged,
// angles in radians); records of other types are kept group by group as
// the file had them.
bool isModelledType(std::string_view type);
// Group codes that hold an angle in a record of that type.
bool isAngleCode(std::string_view type, int code);

} // namespace dxf
} // namespace platform

#endif
