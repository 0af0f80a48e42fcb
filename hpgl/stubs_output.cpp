/*
 * STUB - placeholder definitions so that the tree links while the real
 * implementation is being written.  The owner deletes this file.
 */
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "hpgl/output.h"

short plotToDrawing(ads_point point) { return 0; }
short pointLimits(const ads_point point) { return 0; }
short pointDraw(const ads_point point) { return 0; }
int writeLine(ads_point start, ads_point end, const char *layerName) { return 0; }
void jigglePoint(ads_point out, const ads_point source, double radius) {  }
short polyClear() { return 0; }
short polyAdd(const ads_point point) { return 0; }
short polyStart(const ads_point point) { return 0; }
short polygonLimits(short closed) { return 0; }
short polygonDraw(short closed) { return 0; }
int writeVertex(const ads_point point) { return 0; }
int writeVertexOn(const ads_point point, const char *layerName) { return 0; }
short fillPolygon() { return 0; }
short penColor() { return 0; }
