/*
 * geometry.cpp - the host's geometry helpers: ads_angle, ads_distance,
 * ads_polar, and ads_trans between the world (WCS, code 0) and the
 * current user coordinate system (UCS, code 1).
 *
 * The UCS of the stand-in is an origin and a rotation of the x axis about
 * the world z axis (session.h), set with "> ucs" in the input.  The
 * display system (code 2) of a plan view is the UCS; an entity's own
 * system (a name, or the extrusion (0,0,1)) is the world for the 2D
 * entities the stand-in makes.
 */
#include <cmath>

#include "host/ads.h"
#include "host/constants.h"
#include "platform/session/session.h"

namespace {

// 0 world, 1 UCS; -1 when the system is not one the stand-in knows.
int systemOf(const struct resbuf *rb) {
    if (!rb) return -1;
    switch (rb->restype) {
    case RTSHORT:
        if (rb->resval.rint == 0) return 0;
        if (rb->resval.rint == 1 || rb->resval.rint == 2) return 1;
        return -1;
    case RTENAME:
        return 0;
    case RT3DPOINT:
        if (rb->resval.rpoint[0] == 0 && rb->resval.rpoint[1] == 0 && rb->resval.rpoint[2] > 0) return 0;
        return -1;
    }
    return -1;
}

} // namespace

ads_real ads_angle(const ads_point p1, const ads_point p2) {
    double a = std::atan2(p2[Y] - p1[Y], p2[X] - p1[X]);
    if (a < 0) a += 2 * PI;
    if (a >= 2 * PI) a -= 2 * PI;
    return a;
}

ads_real ads_distance(const ads_point p1, const ads_point p2) {
    double dx = p2[X] - p1[X], dy = p2[Y] - p1[Y], dz = p2[Z] - p1[Z];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void ads_polar(const ads_point base, ads_real angle, ads_real dist, ads_point result) {
    double x = base[X] + dist * std::cos(angle);
    double y = base[Y] + dist * std::sin(angle);
    double z = base[Z];
    result[X] = x;
    result[Y] = y;
    result[Z] = z;
}

int ads_trans(const ads_point pt, const struct resbuf *from, const struct resbuf *to, int disp,
              ads_point result) {
    if (!pt || !result) return RTERROR;
    int a = systemOf(from), b = systemOf(to);
    if (a < 0 || b < 0) return RTERROR;
    double p[3] = {pt[X], pt[Y], pt[Z]};
    const platform::Ucs &u = platform::currentUcs();
    double c = std::cos(u.angle), s = std::sin(u.angle);
    if (a == 1 && b == 0) {
        double x = p[0] * c - p[1] * s, y = p[0] * s + p[1] * c, z = p[2];
        if (!disp) {
            x += u.origin[0];
            y += u.origin[1];
            z += u.origin[2];
        }
        p[0] = x;
        p[1] = y;
        p[2] = z;
    } else if (a == 0 && b == 1) {
        double x = p[0], y = p[1], z = p[2];
        if (!disp) {
            x -= u.origin[0];
            y -= u.origin[1];
            z -= u.origin[2];
        }
        p[0] = x * c + y * s;
        p[1] = -x * s + y * c;
        p[2] = z;
    }
    result[X] = p[0];
    result[Y] = p[1];
    result[Z] = p[2];
    return RTNORM;
}
