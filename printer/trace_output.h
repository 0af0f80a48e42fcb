/*
 * trace_output.h - raster pictures traced (--trace): while a picture is
 * traced its rows are kept here instead of becoming strips; at its end
 * each colour's dots are traced (printer/trace.h) and the shapes made as
 * entities on the colour's layer, or, when the picture is too large to
 * trace, the kept rows are handed back to be drawn as strips after all.
 *
 * Defined in trace_output.cpp; raster.cpp calls it where a picture
 * starts, where rows become strips and where the picture ends.
 */
#ifndef MERAVI_PRINTER_TRACE_OUTPUT_H
#define MERAVI_PRINTER_TRACE_OUTPUT_H

#include <vector>

#include "host/ads.h"

// A run of dots of one colour, and rows of the same runs one below the
// other (what raster.cpp keeps for a row that repeats).
struct TracedRun {
    long start, length;   // dots from the row's left end
    short colour;         // ACI, 256 BYLAYER (black)
};
struct TracedStrip {
    std::vector<TracedRun> runs;
    long rows;            // rows the runs stand for
    double x, y;          // page inches: the rows' left end and the first row
    double dpi;           // dots per inch across and down
};

// Starts keeping a picture whose block would stand at base (drawing
// units): true when the settings ask for tracing (the block is then not
// begun).
bool beginTracedPicture(const ads_point base);
// True while a picture is kept.
bool tracingPicture();
// Keeps rows of the picture.
void keepTracedStrip(TracedStrip strip);
// Ends the picture: traces it and makes its entities, true; or, for a
// picture too large to trace, says so and returns false with the kept
// strips in strips (the caller draws them as ever, in a block at base).
bool endTracedPicture(std::vector<TracedStrip> &strips, ads_point base);
// Forgets a picture (a new pass).
void resetTracedPicture();

// Called with each colour's bitmap and what was traced of it, before its
// entities are made (the tests measure the one against the other); null
// by default.
struct TraceBitmap;
struct TraceResult;
typedef void (*TraceWatcher)(const TraceBitmap &bitmap, const TraceResult &traced);
extern TraceWatcher traceWatcher;

// Pictures larger than this many dots (its width by its height) are not
// traced; nor are those of more than kMaxTracedRuns runs kept.
extern long long maxTracedDots;
extern long long maxTracedRuns;

#endif
