/*
 * emit.h - the one place where the program's entities are made: every
 * interpreter (HPGL, printer text and raster) says what to draw, and these
 * functions build the entity list and hand it to ads_entmake.  Each
 * function's comment gives the record it makes, group by group, in the
 * order the groups go into the list: the order the drawing keeps and
 * ads_entget gives back (the DXF writer puts a known type's groups in its
 * own order).
 *
 * Conventions of every function:
 *   - points and distances are world coordinates in drawing units, angles
 *     in radians: the caller has mapped them (the emitter maps nothing and
 *     sets no elevation);
 *   - a linetype that is null or "" makes no group 6 (the layer's);
 *   - a colour of NO_COLOUR makes no group 62 (unless an ink is set, see
 *     setInkColour), any other is written as it stands (256 too: an
 *     explicit BYLAYER);
 *   - the result is ads_entmake's status, or RTERROR when the list could
 *     not be built; nothing is reported here (the caller knows what it was
 *     making and says so).
 *
 * LINE and VERTEX lists are kept between calls and only their points
 * rewritten while their other groups stay the same (the commonest
 * entities of a plot); releaseEmitLists frees them at the end of a run.
 */
#ifndef MERAVI_DIALOGF_EMIT_H
#define MERAVI_DIALOGF_EMIT_H

#include "host/ads.h"

constexpr short NO_COLOUR = -1;   // no group 62

//   0 "LINE" / 8 layer [/ 6 linetype] / 10 start / 11 end [/ 62 colour]
int emitLine(const ads_point start, const ads_point end, const char *layer, const char *linetype = nullptr,
             short colour = NO_COLOUR);

// The flags (group 70) of a POLYLINE: 1 closed; 128 the linetype's dash
// pattern runs on over the vertices instead of starting again at each,
// which only means something with a linetype named.
int polylineFlags(bool closed, const char *linetype, bool runsOn);

// A POLYLINE is its header, its VERTEXes and a SEQEND:
//   0 "POLYLINE" / 40 width / 41 width / 66 1 / 70 polylineFlags(...) / 8 layer [/ 6 linetype]
// width: the constant start and end width, drawing units.
int emitPolylineHeader(const char *layer, const char *linetype, bool runsOn, bool closed, double width);
//   0 "VERTEX" / 10 point / 8 layer
int emitVertex(const ads_point point, const char *layer);
//   0 "VERTEX" / 10 point / 42 bulge / 8 layer
// bulge: tan(sweep / 4) of the arc to the next vertex, + counter-clockwise.
int emitBulgeVertex(const ads_point point, double bulge, const char *layer);
//   0 "SEQEND" / 8 layer
int emitSeqend(const char *layer);

//   0 "SOLID" / 8 layer / 10 c10 / 11 c11 / 12 c12 / 13 c13 [/ 62 colour]
// The corners are named by their groups: the outline runs 10, 11, 13, 12
// (a triangle repeats a corner).
int emitSolid(const ads_point c10, const ads_point c11, const ads_point c12, const ads_point c13, const char *layer,
              short colour = NO_COLOUR);

//   0 "ARC" / 8 layer [/ 6 linetype] / 10 centre / 40 radius / 50 start angle / 51 end angle
int emitArc(const ads_point centre, double radius, double startAngle, double endAngle, const char *layer,
            const char *linetype);
//   0 "CIRCLE" / 8 layer [/ 6 linetype] / 10 centre / 40 radius
int emitCircle(const ads_point centre, double radius, const char *layer, const char *linetype);

// One line of text.
struct TextEntity {
    const char *text;       // 1: the characters, in the style's encoding
    const char *style;      // 7: an existing text style
    const char *layer;      // 8
    const double *first;    // 10: the start point (the alignment point when not aligned)
    const double *second;   // 11: the alignment point
    double height;          // 40: drawing units
    double rotation;        // 50: radians
    double oblique;         // 51: radians
    double widthFactor;     // 41
    short horizontal;       // 72: 0 left, 1 centre, 2 right
    short vertical;         // 73: 0 baseline, 1 bottom, 2 middle, 3 top
    short colour;           // 62, or NO_COLOUR
};
//   0 "TEXT" / 1 text / 7 style / 8 layer / 10 first / 11 second / 40 height / 50 rotation
//   / 51 oblique / 41 width factor [/ 72 horizontal / 73 vertical] [/ 62 colour]
// 72 and 73 are written when either is not 0.
int emitText(const TextEntity &t);

// An anonymous block: BLOCK, its entities (made as usual), ENDBLK, then
// the name that ENDBLK gave it placed with INSERT.
//   0 "BLOCK" / 2 "*U" / 10 base point / 70 1
int emitAnonymousBlock(const ads_point base);
//   0 "ENDBLK"      RTKWORD when the block is complete: ads_getinput names it
int emitEndblk();
//   0 "INSERT" / 2 block name / 8 layer / 10 insertion point
int emitInsert(const char *block, const char *layer, const ads_point at);

// The ink of what is drawn next: the colour that LINE, POLYLINE, SOLID,
// ARC, CIRCLE and TEXT take when their call names none (a plot's pen
// colour, PC), and the same colour as a true colour (0xRRGGBB, group 420
// after the 62; -1: none).  NO_COLOUR: the layer's, as at the start.
//   ... [/ 62 colour [/ 420 rgb]]
void setInkColour(short colour, long rgb);

// Frees the kept LINE and VERTEX lists; the ink is the layer's again.
void releaseEmitLists();

#endif
