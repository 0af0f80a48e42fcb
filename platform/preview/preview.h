/*
 * preview.h - a picture of the drawing: PNG, SVG or PDF, drawn from the
 * drawing database the way the host shows it.
 *
 * Every entity is drawn in its own colour or its layer's (the host's
 * 255-colour palette; BYLAYER and BYBLOCK resolved through inserts) on a
 * dark or light background: LINE, ARC, CIRCLE, POLYLINE (widths filled,
 * bulges, closed), LWPOLYLINE, SOLID and TRACE, 3DFACE edges, TEXT and
 * visible ATTRIB in the Hershey face of their style's font, INSERT of
 * blocks (nested, MINSERT rows and columns), POINT as a dot.  Entities on
 * layers that are off (negative colour) or frozen (flag 70 bit 1) are not
 * drawn; entity types the preview does not know are passed over.
 *
 * Used by `meravi --preview OUT.png` and the PREVIEW host command.
 */
#ifndef MERAVI_PLATFORM_PREVIEW_H
#define MERAVI_PLATFORM_PREVIEW_H

#include <cstdint>
#include <string>

#include "platform/drawing/database.h"

namespace platform {

enum class PreviewBackground { Dark, Light };   // Dark: black, as the host's screen
enum class PreviewFrame { Extents, View };

struct PreviewOptions {
    PreviewBackground background = PreviewBackground::Dark;
    // Extents: what the drawing covers (platform/drawing/extents.h, as for
    // ZOOM Extents and the DXF header), with a small margin.  View: the drawing's
    // current view, centred on viewCenter and viewSize high.
    PreviewFrame frame = PreviewFrame::Extents;
    double viewCenter[2] = {0, 0};   // VIEWCTR, drawing units
    double viewSize = 0;             // VIEWSIZE: height of the view, drawing units
    double viewAspect = 0;           // width / height of the view; 0: from width and height, else 4:3
    double margin = 0.02;            // Extents: margin on each side, part of the larger side
    // Size of the picture: pixels for PNG, points for SVG and PDF.  height
    // 0 takes it from the frame's aspect; when both are given the frame
    // grows to fill the picture, centred.
    int width = 1600;
    int height = 0;
    // Entities drawn (counting those inside inserts, and each copy of an
    // insert) before the preview gives up on a drawing whose blocks nest
    // into more than anyone could draw; writePreview then fails and says so.
    uint64_t entityLimit = 400000000;
};

// Largest width or height accepted, pixels.
const int kPreviewMaxSide = 20000;

// Writes the picture; the format follows the file's extension (.png, .svg,
// .pdf, any letter case).  The file is written under a temporary name and
// renamed, so a failure never leaves half a picture behind.  False, with a
// message in error, when the options or the extension are wrong or the
// file cannot be written.
bool writePreview(const Drawing &d, const std::string &path, std::string &error);
bool writePreview(const Drawing &d, const std::string &path, const PreviewOptions &options,
                  std::string &error);

// What the picture shows: x0, y0 its lower left and x1, y1 its upper
// right corner, drawing units; width and height its size.
struct PreviewFrameBox {
    double x0, y0, x1, y1;   // drawing units
    int width, height;       // pixels / points
};

// The frame writePreview would draw; false, with a message, when the
// options allow none.
bool previewFrame(const Drawing &d, const PreviewOptions &options, PreviewFrameBox &frame,
                  std::string &error);

// Sets options.viewCenter and options.viewSize from the drawing's header
// variables $VIEWCTR and $VIEWSIZE (a loaded DXF's); false when the header
// has no usable view.
bool previewViewFromHeader(const Drawing &d, PreviewOptions &options);

// The host's palette: red, green, blue of colour number aci (1..255);
// 0 and out-of-range numbers give white.  Colour 7 is white here; the
// preview draws it black on a light background.
void aciColor(int aci, unsigned char rgb[3]);

} // namespace platform

#endif
