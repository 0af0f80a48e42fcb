/*
 * linetypes.cpp - line types: LT chooses a dash pattern and its length,
 * UL defines user patterns for types 1 to 8.  In the drawing pass the
 * pattern in force becomes a linetype of the drawing, made through the
 * host's LINETYPE command the first time a line is drawn with it, and the
 * LINE, ARC, CIRCLE and POLYLINE writers name it (group 6).
 *
 * A pattern is a list of percentages of the pattern length, pen down and
 * pen up alternating, pen down first (a 0 down is a dot).  The pattern
 * length is a percentage of the diagonal from P1 to P2 (LT mode 0, plot
 * frame) or millimetres on the plot (mode 1); a plotted inch is userScale
 * drawing units.  Adaptive types (negative numbers) stretch the pattern
 * over each vector on the plotter; a drawing's linetype cannot, so they
 * keep the fixed pattern of the same number.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "driver/run.h"
#include "hpgl/interp.h"
#include "hpgl/linetypes.h"
#include "hpgl/parse.h"
#include "hpgl/plot_settings.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"

namespace {

// The fixed patterns of types 1 to 8, percent of the pattern length.
const std::vector<double> builtInPatterns[8] = {
    {0, 100},                          // 1: dots
    {50, 50},                          // 2: dashes
    {70, 30},                          // 3: long dashes
    {80, 10, 0, 10},                   // 4: dash dot
    {70, 10, 10, 10},                  // 5: dash, short dash
    {50, 10, 10, 10, 10, 10},          // 6: dash, two short dashes
    {70, 10, 0, 10, 0, 10},            // 7: dash, two dots
    {50, 10, 0, 10, 10, 10, 0, 10},    // 8: dash dot, short dash dot
};

// Type 0 draws a dot at each end point only: one dot, then a gap no
// vector of a plot reaches (its length in pattern lengths).
const double DOT_ONLY_GAP = 10000.0;

// The plotter's default P1-P2 diagonal, should P1 and P2 coincide.
const double DEFAULT_DIAGONAL = 12322.3;   // hypot(10000, 7200), plot frame

const size_t HOST_PATTERN_MAX = 12;   // numbers the host takes in one pattern

// The linetype made for a key of the line type in force.
struct MadeLinetype {
    std::string key;     // the pattern numbers, as text
    std::string name;    // the linetype's name in the drawing
    int family;          // index in standardFamilies, -1 for an HPGL_LT name
    double length;       // pattern length, drawing units
};

// The standard linetype families the HPGL patterns are named after: the
// names CAD programs know, so that those which draw a known name with
// their own pattern (not the file's) still draw the lines broken.  Each
// entry still holds the plotter's exact pattern.  A family's variants are
// the same pattern at another length: "2" half, "X2" double, "TINY" a
// quarter; HIDDEN has no TINY and the ISO names none at all.
// When no variant fits, the ISO names of the same look come next, and
// only then the family's name with a number.
struct StandardFamily {
    const char *name;
    bool variants;          // 2 and X2
    bool tiny;              // TINY
    const char *alike[2];   // ISO names of the same look
};
const StandardFamily standardFamilies[] = {
    {"ACAD_ISO07W100", false, false, {}},                               // 0: dots at the end points
    {"DOT", true, true, {"ACAD_ISO07W100"}},                            // 1: dots
    {"DASHED", true, true, {"ACAD_ISO02W100", "ACAD_ISO03W100"}},       // 2: dashes
    {"HIDDEN", true, false, {"ACAD_ISO03W100", "ACAD_ISO02W100"}},      // 3: long dashes, short gaps
    {"DASHDOT", true, true, {"ACAD_ISO04W100", "ACAD_ISO10W100"}},      // 4: dash dot
    {"CENTER", true, true, {}},                                         // 5: long dash, short dash
    {"BORDER", true, true, {}},                                         // 6: dash and short dashes
    {"DIVIDE", true, true, {"ACAD_ISO05W100", "ACAD_ISO12W100"}},       // 7: dash, two dots
    {"ACAD_ISO10W100", false, false, {"ACAD_ISO04W100"}},               // 8: dash dot, short dash dot
};
enum { FAMILY_DOT = 1, FAMILY_DASHED = 2, FAMILY_DASHDOT = 4, FAMILY_CENTER = 5, FAMILY_BORDER = 6,
       FAMILY_DIVIDE = 7 };
std::vector<MadeLinetype> made;
// Indexes of made, so that a file of thousands of patterns finds each
// name at once: the entry of each key, the names taken, the pattern length
// of each family's first entry, and for each base name the first number
// n whose "_n" name is not yet taken by this run.
std::unordered_map<std::string, size_t> madeByKey;
std::unordered_set<std::string> madeNames;
std::unordered_map<int, double> familyReference;
std::unordered_map<std::string, int> firstNumber;
std::string lastKey, lastName;

std::string numberText(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// A length as a name takes it: "4", "2P5".
std::string nameNumber(double v) {
    std::string t = numberText(v);
    for (char &c : t)
        if (c == '.') c = 'P';
        else if (c == '-') c = 'M';
        else if (c == '+') c = 'X';
    return t;
}

// Down/up alternation made regular: neighbours of one kind merged, a dash
// first, a gap last, at most what the host takes.
std::vector<double> regularPattern(const std::vector<double> &percent) {
    std::vector<double> p;   // even index down, odd index up
    for (size_t i = 0; i < percent.size(); ++i) {
        bool down = i % 2 == 0;
        double v = percent[i];
        if (!down && v == 0.0) continue;   // no gap: the dashes meet
        bool lastDown = p.size() % 2 == 1;
        if (!p.empty() && lastDown == down) p.back() += v;
        else if (p.empty() && !down) p.push_back(0.0), p.push_back(v);
        else p.push_back(v);
    }
    if (p.size() % 2 == 1) {
        // Ends with a dash: it runs on into the first.
        if (p.size() == 1) return {};
        p[0] += p.back();
        p.pop_back();
    }
    if (p.size() > HOST_PATTERN_MAX) p.resize(HOST_PATTERN_MAX);
    return p;
}

double p1p2Diagonal() {
    const HpglState &s = hpglState;
    double d = std::hypot(s.p2[X] - s.p1[X], s.p2[Y] - s.p1[Y]);
    return d > 0.0 && std::isfinite(d) ? d : DEFAULT_DIAGONAL;
}

// The family a user pattern looks like: by its dashes and dots.
int userPatternFamily(const std::vector<double> &p) {
    int dashes = 0, dots = 0;
    double shortest = INFINITY, longest = 0.0;
    for (size_t i = 0; i < p.size(); i += 2) {
        if (p[i] > 0.0) {
            ++dashes;
            shortest = std::min(shortest, p[i]);
            longest = std::max(longest, p[i]);
        } else ++dots;
    }
    if (dashes == 0) return FAMILY_DOT;
    if (dots == 0) return dashes == 1 || longest <= 1.5 * shortest ? FAMILY_DASHED : FAMILY_CENTER;
    if (dashes == 1) return dots == 1 ? FAMILY_DASHDOT : FAMILY_DIVIDE;
    return FAMILY_BORDER;
}

bool userPatternInForce() {
    const PlotCommandState &c = plotCommands;
    short index = c.lineType < 0 ? (short)-c.lineType : c.lineType;
    return index >= 1 && index <= 8 && c.userCount[index - 1] > 0;
}

// The names a pattern of the family may take, best first: the variants
// whose length ratio to the family's first pattern of this conversion
// fits (within a factor of the square root of 2), nearest first; then the
// ISO names alike; then (by the caller) the family's name with "_2", "_3" ...
std::vector<std::string> familyNames(int family, double length) {
    const StandardFamily &f = standardFamilies[family];
    auto first = familyReference.find(family);
    double reference = first != familyReference.end() ? first->second : 0.0;
    struct Candidate {
        std::string name;
        double distance;
    };
    std::vector<Candidate> fits;
    const double tolerance = std::log(std::sqrt(2.0)) + 1e-9;
    auto consider = [&](const char *suffix, double ratio) {
        double r = reference > 0.0 ? length / reference : 1.0;
        double distance = std::fabs(std::log(r / ratio));
        if (distance <= tolerance) fits.push_back({std::string(f.name) + suffix, distance});
    };
    consider("", 1.0);
    if (f.variants) {
        consider("2", 0.5);
        consider("X2", 2.0);
    }
    if (f.tiny) consider("TINY", 0.25);
    std::stable_sort(fits.begin(), fits.end(),
                     [](const Candidate &a, const Candidate &b) { return a.distance < b.distance; });
    std::vector<std::string> out;
    for (const Candidate &c : fits) out.push_back(c.name);
    for (const char *alike : f.alike)
        if (alike) out.push_back(alike);
    return out;
}

}  // namespace

int lineTypeFamily() {
    const PlotCommandState &c = plotCommands;
    if (userPatternInForce()) return userPatternFamily(regularPattern(lineTypePercent(c.lineType)));
    short index = c.lineType < 0 ? (short)-c.lineType : c.lineType;
    return index;
}

std::string lineTypeDescription() {
    const PlotCommandState &c = plotCommands;
    return std::string("HPGL ") + (userPatternInForce() ? "UL" : "LT") + std::to_string(c.lineType) + " " +
           numberText(c.lineTypeLength) + (c.lineTypeMode == 1 ? " mm" : "%");
}

void resetLinetypeCache() {
    made.clear();
    madeByKey.clear();
    madeNames.clear();
    familyReference.clear();
    firstNumber.clear();
    lastKey.clear();
    lastName.clear();
}

std::vector<double> lineTypePercent(short type) {
    short index = type < 0 ? (short)-type : type;
    if (index == 0) return {0, DOT_ONLY_GAP * 100.0};
    if (index > 8) return {};
    const PlotCommandState &c = plotCommands;
    if (c.userCount[index - 1] > 0)
        return std::vector<double>(c.userPattern[index - 1], c.userPattern[index - 1] + c.userCount[index - 1]);
    return builtInPatterns[index - 1];
}

double lineTypePatternLength() {
    const PlotCommandState &c = plotCommands;
    const HpglState &s = hpglState;
    // Millimetres are a plotted size; P1-P2 is the plot frame.
    if (c.lineTypeMode == 1) return c.lineTypeLength * userScale / 25.4 * s.plottedSize;
    return c.lineTypeLength / 100.0 * p1p2Diagonal() * s.drawingScale;
}

std::vector<double> lineTypeDashes() {
    const PlotCommandState &c = plotCommands;
    if (!c.lineTypeOn) return {};
    std::vector<double> p = regularPattern(lineTypePercent(c.lineType));
    double length = lineTypePatternLength();
    for (size_t i = 0; i < p.size(); ++i) p[i] = (i % 2 == 0 ? 1.0 : -1.0) * p[i] / 100.0 * length;
    return p;
}

std::string lineTypeBaseName() {
    const PlotCommandState &c = plotCommands;
    short index = c.lineType < 0 ? (short)-c.lineType : c.lineType;
    bool user = index >= 1 && index <= 8 && c.userCount[index - 1] > 0;
    std::string name = user ? "HPGL_UL" : "HPGL_LT";
    if (c.lineType < 0) name += "A";
    name += std::to_string(index) + "_" + nameNumber(c.lineTypeLength);
    if (c.lineTypeMode == 1) name += "MM";
    return name;
}

bool lineTypeRunsOn() { return plotCommands.lineTypeOn && plotCommands.lineType != 0; }

const char *currentLinetype() {
    if (!plotCommands.lineTypeOn || inLimitsPass()) return nullptr;
    std::vector<double> dashes = lineTypeDashes();
    if (dashes.size() < 2) return nullptr;
    double total = 0.0;
    for (double v : dashes) total += std::fabs(v);
    if (!(total > 0.0) || !std::isfinite(total)) return nullptr;
    // Standard names: one entry for one pattern, whatever type made it
    // (an adaptive type and its fixed one draw the same here).
    bool standard = settings.hpglLinetypeNames == 0;
    int family = standard ? lineTypeFamily() : -1;
    std::string key = standard ? std::string(standardFamilies[family].name) : lineTypeBaseName();
    for (double v : dashes) key += "," + numberText(v);
    if (key == lastKey) return lastName.c_str();
    auto known = madeByKey.find(key);
    if (known != madeByKey.end()) {
        lastKey = made[known->second].key;
        lastName = made[known->second].name;
        return lastName.c_str();
    }
    // A name whose entry holds another pattern (another P1-P2, scale or
    // drawing) gets a number after it.
    double length = lineTypePatternLength();
    std::vector<std::string> candidates;
    std::string base;
    if (standard) {
        candidates = familyNames(family, length);
        base = standardFamilies[family].name;
    } else {
        base = lineTypeBaseName();
        candidates.push_back(base);
    }
    size_t next = 0;
    // The numbers before the base's first free one are all taken by this run.
    auto free = firstNumber.find(base);
    int k = free != firstNumber.end() ? free->second : 2;
    auto nextName = [&]() {
        return next < candidates.size() ? candidates[next++] : base + "_" + std::to_string(k++);
    };
    std::string name = nextName();
    for (;;) {
        bool taken = madeNames.count(name) != 0;
        if (!taken && !tableHasSymbol("LTYPE", name.c_str())) break;
        if (!taken) {
            // An entry of this name from an earlier run: the same pattern
            // is used again.
            struct resbuf *entry = ads_tblsearch("LTYPE", name.c_str(), 0);
            bool same = entry != nullptr;
            size_t i = 0;
            for (struct resbuf *rb = entry; rb && same; rb = rb->rbnext)
                if (rb->restype == 49) same = i < dashes.size() && std::fabs(rb->resval.rreal - dashes[i++]) <=
                                                                      1e-9 * total;
            same = same && i == dashes.size();
            if (entry) ads_relrb(entry);
            if (same) break;
        }
        name = nextName();
    }
    if (!tableHasSymbol("LTYPE", name.c_str())) {
        std::string pattern;
        for (size_t i = 0; i < dashes.size(); ++i) pattern += (i ? "," : "") + numberText(dashes[i]);
        std::string text = lineTypeDescription();
        ads_command(RTSTR, "._LINETYPE", RTSTR, "C", RTSTR, name.c_str(), RTSTR, text.c_str(), RTSTR,
                    pattern.c_str(), RTSTR, "", RTNONE);
        if (!tableHasSymbol("LTYPE", name.c_str())) return nullptr;   // the host refused it: solid
    }
    made.push_back({key, name, family, length});
    madeByKey.emplace(key, made.size() - 1);
    madeNames.insert(name);
    familyReference.emplace(family, length);
    int &first = firstNumber.emplace(base, 2).first->second;
    while (madeNames.count(base + "_" + std::to_string(first))) first++;
    lastKey = key;
    lastName = name;
    return lastName.c_str();
}

// LT [type [, length [, mode]]]: no parameter is solid; 99 goes back to
// the last line type before solid.  A length of 0 or less, or a type
// outside -8..8, leaves everything as it was.
short instrLT() {
    PlotCommandState &c = plotCommands;
    HpglState &s = hpglState;
    short type;
    if (!readInt(parsePtr, type)) {
        if (c.lineTypeOn) {
            c.savedOn = 1;
            c.savedType = c.lineType;
            c.savedLength = c.lineTypeLength;
            c.savedMode = c.lineTypeMode;
        }
        c.lineTypeOn = 0;
        return 1;
    }
    if (type == 99) {
        if (c.savedOn && !c.lineTypeOn) {
            c.lineTypeOn = 1;
            c.lineType = c.savedType;
            c.lineTypeLength = c.savedLength;
            c.lineTypeMode = c.savedMode;
        }
        return 1;
    }
    // A type alone keeps the length and mode; a length without a mode is
    // relative.
    double length = c.lineTypeLength;
    short mode = c.lineTypeMode;
    bool haveLength = readReal(parsePtr, length) != 0;
    if (haveLength && !readInt(parsePtr, mode)) mode = 0;
    // The record keeps the values as read.
    s.lineType = type;
    if (haveLength) s.lineTypeLength = length;
    s.lineTypeMode = mode;
    if (type < -8 || type > 8 || !(length > 0.0) || !std::isfinite(length) || (mode != 0 && mode != 1))
        return 0;
    c.lineTypeOn = 1;
    c.lineType = type;
    c.lineTypeLength = length;
    c.lineTypeMode = mode;
    return 1;
}

// UL [index [, gap ...]]: without parameters every type has its built-in
// pattern again; an index alone gives that one back; with gaps (pen down,
// pen up alternating, at most 20, none negative, not all 0) the type gets
// them as percentages of their sum.
short instrUL() {
    PlotCommandState &c = plotCommands;
    short index;
    if (!readInt(parsePtr, index)) {
        for (short &n : c.userCount) n = 0;
        return 1;
    }
    if (index < 0) index = (short)-index;
    double gaps[USER_PATTERN_MAX];
    short count = 0;
    double sum = 0.0, v;
    bool bad = false;
    while (readReal(parsePtr, v)) {
        if (count == USER_PATTERN_MAX || !(v >= 0.0) || !std::isfinite(v)) {
            bad = true;
            continue;
        }
        gaps[count++] = v;
        sum += v;
    }
    if (index < 1 || index > 8 || bad) return 0;
    if (count == 0) {
        c.userCount[index - 1] = 0;
        return 1;
    }
    if (!(sum > 0.0)) return 0;
    for (short i = 0; i < count; ++i) c.userPattern[index - 1][i] = gaps[i] / sum * 100.0;
    c.userCount[index - 1] = count;
    return 1;
}
