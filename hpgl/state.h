/*
 * state.h - the HPGL interpreter's one record, HpglState, the polygon
 * buffer's node type, and the names of the coordinate frames.
 *
 * Frames: host/frames.h names them (user, plot, paper, page, drawing,
 * world); every point field below is declared with its frame's type.
 *
 * beginCommand copies hpglDefaults over hpglState at every MERAVI command;
 * each pass starts again from the plotter's defaults (resetForPass).
 */
#ifndef MERAVI_HPGL_STATE_H
#define MERAVI_HPGL_STATE_H

#include "host/ads.h"
#include "host/frames.h"

struct PolyNode {
    double x, y, z;   // plot frame (plotter units); z: drawing elevation
    short penDown;    // 1: the edge from the previous vertex is drawn;
                      // 0: this vertex starts a new sub-polygon
    short closeDrawn; // last vertex of a sub-polygon: 1 when the pen was
                      // down as it was closed (the closing edge is drawn)
    PolyNode *next;   // null at the last node
};

struct HpglState {
    short penDown;            // 1 pen down, 0 up
    short pen;                // current pen number
    double penWidth;          // drawing units
    PolyNode *polyHead;       // first node of the polygon buffer
    PolyNode *polyTail;       // last node of the polygon buffer
    long polyCount;           // nodes in the polygon buffer (no 32767 limit)
    short lineType;           // LT pattern, kept only
    double lineTypeLength;    // LT pattern length, kept only
    short lineTypeMode;       // LT mode, kept only
    short fillType;           // FT fill type
    double fillSpacing;       // FT spacing, plot frame (plotter units); 0: 1% of P1-P2
    double fillAngle;         // FT angle in degrees, passed to HATCH as read
    short printerMode;        // 1 while the printer reader is in charge
    short plainTextFile;      // 1 for a printer / plain text file
    double charHeight;        // SI's character height, plot inches (labelSize ABSOLUTE)
    double charWidth;         // SI's character width, plot inches (a cell is 1.5 widths)
    double labelAngle;        // label direction in the plot frame, radians
    double labelSlant;        // label oblique angle, radians
    char labelTerminator;     // label terminator, ETX by default
    short terminatorShown;    // DT mode 0: the terminator is printed too
    char textStyle[81];       // text style of labels
    short fontIndex;          // typefaceTable row for labels
    short sdCharSet;          // SD kind 1: the standard set, a PCL symbol set ID (CS too)
    short sdSpacing;          // SD kind 2: 0 fixed, 1 proportional
    double sdPitch;           // SD kind 3, characters per inch
    double sdHeight;          // SD kind 4, points
    short sdPosture;          // SD kind 5
    short sdWeight;           // SD kind 6
    short sdTypeface;         // SD kind 7
    short labelOrigin;        // LO value
    short labelSize;          // what sizes label characters: a LabelSizeMode
    double relativeWidth;     // SR width, percent of P2x - P1x
    double relativeHeight;    // SR height, percent of P2y - P1y
    short alternateSet;       // CA / AD kind 1: the alternate set, a PCL symbol set ID
    short alternateSelected;  // 1 after SA (or SO in a label), 0 after SS (or SI)
    short setNamed;           // 1 once SD, AD, CS or CA named a set
    PlotPoint p1;             // low scaling point P1
    PlotPoint p2;             // high scaling point P2 (left of or below P1 mirrors)
    short rotation;           // RO angle: 0, 90, 180 or 270 (plot frame turned on the paper)
    short relative;           // 1 relative coordinates, 0 absolute
    short polygonModeArg;     // last PM parameter
    short inPolygonMode;      // 1 while polygon mode is open
    char layer[81];           // layer of every HPGL entity
    PaperPoint extMin;        // an HPGL plot's lowest x, y (1e37: none yet)
    PaperPoint extMax;        // an HPGL plot's highest x, y (-1e37: none yet)
    DrawingPoint drawPos;     // pen position (drawing pass): plotToDrawing of penPos
    short havePosition;       // 1 once a position may be drawn from
    PlotPoint penPos;         // pen position
    DrawingPoint insertionPoint; // where the plot's upper-left corner goes
    double drawingScale;      // drawing units per plotter unit: userScale / 1016
    double plotHeight;        // plot height, drawing units
    double plotWidth;         // plot width, drawing units
    short penColors[8];       // colour numbers of pens 0 to 7
    // Scaling (SC): how the file's numbers become plot-frame points.
    short scaleType;          // -1 off (plotter units), 0 range, 1 isotropic, 2 point factor
    double scaleArgs[4];      // SC's first four numbers (user units; type 2: factors)
    double scaleLeft;         // type 1: % of the spare width left of the plot
    double scaleBottom;       // type 1: % of the spare height below the plot
    double plotPerUser[2];    // x, y: plot units per user unit, with sign
    double plotAtUserZero[2]; // x, y: plot-frame position of user (0, 0)
    double plottedSize;       // plotted sizes (labels, pen widths) in the plot
                              // frame per true plotted size: 1, or what
                              // --user-units makes of them
    short polygonPending;     // 1: a polygon of PM is in the buffer, not yet edged or filled
    // A printer file's extents (plainTextFile): its pages and the HP-GL/2
    // they hold, where they are drawn in the limits pass.
    WorldPoint printExtMin;   // lowest x, y (1e37: none yet)
    WorldPoint printExtMax;   // highest x, y (-1e37: none yet)
    short widthRelative;      // WU: 1 PW in percent of the P1-P2 diagonal, 0 in mm
    double frameLow[2];       // paper frame: the default P1 of the sheet (PS changes it)
    double frameHigh[2];      // paper frame: the default P2 of the sheet
    // PC: each pen's colour as 0xRRGGBB + 1 (brought into 0..255 through
    // CR's range when PC was read); 0: the pen's layer colour.
    long penInk[256];
    double colourRange[6];    // CR: black and white references of red, green, blue
    double fillShade;         // FT10: the shade, per cent of the pen's ink (0 white, 100 solid)
};

// How label characters are sized (labelSize).
enum LabelSizeMode : short {
    LABEL_SIZE_DEFAULT,    // after IN and DF: the font's inside a printer job,
                           // else SR's default (0.75 % x 1.5 % of P1-P2)
    LABEL_SIZE_FONT,       // the font SD defines (pitch or point size)
    LABEL_SIZE_ABSOLUTE,   // SI: charWidth x charHeight
    LABEL_SIZE_RELATIVE,   // SR: relativeWidth x relativeHeight of P1-P2
};

extern HpglState hpglState;
extern const HpglState hpglDefaults;

// The plotter's default scaling points when no IP has set them (plot
// frame): those of an ANSI A (letter) sheet in landscape, 10 x 7.2
// inches of plotting area, as HP's reference gives them.
extern const double DEFAULT_P1[2];
extern const double DEFAULT_P2[2];

// Puts the plotter's defaults back, as IN does and as each pass starts:
// absolute mode, scaling off, default P1/P2, no rotation, line type, fill
// and label settings, polygon mode off and an empty buffer.  The run's
// values (insertion point, scale, plot size, extents, printer flags), the
// pen, its layer, the pen position and the sheet (PS) stay.
void resetToPlotterDefaults();
// The start of a pass: the whole record from its defaults, but for the
// run's values (insertion point, scale, plot size, extents, the file's
// kind).  Both passes start from the same state.
void resetForPass();

#endif
