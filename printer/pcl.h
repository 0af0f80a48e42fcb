/*
 * pcl.h - the printer interpreter's own operations, shared by its files
 * (reader.cpp, page.cpp, text.cpp, rectangles.cpp, raster.cpp, colour.cpp)
 * and by the tests.  The raster row decoders are declared in
 * raster_decode.h, the colour model of raster pictures in colour.h.
 *
 * Units: "page" points are page inches (x right from the left edge, y
 * down from the top edge); "drawing" points are drawing units, world
 * coordinates, produced by toDrawing.
 */
#ifndef MERAVI_PRINTER_PCL_H
#define MERAVI_PRINTER_PCL_H

#include <cstddef>
#include <string>
#include <vector>

#include "host/ads.h"

// ---- reader.cpp: escape sequences ----------------------------------------

// Executes one parameter group of the sequence being read; 1 when the
// sequence is finished, 0 when another group of it follows.
short runEscapeGroup(char groupChar, char paramChar);
// Byte count of data that follows a sequence, from a value read as a
// real: rounded, never negative.
long dataByteCount(double value);

// ---- page.cpp: page model and page-to-drawing mapping ---------------------

short toDrawing(ads_point point);   // PagePoint -> WorldPoint, in place (host/frames.h)
short toPage(ads_point point);      // WorldPoint -> PagePoint, in place
short pageSelected();
void carriageReturn();
void advanceLine();
void formFeed();
// Widens the plot extents by a drawing point; the HPGL pen stays where it is.
void addExtentsPoint(const ads_point point);
// A straight segment; map 1: a and b are page points, else drawing points.
short drawSegment(const ads_point a, const ads_point b, short map);

// ---- text.cpp: text layout ------------------------------------------------

// Room of the layout buffer: a piece holds at most this many characters;
// a longer run without a control character is handed on in several pieces.
enum { LAYOUT_CAPACITY = 1023 };
void printTextRun(const char *text, size_t length);
inline void printTextRun(const std::string &text) { printTextRun(text.data(), text.size()); }
double printerTextHeight();   // page inches, from pointSize
void drawUnderline();         // ESC&d@ while underlining
// Makes the TEXT that waits for a possible continuation of its word.
void flushPrinterText();

// ---- rectangles.cpp: filled rectangles -------------------------------------

short fillRectangle(short fillType);
short writeRectSolid(const ads_point p0, const ads_point p1, const ads_point p2,
                     const ads_point p3, short colour);
short writeRectOutline(const ads_point p0, const ads_point p1, const ads_point p2,
                       const ads_point p3);
void hatchRectangle(short fillType);

// ---- raster.cpp: raster graphics -------------------------------------------

short beginRasterBlock();
short endRasterBlock();
// ESC*b#W: count bytes of row data follow the sequence in plotFile.
short transferRasterRow(long count);
// ESC*b#Y: skip rows (they stay blank) and clear the seed rows, also
// for 0 rows.
void skipRasterRows(long rows);
// The end of the drawing pass: rows that could not be decoded are said.
void finishRasterPass();
// ESC*b#V: one plane of a row; the row's last plane comes with ESC*b#W.
short transferRasterPlane(long count);
// ESC*r#U: simple colour, 1 black and white, 3 RGB, -3 CMY, -4 KCMY planes.
void setSimpleColour(int value);
// ESC*v#W: configure image data (colour space, pixel encoding, bits per
// index), count bytes of it in plotFile.
void configureImageData(long count);
// ESC*g#W: configure raster data (components, their resolutions and
// intensity levels), count bytes of it in plotFile.
void configureRasterData(long count);
// ESC*v#A/#B/#C (which 0, 1, 2) and ESC*v#I: palette entries.
void setColourComponent(int which, double value);
void assignColourIndex(int index);
// ESC*r#A: where rows start across.
void setRasterLeft(int startMode);
// One run of dots: a SOLID (solid 1) or a LINE; colourNumber 256 is BYLAYER.
void writeRun(ads_point a, ads_point b, short solid, short colourNumber = 256);
// Bytes of the plot file after the current position, -1 when unknown.
long plotBytesLeft();
// Skips data that follows a sequence, never past the end of the file.
void skipPlotData(long count);
// Resets the raster decoder (seed row, open block) at the start of a pass.
void resetRaster();

// ---- colour.cpp: colours of printed dots -----------------------------------

// The nearest colour of the host's palette to an RGB colour: 0 for white
// (paper: not drawn), 256 (BYLAYER) for black, else 1..255.
short nearestAci(unsigned char r, unsigned char g, unsigned char b);

#endif
