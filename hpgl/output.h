/*
 * output.h - pen motion, line and polygon writers, and the coordinate
 * transform shared by the HPGL interpreter and the printer interpreter.
 */
#ifndef MERAVI_HPGL_OUTPUT_H
#define MERAVI_HPGL_OUTPUT_H

#include "host/ads.h"

// plotter units (rel. p1) -> drawing units, in place
short plotToDrawing(ads_point point);

short pointLimits(const ads_point point);   // limits-pass pointSink
short pointDraw(const ads_point point);     // drawing-pass pointSink
// Drawing units; sets both z to elevation in place.
int writeLine(ads_point start, ads_point end, const char *layerName);
void jigglePoint(ads_point out, const ads_point source, double radius);

// Polygon buffer (drawing units).
short polyClear();
short polyAdd(const ads_point point);
short polyStart(const ads_point point);
short polygonLimits(short closed);
short polygonDraw(short closed);
int writeVertex(const ads_point point);     // on hpglState.layer
// VERTEX on an explicit layer (printer outlines and raster use baseLayer).
int writeVertexOn(const ads_point point, const char *layerName);
short fillPolygon();

short penColor();

#endif
