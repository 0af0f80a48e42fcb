/*
 * dxf.h - the drawing to and from a DXF file.
 */
#ifndef MERAVI_PLATFORM_DXF_H
#define MERAVI_PLATFORM_DXF_H

#include <string>

#include "platform/drawing.h"

namespace platform {

// Saves the drawing as DXF of the given release (12, or 2000 for a newer
// file with true HATCH entities), through a temporary file renamed into
// place.  False with a message in error when it cannot be written.
bool saveDxf(const Drawing &drawing, const std::string &path, int release, std::string &error);

// Opens a DXF file into the drawing (an empty one).  False with a message
// in error when the file cannot be read or is not DXF.
bool loadDxf(Drawing &drawing, const std::string &path, std::string &error);

} // namespace platform

#endif
