/*
 * frames.h - the coordinate frames of the program, each named by a point
 * type.  All are three doubles (x, y, z) like ads_point and convert to it
 * freely: the name says which frame a declaration's numbers are in.
 *
 *   user    - the numbers of an HPGL file: plotter units, or user units
 *             while SC scaling is on (read and mapped at once, not kept);
 *   plot    - plotter units (1016 to the inch) on the plotter's current
 *             axes, which RO turns: the frame of IP's P1 and P2 and of the
 *             HPGL pen (hpgl/coords.cpp maps user -> plot);
 *   paper   - plotter units on the paper's own axes: the plot frame turned
 *             by RO; an HPGL plot's extents are measured here;
 *   page    - a printer page: inches from its top-left corner, y down
 *             (printer/page.cpp maps page -> world);
 *   drawing - drawing units (userScale per plotted inch) in the current
 *             UCS: plotToDrawing / drawingToPlot go between plot and here;
 *   world   - drawing units in the world coordinate system, what entity
 *             lists take (convertPoint goes between drawing and world).
 */
#ifndef MERAVI_HOST_FRAMES_H
#define MERAVI_HOST_FRAMES_H

#include "host/ads.h"

typedef ads_real PlotPoint[3];
typedef ads_real PaperPoint[3];
typedef ads_real PagePoint[3];
typedef ads_real DrawingPoint[3];
typedef ads_real WorldPoint[3];

#endif
