/*
 * labels.cpp - HPGL labels: LB hands its text to labelSink; SI, SD, SL,
 * DI, DR, DT and CP set how labels look and where they go; LO, CA and BP
 * are read and have no effect.  After a label the pen stands at its end,
 * as the plotter leaves it.  labelLimits (limits pass) measures a
 * label in plotter units from the pen position; labelDraw (drawing pass)
 * writes it as a TEXT entity at drawPos in one of the printer typefaces.
 *
 * Label sizes are plot inches (charWidth, charHeight); the TEXT height is
 * drawing units (charHeight x userScale).
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dialogf/convert.h"
#include "dialogf/emit.h"
#include "driver/run.h"
#include "host/constants.h"
#include "hpgl/clip.h"
#include "hpgl/interp.h"
#include "hpgl/labels.h"
#include "hpgl/output.h"
#include "hpgl/parse.h"
#include "hpgl/paths.h"
#include "hpgl/plot_settings.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"
#include "printer/printer.h"
#include "printer/state.h"

namespace {


short rowIndex(short index) { return index < 0 || index >= TYPEFACE_COUNT ? 0 : index; }

// With the terminator "~" a label of one "." is a placeholder: no text.
bool skipLabel(const char *text) {
    if (!text || !*text) return true;
    return hpglState.labelTerminator == '~' && std::strcmp(text, ".") == 0;
}

// A real truncated towards zero into a short field.
short truncatedShort(double value) {
    if (!(std::fabs(value) < 32768.0)) return value < 0 ? -32768 : 32767;
    return (short)value;
}

// Both passes start from the plotter's defaults (resetToPlotterDefaults),
// so the label settings of the limits pass do not reach the drawing pass.
void beginLabelCall() {}

// Where the next label starts, plot frame: the pen position (CP moves
// the pen).
void labelStart(ads_point p) { ads_point_set(hpglState.penPos, p); }

// Plot-frame units per plotted inch: plotted sizes in the plot frame.
double plotPerInch() { return PLOTTER_UNITS_PER_INCH * hpglState.plottedSize; }

// The carriage-return point of labels, plot frame: where CP without
// parameters takes the pen back to.  It is the pen position at the first
// label or CP after the pen moved by any other instruction; labels and CP
// leave it where it is.
struct Carriage {
    bool set;
    double x, y;         // the carriage-return point
    double penX, penY;   // the pen where the last label or CP left it
} carriage = {false, 0, 0, 0, 0};

void takeCarriage() {
    const HpglState &hs = hpglState;
    if (carriage.set && carriage.penX == hs.penPos[X] && carriage.penY == hs.penPos[Y]) return;
    carriage.set = true;
    carriage.x = hs.penPos[X];
    carriage.y = hs.penPos[Y];
}

// Moves the pen (both frames) by along and across the label direction,
// plot units, and notes where it now stands.
void movePenByCells(double along, double across) {
    HpglState &hs = hpglState;
    double a = hs.labelAngle;
    hs.penPos[X] += along * std::cos(a) - across * std::sin(a);
    hs.penPos[Y] += along * std::sin(a) + across * std::cos(a);
    ads_point_set(hs.penPos, hs.drawPos);
    plotToDrawing(hs.drawPos);
    carriage.penX = hs.penPos[X];
    carriage.penY = hs.penPos[Y];
}

} // namespace

// BL: the label kept for PB.
std::string bufferedLabel;

void resetLabelCarriage() {
    carriage.set = false;
    bufferedLabel.clear();
}

// The lines of a label: a label that reaches over line ends (CR LF in
// its text) is written line below line, two character heights apart, as
// CP would move; carriage returns only go back to the label's start.
std::vector<std::string> labelLines(const char *text) {
    std::vector<std::string> lines(1);
    for (const char *c = text; *c; ++c) {
        if (*c == '\n') lines.emplace_back();
        else if (*c != '\r') lines.back().push_back(*c);
    }
    return lines;
}

short labelLimits(const char *text) {
    beginLabelCall();
    if (skipLabel(text)) return 0;
    HpglState &hs = hpglState;
    // Plot units per plotted inch, the units of penPos.
    double perInch = plotPerInch();
    double lineStep = 2.0 * hs.charHeight * perInch;

    // The pen does not move along with the text.
    ads_point start;
    labelStart(start);
    std::vector<std::string> lines = labelLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        // The line's width: characters x charWidth plot inches; the label
        // origin puts its start left of the pen by half or all of it.
        double width = (double)lines[i].size() * hs.charWidth * perInch;
        LabelPlacement place = labelPlacement(hs.labelOrigin, lines[i].size(), hs.charWidth * perInch,
                                              hs.charHeight * perInch, 0.0);
        ads_point p = {start[X] + place.startDx, start[Y] - (double)i * lineStep, start[Z]};
        ads_point e = {p[X] + width, p[Y], p[Z]};
        ads_point a = {p[X], p[Y], p[Z]};
        if (!clipPlotStroke(a, e)) continue;   // all of it outside the window
        widenExtents(p);
        p[X] += width;
        widenExtents(p);
    }
    return 1;
}

short labelDraw(const char *text) {
    beginLabelCall();
    if (skipLabel(text)) return 0;
    HpglState &hs = hpglState;
    // Pen 0 of HP-GL/2 in a printer job is white: drivers print measuring
    // copies of labels with it, which leave no mark on paper.
    if (hs.pen == 0 && hpglInPrinterJob()) return 0;
    short index = rowIndex(hs.fontIndex);
    TypefaceEntry &row = typefaceTable[index];
    double widthFactor = hs.fontIndex == 0 ? 0.75 : row.widthFactor;

    const char *suffix = "";
    if (hs.sdPosture >= 1) {
        suffix = "_ITALIC";
        hs.labelSlant = row.obliqueAngle * PI / 180.0;
    } else if (hs.sdWeight > 0) {
        suffix = "_BOLD";
    }
    std::string style = std::string(row.name) + suffix;
    size_t n = std::min(style.size(), sizeof hs.textStyle - 1);
    std::memcpy(hs.textStyle, style.data(), n);
    hs.textStyle[n] = '\0';
    if (!row.stylesMade) makeTypefaceStyles(index);

    std::vector<std::string> lines = labelLines(text);
    // Drawing units per plotted inch, and the direction on the page.
    double perInch = userScale * hs.plottedSize;
    double angle = plotAngleOnPaper(hs.labelAngle);
    double lineStep = 2.0 * hs.charHeight * perInch;
    int rc = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        ads_point at;
        ads_polar(hs.drawPos, angle - PI / 2, (double)i * lineStep, at);
        at[Z] = hs.drawPos[Z];
        // A line of text wholly outside the window is not drawn; one that
        // reaches into it is kept whole.
        double cell = hs.charWidth * perInch;
        LabelPlacement place = labelPlacement(hs.labelOrigin, lines[i].size(), cell, hs.charHeight * perInch, angle);
        double width = (double)lines[i].size() * cell;
        ads_point a = {at[X] + place.startDx, at[Y] + place.startDy, at[Z]};
        ads_point b = {a[X] + width * std::cos(angle), a[Y] + width * std::sin(angle), at[Z]};
        if (!clipSegment(a, b)) continue;
        rc = writeLabelText(lines[i].c_str(), at, hs.labelOrigin, widthFactor);
        if (rc == RTERROR) return RTERROR;
    }
    return (short)rc;
}

int writeLabelText(const char *text, const ads_point position, short origin, double widthFactor) {
    flushPath();
    HpglState &hs = hpglState;
    // Drawing units per plotted inch, and the direction on the page.
    double perInch = userScale * hs.plottedSize;
    double angle = plotAngleOnPaper(hs.labelAngle);
    double height = hs.charHeight * perInch;   // drawing units
    LabelPlacement place = labelPlacement(origin, std::strlen(text), hs.charWidth * perInch, height, angle);
    ads_point align = {position[X] + place.alignDx, position[Y] + place.alignDy, position[Z]};
    ads_point start = {position[X] + place.startDx, position[Y] + place.startDy, position[Z]};
    convertPoint(align, 1);
    convertPoint(start, 1);
    std::string characters = labelText(text, hs.sdCharSet);
    // Left on the baseline the start is the alignment point.
    bool aligned = place.horizontal != 0 || place.vertical != 0;
    TextEntity t = {characters.c_str(), hs.textStyle, hs.layer, aligned ? start : align, align, height, angle,
                    hs.labelSlant, widthFactor, place.horizontal, place.vertical, NO_COLOUR};
    return emitText(t);
}

LabelPlacement labelPlacement(short origin, size_t characters, double cellWidth, double height, double angle) {
    LabelPlacement p = {0, 0, 0, 0, 0, 0};
    short o = origin;
    bool offset = o >= 11 && o <= 19;
    if (offset) o = (short)(o - 10);
    if (o < 1 || o > 9) o = 1;   // 21 and the values LO refuses: left, on the baseline
    int column = (o - 1) / 3;    // 0 left, 1 centre, 2 right
    int row = (o - 1) % 3;       // 0 bottom, 1 centre, 2 top
    p.horizontal = (short)column;
    p.vertical = (short)(row == 0 ? 0 : row == 1 ? 2 : 3);   // baseline, middle, top
    // Along the text and across it, drawing units.
    double along = 0.0, across = 0.0;
    if (offset) {
        along = column == 0 ? cellWidth / 2 : column == 2 ? -cellWidth / 2 : 0.0;
        across = row == 0 ? height / 2 : row == 2 ? -height / 2 : 0.0;
    }
    double c = std::cos(angle), s = std::sin(angle);
    p.alignDx = along * c - across * s;
    p.alignDy = along * s + across * c;
    // The start of the text as a reader without the font would place it.
    double width = (double)characters * cellWidth;
    double startAlong = along - width * (double)column / 2.0;
    double startAcross = across - (row == 0 ? 0.0 : row == 1 ? height / 2 : height);
    p.startDx = startAlong * c - startAcross * s;
    p.startDy = startAlong * s + startAcross * c;
    return p;
}

// A symbol of symbol mode (SM) at a point, drawing units: centred on it.
short symbolDraw(const ads_point at) {
    HpglState &hs = hpglState;
    char text[2] = {plotCommands.symbol, '\0'};
    if (!text[0]) return 0;
    short index = rowIndex(hs.fontIndex);
    TypefaceEntry &row = typefaceTable[index];
    if (!row.stylesMade) makeTypefaceStyles(index);
    if (hs.textStyle[0] == '\0') return 0;
    double widthFactor = hs.fontIndex == 0 ? 0.75 : row.widthFactor;
    return (short)writeLabelText(text, at, 5, widthFactor);
}

namespace {

// The text at parsePtr up to the terminator, parsePtr moved past it.
std::string labelAtParsePtr() {
    char *p = parsePtr;
    char terminator = hpglState.labelTerminator;
    char *end = p;
    while (*end && *end != terminator) ++end;
    std::string text(p, end);
    parsePtr = *end ? end + 1 : end;
    return text;
}

void plotLabel(const std::string &text) {
    if (text.empty()) return;
    takeCarriage();
    if (labelSink) labelSink(text.c_str());
    short origin = hpglState.labelOrigin;
    if (origin == 0 || origin == 1 || origin == 11 || origin == 21) {   // 0: not set, as 1
        std::vector<std::string> lines = labelLines(text.c_str());
        const HpglState &hs = hpglState;
        double along = (double)lines.back().size() * hs.charWidth * plotPerInch();
        double across = -2.0 * (double)(lines.size() - 1) * hs.charHeight * plotPerInch();
        movePenByCells(along, across);
    }
}

}  // namespace

// LB: the text up to the terminator: the statement reader has carried the
// statement on over ";" and line ends to it.  The pen then stands where
// the plotter leaves it: after the last character cell of the label's last
// line (line ends go down a line each, back to the label's start) when the
// label origin is left on the baseline (1, 11, 21); for the other origins
// the text is placed around the pen, and the pen stays.
short instrLB() {
    beginLabelCall();
    if (!parsePtr) return 0;
    plotLabel(labelAtParsePtr());
    return 1;
}

// BL: a label read like LB's and kept, not drawn; PB draws it where the
// pen then is.
short instrBL() {
    beginLabelCall();
    if (!parsePtr) return 0;
    bufferedLabel = labelAtParsePtr();
    return 1;
}

short instrPB() {
    beginLabelCall();
    plotLabel(bufferedLabel);
    return 1;
}

// SI width, height: centimetres.
short instrSI() {
    beginLabelCall();
    double width = 0.0, height = 0.0;
    if (!readReal(parsePtr, width)) return 0;
    hpglState.charWidth = width / 2.54;
    if (readReal(parsePtr, height)) hpglState.charHeight = height / 2.54;
    return 1;
}

// SD kind, value pairs.
short instrSD() {
    beginLabelCall();
    HpglState &hs = hpglState;
    short kind = 0;
    while (readInt(parsePtr, kind)) {
        double value = 0.0;
        if (!readReal(parsePtr, value)) continue;
        switch (kind) {
        case 1: hs.sdCharSet = truncatedShort(value); break;
        case 2: hs.sdSpacing = truncatedShort(value); break;
        case 3: hs.sdPitch = truncatedShort(value); break;
        case 4:
            hs.sdHeight = value;
            hs.charHeight = value * 2.0 / 216.0;
            break;
        case 5: hs.sdPosture = truncatedShort(value); break;
        case 6: hs.sdWeight = truncatedShort(value); break;
        case 7:
            hs.sdTypeface = truncatedShort(value);
            hs.fontIndex = typefaceIndexFor(hs.sdTypeface);
            break;
        default: break;
        }
    }
    return 1;
}

// SL tangent of the slant; without it, upright.
short instrSL() {
    beginLabelCall();
    double tangent = 0.0;
    hpglState.labelSlant = readReal(parsePtr, tangent) ? std::atan(tangent) : 0.0;
    return 1;
}

// DI run, rise: absolute direction; without parameters along x.
short instrDI() {
    beginLabelCall();
    double run = 0.0, rise = 0.0;
    if (!readReal(parsePtr, run)) {
        hpglState.labelAngle = 0.0;
        return 1;
    }
    if (!readReal(parsePtr, rise)) return 0;
    hpglState.labelAngle = std::atan2(rise, run);
    return 1;
}

// DR run, rise: the direction in percent of the P1-P2 rectangle's width
// and height, so that it follows the scaling points; without parameters
// along x.
short instrDR() {
    beginLabelCall();
    HpglState &hs = hpglState;
    double run = 0.0, rise = 0.0;
    if (!readReal(parsePtr, run)) {
        hs.labelAngle = 0.0;
        return 1;
    }
    if (!readReal(parsePtr, rise)) return 0;
    double x = run * (hs.p2[X] - hs.p1[X]), y = rise * (hs.p2[Y] - hs.p1[Y]);
    if (x == 0.0 && y == 0.0) return 0;
    hs.labelAngle = std::atan2(y, x);
    return 1;
}

// DT terminator, mode: the mode is read and dropped.
short instrDT() {
    beginLabelCall();
    char c = 0;
    if (!readParamChar(parsePtr, c)) return 0;
    hpglState.labelTerminator = c;
    short mode = 0;
    readInt(parsePtr, mode);
    return 1;
}

// CP spaces, lines: moves the pen by character cells, along the label
// direction and across it, in the plot frame.  CP without parameters is a
// carriage return and line feed: back to the carriage-return point along
// the label direction, and one line down.
short instrCP() {
    beginLabelCall();
    HpglState &hs = hpglState;
    takeCarriage();
    double spaces = 0.0, lines = 0.0;
    if (!readReal(parsePtr, spaces)) {
        double a = hs.labelAngle;
        double dx = carriage.x - hs.penPos[X], dy = carriage.y - hs.penPos[Y];
        double back = dx * std::cos(a) + dy * std::sin(a);   // along the text to the carriage point
        movePenByCells(back, -2.0 * hs.charHeight * plotPerInch());
        return 1;
    }
    readReal(parsePtr, lines);
    movePenByCells(spaces * hs.charWidth * plotPerInch(), 2.0 * lines * hs.charHeight * plotPerInch());
    return 1;
}

// LO origin: 1 to 9 (left, centre, right by three; bottom, centre, top
// within each), 11 to 19 the same half a character cell away from the
// point, 21 as 1; without a parameter 1.  Other values change nothing.
short instrLO() {
    beginLabelCall();
    short origin = 1;
    if (readInt(parsePtr, origin) && !((origin >= 1 && origin <= 9) || (origin >= 11 && origin <= 19) || origin == 21))
        return 0;
    hpglState.labelOrigin = origin;
    return 1;
}

short instrCA() {
    beginLabelCall();
    short set = 0;
    return readInt(parsePtr, set);
}

short instrBP() {
    beginLabelCall();
    short kind = 0;
    if (readInt(parsePtr, kind)) ParseStr(parsePtr, nullptr);
    return 1;
}
