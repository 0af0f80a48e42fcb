/*
 * labels.cpp - HPGL labels.  LB walks its text as the plotter does: each
 * printable character takes one character cell (1.5 character widths)
 * along the label direction, a carriage return takes the pen back to the
 * carriage-return point, a line feed moves it and that point one line (2
 * character heights) down, and a backspace one cell back.  Each run of
 * characters between them goes to labelSink as one line of drawing text,
 * placed at the pen by the label origin (LO): labelLimits (limits pass)
 * measures it in the plot frame, labelDraw (drawing pass) writes it as a
 * TEXT entity in one of the printer typefaces.  SI, SR and SD size the
 * characters; SD, CS, CA, AD, SS and SA choose the symbol sets that turn
 * the label's bytes into characters; DI, DR, SL, DT, CP and LO set where
 * and how labels go; DF puts the label settings back to their defaults.
 *
 * Character sizes are plot inches (LabelSize); cells and lines become plot
 * units through plotPerInch, and drawing units through userScale.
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
#include "printer/charset.h"
#include "printer/printer.h"
#include "printer/state.h"

namespace {

// A character cell is 1.5 character widths wide; a line is 2 character
// heights tall.
const double CELL_WIDTHS = 1.5;
const double LINE_HEIGHTS = 2.0;
// The plotter's stick font: 11.5 points at 9 characters an inch, its
// characters' height (cap height) 2/3 of the point size; so a character is
// 1.4375 times as high as it is wide.  SD keeps that aspect.
const double POINTS_TO_HEIGHT = 2.0 / 216.0;   // inches of character height per point
const double DEFAULT_PITCH = 9.0;
const double DEFAULT_POINTS = 11.5;
const double STICK_HEIGHT_PER_WIDTH = DEFAULT_POINTS * POINTS_TO_HEIGHT * DEFAULT_PITCH * CELL_WIDTHS;
// SI without parameters outside a printer job: the plotter's default size
// for its letter and A4 sheets, centimetres.
const double SI_DEFAULT_WIDTH_CM = 0.187;
const double SI_DEFAULT_HEIGHT_CM = 0.269;
// SR without parameters: percent of P2x - P1x and of P2y - P1y.
const double SR_DEFAULT_WIDTH = 0.75;
const double SR_DEFAULT_HEIGHT = 1.5;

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

// Plot-frame units per plotted inch: plotted sizes in the plot frame.
double plotPerInch() { return PLOTTER_UNITS_PER_INCH * hpglState.plottedSize; }

// The size of the font SD defines, plot inches: a fixed-spacing font by
// its pitch (a cell of 1 / pitch inch), a proportional one by its point
// size; both with the stick font's aspect.
LabelSize fontSize() {
    const HpglState &hs = hpglState;
    LabelSize size;
    if (hs.sdSpacing == 0) {
        double pitch = hs.sdPitch > 0 && std::isfinite(hs.sdPitch) ? hs.sdPitch : DEFAULT_PITCH;
        size.width = 1.0 / (pitch * CELL_WIDTHS);
        size.height = size.width * STICK_HEIGHT_PER_WIDTH;
    } else {
        double points = hs.sdHeight > 0 && std::isfinite(hs.sdHeight) ? hs.sdHeight : DEFAULT_POINTS;
        size.height = points * POINTS_TO_HEIGHT;
        size.width = size.height / STICK_HEIGHT_PER_WIDTH;
    }
    return size;
}

// HP-GL's character set 7, the Roman-8 extension: Roman-8's characters of
// 161 to 254 at the 7-bit codes 33 to 126.  Not a symbol set ID.
const short HPGL_ROMAN_EXTENSION = -7;

// The symbol set label bytes are read in: the alternate set after SA or
// SO, else the standard set; Roman-8 when the named set is none.  A plot
// file that names no set keeps its bytes as they were read, as Windows
// Latin 1: HP-GL/2's default, Roman-8, holds for printer jobs.
int activeSymbolSet() {
    const HpglState &hs = hpglState;
    if (!hs.setNamed && !hpglInPrinterJob()) return SYMBOLS_WIN_LATIN1;
    int set = hs.alternateSelected ? hs.alternateSet : hs.sdCharSet;
    return set > 0 || set == HPGL_ROMAN_EXTENSION ? set : SYMBOLS_ROMAN8;
}

// A set of CS or CA: the HP-GL character sets 0 to 39 (7 is the Roman-8
// extension, the others are read as ASCII with Roman-8 above it), or a
// symbol set ID as SD takes it.
short setOfNumber(double n) {
    if (n >= 0 && n < 40) return (int)n == 7 ? HPGL_ROMAN_EXTENSION : (short)SYMBOLS_ROMAN8;
    return truncatedShort(n);
}

// The characters of a label byte in the set in force, appended to out.
void appendLabelChars(int set, unsigned char byte, std::u32string &out) {
    if (set == HPGL_ROMAN_EXTENSION) {
        if (byte > 32 && byte < 127) byte = (unsigned char)(byte + 128);
        set = SYMBOLS_ROMAN8;
    }
    appendSymbolSetChars(set, byte, out);
}

// The label origin's column: 0 left, 1 centre, 2 right.
int originColumn(short origin) {
    short o = origin >= 11 && origin <= 19 ? (short)(origin - 10) : origin;
    if (o < 1 || o > 9) o = 1;   // 0 (not set) and 21: left, on the baseline
    return (o - 1) / 3;
}

// The carriage-return point of labels, plot frame: where a carriage
// return takes the pen.  It is the pen position at LO, or at the first
// label or CP after the pen moved by any other instruction; line feeds
// move it down with the pen.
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

// Puts the pen (both frames) at a plot-frame point and notes that a label
// or CP left it there.
void setPen(double x, double y) {
    HpglState &hs = hpglState;
    hs.penPos[X] = x;
    hs.penPos[Y] = y;
    ads_point_set(hs.penPos, hs.drawPos);
    plotToDrawing(hs.drawPos);
    carriage.penX = x;
    carriage.penY = y;
}

// Moves the pen by along and across the label direction, plot units.
void movePenBy(double along, double across) {
    const HpglState &hs = hpglState;
    double a = hs.labelAngle;
    setPen(hs.penPos[X] + along * std::cos(a) - across * std::sin(a),
           hs.penPos[Y] + along * std::sin(a) + across * std::cos(a));
}

// Carriage return: the pen to the carriage-return point.
void carriageReturn() { setPen(carriage.x, carriage.y); }

// Line feed: the pen and the carriage-return point one line down, across
// the label direction.
void lineFeed() {
    const HpglState &hs = hpglState;
    double line = LINE_HEIGHTS * labelCharSize().height * plotPerInch();
    double dx = line * std::sin(hs.labelAngle), dy = -line * std::cos(hs.labelAngle);
    carriage.x += dx;
    carriage.y += dy;
    setPen(hs.penPos[X] + dx, hs.penPos[Y] + dy);
}

// The style of the label being written (textStyle, made when needed) and
// the width factor that makes a character of its font span one cell.
double chooseLabelStyle() {
    HpglState &hs = hpglState;
    short index = rowIndex(hs.fontIndex);
    TypefaceEntry &row = typefaceTable[index];
    const char *suffix = "";
    const char *font = row.plainFont;
    if (hs.sdPosture >= 1) {
        suffix = "_ITALIC";
        font = row.italicFont;
        hs.labelSlant = row.obliqueAngle * PI / 180.0;
    } else if (hs.sdWeight > 0) {
        suffix = "_BOLD";
        font = row.boldFont;
    }
    std::string style = std::string(row.name) + suffix;
    size_t n = std::min(style.size(), sizeof hs.textStyle - 1);
    std::memcpy(hs.textStyle, style.data(), n);
    hs.textStyle[n] = '\0';
    if (!row.stylesMade) makeTypefaceStyles(index);
    LabelSize size = labelCharSize();
    return cellWidthFactor(CELL_WIDTHS * size.width / size.height, font);
}

} // namespace

double cellWidthFactor(double cellPerHeight, const char *font) {
    double advance = fontAdvance(font);
    return advance > 0 ? cellPerHeight / advance : cellPerHeight;
}

double defaultCellPerHeight() { return CELL_WIDTHS / STICK_HEIGHT_PER_WIDTH; }

LabelSize labelCharSize() {
    const HpglState &hs = hpglState;
    short mode = hs.labelSize;
    double relativeWidth = hs.relativeWidth, relativeHeight = hs.relativeHeight;
    if (mode == LABEL_SIZE_DEFAULT) {
        if (hpglInPrinterJob()) {
            mode = LABEL_SIZE_FONT;
        } else {
            mode = LABEL_SIZE_RELATIVE;
            relativeWidth = SR_DEFAULT_WIDTH;
            relativeHeight = SR_DEFAULT_HEIGHT;
        }
    }
    LabelSize size;
    switch (mode) {
    case LABEL_SIZE_FONT:
        size = fontSize();
        break;
    case LABEL_SIZE_RELATIVE:
        // P1 and P2 are plotter units whatever the plot frame's scale.
        size.width = relativeWidth / 100.0 * (hs.p2[X] - hs.p1[X]) / PLOTTER_UNITS_PER_INCH;
        size.height = relativeHeight / 100.0 * (hs.p2[Y] - hs.p1[Y]) / PLOTTER_UNITS_PER_INCH;
        break;
    default:
        size.width = hs.charWidth;
        size.height = hs.charHeight;
        break;
    }
    // Negative sizes and a P2 left of or below P1 mirror the plotter's
    // characters; TEXT takes the sizes as they are.
    size.width = std::fabs(size.width);
    size.height = std::fabs(size.height);
    if (!std::isfinite(size.width)) size.width = 0;
    if (!std::isfinite(size.height)) size.height = 0;
    return size;
}

// BL: the label kept for PB.
std::string bufferedLabel;

void resetLabelCarriage() {
    carriage.set = false;
    bufferedLabel.clear();
}

// Pen 0 of HP-GL/2 in a printer job is white: drivers print measuring
// copies of labels with it, which leave no mark on paper.
static bool labelHidden() { return hpglState.pen == 0 && hpglInPrinterJob(); }

short labelLimits(const char *text) {
    if (skipLabel(text) || labelHidden()) return 0;
    const HpglState &hs = hpglState;
    LabelSize size = labelCharSize();
    double perInch = plotPerInch();
    double cell = CELL_WIDTHS * size.width * perInch, height = size.height * perInch;
    size_t n = drawingTextLength(text);
    double a = hs.labelAngle;
    LabelPlacement place = labelPlacement(hs.labelOrigin, n, cell, size.width * perInch, height, a);
    // The text's baseline, from its start to the end of its cells.
    double width = (double)n * cell;
    ads_point p = {hs.penPos[X] + place.startDx, hs.penPos[Y] + place.startDy, hs.penPos[Z]};
    ads_point e = {p[X] + width * std::cos(a), p[Y] + width * std::sin(a), p[Z]};
    ads_point b = {p[X], p[Y], p[Z]}, f = {e[X], e[Y], e[Z]};
    if (!clipPlotStroke(b, f)) return 0;   // all of it outside the window
    widenExtents(p);
    widenExtents(e);
    return 1;
}

short labelDraw(const char *text) {
    if (skipLabel(text) || labelHidden()) return 0;
    HpglState &hs = hpglState;
    LabelSize size = labelCharSize();
    if (!(size.height > 0) || !(size.width > 0)) return 0;
    double widthFactor = chooseLabelStyle();
    // Drawing units per plotted inch, and the direction on the page.
    double perInch = userScale * hs.plottedSize;
    double angle = plotAngleOnPaper(hs.labelAngle);
    size_t n = drawingTextLength(text);
    double cell = CELL_WIDTHS * size.width * perInch;
    LabelPlacement place =
        labelPlacement(hs.labelOrigin, n, cell, size.width * perInch, size.height * perInch, angle);
    // A line of text wholly outside the window is not drawn; one that
    // reaches into it is kept whole.
    double width = (double)n * cell;
    ads_point a = {hs.drawPos[X] + place.startDx, hs.drawPos[Y] + place.startDy, hs.drawPos[Z]};
    ads_point b = {a[X] + width * std::cos(angle), a[Y] + width * std::sin(angle), hs.drawPos[Z]};
    if (!clipSegment(a, b)) return 0;
    return (short)writeLabelText(text, hs.drawPos, hs.labelOrigin, widthFactor);
}

int writeLabelText(const char *text, const ads_point position, short origin, double widthFactor) {
    flushPath();
    HpglState &hs = hpglState;
    // Drawing units per plotted inch, and the direction on the page.
    double perInch = userScale * hs.plottedSize;
    double angle = plotAngleOnPaper(hs.labelAngle);
    LabelSize size = labelCharSize();
    double height = size.height * perInch;   // drawing units
    LabelPlacement place = labelPlacement(origin, drawingTextLength(text), CELL_WIDTHS * size.width * perInch,
                                          size.width * perInch, height, angle);
    ads_point align = {position[X] + place.alignDx, position[Y] + place.alignDy, position[Z]};
    ads_point start = {position[X] + place.startDx, position[Y] + place.startDy, position[Z]};
    convertPoint(align, 1);
    convertPoint(start, 1);
    // Left on the baseline the start is the alignment point.
    bool aligned = place.horizontal != 0 || place.vertical != 0;
    TextEntity t = {text, hs.textStyle, hs.layer, aligned ? start : align, align, height, angle,
                    hs.labelSlant, widthFactor, place.horizontal, place.vertical, NO_COLOUR};
    return emitText(t);
}

LabelPlacement labelPlacement(short origin, size_t characters, double cell, double charWidth, double height,
                              double angle) {
    LabelPlacement p = {0, 0, 0, 0, 0, 0};
    short o = origin;
    bool offset = o >= 11 && o <= 19;
    if (offset) o = (short)(o - 10);
    if (o < 1 || o > 9) o = 1;   // 21 and the values LO refuses: left, on the baseline
    int column = (o - 1) / 3;    // 0 left, 1 centre, 2 right
    int row = (o - 1) % 3;       // 0 bottom, 1 centre, 2 top
    p.horizontal = (short)column;
    p.vertical = (short)(row == 0 ? 0 : row == 1 ? 2 : 3);   // baseline, middle, top
    // Along the text and across it: the offset origins stand half a
    // character width and half a character height off the point.
    double along = 0.0, across = 0.0;
    if (offset) {
        along = column == 0 ? charWidth / 2 : column == 2 ? -charWidth / 2 : 0.0;
        across = row == 0 ? height / 2 : row == 2 ? -height / 2 : 0.0;
    }
    double c = std::cos(angle), s = std::sin(angle);
    p.alignDx = along * c - across * s;
    p.alignDy = along * s + across * c;
    // The start of the text: its cells end at the alignment point of a
    // right-aligned text, and centre on that of a centred one.
    double width = (double)characters * cell;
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
    LabelSize size = labelCharSize();
    if (!(size.height > 0) || !(size.width > 0)) return 0;
    double widthFactor = cellWidthFactor(CELL_WIDTHS * size.width / size.height, row.plainFont);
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
    // A label that its line end closed (no terminator came) ends there:
    // the line end's carriage return is not the label's.
    if (!*end && !text.empty() && text.back() == '\r') text.pop_back();
    if (*end && hpglState.terminatorShown) text.push_back(terminator);
    parsePtr = *end ? end + 1 : end;
    return text;
}

// Plots a label from the pen, as the plotter does (see the top of the
// file).  A label origin on the left (LO 1 to 3, 11 to 13, 21) leaves the
// pen after the label's last cell; the others place each line around the
// pen and give the pen back where it stood before the label.
void plotLabel(const std::string &text) {
    if (text.empty()) return;
    takeCarriage();
    HpglState &hs = hpglState;
    const double startX = hs.penPos[X], startY = hs.penPos[Y];
    const bool concatenates = originColumn(hs.labelOrigin) == 0;
    const bool utf8 = printerState.textMethod == TEXT_METHOD_UTF8;
    std::u32string run;   // the characters of the line being collected
    size_t cells = 0;     // the cells they take
    auto flush = [&]() {
        if (run.empty()) return;
        std::string line = drawingText(run);
        if (labelSink) labelSink(line.c_str());
        if (concatenates) movePenBy((double)cells * CELL_WIDTHS * labelCharSize().width * plotPerInch(), 0.0);
        run.clear();
        cells = 0;
    };
    for (size_t i = 0; i < text.size();) {
        unsigned char c = (unsigned char)text[i];
        if (c < 32 || c == 127) {
            ++i;
            switch (c) {
            case '\r':
                flush();
                carriageReturn();
                break;
            case '\n':
                flush();
                lineFeed();
                break;
            case 8:   // backspace: one cell back
                flush();
                movePenBy(-CELL_WIDTHS * labelCharSize().width * plotPerInch(), 0.0);
                break;
            case 14:   // shift out: the alternate set, as SA
                hs.alternateSelected = 1;
                break;
            case 15:   // shift in: the standard set, as SS
                hs.alternateSelected = 0;
                break;
            default:   // other control characters plot nothing
                break;
            }
            continue;
        }
        size_t had = run.size();
        if (utf8 && c >= 128) {
            char32_t cp = nextUtf8(text.data(), text.size(), i);
            run.push_back(cp >= 127 && cp < 160 ? U' ' : cp);
        } else {
            appendLabelChars(activeSymbolSet(), c, run);
            ++i;
        }
        // A byte the set leaves undefined still takes its cell.
        if (run.size() == had) run.push_back(U' ');
        ++cells;
    }
    flush();
    if (!concatenates) setPen(startX, startY);
}

}  // namespace

// LB: the text up to the terminator: the statement reader has carried the
// statement on over ";" and line ends to it.
short instrLB() {
    if (!parsePtr) return 0;
    plotLabel(labelAtParsePtr());
    return 1;
}

// BL: a label read like LB's and kept, not drawn; PB draws it where the
// pen then is.
short instrBL() {
    if (!parsePtr) return 0;
    bufferedLabel = labelAtParsePtr();
    return 1;
}

short instrPB() {
    plotLabel(bufferedLabel);
    return 1;
}

// SI width, height: centimetres.  Without parameters the font's size in a
// printer job, else the plotter's default size.
short instrSI() {
    HpglState &hs = hpglState;
    double width = 0.0, height = 0.0;
    if (!readReal(parsePtr, width)) {
        if (hpglInPrinterJob()) {
            hs.labelSize = LABEL_SIZE_FONT;
        } else {
            hs.labelSize = LABEL_SIZE_ABSOLUTE;
            hs.charWidth = SI_DEFAULT_WIDTH_CM / 2.54;
            hs.charHeight = SI_DEFAULT_HEIGHT_CM / 2.54;
        }
        return 1;
    }
    if (!readReal(parsePtr, height)) return 0;
    hs.labelSize = LABEL_SIZE_ABSOLUTE;
    hs.charWidth = width / 2.54;
    hs.charHeight = height / 2.54;
    return 1;
}

// SR width, height: percent of P2x - P1x and of P2y - P1y, so the size
// follows later IP, IR and PS; without parameters 0.75 and 1.5.
short instrSR() {
    HpglState &hs = hpglState;
    double width = 0.0, height = 0.0;
    if (!readReal(parsePtr, width)) {
        width = SR_DEFAULT_WIDTH;
        height = SR_DEFAULT_HEIGHT;
    } else if (!readReal(parsePtr, height)) {
        return 0;
    }
    hs.labelSize = LABEL_SIZE_RELATIVE;
    hs.relativeWidth = width;
    hs.relativeHeight = height;
    return 1;
}

// SD kind, value pairs: the standard font; without parameters its
// defaults.  A size (spacing, pitch, point size) sizes labels by the font
// unless SI or SR is in force.
short instrSD() {
    HpglState &hs = hpglState;
    short kind = 0;
    bool any = false, sized = false;
    while (readInt(parsePtr, kind)) {
        double value = 0.0;
        if (!readReal(parsePtr, value)) continue;
        any = true;
        switch (kind) {
        case 1:
            hs.sdCharSet = truncatedShort(value);
            hs.setNamed = 1;
            break;
        case 2: hs.sdSpacing = truncatedShort(value); sized = true; break;
        case 3: hs.sdPitch = value; sized = true; break;
        case 4: hs.sdHeight = value; sized = true; break;
        case 5: hs.sdPosture = truncatedShort(value); break;
        case 6: hs.sdWeight = truncatedShort(value); break;
        case 7:
            hs.sdTypeface = truncatedShort(value);
            hs.fontIndex = typefaceIndexFor(hs.sdTypeface);
            break;
        default: break;
        }
    }
    if (!any) {
        hs.sdCharSet = hpglDefaults.sdCharSet;
        hs.sdSpacing = hpglDefaults.sdSpacing;
        hs.sdPitch = hpglDefaults.sdPitch;
        hs.sdHeight = hpglDefaults.sdHeight;
        hs.sdPosture = hpglDefaults.sdPosture;
        hs.sdWeight = hpglDefaults.sdWeight;
        hs.sdTypeface = hpglDefaults.sdTypeface;
        hs.fontIndex = hpglDefaults.fontIndex;
    }
    if (sized && hs.labelSize == LABEL_SIZE_DEFAULT) hs.labelSize = LABEL_SIZE_FONT;
    return 1;
}

// AD kind, value pairs: the alternate font; its symbol set (kind 1) is
// what labels take after SA.
short instrAD() {
    short kind = 0;
    while (readInt(parsePtr, kind)) {
        double value = 0.0;
        if (!readReal(parsePtr, value)) continue;
        if (kind != 1) continue;
        hpglState.alternateSet = truncatedShort(value);
        hpglState.setNamed = 1;
    }
    return 1;
}

// CS set, CA set: the standard and the alternate character set; without
// a parameter set 0.
short instrCS() {
    double set = 0.0;
    readReal(parsePtr, set);
    hpglState.sdCharSet = setOfNumber(set);
    hpglState.setNamed = 1;
    return 1;
}

short instrCA() {
    double set = 0.0;
    readReal(parsePtr, set);
    hpglState.alternateSet = setOfNumber(set);
    hpglState.setNamed = 1;
    return 1;
}

// SS, SA: labels in the standard, the alternate set.
short instrSS() {
    hpglState.alternateSelected = 0;
    return 1;
}

short instrSA() {
    hpglState.alternateSelected = 1;
    return 1;
}

// DF: the label settings back to their defaults (size, sets and font,
// direction, slant, terminator, origin).
short instrDF() {
    HpglState &hs = hpglState;
    const HpglState &d = hpglDefaults;
    hs.charHeight = d.charHeight;
    hs.charWidth = d.charWidth;
    hs.labelAngle = d.labelAngle;
    hs.labelSlant = d.labelSlant;
    hs.labelTerminator = d.labelTerminator;
    hs.terminatorShown = d.terminatorShown;
    hs.fontIndex = d.fontIndex;
    hs.sdCharSet = d.sdCharSet;
    hs.sdSpacing = d.sdSpacing;
    hs.sdPitch = d.sdPitch;
    hs.sdHeight = d.sdHeight;
    hs.sdPosture = d.sdPosture;
    hs.sdWeight = d.sdWeight;
    hs.sdTypeface = d.sdTypeface;
    hs.labelOrigin = d.labelOrigin;
    hs.labelSize = d.labelSize;
    hs.relativeWidth = d.relativeWidth;
    hs.relativeHeight = d.relativeHeight;
    hs.alternateSet = d.alternateSet;
    hs.alternateSelected = d.alternateSelected;
    hs.setNamed = d.setNamed;
    return 1;
}

// SL tangent of the slant; without it, upright.
short instrSL() {
    double tangent = 0.0;
    hpglState.labelSlant = readReal(parsePtr, tangent) ? std::atan(tangent) : 0.0;
    return 1;
}

// DI run, rise: absolute direction; without parameters along x.
short instrDI() {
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

// DT terminator, mode: mode 0 prints the terminator as the label's last
// character, 1 (the default) does not.
short instrDT() {
    char c = 0;
    if (!readParamChar(parsePtr, c)) {
        // DT without parameters: the default terminator, not printed.
        hpglState.labelTerminator = hpglDefaults.labelTerminator;
        hpglState.terminatorShown = hpglDefaults.terminatorShown;
        return 1;
    }
    hpglState.labelTerminator = c;
    short mode = 1;
    readInt(parsePtr, mode);
    hpglState.terminatorShown = mode == 0 ? 1 : 0;
    return 1;
}

// CP spaces, lines: moves the pen by character cells along the label
// direction and by lines across it, in the plot frame.  CP without
// parameters is a carriage return and a line feed.
short instrCP() {
    takeCarriage();
    double spaces = 0.0, lines = 0.0;
    if (!readReal(parsePtr, spaces)) {
        carriageReturn();
        lineFeed();
        return 1;
    }
    readReal(parsePtr, lines);
    LabelSize size = labelCharSize();
    movePenBy(spaces * CELL_WIDTHS * size.width * plotPerInch(), lines * LINE_HEIGHTS * size.height * plotPerInch());
    return 1;
}

// LO origin: 1 to 9 (left, centre, right by three; bottom, centre, top
// within each), 11 to 19 the same half a character width and height away
// from the point, 21 as 1; without a parameter 1.  Other values change
// nothing.  The pen becomes the carriage-return point.
short instrLO() {
    short origin = 1;
    if (readInt(parsePtr, origin) && !((origin >= 1 && origin <= 9) || (origin >= 11 && origin <= 19) || origin == 21))
        return 0;
    hpglState.labelOrigin = origin;
    carriage.set = true;
    carriage.x = carriage.penX = hpglState.penPos[X];
    carriage.y = carriage.penY = hpglState.penPos[Y];
    return 1;
}

short instrBP() {
    short kind = 0;
    if (readInt(parsePtr, kind)) ParseStr(parsePtr, nullptr);
    return 1;
}
