/*
 * linetypes.h - line types (LT, UL) as the host's linetypes (linetypes.cpp).
 */
#ifndef MERAVI_HPGL_LINETYPES_H
#define MERAVI_HPGL_LINETYPES_H

#include <string>
#include <vector>
#include "hpgl/plot_settings.h"

short instrLT();
short instrUL();

// The pattern of a line type in percent of its pattern length, dash first,
// down and up alternating; empty for solid.  User patterns (UL) replace
// types 1 to 8 (and their adaptive negatives).
std::vector<double> lineTypePercent(short type);
// The pattern length in drawing units of the line type in force.
double lineTypePatternLength();
// The pattern in drawing units as the host's linetype takes it (positive
// dash, negative gap, 0 dot).
std::vector<double> lineTypeDashes();
// The linetype name for the line type in force: "HPGL_LT<type>_<length>",
// "HPGL_LTA<type>_<length>" for adaptive types, "MM" after the length in
// absolute mode, "HPGL_UL..." for user patterns, a "P" for a decimal point,
// "_<k>" after it when a different pattern already holds the name.
std::string lineTypeBaseName();
// The standard family of the line type in force, 0..8 (the type's own
// for built-in patterns, by its dashes and dots for user patterns); the
// linetype is named after it unless settings.hpglLinetypeNames.
int lineTypeFamily();
// The linetype's description: "HPGL LT2 4%", "HPGL LT-4 5 mm", "HPGL UL2 4%".
std::string lineTypeDescription();
// Drawing pass: the linetype of new lines, arcs and polylines, made in the
// drawing through the host on first use; null for solid lines (they take
// their layer's).
const char *currentLinetype();
// Whether a polyline's pattern runs on over its vertices (flag 128): not
// for type 0, whose dot belongs at every point.
bool lineTypeRunsOn();
// Per-command reset of the made-linetype cache.
void resetLinetypeCache();

#endif
