/*
 * osnap_ads.cpp - ads_osnap: the pick and the answer in the current UCS,
 * the aperture from APERTURE, VIEWSIZE and SCREENSIZE, the base point of
 * perpendicular and tangent snaps from LASTPOINT, and the objects of the
 * drawing (osnap.cpp).
 */
#include <cmath>

#include "host/ads.h"
#include "platform/drawing/osnap.h"
#include "platform/session/session.h"

using namespace platform;

namespace {

void ucsToWorld(const double in[3], double out[3]) {
    const Ucs &u = currentUcs();
    double c = std::cos(u.angle), s = std::sin(u.angle);
    out[0] = u.origin[0] + c * in[0] - s * in[1];
    out[1] = u.origin[1] + s * in[0] + c * in[1];
    out[2] = u.origin[2] + in[2];
}

void worldToUcs(const double in[3], double out[3]) {
    const Ucs &u = currentUcs();
    double c = std::cos(u.angle), s = std::sin(u.angle);
    double x = in[0] - u.origin[0], y = in[1] - u.origin[1];
    out[0] = c * x + s * y;
    out[1] = -s * x + c * y;
    out[2] = in[2] - u.origin[2];
}

} // namespace

extern "C" int ads_osnap(const ads_point point, const char *mode, ads_point result) {
    if (!point || !mode || !result)
        return RTERROR;
    int modes;
    if (!parseSnapModes(mode, modes) || modes == 0)
        return RTERROR;
    double aperture = sysShort("APERTURE", 10);
    double viewSize = sysReal("VIEWSIZE", 9);
    double screenY = 0;
    resbuf rb;
    if (getSysVar("SCREENSIZE", rb) && (rb.restype == RTPOINT || rb.restype == RT3DPOINT))
        screenY = rb.resval.rpoint[1];
    if (screenY <= 0)
        screenY = 480;
    double half = aperture * viewSize / screenY;

    double pick[3];
    ucsToWorld(point, pick);
    double from[3];
    bool haveFrom = false;
    if (getSysVar("LASTPOINT", rb) && (rb.restype == RTPOINT || rb.restype == RT3DPOINT)) {
        ucsToWorld(rb.resval.rpoint, from);
        haveFrom = true;
    }
    double found[3];
    if (!findSnap(drawingSnapShapes(), pick, half, modes, haveFrom ? from : nullptr, found))
        return RTERROR;
    worldToUcs(found, result);
    return RTNORM;
}
