/*
 * state.h - the HPGL interpreter's one record, HpglState, and the
 * polygon buffer's node type.
 *
 * Coordinate worlds (see the comment of each field):
 *   plotter units - 1016 to the inch, or user units after SC, relative to p1;
 *   drawing units - userScale per plotted inch, world coordinates.
 *
 * beginCommand copies hpglDefaults over hpglState at every MERAVI command;
 * the record is not reset between the limits pass and the drawing pass.
 */
#ifndef MERAVI_HPGL_STATE_H
#define MERAVI_HPGL_STATE_H

#include "host/ads.h"

struct PolyNode {
    double x, y, z;   // drawing units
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
    double fillSpacing;       // FT spacing, passed to HATCH as read
    double fillAngle;         // FT angle in degrees, passed to HATCH as read
    short printerMode;        // 1 while the printer reader is in charge
    short plainTextFile;      // 1 for a printer / plain text file
    double charHeight;        // label character height, plot inches
    double charWidth;         // label character width, plot inches
    double labelAngle;        // label direction, radians
    double labelSlant;        // label oblique angle, radians
    char labelTerminator;     // label terminator, ETX by default
    char textStyle[81];       // text style of labels
    short fontIndex;          // typefaceTable row for labels
    short sdCharSet;          // SD kind 1
    short sdSpacing;          // SD kind 2
    short sdPitch;            // SD kind 3
    double sdHeight;          // SD kind 4, points
    short sdPosture;          // SD kind 5
    short sdWeight;           // SD kind 6
    short sdTypeface;         // SD kind 7
    short labelOrigin;        // LO value, kept only
    ads_point p1;             // low scaling point, plotter units
    ads_point p2;             // high scaling point, plotter units
    short rotation;           // RO angle, kept only
    short relative;           // 1 relative coordinates, 0 absolute
    short polygonModeArg;     // last PM parameter
    short inPolygonMode;      // 1 while polygon mode is open
    char layer[81];           // layer of every HPGL entity
    ads_point extMin;         // lowest pen-down x, y: plotter units rel. p1
    ads_point extMax;         // highest pen-down x, y: plotter units rel. p1
    ads_point drawPos;        // pen position, drawing units
    short havePosition;       // 1 once a position may be drawn from
    ads_point penPos;         // pen position, plotter units rel. p1
    ads_point insertionPoint; // where the plot goes, drawing units
    double drawingScale;      // drawing units per plotter unit
    double plotHeight;        // plot height, drawing units
    double plotWidth;         // plot width, drawing units
    short penColors[8];       // colour numbers of pens 0 to 7
    short flipX;              // 1 when SC's x factor is negative: x runs leftwards
    short flipY;              // 1 when SC's y factor is negative: y runs downwards
};

extern HpglState hpglState;
extern const HpglState hpglDefaults;

#endif
