/*
 * rectangles.cpp - PCL's filled rectangles (ESC*c#P, and a raster picture
 * drawn as its area): a SOLID, a LINE when thin, or an outline the host
 * hatches (shading as dots, cross-hatch patterns as user hatches) and
 * that is deleted again once hatched.
 */
#include <algorithm>

#include "dialogf/emit.h"
#include "driver/run.h"
#include "printer/pcl.h"
#include "printer/state.h"

namespace {

struct CrossHatch {
    double angle;       // degrees
    double spacing;     // drawing units
    const char *twice;  // "Y": crossing lines
};
const CrossHatch crossHatches[6] = {
    {0, 0.05, "N"}, {90, 0.05, "N"}, {45, 0.05, "N"},
    {135, 0.05, "N"}, {0, 0.05, "Y"}, {45, 0.05, "Y"},
};

} // namespace

short fillRectangle(short fillType) {
    if (!pageSelected()) return 0;
    ads_point p0;
    ads_point_set(printerState.cursor, p0);
    toDrawing(p0);   // top-left corner
    double w = rectWidth * userScale;
    double h = rectHeight * userScale;
    ads_point p1 = {p0[X] + w, p0[Y], elevation};
    ads_point p2 = {p0[X], p0[Y] - h, elevation};
    ads_point p3 = {p0[X] + w, p0[Y] - h, elevation};

    if (inLimitsPass()) {
        addExtentsPoint(p0);
        addExtentsPoint(p3);
        return RTNORM;
    }
    if ((fillType <= 1 && printerState.patternTransparency != 0) ||
        (fillType == 2 && printerState.fillId >= settings.solidThreshold) ||
        rectWidth < 0.1 || rectHeight < 0.1) {
        return writeRectSolid(p0, p1, p2, p3, fillType == 1 ? settings.transColor : 256);
    }
    // A shading of 0 per cent paints nothing (and its dot scale would
    // divide by zero).
    if (fillType == 2 && printerState.fillId <= 0) return 0;
    if (!writeRectOutline(p0, p1, p2, p3)) return 0;
    ads_name outline;
    int haveOutline = ads_entlast(outline);
    hatchRectangle(fillType);
    if (haveOutline == RTNORM) ads_entdel(outline);
    return 1;
}

short writeRectSolid(const ads_point p0, const ads_point p1, const ads_point p2,
                     const ads_point p3, short colour) {
    double w = p1[X] - p0[X];
    double h = p0[Y] - p2[Y];
    if (std::min(w, h) > settings.lineWidth * userScale) {
        int rc = emitSolid(p0, p1, p2, p3, baseLayer.c_str(), colour);
        if (rc != RTNORM) reportError("creating SOLID");
        return rc == RTNORM ? 1 : 0;
    }
    // Too thin for a solid: one line through the middle.
    ads_point a, b;
    if (w > h) {
        a[X] = p0[X]; a[Y] = p0[Y] - h / 2;
        b[X] = p0[X] + w; b[Y] = a[Y];
    } else {
        a[X] = p0[X] + w / 2; a[Y] = p0[Y];
        b[X] = a[X]; b[Y] = p0[Y] - h;
    }
    a[Z] = b[Z] = p0[Z];
    return drawSegment(a, b, 0);
}

short writeRectOutline(const ads_point p0, const ads_point p1, const ads_point p2,
                       const ads_point p3) {
    const char *layer = baseLayer.c_str();
    if (emitPolylineHeader(layer, nullptr, false, true, 0.0) != RTNORM) {
        reportError("creating POLYLINE");
        return 0;
    }
    emitVertex(p0, layer);
    emitVertex(p1, layer);
    emitVertex(p3, layer);
    emitVertex(p2, layer);
    return emitSeqend(layer) == RTNORM ? 1 : 0;
}

void hatchRectangle(short fillType) {
    clearProgressLine();
    ads_printf("Hatching...");
    short fillId = printerState.fillId;
    if (fillType == 2) {
        if (fillId > 0) {
            // The dots and the line width are page inches: a drawing in
            // other units (--units mm) scales them with the page.
            double scale = (0.0625f + settings.lineWidth) * 100.0f / fillId * userScale;
            ads_command(RTSTR, "_.HATCH", RTSTR, "DOTS", RTREAL, scale, RTREAL, 0.0, RTSTR, "L",
                        RTSTR, "", RTNONE);
        }
    } else if (fillType != 99) {
        // Pattern numbers outside 1..6 take the nearest row.
        const CrossHatch &row = crossHatches[std::clamp<int>(fillId, 1, 6) - 1];
        ads_command(RTSTR, "_.HATCH", RTSTR, "U", RTREAL, row.angle, RTREAL, row.spacing * userScale, RTSTR,
                    row.twice, RTSTR, "L", RTSTR, "", RTNONE);
    }
    clearProgressLine();
}
