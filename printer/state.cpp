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
};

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
