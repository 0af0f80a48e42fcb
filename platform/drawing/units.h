/*
 * units.h - linear units of the stand-in host: how a distance is shown and
 * how a typed distance is read, in the five LUNITS modes.
 *
 *   1 scientific     1.5000E+01
 *   2 decimal        15.0000
 *   3 engineering    1'-3.0000"      (feet and decimal inches)
 *   4 architectural  1'-2 1/2"       (feet, inches and a fraction of 2^prec)
 *   5 fractional     14 1/2          (whole units and a fraction of 2^prec)
 *
 * A distance is one drawing unit per inch in modes 3 and 4 (12 to the foot).
 * ads_rtos and ads_distof (units_ads.cpp) use these with LUNITS and LUPREC.
 */
#ifndef MERAVI_PLATFORM_UNITS_H
#define MERAVI_PLATFORM_UNITS_H

#include <string>

namespace platform {

// value in drawing units; units 1..5, precision 0..8.  False for a value
// that is not finite or a mode out of range.
bool formatDistance(double value, int units, int precision, std::string &out);

// Reads a distance typed in the given mode.  Every mode takes a plain
// number (decimal or scientific) and a fraction ("1/2", "14 1/2",
// "14-1/2"); modes 3 and 4 also take feet and inches ("1'", "1'-2.5\"",
// "1'2 1/2\"", "2.5\"").  False when any of the text is not part of a
// distance.
bool readDistance(const std::string &text, int units, double &value);

} // namespace platform

#endif
