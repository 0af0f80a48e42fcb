/*
 * run.h - the conversion run (beginCommand, runConversion), the values
 * that live from load to unload, the four PlotSinks output hooks and the
 * small host routines that the whole program shares.
 */
#ifndef MERAVI_DRIVER_RUN_H
#define MERAVI_DRIVER_RUN_H

#include <cstdio>
#include <string>

#include "host/ads.h"
#include "hpgl/input.h"

// ---- Values kept while the program is loaded ----------------------------

extern std::string plotFileName;     // the plot file's name (no length limit)
extern double userScale;             // drawing units per plotted inch
extern std::string baseLayer;        // layer of printer-file entities
extern std::string defaultStyleFont; // font file of printer typeface row 0

// Conversion settings, named by their settings-dialog tile keys.
struct ConversionSettings {
    double slop;           // drawing units, rough line end displacement
    double jiggle;         // drawing units, rough line piece length
    short startingPage;    // starting_page, 1..99
    short endingPage;      // ending_page, 1..99
    short solidThreshold;  // solid_threshold, 0..100
    short pageVert;        // page_horiz / page_vert: 0 side by side, 1 stacked
    short rasterMode;      // raster_mode, 1 or 2
    short replaceStyles;   // replace_styles, shown only
    double lineWidth;      // line_width, page inches (drawing units at scale 1)
    short transColor;      // trans_color, colour number 1..256
    short userUnits;       // user_units: 1 makes one HPGL user unit one plotted inch
    short solidFills;      // solid_fills: 1 solid fills as SOLID strips, not hatches
    short joinLines;       // join_lines: 1 pen-down runs as one POLYLINE
    short hpglLinetypeNames; // hpgl_linetype_names: 1 linetypes named HPGL_LT..., 0 standard names
    short traceMode;       // trace_off / trace_outline / trace_centreline / trace_auto: 0 .. 3
    short traceDespeckle;  // trace_despeckle, dots: traced regions of fewer dots are dropped
    double traceWidth;     // trace_width, dots: widest stroke traced as a centre line (0: 0.02 inch)
};
extern ConversionSettings settings;
extern const ConversionSettings settingsAtLoad;

extern short acadVersion;    // host's major release, read at each command
extern double elevation;     // host's ELEVATION, read at each command
extern short userCancelled;  // 1 after a user break in a pass
// plotFile, the open plot file or null: hpgl/input.h

// ---- PlotSinks -----------------------------------------------------------

// point: the file's numbers (user units, host/frames.h), or null: read the
// next pair at parsePtr.
typedef short (*PointSinkFn)(const ads_point point);
typedef short (*LabelSinkFn)(const char *text);
typedef short (*PolygonSinkFn)(short closed);
// text: a run of printer text; the hook empties it.
typedef short (*TextSinkFn)(std::string &text);

extern PointSinkFn pointSink;
extern LabelSinkFn labelSink;
extern PolygonSinkFn polygonSink;
extern TextSinkFn textSink;

// 1 while the limits-pass sinks are installed.
bool inLimitsPass();
// Install the limits-pass or the drawing-pass implementation of all four.
void installLimitsSinks();
void installDrawingSinks();

// ---- The run -------------------------------------------------------------

void beginCommand();
short runConversion();

// ---- Shared host routines -------------------------------------------------

short reportError(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// An error whose cause the host has already said (the work budget that
// refused the entity): counted as reportError counts it, shown nowhere.
short countError();
void clearProgressLine();
short createTextStyle(const char *styleName, const char *fontFile, double widthFactor,
                      double obliqueAngle);
void measurePlot(double &height, double &width);
short readAcadVersion();
short tableHasSymbol(const char *table, const char *name);
int getVarShort(const char *name, short &out);
int getVarReal(const char *name, double &out);
int getVarPoint(const char *name, ads_point out);
int getVarString(const char *name, std::string &out);

#endif
