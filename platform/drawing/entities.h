/*
 * entities.h - the stand-in's side of the entity operations (ads_entmake,
 * ads_entget, ads_entmod, ads_entdel, ads_entlast, ads_tblsearch, and the
 * resbuf list allocation of ads_buildlist / ads_newrb / ads_relrb).
 *
 * Declares what other parts of the stand-in use: the layer maker shared
 * with the LAYER command, the drawing's extents, the modified mark, and
 * turning entity names into record indices.
 */
#ifndef MERAVI_PLATFORM_ENTITIES_H
#define MERAVI_PLATFORM_ENTITIES_H

#include <cstdint>
#include <string>

#include "platform/drawing/database.h"

namespace platform {

// The layer of that name, made (colour 7, linetype CONTINUOUS) when it does
// not exist yet.  UINT32_MAX when the name cannot be a layer name.
uint32_t layerOrCreate(Drawing &d, std::string_view name);
// A layer, style or block name the host accepts: 1..255 characters, none of
// them a control character or one of <>/\":;?*|,=`.
bool validSymbolName(std::string_view name);

// Extents of the model-space entities that are not erased nor on the
// paper-space layout (world x, y, z; platform/drawing/extents.h).
// False when there is nothing to measure.
bool drawingExtents(double mn[3], double mx[3]);

// Whether the drawing changed since the session started or was last saved.
bool drawingModified();
void setDrawingModified(bool modified);

// Record index of an entity name, or UINT32_MAX when the name is not one of
// the current drawing's records.
uint32_t recordOfName(const long name[2]);
void nameOfRecord(uint32_t rec, long name[2]);

// Forgets an open POLYLINE or INSERT sequence (a new drawing, an undo).
void resetEntityState();

// Layer and text style names known to exist, by interned string: cleared
// when tables shrink (undo).
void forgetLayerCache();

// ads_entmake decodes LINE, VERTEX, POLYLINE, SEQEND, SOLID, TRACE, 3DFACE
// and POINT lists of the common shape a shorter way, into the groups the
// general way makes, which then pass the same checks; tests turn that off
// to compare the two ways.
void setEntmakeShortcut(bool on);

} // namespace platform

#endif
