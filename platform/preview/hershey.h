/*
 * hershey.h - the stroke fonts the stand-in host draws text with.
 *
 * The host's standard SHX fonts are drawn from the Hershey fonts of
 * Debian's hershey-fonts-data (the .jhf files of /usr/share/hershey-fonts), one face
 * per SHX font name (romans -> rowmans, romanc -> timesr, ...).  A .jhf file
 * holds one glyph per printable ASCII character (32..127), each a list of
 * pen strokes on a small integer grid, y pointing down, with its left and
 * right bounds.
 *
 * layoutText turns a TEXT string (with the host's %% control codes) into
 * strokes in "text units": the cap height is 1, the baseline is y = 0, y
 * points up, and the text starts at x = 0.  Width factor, obliquing,
 * rotation and the insertion point are the caller's (platform/preview/walker.cpp).
 */
#ifndef MERAVI_PLATFORM_HERSHEY_H
#define MERAVI_PLATFORM_HERSHEY_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One glyph of a .jhf file, in font units (y down).
struct HersheyGlyph {
    int left = 0, right = 0;                        // horizontal bounds; advance = right - left
    std::vector<std::array<int8_t, 2>> points;      // every stroke's points, one after the other
    std::vector<uint16_t> strokeStarts;             // index in points of each stroke's first point
};

struct HersheyFont {
    std::string name;                      // file name without ".jhf"
    std::vector<HersheyGlyph> glyphs;      // glyphs[c - 32] for c in 32..127
    double baseline = 9;                   // font units (y down) of the baseline
    double capHeight = 21;                 // font units from the top of "H" to the baseline
    double descent = 7;                    // font units from the baseline to the bottom of "p"

    const HersheyGlyph *glyph(unsigned c) const {
        return c >= 32 && c - 32 < glyphs.size() ? &glyphs[c - 32] : nullptr;
    }
};

// Reads a .jhf file.  Glyph records may wrap over several lines; a record
// whose counts run past the end of the file ends the font.  False, with a
// message, when the file cannot be read or holds no glyph.
bool loadHersheyFont(const std::string &path, HersheyFont &font, std::string &error);

// A face for one SHX font name: the Hershey font it is drawn with and
// whether the characters sit in equal cells (monotxt).
struct TextFace {
    const HersheyFont *font = nullptr;     // null when no font file could be read
    bool monospaced = false;
};

// The Hershey face file (without ".jhf") for an SHX font name or path
// ("romans", "ROMANS.SHX", "C:\\ACAD\\FONTS\\romand"): romans -> rowmans,
// romand -> rowmand, romant -> rowmant, romanc -> timesr, italicc -> timesi,
// gothice -> gothiceng, scripts -> scripts, scriptc -> scriptc, monotxt and
// txt -> rowmans.  Any other name is drawn with rowmans too.
std::string hersheyFaceName(std::string_view shxFont, bool *monospaced = nullptr);

// The face for an SHX font name, loaded once and kept for the process.
// Falls back to rowmans when the face's file is missing.
TextFace textFace(std::string_view shxFont);

// Folder the .jhf files are read from (default /usr/share/hershey-fonts).
void setHersheyFolder(const std::string &folder);
const std::string &hersheyFolder();

// A laid-out text, in text units (cap height 1, baseline y = 0, y up).
struct TextShape {
    std::vector<std::array<double, 2>> points;   // every stroke's points in order
    std::vector<uint32_t> strokeStarts;          // index in points of each stroke's first point
    double advance = 0;                          // width of the whole text
    double descent = 0;                          // depth of the descenders below the baseline
};

// Lays out a text string.  Handles the host's control codes %%d (degree),
// %%p (plus/minus), %%c (diameter), %%% (percent), %%u and %%o (underline
// and overline, toggled) and %%nnn (character by its number).  Bytes of
// 128 and above are taken as UTF-8 where they form valid UTF-8, else as
// Windows-1252; accented letters are drawn as their base letter.
void layoutText(const TextFace &face, std::string_view text, TextShape &out);

} // namespace platform

#endif
