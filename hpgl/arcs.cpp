/*
 * arcs.cpp - AA, AR and CI: arcs and circles become single ARC and CIRCLE
 * entities (never line pieces).  They are drawn in the drawing pass only
 * and do not widen the plot's extents.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogf/convert.h"
#include "driver/run.h"
#include "host/constants.h"
#include "hpgl/interp.h"
#include "hpgl/output.h"
#include "hpgl/parse.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"

namespace {


inline double degreesToRadians(double d) { return d * PI / (float)180.0; }

// The work common to AA and AR, which set the coordinate mode first.
short drawArc() {
    HpglState &s = hpglState;
    ads_point centre;
    double sweep;
    if (!readPoint(parsePtr, centre)) return 0;
    if (!readReal(parsePtr, sweep)) return 0;
    if (s.havePosition == 0) return 0;

    // The arc in plotter units: the pen ends at the arc's end point, the
    // base of the next relative move, in both passes.
    ads_point plotCentre = {0.0, 0.0, 0.0};
    if (s.relative == 1) {
        plotCentre[X] = s.penPos[X] + centre[X];
        plotCentre[Y] = s.penPos[Y] + centre[Y];
    } else {
        plotCentre[X] = centre[X] - s.p1[X];
        plotCentre[Y] = centre[Y] - s.p1[Y];
    }
    double plotRadius = std::hypot(s.penPos[X] - plotCentre[X], s.penPos[Y] - plotCentre[Y]);
    ads_point penFlat = {s.penPos[X], s.penPos[Y], 0.0};
    double plotEnd = ads_angle(plotCentre, penFlat) + degreesToRadians(sweep);
    ads_point newPenPos;
    ads_polar(plotCentre, plotEnd, plotRadius, newPenPos);
    newPenPos[Z] = 0.0;

    if (inLimitsPass()) {
        std::memcpy(s.penPos, newPenPos, sizeof(ads_point));
        return 0;
    }

    // The arc in drawing units.
    ads_point c;
    if (s.relative == 1) {
        c[X] = s.drawPos[X] + centre[X] * s.drawingScale;
        c[Y] = s.drawPos[Y] + centre[Y] * s.drawingScale;
    } else {
        c[X] = centre[X] - s.p1[X];
        c[Y] = centre[Y] - s.p1[Y];
        c[Z] = 0.0;
        plotToDrawing(c);
    }
    c[Z] = 0.0;
    double radius = std::hypot(s.drawPos[X] - c[X], s.drawPos[Y] - c[Y]);
    ads_point drawFlat = {s.drawPos[X], s.drawPos[Y], 0.0};
    double a0 = ads_angle(c, drawFlat);
    double a1 = a0 + degreesToRadians(sweep);
    // A pen standing on the centre draws nothing: there is no arc.
    if (s.penDown == 1 && radius > 0.0) {
        int status = sweep >= 0.0 ? writeArc(c, radius, a0, a1, s.layer)
                                  : writeArc(c, radius, a1, a0, s.layer);
        if (status != RTNORM) reportError("creating ARC");
    }
    ads_polar(c, a1, radius, s.drawPos);
    s.drawPos[Z] = 0.0;
    std::memcpy(s.penPos, newPenPos, sizeof(ads_point));
    return 1;
}

}  // namespace

int writeArc(const ads_point centre, double radius, double startAngle, double endAngle,
             const char *layerName) {
    ads_point world = {centre[X], centre[Y], centre[Z]};
    convertPoint(world, 1);
    resbuf *list = ads_buildlist(RTDXF0, "ARC", 8, layerName, 10, world, 40, radius, 50, startAngle,
                                 51, endAngle, RTNONE);
    if (!list) return RTERROR;
    int status = ads_entmake(list);
    ads_relrb(list);
    return status;
}

int writeCircle(const ads_point centre, double radius, const char *layerName) {
    ads_point world = {centre[X], centre[Y], centre[Z]};
    convertPoint(world, 1);
    resbuf *list = ads_buildlist(RTDXF0, "CIRCLE", 8, layerName, 10, world, 40, radius, RTNONE);
    if (!list) return RTERROR;
    int status = ads_entmake(list);
    ads_relrb(list);
    return status;
}

short instrAA() {
    hpglState.relative = 0;
    return drawArc();
}

short instrAR() {
    hpglState.relative = 1;
    return drawArc();
}

// CI takes the whole rest of the statement: its first token is the
// radius; a chord angle and anything after it are not executed.
short instrCI() {
    std::string rest(parsePtr);
    parsePtr += rest.size();
    size_t b = rest.find_first_not_of(" \t,");
    if (b == std::string::npos) return 0;
    size_t e = rest.find_first_of(" \t,", b);
    std::string token = rest.substr(b, e == std::string::npos ? std::string::npos : e - b);
    HpglState &s = hpglState;
    double r = std::atof(token.c_str()) * s.drawingScale;
    if (!inLimitsPass() && s.penDown == 1 && s.havePosition == 1) writeCircle(s.drawPos, r, s.layer);
    return 1;
}
