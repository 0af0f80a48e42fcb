/*
 * text.cpp - printer text: the layout of a text run (control characters
 * move the cursor, printable characters are collected into pieces), the
 * two textSink implementations (textLimits measures, textDraw writes TEXT
 * entities), the printer typefaces and their text styles, and the
 * underline.
 *
 * The cursor is in page inches; TEXT entities get drawing units through
 * toDrawing.
 */
#include <cctype>
#include <cmath>
#include <string>

#include "dialogf/emit.h"
#include "driver/run.h"
#include "host/constants.h"
#include "hpgl/labels.h"
#include "hpgl/state.h"
#include "printer/charset.h"
#include "printer/pcl.h"
#include "printer/printer.h"
#include "printer/state.h"

namespace {


// The row of typefaceTable for an index that may come from anywhere.
short rowIndex(short index) {
    return index < 0 || index >= TYPEFACE_COUNT ? 0 : index;
}

// Hands the layout buffer to textSink, as drawing text, and starts it again.
void flushPiece(std::u32string &piece, size_t &writePos) {
    std::string text = drawingText(piece);
    if (textSink) textSink(text);
    piece.clear();
    writePos = 0;
}

// Text printed with the white pattern (ESC*v1T) leaves no mark on paper.
bool printedWhite() { return printerState.fillPattern == 1; }

// A TEXT entity waiting for the piece that may continue its word: text
// formatters set the pieces of one word with small moves between them
// (kerning), and they belong in one TEXT.
struct PendingText {
    bool active = false;
    std::string text;          // drawing text
    std::string style;
    short page = 0;
    double baseline = 0;       // page inches
    double endX = 0;           // page inches, where its advance ends
    double em = 0;             // page inches, the point size
    ads_point at = {0, 0, 0};  // drawing units
    double height = 0, rotation = 0, oblique = 0, relativeWidth = 0;
    short colour = 256;
};
PendingText pending;

int makePendingText() {
    if (!pending.active) return RTNORM;
    pending.active = false;
    TextEntity t = {pending.text.c_str(), pending.style.c_str(), baseLayer.c_str(), pending.at, pending.at,
                    pending.height, pending.rotation, pending.oblique, pending.relativeWidth, 0, 0,
                    pending.colour};
    int rc = emitText(t);
    if (rc != RTNORM) ads_printf("creating TEXT");
    return rc;
}

// Moves the cursor right to the next tab stop: every 8 columns of
// 1 / pitch inch, counted from the left margin.
void tabToNextStop() {
    double columns = (printerState.cursor[X] - printerState.leftMargin) * printerState.pitch;
    // A small tolerance keeps a cursor that stands on a stop (give or take
    // the rounding of earlier moves) from skipping a whole stop.
    double column = std::floor(columns + 1e-9);
    double next = (std::floor(column / 8.0) + 1.0) * 8.0;
    printerState.cursor[X] = printerState.leftMargin + next / printerState.pitch;
}

} // namespace

double printerTextHeight() { return printerState.pointSize * 2.0f / 216.0f; }

void printTextRun(const char *text, size_t length) {
    // The layout buffer: the characters being collected and the write
    // position in it (a backspace moves the position back; the next
    // character replaces the one there and cuts what followed it).
    static std::u32string piece;
    static std::u32string chars;
    size_t writePos = 0;
    piece.clear();
    bool utf8 = printerState.textMethod == TEXT_METHOD_UTF8;
    for (size_t i = 0; i < length;) {
        unsigned char c = (unsigned char)text[i];
        if (c < 32 || c == 127) ++i;
        switch (c) {
        case 8:   // backspace
            if (writePos > 0) --writePos;
            continue;
        case 9:   // tab
            flushPiece(piece, writePos);
            tabToNextStop();
            continue;
        case 10:  // line feed: the carriage returns too
            flushPiece(piece, writePos);
            carriageReturn();
            advanceLine();
            continue;
        case 11:  // vertical tab
            flushPiece(piece, writePos);
            advanceLine();
            continue;
        case 12:  // form feed
            flushPiece(piece, writePos);
            formFeed();
            continue;
        default:
            break;
        }
        // Control bytes and DEL print nothing and hold a blank's place;
        // other bytes are characters of the symbol set in force, or of
        // UTF-8 when the job says its text is UTF-8.
        chars.clear();
        if (c < 32 || c == 127) {
            chars.push_back(U' ');
        } else if (utf8 && c >= 128) {
            char32_t cp = nextUtf8(text, length, i);
            chars.push_back(cp < 32 || (cp >= 127 && cp < 160) ? U' ' : cp);
        } else {
            appendSymbolSetChars(printerState.symbolSet, c, chars);
            ++i;
            if (chars.empty()) chars.push_back(U' ');
        }
        for (char32_t ch : chars) {
            piece.resize(writePos);
            piece.push_back(ch);
            ++writePos;
            // A full buffer goes out as one piece; the run goes on in the
            // next, so no text is lost.
            if (piece.size() >= LAYOUT_CAPACITY) flushPiece(piece, writePos);
        }
    }
    flushPiece(piece, writePos);
}

short textLimits(std::string &text) {
    if (pageSelected() && !text.empty() && printedWhite()) {
        printerState.cursor[X] += (double)drawingTextLength(text) / printerState.pitch;
    } else if (pageSelected() && !text.empty()) {
        ads_point p;
        ads_point_set(printerState.cursor, p);
        toDrawing(p);
        addExtentsPoint(p);
        printerState.cursor[X] += (double)drawingTextLength(text) / printerState.pitch;
        ads_point_set(printerState.cursor, p);
        p[Y] -= printerTextHeight();   // the top of the characters
        toDrawing(p);
        addExtentsPoint(p);
    }
    text.clear();
    return 1;
}

short textDraw(std::string &text) {
    if (!pageSelected()) {
        text.clear();
        return 0;
    }
    if (text.empty()) return 0;

    double h = printerTextHeight();   // page inches
    short index = rowIndex(printerState.typefaceIndex);
    TypefaceEntry &row = typefaceTable[index];
    double advance = row.widthFactor * h;   // page inches per character
    double relativeWidth = (advance != 0.0 && h != 0.0) ? advance / h : row.widthFactor;
    // Any print direction turns the text by that many degrees.
    double rotation = printerState.printDirection * PI / 180.0;

    ads_point at;
    ads_point_set(printerState.cursor, at);
    toDrawing(at);

    const char *suffix = "";
    double oblique = 0.0;
    if (printerState.fontStyle == 1) {
        suffix = "_ITALIC";
        oblique = row.obliqueAngle * PI / 180.0;
    } else if (printerState.strokeWeight > 0) {
        suffix = "_BOLD";
    }
    std::string style = std::string(row.name) + suffix;
    if (!row.stylesMade) makeTypefaceStyles(index);

    double startX = printerState.cursor[X];
    printerState.cursor[X] += (double)drawingTextLength(text) * advance;
    short colour = printerState.sourceTransparency != 0 ? settings.transColor : 256;
    if (printedWhite()) {
        text.clear();
        return RTNORM;
    }

    // A piece that starts where the waiting one's advance ends, give or
    // take a kerning move (well under a word space), on its baseline in
    // its font, continues its word.
    double em = printerState.pointSize / 72.0;
    double gap = startX - pending.endX;
    if (pending.active && pending.page == printerState.page && rotation == 0.0 &&
        pending.rotation == 0.0 && pending.baseline == printerState.cursor[Y] &&
        pending.style == style && pending.em == em && pending.colour == colour &&
        pending.height == h * userScale && gap > -0.25 * em && gap < 0.05 * em &&
        pending.text.size() + text.size() <= LAYOUT_CAPACITY) {
        pending.text += text;
        pending.endX = printerState.cursor[X];
        text.clear();
        return RTNORM;
    }
    int rc = makePendingText();
    pending.active = true;
    pending.text = text;
    pending.style = style;
    pending.page = printerState.page;
    pending.baseline = printerState.cursor[Y];
    pending.endX = printerState.cursor[X];
    pending.em = em;
    ads_point_set(at, pending.at);
    pending.height = h * userScale;
    pending.rotation = rotation;
    pending.oblique = oblique;
    pending.relativeWidth = relativeWidth;
    pending.colour = colour;
    text.clear();
    return (short)rc;
}

void flushPrinterText() { makePendingText(); }

short typefaceIndexFor(short typefaceNumber) {
    short row = 0;
    switch (typefaceNumber & 0xFF) {
    case 4: case 12: case 25: case 37: case 52: case 85: case 86:
        row = 1;
        break;
    case 5:
        row = 2;
        break;
    case 6:
        row = 3;
        break;
    case 7:
        row = 4;
        break;
    default:
        row = 0;
        break;
    }
    makeTypefaceStyles(row);
    return row;
}

void makeTypefaceStyles(short index) {
    TypefaceEntry &row = typefaceTable[rowIndex(index)];
    if (row.stylesMade == 1 || inLimitsPass()) return;
    ads_printf("Creating Styles");
    std::string name = row.name;
    // Each style's width factor makes a character of its font take the
    // plotter's default character cell.
    double cell = defaultCellPerHeight();
    createTextStyle(name.c_str(), row.plainFont, cellWidthFactor(cell, row.plainFont), 0.0);
    createTextStyle((name + "_BOLD").c_str(), row.boldFont, cellWidthFactor(cell, row.boldFont), 0.0);
    // The STYLE command asks for the obliquing angle in degrees, as typed;
    // radians there would make a hardly slanted style of 0.26 degrees.
    createTextStyle((name + "_ITALIC").c_str(), row.italicFont, cellWidthFactor(cell, row.italicFont),
                    row.obliqueAngle);
    row.stylesMade = 1;
    clearProgressLine();
}

double fontAdvance(const char *font) {
    // Measured on the stand-ins of the host's fonts (tests check it): the
    // advance of the 95 printable ASCII characters, over 95.
    static const struct {
        const char *name;
        double advance;
    } table[] = {
        {"monotxt", 1.0},     {"romans", 0.8612},  {"romand", 0.8772},
        {"romant", 0.9068},   {"romanc", 0.9043},  {"italicc", 0.9434},
        {"gothice", 0.9163},  {"scripts", 0.8652}, {"scriptc", 0.8602},
    };
    if (!font) return 0.0;
    // The base name of a file name or path, lower case, without extension.
    const char *base = font;
    for (const char *c = font; *c; ++c)
        if (*c == '/' || *c == '\\' || *c == ':') base = c + 1;
    std::string name;
    for (const char *c = base; *c && *c != '.'; ++c) name.push_back((char)std::tolower((unsigned char)*c));
    for (const auto &row : table)
        if (name == row.name) return row.advance;
    return 0.0;
}

bool hpglInPrinterJob() {
    return hpglState.plainTextFile == 1 || printerState.pclInJob == 1;
}

void drawUnderline() {
    if (!pageSelected()) return;
    // Page inches: a fifth of the text height below the baseline.
    double y = printerState.cursor[Y] + 0.2 * printerTextHeight();
    ads_point a = {printerState.underlineStartX, y, printerState.cursor[Z]};
    ads_point b = {printerState.cursor[X], y, printerState.cursor[Z]};
    drawSegment(a, b, 1);
}
