/*
 * plotcmds.h - what the HP-GL/2 drawing instructions beyond lines, arcs
 * and labels share: line types (LT, UL: linetypes.cpp), curves (BZ, BR,
 * AT, RT, WG, EW: curves.cpp), the clipping window (IW: clip.cpp), the
 * joined pen path (paths.cpp), symbols and ticks (SM, XT, YT, TL:
 * marks.cpp) and solid fills (solidfill.cpp).
 *
 * Frames as state.h names them: the file's numbers are user units, penPos
 * and the polygon buffer the plot frame, drawPos and entities the drawing.
 */
#ifndef MERAVI_HPGL_PLOTCMDS_H
#define MERAVI_HPGL_PLOTCMDS_H

#include <array>
#include <string>
#include <vector>

#include "host/ads.h"

enum { USER_PATTERN_MAX = 20 };

struct PathPoint {
    double x, y;
};
typedef std::vector<PathPoint> PointList;

// The settings of these instructions, beside HpglState: reset by
// beginCommand, carried from the limits pass into the drawing pass, and
// (most of them) reset by IN.
struct PlotCommandState {
    short lineTypeOn;        // 0: solid lines
    short lineType;          // LT pattern number, -8..8
    double lineTypeLength;   // percent of the P1-P2 diagonal (mode 0) or mm (mode 1)
    short lineTypeMode;      // 0 relative, 1 absolute
    short savedOn;           // the line type LT99 goes back to
    short savedType;
    double savedLength;
    short savedMode;
    short userCount[8];                        // UL: 0 = the built-in pattern of type i+1
    double userPattern[8][USER_PATTERN_MAX];   // UL: percent of the pattern length, down/up
    short windowOn;          // IW: 1 while a window clips
    double windowLow[2];     // IW: lower-left corner, plot frame
    double windowHigh[2];    // IW: upper-right corner, plot frame
    char symbol;             // SM: the symbol character, 0 when off
    double tickPositive;     // TL: percent of (P2 - P1), along the positive axis
    double tickNegative;     // TL: percent of (P2 - P1), along the negative axis
};

extern PlotCommandState plotCommands;
extern const PlotCommandState plotCommandDefaults;

// beginCommand: everything to its defaults.  IN: the same (IN resets line
// types, the window, symbol mode and tick lengths).
void resetPlotCommands();

// ---- Instruction handlers -----------------------------------------------
short instrLT();
short instrUL();
short instrBZ();   // Bézier, absolute control points
short instrBR();   // Bézier, relative control points
short instrAT();   // three-point arc, absolute
short instrRT();   // three-point arc, relative
short instrWG();   // filled wedge
short instrEW();   // edged wedge
short instrIW();   // input window
short instrSM();   // symbol mode
short instrTL();   // tick length
short instrXT();   // x tick
short instrYT();   // y tick

// ---- Line types (linetypes.cpp) ----------------------------------------

// The pattern of a line type in percent of its pattern length, dash first,
// down and up alternating; empty for solid.  User patterns (UL) replace
// types 1 to 8 (and their adaptive negatives).
std::vector<double> lineTypePercent(short type);
// The pattern length in drawing units of the line type in force.
double lineTypePatternLength();
// The pattern in drawing units as the host's linetype takes it (positive
// dash, negative gap, 0 dot).
std::vector<double> lineTypeDashes();
// The linetype name for the line type in force: "HPGL_LT<type>_<length>",
// "HPGL_LTA<type>_<length>" for adaptive types, "MM" after the length in
// absolute mode, "HPGL_UL..." for user patterns, a "P" for a decimal point,
// "_<k>" after it when a different pattern already holds the name.
std::string lineTypeBaseName();
// Drawing pass: the linetype of new lines, arcs and polylines, made in the
// drawing through the host on first use; null for solid lines (they take
// their layer's).
const char *currentLinetype();
// Whether a polyline's pattern runs on over its vertices (flag 128): not
// for type 0, whose dot belongs at every point.
bool lineTypeRunsOn();
// Per-command reset of the made-linetype cache.
void resetLinetypeCache();

// ---- Clipping (clip.cpp) ------------------------------------------------

// The window in drawing units; false when no window clips.
bool clipWindow(double low[2], double high[2]);
// Clips the segment a-b to the window (drawing units).  False when nothing
// of it is inside; otherwise a and b are moved to the part inside.
bool clipSegment(ads_point a, ads_point b);
bool insideWindow(const ads_point p);
// The same against any box (the frame of its corners).
bool clipToBox(ads_point a, ads_point b, const double low[2], const double high[2]);
// Either pass: a pen-down stroke in the plot frame cut to the window, for
// the plot's extents (true, unchanged, without a window), and whether a
// plot-frame point is inside it.
bool clipPlotStroke(ads_point a, ads_point b);
bool insidePlotWindow(const ads_point p);
// The window in the plot frame; false when no window clips.
bool clipWindowPlot(double low[2], double high[2]);
// A point inside a window box, give or take rounding.
bool insideWindowBox(const PathPoint &p, const double low[2], const double high[2]);
// Clips a closed polygon to a box (any frame): Sutherland-Hodgman.
PointList clipPolygonTo(const PointList &points, const double low[2], const double high[2]);
// Drawing pass: when the window cuts the arc (angles in radians, counter-
// clockwise from startAngle to endAngle), draws its chords inside the
// window and returns true; false when the arc is to be drawn whole.
bool clipArc(const ads_point centre, double radius, double startAngle, double endAngle);

// ---- The pen path (paths.cpp) -------------------------------------------

// A pen-down stroke from a to b, drawing units: clipped to the window,
// then a LINE (a rough line with slop or jiggle), or a piece of the joined
// path with --join-lines.
void strokeLine(ads_point a, ads_point b);   // sets both z to elevation, in place
// A run of connected strokes (a flattened curve), drawing units: one
// POLYLINE, clipped to the window (the pieces inside each become one).
void strokePolyline(const PointList &points);
// Writes the joined path gathered so far; every other entity writer calls
// it first, so the drawing keeps the file's order.
void flushPath();
// An open polyline on the pen's layer with its width and linetype; flag
// 128 continues the dash pattern over its vertices.
void writeOpenPolyline(const PointList &points);

// ---- Curves (curves.cpp) ------------------------------------------------

// Points of the cubic Bézier p0..p3 (any units) at most tolerance from
// the true curve, p0 excluded, p3 last.
PointList bezierPoints(const PathPoint &p0, const PathPoint &p1, const PathPoint &p2, const PathPoint &p3,
                       double tolerance);
// The circle through three points; false when they are collinear.
bool circleThrough(const PathPoint &a, const PathPoint &b, const PathPoint &c, PathPoint &centre, double &radius);
// Chords of the arc around centre from startAngle over sweep (radians,
// negative clockwise) within the curve tolerance: the points after the
// start, the end last.
PointList arcChords(const PathPoint &centre, double radius, double startAngle, double sweep);
// The chord tolerance of flattened curves in drawing units (0.05 mm on the
// plot).
double curveTolerance();

// ---- Solid fills (solidfill.cpp) ------------------------------------------

// Closed rings (an area with its holes) as trapezoids between the y levels
// of their vertices (even-odd rule): each four corners in outline order,
// for SOLID corners 10, 11, 13, 12.  Empty when it would take more than a
// million strips.
std::vector<std::array<PathPoint, 4>> solidStrips(const std::vector<PointList> &rings);

#endif
