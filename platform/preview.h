/*
 * preview.h - a picture of the drawing (PNG, SVG or PDF by the name's
 * extension), as the meravi command line's --preview asks for.
 */
#ifndef MERAVI_PLATFORM_PREVIEW_H
#define MERAVI_PLATFORM_PREVIEW_H

#include <string>

#include "platform/drawing.h"

namespace platform {

bool writePreview(const Drawing &drawing, const std::string &path, std::string &error);

} // namespace platform

#endif
