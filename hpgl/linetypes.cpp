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
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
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

// The linetypes made in this run: the name made for each key (the pattern
// numbers, as text), the names taken, and for each base name the first
// number whose name is not yet taken (1: the base name itself), so that a
// file of thousands of patterns finds each new name at once.
std::unordered_map<std::string, std::string> madeByKey;
std::unordered_set<std::string> madeNames;
std::unordered_map<std::string, int> firstFree;
std::string lastKey, lastName;

std::string numberedName(const std::string &base, int k) { return k < 2 ? base : base + "_" + std::to_string(k); }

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

}  // namespace

void resetLinetypeCache() {
    madeByKey.clear();
    madeNames.clear();
    firstFree.clear();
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
    std::string key = lineTypeBaseName();
    for (double v : dashes) key += "," + numberText(v);
    if (key == lastKey) return lastName.c_str();
    auto known = madeByKey.find(key);
    if (known != madeByKey.end()) {
        lastKey = known->first;
        lastName = known->second;
        return lastName.c_str();
    }
    // A name whose entry holds another pattern (another P1-P2, scale or
    // drawing) gets a number after it.  The names before the base's first
    // free number are all taken by this run.
    std::string base = lineTypeBaseName();
    int start = firstFree.count(base) ? firstFree[base] : 1;
    std::string name = numberedName(base, start);
    for (int k = std::max(2, start + 1);; ++k) {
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
        name = numberedName(base, k);
    }
    if (!tableHasSymbol("LTYPE", name.c_str())) {
        std::string pattern;
        for (size_t i = 0; i < dashes.size(); ++i) pattern += (i ? "," : "") + numberText(dashes[i]);
        const PlotCommandState &c = plotCommands;
        std::string text = "HP-GL line type " + std::to_string(c.lineType) + ", " +
                           numberText(c.lineTypeLength) + (c.lineTypeMode == 1 ? " mm" : "% of P1-P2");
        ads_command(RTSTR, "._LINETYPE", RTSTR, "C", RTSTR, name.c_str(), RTSTR, text.c_str(), RTSTR,
                    pattern.c_str(), RTSTR, "", RTNONE);
        if (!tableHasSymbol("LTYPE", name.c_str())) return nullptr;   // the host refused it: solid
    }
    madeByKey.emplace(key, name);
    madeNames.insert(name);
    int &free = firstFree.emplace(base, 1).first->second;
    while (madeNames.count(numberedName(base, free))) free = free < 2 ? 2 : free + 1;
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
