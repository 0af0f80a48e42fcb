/*
 * units_ads.cpp - ads_rtos and ads_distof: the host operations over the
 * formats of units.cpp, in the current LUNITS and LUPREC when the caller
 * passes -1.
 */
#include <cstring>
#include <string>

#include "host/ads.h"
#include "platform/session/session.h"
#include "platform/drawing/units.h"

namespace {

// -1: the drawing's LUNITS; 1..5 as asked; anything else is no mode (0).
int unitsMode(int units) {
    if (units == -1) {
        units = platform::sysShort("LUNITS", 2);
        return units >= 1 && units <= 5 ? units : 2;
    }
    return units >= 1 && units <= 5 ? units : 0;
}

} // namespace

extern "C" int ads_rtos(ads_real value, int units, int precision, char *result) {
    if (!result)
        return RTERROR;
    units = unitsMode(units);
    if (units == 0)
        return RTERROR;
    if (precision < 0)
        precision = platform::sysShort("LUPREC", 4);
    std::string text;
    if (!platform::formatDistance(value, units, precision, text))
        return RTERROR;
    std::memcpy(result, text.c_str(), text.size() + 1);
    return RTNORM;
}

extern "C" int ads_distof(const char *text, int units, ads_real *result) {
    if (!text || !result)
        return RTERROR;
    double v;
    units = unitsMode(units);
    if (units == 0 || !platform::readDistance(text, units, v))
        return RTERROR;
    *result = v;
    return RTNORM;
}
