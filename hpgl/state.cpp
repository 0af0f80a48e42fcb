/*
 * state.cpp - the HPGL interpreter record, its default image, and the
 * resets of IN and of the start of each pass.
 */
#include "hpgl/state.h"

#include "host/constants.h"
#include <cstring>

#include "dialogf/emit.h"
#include "hpgl/output.h"

const double DEFAULT_P1[2] = {250.0, 596.0};
const double DEFAULT_P2[2] = {10250.0, 7796.0};

const HpglState hpglDefaults = {
    1,                 // penDown
    1,                 // pen
    0.0,               // penWidth
    nullptr, nullptr,  // polyHead, polyTail
    0,                 // polyCount
    0, 0.1, 0,         // lineType, lineTypeLength, lineTypeMode
    1, 0.0, 0.0,       // fillType, fillSpacing (1% of P1-P2), fillAngle
    0, 0,              // printerMode, plainTextFile
    11.5 / 72.0,       // charHeight
    11.5 / 72.0,       // charWidth
    0.0, 0.0,          // labelAngle, labelSlant
    ETX,               // labelTerminator
    0,                 // terminatorShown
    "MERAVI_TEXT",     // textStyle
    0,                 // fontIndex
    277, 0, 9,         // sdCharSet, sdSpacing, sdPitch
    11.5,              // sdHeight
    0, 0, 48,          // sdPosture, sdWeight, sdTypeface
    0,                 // labelOrigin
    LABEL_SIZE_DEFAULT,// labelSize
    0.75, 1.5,         // relativeWidth, relativeHeight: SR's default
    277, 0,            // alternateSet (Roman-8), alternateSelected
    0,                 // setNamed
    {DEFAULT_P1[0], DEFAULT_P1[1], 0}, // p1
    {DEFAULT_P2[0], DEFAULT_P2[1], 0}, // p2
    0,                 // rotation
    0,                 // relative
    0, 0,              // polygonModeArg, inPolygonMode
    "PEN_1",           // layer
    {1e37, 1e37, 0},   // extMin
    {-1e37, -1e37, 0}, // extMax
    {0, 0, 0},         // drawPos
    0,                 // havePosition
    {0, 0, 0},         // penPos
    {0, 0, 0},         // insertionPoint
    1.0,               // drawingScale
    0.0, 0.0,          // plotHeight, plotWidth
    {7, 1, 2, 3, 4, 5, 6, 7}, // penColors
    -1,                // scaleType: off
    {0, 0, 0, 0},      // scaleArgs
    50.0, 50.0,        // scaleLeft, scaleBottom
    {1.0, 1.0},        // plotPerUser
    {0.0, 0.0},        // plotAtUserZero
    1.0,               // plottedSize
    0,                 // polygonPending
    {1e37, 1e37, 0},   // printExtMin
    {-1e37, -1e37, 0}, // printExtMax
    0,                 // widthRelative
    {DEFAULT_P1[0], DEFAULT_P1[1]}, // frameLow
    {DEFAULT_P2[0], DEFAULT_P2[1]}, // frameHigh
    {},                // penInk: every pen in its layer's colour
    {0, 255, 0, 255, 0, 255}, // colourRange
    0.0,               // fillShade
};

HpglState hpglState = hpglDefaults;

namespace {

// What the resets keep of the record: IN (resetToPlotterDefaults) keeps
// every field below, the start of a pass the ones it is marked for too.
enum KeptBy : unsigned { BY_IN = 1, BY_PASS = 2, BY_BOTH = BY_IN | BY_PASS };

template <auto Field>
void keepField(HpglState &s, const HpglState &keep) {
    std::memcpy(&(s.*Field), &(keep.*Field), sizeof(s.*Field));
}

struct KeptField {
    void (*copy)(HpglState &, const HpglState &);
    unsigned by;
};

const KeptField keptFields[] = {
    // The extents measured so far, and where and how large the plot is
    // placed in the drawing.
    {keepField<&HpglState::extMin>, BY_BOTH},
    {keepField<&HpglState::extMax>, BY_BOTH},
    {keepField<&HpglState::printExtMin>, BY_BOTH},
    {keepField<&HpglState::printExtMax>, BY_BOTH},
    {keepField<&HpglState::insertionPoint>, BY_BOTH},
    {keepField<&HpglState::drawingScale>, BY_BOTH},
    {keepField<&HpglState::plotHeight>, BY_BOTH},
    {keepField<&HpglState::plotWidth>, BY_BOTH},
    // The kind of the file.
    {keepField<&HpglState::plainTextFile>, BY_BOTH},
    // What IN leaves as the plotter had it: the pen, where it stands, the
    // language, the pens' colours, the hard-clip frame.
    {keepField<&HpglState::pen>, BY_IN},
    {keepField<&HpglState::layer>, BY_IN},
    {keepField<&HpglState::printerMode>, BY_IN},
    {keepField<&HpglState::drawPos>, BY_IN},
    {keepField<&HpglState::penPos>, BY_IN},
    {keepField<&HpglState::havePosition>, BY_IN},
    {keepField<&HpglState::penColors>, BY_IN},
    {keepField<&HpglState::frameLow>, BY_IN},
    {keepField<&HpglState::frameHigh>, BY_IN},
};

// The record set back to its defaults but for what `by` keeps.
HpglState &resetKeeping(unsigned by) {
    HpglState &s = hpglState;
    polyClear();
    HpglState keep = s;
    s = hpglDefaults;
    for (const KeptField &f : keptFields)
        if (f.by & by) f.copy(s, keep);
    return s;
}

} // namespace

void resetToPlotterDefaults() {
    HpglState &s = resetKeeping(BY_IN);
    s.p1[X] = s.frameLow[0];
    s.p1[Y] = s.frameLow[1];
    s.p2[X] = s.frameHigh[0];
    s.p2[Y] = s.frameHigh[1];
    updateScaling();
    setInkColour(NO_COLOUR, -1);   // the pens' colours are the defaults again
}

void resetForPass() {
    HpglState &s = resetKeeping(BY_PASS);
    s.printerMode = s.plainTextFile;   // a pass begins in the file's own language
    updateScaling();
    setInkColour(NO_COLOUR, -1);
}
