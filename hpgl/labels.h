/*
 * labels.h - HPGL labels: the labelSink implementations and the label
 * instruction handlers of the instruction table.
 */
#ifndef MERAVI_HPGL_LABELS_H
#define MERAVI_HPGL_LABELS_H

#include <cstddef>

#include "host/ads.h"

short labelLimits(const char *text);
// One line of label text at a position (drawing units) placed by a label
// origin (LO value): TEXT with its justification (72, 73) and the
// alignment point (11) when the origin is not left on the baseline.
int writeLabelText(const char *text, const ads_point position, short origin, double widthFactor);
// Where a label origin puts a text of that many character cells, drawing
// units from the label's point: the alignment point, the text's start (10)
// and the justification groups.
struct LabelPlacement {
    double alignDx, alignDy;   // alignment point (11) from the label's point
    double startDx, startDy;   // estimated start (10) from the label's point
    short horizontal;          // 72: 0 left, 1 centre, 2 right
    short vertical;            // 73: 0 baseline, 2 middle, 3 top
};
LabelPlacement labelPlacement(short origin, size_t characters, double cellWidth, double height, double angle);
// Symbol mode: the SM character centred on a point, drawing units.
short symbolDraw(const ads_point at);
short labelDraw(const char *text);

// Forgets the carriage-return point of labels and the buffered label
// (each pass and IN).
void resetLabelCarriage();

short instrLB();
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
