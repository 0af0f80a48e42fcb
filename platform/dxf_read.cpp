/*
 * dxf_read.cpp - opens a DXF file as the drawing.
 */
#include "platform/dxf.h"

namespace platform {

bool readDxf(Drawing &, std::string_view, std::string &error) {
    error = "opening DXF files is not available yet";
    return false;
}

bool loadDxf(Drawing &d, const std::string &path, std::string &error) {
    return readDxf(d, std::string_view(), error) && !path.empty();
}

} // namespace platform
