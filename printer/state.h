/*
 * state.h - the printer interpreter's record, PrinterState, and the five
 * printer typefaces.
 *
 * Printer positions are page inches: x to the right from the page's left
 * edge, y downwards from its top edge.  PrinterState is reset from
 * printerDefaults at every command and again before the drawing pass.
 */
#ifndef MERAVI_PRINTER_STATE_H
#define MERAVI_PRINTER_STATE_H

#include "host/ads.h"

struct PrinterState {
    short page;                // current printed page
    ads_point cursor;          // page inches, y down
    ads_point rowStart;        // drawing units: start of the raster row
    double underlineStartX;    // page inches
    short printDirection;      // degrees, ESC&a#P
    short fillId;              // shading percentage or pattern number
    short sourceTransparency;  // ESC*v#N; non-zero makes text opaque
    short patternTransparency; // ESC*v#O
    short rasterActive;        // 1 between raster start and end
    short compression;         // ESC*b#M
    short rasterResolution;    // dots per inch, 0 = not given
    short rasterHeight;        // rows, ESC*r#T
    short rasterWidth;         // dots, ESC*r#S
    short rowBytes;            // bytes of the raster row, ESC*b#W
    short rasterRow;           // rows since raster start
    double topMargin;          // page inches
    double leftMargin;         // page inches
    double pitch;              // characters per inch
    double linesPerInch;       // lines per inch
    double pointSize;          // points
    short strokeWeight;        // above 0 selects bold
    short fontStyle;           // 1 selects italic
    short typeface;            // last PCL typeface number
    short underlineOn;         // 1 while underlining
    short typefaceIndex;       // typefaceTable row
    double unitsPerInch;       // PCL units per inch (ESC&u#D): ESC*p#X/#Y, ESC*c#A/#B
    int symbolSet;             // PCL symbol set ID of text bytes 128-255 (ESC(#X)
    short textMethod;          // ESC&t#P; 83: text is UTF-8
    short fillPattern;         // ESC*v#T: 0 black, 1 white, 2 shading, 3 cross-hatch
    short pageSizeCode;        // ESC&l#A
    short orientation;         // ESC&l#O: 0 portrait, 1 landscape, 2 and 3 reversed
    double pageWidth;          // page inches, the logical page across
    double pageHeight;         // page inches, the logical page down
    short stackDepth;          // cursor positions pushed with ESC&f0S
    ads_point cursorStack[20]; // page inches
    short pclInJob;            // 1 once HP-GL/2 was entered from PCL or handed the job to it (ESC%#B, ESC%#A)
    short passBegun;           // 1 once the reader has set up its raster decoder this pass
};

enum { CURSOR_STACK_SIZE = 20 };

// The logical page of a page size code (ESC&l#A) in an orientation, in
// page inches; false for a code that names no size known here.
bool pageSizeInches(int code, int orientation, double &width, double &height);

extern PrinterState printerState;
extern const PrinterState printerDefaults;

// Kept outside PrinterState, not reset between the passes: page inches.
extern double rectWidth;
extern double rectHeight;

struct TypefaceEntry {
    char name[31];        // typeface name, plain style name
    char plainFont[31];   // font file of the plain style
    char boldFont[31];    // font file of the _BOLD style
    char italicFont[31];  // font file of the _ITALIC style
    double widthFactor;   // width factor of styles and TEXT
    double obliqueAngle;  // degrees, italic style and italic TEXT
    short stylesMade;     // 1 once the three styles were made this command
};

enum { TYPEFACE_COUNT = 5 };
extern TypefaceEntry typefaceTable[TYPEFACE_COUNT];

#endif
