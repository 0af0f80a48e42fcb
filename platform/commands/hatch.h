/*
 * hatch.h - the HATCH command of the stand-in host.
 *
 *   Pattern (? or name/U,style) <U>:
 *     U:     Angle for crosshatch lines <0>:  Spacing between lines <1.0000>:
 *            Double hatch area? <N>
 *     name:  Scale for pattern <1.0000>:  Angle for pattern <0>:
 *   Select objects:          (L, entity names; an empty answer ends)
 *
 * The hatch is kept as the host of release 12 kept it: an anonymous block
 * "*X<n>" (flag 1) of LINE and POINT entities on layer 0 (BYBLOCK when
 * the INSERT has a colour of its own), inserted in model space on the
 * current layer with the current colour;
 * Drawing::hatches remembers the boundary and the pattern so that a newer
 * DXF can save it as a HATCH entity.  Predefined patterns come from the
 * standard pattern file acad.pat, found on the support path.
 */
#ifndef MERAVI_PLATFORM_HATCH_H
#define MERAVI_PLATFORM_HATCH_H

#include <vector>

#include "platform/drawing/database.h"
#include "platform/commands/hatch_geometry.h"

namespace platform {

// Registers HATCH and resets its remembered answers and the loaded pattern
// file (each session start; see running.h).
void registerHatchCommand();

// The line families of a recorded hatch, in world units and radians, base
// point at the world origin: what a writer of true HATCH entities stores
// as the pattern lines (angle, base, offset = deltaU along the line and
// deltaV across it, dashes).  Empty when a predefined pattern is no longer
// found in the pattern file.
std::vector<hatch::Family> hatchFamilies(const HatchInfo &info);

// The most lines and entities one hatch may make; beyond them the command
// refuses with "Hatch spacing too dense, or dash size too small." (tests
// lower them).
hatch::HatchLimits &hatchLimits();

} // namespace platform

#endif
