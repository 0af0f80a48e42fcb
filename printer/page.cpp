/*
 * page.cpp - the printed page: cursor motion (carriage return, line feed,
 * form feed), the page selection, and the mapping between page inches and
 * drawing units that every printer writer uses.
 *
 * Pages are laid side by side (or stacked, with page_vert) from the first
 * selected page on; the top-left corner of that page lands on the plot's
 * insertion point, and page y grows downwards in the drawing.
 */
#include <climits>

#include "dialogf/convert.h"
#include "driver/run.h"
#include "hpgl/interp.h"
#include "hpgl/output.h"
#include "hpgl/state.h"
#include "printer/pcl.h"
#include "printer/state.h"

// The logical page in inches: the size the job asked for (ESC&l#A, letter
// when it asks for none) in its orientation (ESC&l#O).
static double pageWidth() { return printerState.pageWidth; }
static double pageHeight() { return printerState.pageHeight; }

short toDrawing(ads_point point) {
    // The page is scaled by the user's scale alone: an HPGL SC inside the
    // file changes drawingScale, not the printed page.
    if (userScale == 0.0) return 0;
    double k = printerState.page - settings.startingPage;
    const double *ins = hpglState.insertionPoint;
    if (settings.pageVert == 0) {
        point[X] = (k * pageWidth() + point[X]) * userScale + ins[X];
        point[Y] = -point[Y] * userScale + ins[Y];
    } else {
        point[X] = point[X] * userScale + ins[X];
        point[Y] = -(k * pageHeight() + point[Y]) * userScale + ins[Y];
    }
    point[Z] = elevation;
    convertPoint(point, 1);   // current UCS -> WCS; unchanged when refused
    return 1;
}

short toPage(ads_point point) {
    // A scale of 0 would divide by zero: the point stays as it is.
    if (userScale == 0.0) return 0;
    convertPoint(point, 0);   // WCS -> current UCS
    const double *ins = hpglState.insertionPoint;
    point[X] = (point[X] - ins[X]) / userScale;
    point[Y] = (ins[Y] - point[Y]) / userScale;
    point[Z] = elevation;
    return 1;
}

short pageSelected() {
    return settings.startingPage <= printerState.page &&
           printerState.page <= settings.endingPage;
}

void carriageReturn() { printerState.cursor[X] = printerState.leftMargin; }

void advanceLine() { printerState.cursor[Y] += 1.0 / printerState.linesPerInch; }

void formFeed() {
    if (printerState.page < SHRT_MAX) ++printerState.page;
    printerState.cursor[Y] = printerState.topMargin;
    carriageReturn();
}

void addExtentsPoint(const ads_point point) {
    // Straight into the extents: the HPGL pen neither moves nor applies
    // its relative mode or P1 offset to a printer position.
    widenExtents(point);
}

short drawSegment(const ads_point a, const ads_point b, short map) {
    ads_point start, end;
    ads_point_set(a, start);
    ads_point_set(b, end);
    if (map) {
        toDrawing(start);
        toDrawing(end);
    }
    if (inLimitsPass()) {
        addExtentsPoint(start);
        addExtentsPoint(end);
        return 1;
    }
    return writeLine(start, end, baseLayer.c_str()) == RTNORM ? 1 : 0;
}
