/*
 * solidfill.h - solid fills as strips (solidfill.cpp).
 */
#ifndef MERAVI_HPGL_SOLIDFILL_H
#define MERAVI_HPGL_SOLIDFILL_H

#include <array>
#include <vector>
#include "hpgl/plot_settings.h"

// Closed rings (an area with its holes) as trapezoids between the y levels
// of their vertices (even-odd rule): each four corners in outline order,
// for SOLID corners 10, 11, 13, 12.  Empty when it would take more than a
// million strips.
std::vector<std::array<PathPoint, 4>> solidStrips(const std::vector<PointList> &rings);

#endif
