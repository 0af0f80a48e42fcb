/*
 * plot_settings.h - the settings record of the HP-GL/2 instructions beyond
 * lines, arcs and labels (line types, the input window, symbol mode, tick
 * lengths) and the point lists their geometry passes around.  Their
 * declarations: linetypes.h, clip.h, paths.h, curves.h, marks.h,
 * solidfill.h.
 *
 * Frames as state.h names them: the file's numbers are user units, penPos
 * and the polygon buffer the plot frame, drawPos and entities the drawing.
 */
#ifndef MERAVI_HPGL_PLOT_SETTINGS_H
#define MERAVI_HPGL_PLOT_SETTINGS_H

#include <vector>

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
    short sheetOn;           // PS: 1 once a sheet is set (IN keeps it)
    short sheetClip;         // IW without parameters after PS: the sheet's hard-clip limits clip
    char symbol;             // SM: the symbol character, 0 when off
    double tickPositive;     // TL: percent of (P2 - P1), along the positive axis
    double tickNegative;     // TL: percent of (P2 - P1), along the negative axis
};

extern PlotCommandState plotCommands;
extern const PlotCommandState plotCommandDefaults;

// beginCommand: everything to its defaults.  IN: the same (IN resets line
// types, the window, symbol mode and tick lengths).
void resetPlotCommands();

#endif
