/*
 * painter.h - paints the drawing into a cairo surface.  Not for use
 * outside platform/preview/.
 */
#ifndef MERAVI_PLATFORM_PREVIEW_PAINTER_H
#define MERAVI_PLATFORM_PREVIEW_PAINTER_H

#include "platform/preview/cairo_lib.h"

#include "platform/drawing/database.h"
#include "platform/preview/preview.h"

namespace platform {
namespace preview {

using Frame = PreviewFrameBox;

// Draws the picture; false when the walk stopped at the entity limit.
// image: the PNG's surface, drawn into directly; null for SVG and PDF.
bool draw(const Drawing &d, cairo_t *cr, cairo_surface_t *image, const Frame &f, const PreviewOptions &o);

} // namespace preview
} // namespace platform

#endif
