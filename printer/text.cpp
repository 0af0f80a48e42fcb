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
#include <cmath>
#include <string>

#include "driver/run.h"
#include "host/constants.h"
#include "hpgl/state.h"
#include "printer/pcl.h"
#include "printer/printer.h"
#include "printer/state.h"

namespace {


// The row of typefaceTable for an index that may come from anywhere.
short rowIndex(short index) {
    return index < 0 || index >= TYPEFACE_COUNT ? 0 : index;
}

// Hands the layout buffer to textSink and starts it again.
void flushPiece(std::string &piece, size_t &writePos) {
    if (textSink) textSink(piece);
    piece.clear();
    writePos = 0;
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
    // The layout buffer: the piece being collected and the write position
    // in it (a backspace moves the position back; the next character
    // replaces the one there and cuts what followed it).
    static std::string piece;
    size_t writePos = 0;
    piece.clear();
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = (unsigned char)text[i];
        switch (c) {
        case 8:   // backspace
            if (writePos > 0) --writePos;
            break;
        case 9:   // tab
            flushPiece(piece, writePos);
            tabToNextStop();
            break;
        case 10:  // line feed: the carriage returns too
            flushPiece(piece, writePos);
            carriageReturn();
            advanceLine();
            break;
        case 11:  // vertical tab
            flushPiece(piece, writePos);
            advanceLine();
            break;
        case 12:  // form feed
            flushPiece(piece, writePos);
            formFeed();
            break;
        default:
            piece.resize(writePos);
            // Control bytes and DEL print nothing and hold a blank's place;
            // bytes from 128 up are characters of the printer's symbol set
            // and are kept (the drawing's writer stores any byte safely).
            piece.push_back((c >= 32 && c != 127) ? (char)c : ' ');
            ++writePos;
            // A full buffer goes out as one piece; the run goes on in the
            // next, so no text is lost.
            if (piece.size() >= LAYOUT_CAPACITY) flushPiece(piece, writePos);
            break;
        }
    }
    flushPiece(piece, writePos);
}

short textLimits(std::string &text) {
    if (pageSelected() && !text.empty()) {
        ads_point p;
        ads_point_set(printerState.cursor, p);
        toDrawing(p);
        addExtentsPoint(p);
        printerState.cursor[X] += (double)text.size() / printerState.pitch;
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

    printerState.cursor[X] += (double)text.size() * advance;
    short colour = printerState.sourceTransparency != 0 ? settings.transColor : 256;

    struct resbuf *list = ads_buildlist(
        RTDXF0, "TEXT", 1, text.c_str(), 7, style.c_str(), 8, baseLayer.c_str(), 10, at, 11, at,
        40, h * userScale, 50, rotation, 51, oblique, 41, relativeWidth, 62, (int)colour, RTNONE);
    if (!list) return RTERROR;
    int rc = ads_entmake(list);
    if (rc != RTNORM) ads_printf("creating TEXT");
    ads_relrb(list);
    text.clear();
    return (short)rc;
}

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
    createTextStyle(name.c_str(), row.plainFont, row.widthFactor, 0.0);
    createTextStyle((name + "_BOLD").c_str(), row.boldFont, row.widthFactor, 0.0);
    // The STYLE command asks for the obliquing angle in degrees, as typed;
    // radians there would make a hardly slanted style of 0.26 degrees.
    createTextStyle((name + "_ITALIC").c_str(), row.italicFont, row.widthFactor,
                    row.obliqueAngle);
    row.stylesMade = 1;
    clearProgressLine();
}

void drawUnderline() {
    if (!pageSelected()) return;
    // Page inches: a fifth of the text height below the baseline.
    double y = printerState.cursor[Y] + 0.2 * printerTextHeight();
    ads_point a = {printerState.underlineStartX, y, printerState.cursor[Z]};
    ads_point b = {printerState.cursor[X], y, printerState.cursor[Z]};
    drawSegment(a, b, 1);
}
