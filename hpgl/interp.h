/*
 * interp.h - what the files of the HPGL interpreter share among
 * themselves: the instruction handlers that the instruction table names,
 * the extents helper, and the number conversion of the parameter readers.


 *
 * Frames: see host/frames.h (user, plot, paper, drawing, world).
 */
#ifndef MERAVI_HPGL_INTERP_H
#define MERAVI_HPGL_INTERP_H

#include "host/ads.h"
#include "host/frames.h"

// ---- Instruction handlers (each reads its parameters at parsePtr) -------
short instrAA();   // arc absolute
short instrAR();   // arc relative
short instrCI();   // circle
short instrAT();   // three-point arc, absolute
short instrRT();   // three-point arc, relative
short instrIN();   // initialise
short instrIP();   // scaling points
short instrIR();   // scaling points in percent
short instrPS();   // plot size
short instrSC();   // scaling
short instrRO();   // rotation, kept only
short instrPG();   // new page
short instrPU();
short instrPD();
short instrPA();
short instrPR();
short instrPE();   // polyline encoded
short instrSP();   // select pen
short instrPW();   // pen width (also PT)
short instrWU();   // pen width unit
short instrNP();
short instrPC();
short instrCR();
short instrEC();
short instrPM();   // polygon mode
short instrEA();
short instrER();
short instrRA();
short instrRR();
short instrEP();
short instrFP();
short instrFT();

// ---- Shared helpers --------------------------------------------------

// Widens an HPGL plot's extMin/extMax by a plot-frame point (measured on
// the paper); a printer file's printExtMin/Max by a printer position in
// the drawing, or by a plot point where it is drawn.
void widenExtents(const PlotPoint plotPoint);

// atof of a number text made of numberChars, exact, with a fast path for
// plain decimals.
double numberTextValue(const char *text);

// Per-command and per-run resets of the writers' caches.
void resetPenLayerCache();
void releaseWriterLists();

// The current pen's PC colour: the nearest colour number of the host's
// palette and the true colour (0xRRGGBB); false when the pen has none.
bool penInk(short &colour, long &rgb);
// Makes the current pen's PC colour (or none) the ink of what is drawn next.
void applyPenInk();

// A pen-down line broken into irregular pieces (slop, jiggle).
short writeRoughLine(DrawingPoint start, DrawingPoint end, const char *layerName);
// ARC and CIRCLE writers: the centre is converted to the world; radius in
// drawing units, angles in radians.
int writeArc(const DrawingPoint centre, double radius, double startAngle, double endAngle,
             const char *layerName);
int writeCircle(const DrawingPoint centre, double radius, const char *layerName);

// Takes the next position: the given point, or the pair at parsePtr, in
// user units; applies the coordinate mode, maps it to the plot frame and
// moves penPos there (motion.cpp).
short takePosition(const ads_point given, PlotPoint out);

// Decoding of one PE number at parsePtr (see polyline_encoded.cpp).
short decodePeNumber(double &out, short fractionBits, short base);
short decodePeInt(short &out, short base);

#endif
