/*
 * state.cpp - printer interpreter record, its default image, and the
 * typeface table as it stands at load.
 */
#include "printer/state.h"

const PrinterState printerDefaults = {
    1,            // page
    {0, 0, 0},    // cursor
    {0, 0, 0},    // rowStart
    0.0,          // underlineStartX
    0,            // printDirection
    0,            // fillId
    0,            // sourceTransparency
    1,            // patternTransparency
    0,            // rasterActive
    0,            // compression
    0,            // rasterResolution
    0, 0,         // rasterHeight, rasterWidth
    0,            // rowBytes
    0,            // rasterRow
    0.0, 0.0,     // topMargin, leftMargin
    10.0,         // pitch
    6.0,          // linesPerInch
    12.0,         // pointSize
    0, 0, 0,      // strokeWeight, fontStyle, typeface
    0,            // underlineOn
    0,            // typefaceIndex
    300.0,        // unitsPerInch
    8 * 32 + ('U' - 64),   // symbolSet: Roman-8
    0,            // textMethod
    0,            // fillPattern
    2,            // pageSizeCode: letter
    0,            // orientation
    8.5, 11.0,    // pageWidth, pageHeight
    0,            // stackDepth
    {},           // cursorStack
    0,            // pclInJob
    0,            // passBegun
};

bool pageSizeInches(int code, int orientation, double &width, double &height) {
    struct Size {
        int code;
        double width, height;   // inches, portrait
    };
    static const Size sizes[] = {
        {1, 7.25, 10.5},     // executive
        {2, 8.5, 11.0},      // letter
        {3, 8.5, 14.0},      // legal
        {6, 11.0, 17.0},     // ledger
        {25, 148 / 25.4, 210 / 25.4},   // A5
        {26, 210 / 25.4, 297 / 25.4},   // A4
        {27, 297 / 25.4, 420 / 25.4},   // A3
        {28, 420 / 25.4, 594 / 25.4},   // A2
        {29, 594 / 25.4, 841 / 25.4},   // A1
        {30, 841 / 25.4, 1189 / 25.4},  // A0
        {45, 182 / 25.4, 257 / 25.4},   // JIS B5
        {46, 257 / 25.4, 364 / 25.4},   // JIS B4
        {71, 100 / 25.4, 148 / 25.4},   // Hagaki postcard
        {72, 200 / 25.4, 148 / 25.4},   // Oufuku-Hagaki
        {80, 3.875, 7.5},    // Monarch envelope
        {81, 4.125, 9.5},    // Commercial 10 envelope
        {90, 110 / 25.4, 220 / 25.4},   // DL envelope
        {91, 162 / 25.4, 229 / 25.4},   // C5 envelope
        {100, 176 / 25.4, 250 / 25.4},  // B5 envelope
    };
    for (const Size &s : sizes) {
        if (s.code != code) continue;
        bool across = orientation == 1 || orientation == 3;
        width = across ? s.height : s.width;
        height = across ? s.width : s.height;
        return true;
    }
    return false;
}

PrinterState printerState = printerDefaults;
double rectWidth = 0.0;
double rectHeight = 0.0;

TypefaceEntry typefaceTable[TYPEFACE_COUNT] = {
    {"COURIER", "monotxt.shx", "romand.shx", "monotxt.shx", 0.9, 15, 0},
    {"HELVETIA", "romans.shx", "romand.shx", "italicc.shx", 0.75, 0, 0},
    {"TIMES_ROMAN", "romanc.shx", "romant.shx", "italicc.shx", 0.75, 0, 0},
    {"LETTERGOTHIC", "gothice.shx", "gothice.shx", "gothice.shx", 0.75, 15, 0},
    {"SCRIPT", "scripts.shx", "scriptc.shx", "scriptc.shx", 0.75, 15, 0},
};
