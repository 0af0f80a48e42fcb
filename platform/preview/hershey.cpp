/*
 * hershey.cpp - reading Hershey .jhf fonts and laying out text with them
 * for the drawing preview (the walker, platform/preview/walker.cpp).
 *
 * A .jhf glyph record is: 5 columns glyph number, 3 columns count of
 * coordinate pairs, then the pairs as two characters each, the value being
 * the character minus 'R'.  The first pair is the glyph's left and right
 * bound; " R" lifts the pen.  Long records may continue on further lines.
 */
#include "platform/preview/hershey.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "host/constants.h"
#include "platform/drawing/extents.h"

namespace platform {

// Reads the whole file first, then parses records until 96 glyphs, a malformed header or a cut-off
// record stops it. A failed open or read leaves font untouched; a file without glyphs leaves its
// glyph list empty.
bool loadHersheyFont(const std::string &path, HersheyFont &font, std::string &error) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot open font file " + path;
        return false;
    }
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    // fread returns 0 at the end of the file and on an error alike, so the stream is asked which
    // it was, before fclose ends its life.
    bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) {
        error = "cannot read font file " + path;
        return false;
    }

    font.glyphs.clear();
    size_t i = 0;
    // Takes the next character of a record, stepping over line ends.
    auto take = [&](char &c) {
        while (i < data.size() && (data[i] == '\n' || data[i] == '\r')) i++;
        if (i >= data.size()) return false;
        c = data[i++];
        return true;
    };
    // A glyph's place in the file alone decides its character: the first is code 32, the 96th is
    // 127. The number in columns 1-5 is not read, and later records are ignored.
    while (font.glyphs.size() < 96) {
        while (i < data.size() && (data[i] == '\n' || data[i] == '\r')) i++;
        // i never passes data.size(), so the unsigned subtraction cannot wrap.
        if (data.size() - i < 8) break;
        // Columns 6-8: the count of pairs, the bounds pair included.
        std::string countText = data.substr(i + 5, 3);
        i += 8;
        int count = 0;
        bool digits = false;
        // Blanks are skipped, so "  9" gives 9 and " 12" gives 12. Any other non-digit, or an
        // all-blank field, leaves digits false and ends the font. Three columns keep the count at
        // 999 or less.
        for (char c : countText) {
            if (c == ' ') continue;
            if (!std::isdigit((unsigned char)c)) { digits = false; break; }
            count = count * 10 + (c - '0');
            digits = true;
        }
        if (!digits || count < 1) break;
        HersheyGlyph g;
        bool complete = true;
        // Starts true so that the first point after the bounds opens a stroke without a " R"
        // before it.
        bool penUp = true;
        for (int k = 0; k < count; k++) {
            char a, b;
            if (!take(a) || !take(b)) { complete = false; break; }
            if (k == 0) {
                // For example the pair "JZ" gives left = 74 - 82 = -8 and right = 90 - 82 = 8, an
                // advance of 16.
                g.left = a - 'R';
                g.right = b - 'R';
                continue;
            }
            // A lift only sets the flag; the stroke is recorded when its first point arrives.
            // Repeated or trailing lifts therefore leave no empty strokes.
            if (a == ' ' && b == 'R') { penUp = true; continue; }
            if (penUp) {
                g.strokeStarts.push_back((uint16_t)g.points.size());
                penUp = false;
            }
            g.points.push_back({(int8_t)(a - 'R'), (int8_t)(b - 'R')});
        }
        // The cut-off glyph is dropped, but those before it stay and the load can still succeed.
        if (!complete) break;
        font.glyphs.push_back(std::move(g));
    }
    if (font.glyphs.empty()) {
        error = "no glyphs in font file " + path;
        return false;
    }

    // Metrics from the glyphs themselves: the top and foot of "H", the foot of "p".
    if (const HersheyGlyph *h = font.glyph('H')) {
        if (!h->points.empty()) {
            int top = 127, foot = -128;
            for (auto &p : h->points) {
                top = std::min<int>(top, p[1]);
                foot = std::max<int>(foot, p[1]);
            }
            // layoutText divides by capHeight, so a flat "H" must not set it to zero; the values
            // already in font then stay. With y down, an "H" from -12 to 9 gives baseline 9 and
            // cap height 21.
            if (foot > top) {
                font.baseline = foot;
                font.capHeight = foot - top;
            }
        }
    }
    if (const HersheyGlyph *p = font.glyph('p')) {
        // Starting at the baseline keeps descent from going negative. A "p" reaching down to 16
        // under a baseline of 9 gives 7.
        int foot = (int)font.baseline;
        for (auto &q : p->points) foot = std::max<int>(foot, q[1]);
        font.descent = foot - font.baseline;
    }
    size_t slash = path.find_last_of('/');
    font.name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    if (font.name.size() > 4 && font.name.compare(font.name.size() - 4, 4, ".jhf") == 0)
        font.name.resize(font.name.size() - 4);
    return true;
}

std::string hersheyFaceName(std::string_view shxFont, bool *monospaced) {
    // The base name, lower case, without folder or extension.
    size_t cut = shxFont.find_last_of("/\\:");
    std::string_view base = cut == std::string_view::npos ? shxFont : shxFont.substr(cut + 1);
    std::string name;
    for (char c : base) name += (char)std::tolower((unsigned char)c);
    size_t dot = name.rfind('.');
    // Whatever follows the last dot goes, not just "shx". A name left empty matches no table entry
    // and ends up as rowmans.
    if (dot != std::string::npos) name.resize(dot);

    static const struct { const char *shx, *face; } map[] = {
        {"romans", "rowmans"},   {"romand", "rowmand"},  {"romant", "rowmant"},
        {"romanc", "timesr"},    {"italicc", "timesi"},  {"gothice", "gothiceng"},
        {"scripts", "scripts"},  {"scriptc", "scriptc"}, {"monotxt", "rowmans"},
        {"txt", "rowmans"},
    };
    // Spacing is decided from the font name, apart from the face table, since fonts that share the
    // rowmans strokes may still differ in it.
    if (monospaced) *monospaced = isMonospacedFont(shxFont);
    for (auto &m : map)
        if (name == m.shx) return m.face;
    return "rowmans";
}

static std::string &folderSetting() {
    static std::string folder = "/usr/share/hershey-fonts";
    return folder;
}

// Takes effect at the next face lookup. The cache key includes the folder, so faces read from an
// earlier folder stay loaded and pointers to them stay valid.
void setHersheyFolder(const std::string &folder) { folderSetting() = folder; }
const std::string &hersheyFolder() { return folderSetting(); }

// Fonts read so far, by folder and face; a face that could not be read is
// kept as null so that it is tried once only.
static const HersheyFont *loadedFace(const std::string &face) {
    static std::map<std::string, std::unique_ptr<HersheyFont>> cache;
    std::string key = hersheyFolder() + "/" + face + ".jhf";
    auto it = cache.find(key);
    // A null entry counts as found, so a file that failed once is not looked for again, even if it
    // appears later.
    if (it != cache.end()) return it->second.get();
    std::unique_ptr<HersheyFont> font(new HersheyFont());
    std::string error;
    if (!loadHersheyFont(key, *font, error)) font.reset();
    // The map owns the font and nothing is ever erased from it, so the returned pointer holds
    // until the process exits.
    return (cache[key] = std::move(font)).get();
}

TextFace textFace(std::string_view shxFont) {
    TextFace face;
    std::string name = hersheyFaceName(shxFont, &face.monospaced);
    face.font = loadedFace(name);
    // The fallback changes only the strokes: monospaced still follows the requested name. font
    // stays null if rowmans cannot be read either, which layoutText allows for.
    if (!face.font && name != "rowmans") face.font = loadedFace("rowmans");
    return face;
}

// ---- text layout

namespace {

// Characters the fonts cannot show directly.
enum Special : int { kDegree = -1, kPlusMinus = -2, kDiameter = -3 };

// Base letter of a Latin-1 / Windows-1252 character 0xC0..0xFF.
const char kLatinBase[] =
    "AAAAAAACEEEEIIII"   // C0
    "DNOOOOOxOUUUUYPs"   // D0
    "aaaaaaaceeeeiiii"   // E0
    "dnooooo/ouuuuypy";  // F0

int mapCodePoint(uint32_t cp) {
    if (cp >= 32 && cp < 127) return (int)cp;
    if (cp == 0xB0) return kDegree;
    if (cp == 0xB1) return kPlusMinus;
    if (cp == 0x2300) return kDiameter;
    if (cp == 0xA0) return ' ';
    // For example 0xE9 (e acute) is index 41, the tenth letter of the E0 row: 'e'.
    if (cp >= 0xC0 && cp <= 0xFF) return kLatinBase[cp - 0xC0];
    switch (cp) {
    case 0x2018: case 0x2019: case 0xB4: return '\'';
    case 0x201C: case 0x201D: return '"';
    case 0x2013: case 0x2014: case 0xAD: return '-';
    case 0xD7: return 'x';
    default: return '?';
    }
}

// Windows-1252 bytes 0x80..0x9F that have a sensible stand-in.
uint32_t cp1252(unsigned char b) {
    switch (b) {
    case 0x91: return 0x2018;
    case 0x92: return 0x2019;
    case 0x93: return 0x201C;
    case 0x94: return 0x201D;
    case 0x96: return 0x2013;
    case 0x97: return 0x2014;
    // From 0xA0 up, Windows-1252 bytes equal their Unicode numbers.
    default: return b >= 0xA0 ? b : '?';
    }
}

// Decodes the next character at text[i]: valid UTF-8 sequences as such,
// any other byte as Windows-1252.
uint32_t nextCodePoint(std::string_view text, size_t &i) {
    unsigned char b = (unsigned char)text[i];
    if (b < 0x80) { i++; return b; }
    // 0xC0 and 0xC1 could only start overlong forms and 0x80..0xBF are continuation bytes, so
    // these get 0. Bytes from 0xF5 up come out as 3 here, which is why the next test excludes them
    // again.
    int len = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
    if (len && b < 0xF5 && i + len <= text.size()) {
        // Keeps the lead byte's payload bits: mask 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For
        // C3 A9 this gives 3, then 3 << 6 | 0x29 = 0xE9.
        uint32_t cp = b & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; k++) {
            unsigned char c = (unsigned char)text[i + k];
            if ((c & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (c & 0x3F);
        }
        // Rejects overlong encodings and values beyond Unicode's last code point.
        if (ok && !(len == 3 && cp < 0x800) && !(len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) {
            i += len;
            return cp;
        }
    }
    // Only the lead byte is consumed, so the bytes after it get decoded on their own, and i moves
    // forward on every call.
    i++;
    return cp1252(b);
}

// Appends strokes to the caller's TextShape. beginStroke must come before a stroke's points,
// because it records the current point count as the start index.
struct Layout {
    TextShape &out;
    double x = 0;   // pen position, text units

    void beginStroke() { out.strokeStarts.push_back((uint32_t)out.points.size()); }
    void point(double px, double py) { out.points.push_back({px, py}); }
    void circle(double cx, double cy, double r) {
        beginStroke();
        // 17 points: the last, at 2 * PI, meets the first again and closes the circle.
        for (int k = 0; k <= 16; k++) {
            double a = k * (PI / 8);
            point(cx + r * std::cos(a), cy + r * std::sin(a));
        }
    }
    void segment(double x0, double y0, double x1, double y1) {
        beginStroke();
        point(x0, y0);
        point(x1, y1);
    }
};

} // namespace

void layoutText(const TextFace &face, std::string_view text, TextShape &out) {
    out.points.clear();
    out.strokeStarts.clear();
    out.advance = 0;
    const HersheyFont *font = face.font;
    // Without a font, 1/3 is the same ratio as HersheyFont's default 7 / 21.
    out.descent = font ? font->descent / font->capHeight : 1.0 / 3;
    Layout lay{out};
    const double cell = kMonospacedCharWidth;   // monotxt: every character one cap height wide
    bool underline = false, overline = false;
    double underFrom = 0, overFrom = 0;

    // Draws one character at the pen and moves the pen on by its width, or by a full cell when
    // monospaced. Narrower characters are centred: a width of 0.5 in a cell of 1 is shifted by
    // 0.25.
    auto place = [&](int ch) {
        double x0 = lay.x;
        double width;
        if (ch < 0) {
            width = ch == kDegree ? 0.5 : 0.9;
            double shift = face.monospaced ? (cell - width) / 2 : 0;
            double cx = x0 + shift;
            if (ch == kDegree) {
                lay.circle(cx + 0.25, 0.82, 0.16);
            } else if (ch == kPlusMinus) {
                lay.segment(cx + 0.45, 0.85, cx + 0.45, 0.25);
                lay.segment(cx + 0.1, 0.55, cx + 0.8, 0.55);
                lay.segment(cx + 0.1, 0.0, cx + 0.8, 0.0);
            } else {
                lay.circle(cx + 0.45, 0.5, 0.36);
                lay.segment(cx + 0.05, -0.05, cx + 0.85, 1.05);
            }
        } else if (!font) {
            // Nothing is drawn without a font, but the pen still moves so that the text keeps an
            // extent.
            width = 0.8;
        } else {
            const HersheyGlyph *g = font->glyph((unsigned)ch);
            // A short font file may lack the character; with no '?' either, the pen stays where it
            // is.
            if (!g) g = font->glyph('?');
            if (!g) return;
            double scale = 1.0 / font->capHeight;
            width = (g->right - g->left) * scale;
            double shift = face.monospaced ? (cell - width) / 2 : 0;
            for (size_t s = 0; s < g->strokeStarts.size(); s++) {
                size_t from = g->strokeStarts[s];
                // A stroke ends where the next one starts, the last at the end of the points.
                size_t to = s + 1 < g->strokeStarts.size() ? g->strokeStarts[s + 1] : g->points.size();
                lay.beginStroke();
                // Subtracting left puts the glyph's left bound at the pen, and baseline minus y
                // turns the axis upward: y = -12 with baseline 9 and cap height 21 lands at 1, the
                // cap line.
                for (size_t k = from; k < to; k++)
                    lay.point(x0 + shift + (g->points[k][0] - g->left) * scale,
                              (font->baseline - g->points[k][1]) * scale);
            }
        }
        lay.x = x0 + (face.monospaced ? cell : width);
    };

    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '%' && i + 2 < text.size() && text[i + 1] == '%') {
            char code = (char)std::tolower((unsigned char)text[i + 2]);
            if (code == 'd') { place(kDegree); i += 3; continue; }
            if (code == 'p') { place(kPlusMinus); i += 3; continue; }
            if (code == 'c') { place(kDiameter); i += 3; continue; }
            if (code == '%') { place('%'); i += 3; continue; }
            if (code == 'u' || code == 'o') {
                bool &on = code == 'u' ? underline : overline;
                double &from = code == 'u' ? underFrom : overFrom;
                // Switching off draws the line from where it was switched on to the pen; a span
                // without width adds no stroke.
                if (on && lay.x > from)
                    lay.segment(from, code == 'u' ? -0.25 : 1.25, lay.x, code == 'u' ? -0.25 : 1.25);
                on = !on;
                from = lay.x;
                i += 3;
                continue;
            }
            // All three digits are required: "%%065" places 'A' and "%%176" the degree sign. An
            // unknown code falls through, and its percent signs are drawn as ordinary characters.
            if (i + 4 < text.size() && std::isdigit((unsigned char)text[i + 2]) &&
                std::isdigit((unsigned char)text[i + 3]) && std::isdigit((unsigned char)text[i + 4])) {
                int n = (text[i + 2] - '0') * 100 + (text[i + 3] - '0') * 10 + (text[i + 4] - '0');
                place(mapCodePoint((uint32_t)n));
                i += 5;
                continue;
            }
        }
        uint32_t cp = nextCodePoint(text, i);
        if (cp < 32) continue;   // control characters take no room
        place(mapCodePoint(cp));
    }
    // A line still switched on at the end of the text runs to its last pen position.
    if (underline && lay.x > underFrom) lay.segment(underFrom, -0.25, lay.x, -0.25);
    if (overline && lay.x > overFrom) lay.segment(overFrom, 1.25, lay.x, 1.25);
    out.advance = lay.x;
}

} // namespace platform
