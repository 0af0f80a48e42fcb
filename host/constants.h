/*
 * constants.h - the numbers both halves spell the same way: the program
 * (host/, driver/, hpgl/, printer/, dialogf/) and the stand-in host
 * (platform/) include it beside host/ads.h.  It depends on nothing.
 */
#ifndef MERAVI_HOST_CONSTANTS_H
#define MERAVI_HOST_CONSTANTS_H

// Plotter units per inch (0.025 mm each), single precision as the
// plotters keep it.
constexpr double PLOTTER_UNITS_PER_INCH = (float)1016.0;

constexpr double PI = 3.14159265358979323846;

// Control characters of plot and printer files.
constexpr char ESC = 27;   // escape: starts a PCL sequence; also the Escape key
constexpr char ETX = 3;    // end of text: HP-GL's default label terminator

#endif
