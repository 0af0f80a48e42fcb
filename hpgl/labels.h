/*
 * labels.h - HPGL labels: the labelSink implementations and the label
 * instruction handlers of the instruction table.
 */
#ifndef MERAVI_HPGL_LABELS_H
#define MERAVI_HPGL_LABELS_H

#include <cstddef>

#include "host/ads.h"

// The size of label characters in force, plot inches: SI's, SR's share
// of P1-P2, or that of the font SD defines.  A character cell is 1.5
// widths wide, a line 2 heights tall.
struct LabelSize {
    double width = 0;    // character width
    double height = 0;   // character height (of capitals)
};
LabelSize labelCharSize();

// The TEXT width factor that makes each character of a font (an SHX font
// file name) take a cell of cellPerHeight character heights, as the host
// draws the font; and the cell of the plotter's default font, in heights,
// which the typefaces' styles are made with.
double cellWidthFactor(double cellPerHeight, const char *font);
double defaultCellPerHeight();

// The label sinks: one line of drawing text (see drawingText), at the pen,
// placed by the label origin.  labelLimits widens the plot's extents by
// the line's box; labelDraw writes its TEXT.
short labelLimits(const char *text);
short labelDraw(const char *text);
// One line of label text at a position (drawing units) placed by a label
// origin (LO value): TEXT with its justification (72, 73) and the
// alignment point (11) when the origin is not left on the baseline.
int writeLabelText(const char *text, const ads_point position, short origin, double widthFactor);
// Where a label origin puts a text of that many character cells, drawing
// units from the label's point: the alignment point, the text's start (10)
// and the justification groups.  cell, charWidth and height in the units
// of the result.
struct LabelPlacement {
    double alignDx, alignDy;   // alignment point (11) from the label's point
    double startDx, startDy;   // start (10) from the label's point
    short horizontal;          // 72: 0 left, 1 centre, 2 right
    short vertical;            // 73: 0 baseline, 2 middle, 3 top
};
LabelPlacement labelPlacement(short origin, size_t characters, double cell, double charWidth, double height,
                              double angle);
// Symbol mode: the SM character centred on a point, drawing units.
short symbolDraw(const ads_point at);

// Forgets the carriage-return point of labels and the buffered label
// (each pass and IN).
void resetLabelCarriage();

short instrLB();
short instrSR();
short instrAD();
short instrCS();
short instrSS();
short instrSA();
short instrDF();
short instrBL();
short instrPB();
short instrSI();
short instrSD();
short instrSL();
short instrDI();
short instrDR();
short instrDT();
short instrCP();
short instrLO();
short instrCA();
short instrBP();

#endif
