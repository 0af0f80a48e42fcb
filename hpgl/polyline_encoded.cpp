/*
 * polyline_encoded.cpp - the polyline-encoded instruction PE and its
 * number decoder.
 *
 * Coordinates read are user units; penPos is the plot frame, drawPos the
 * drawing frame (state.h).
 */
#include <cmath>
#include <cstdint>
#include <cstring>

#include "driver/run.h"
#include "host/constants.h"
#include "hpgl/interp.h"
#include "hpgl/output.h"
#include "hpgl/parse.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"

// One encoded number at parsePtr: digits least significant first, the
// last one from the terminal range; bit 0 of the value is the sign.  The
// value wraps at 32 bits as the plotter's arithmetic does.
short decodePeNumber(double &out, short fractionBits, short base) {
    const unsigned terminal = base == 32 ? 95u : 191u;
    uint32_t value = 0, weight = 1;
    for (;;) {
        unsigned c = (unsigned char)*parsePtr;
        if (c == 0 && moreEncodedData()) continue;   // a long run is read a chunk at a time
        if (c < 63) return 0;
        ++parsePtr;
        bool last = c >= terminal;
        uint32_t digit = last ? c - terminal : c - 63u;
        value += digit * weight;
        weight *= (uint32_t)base;
        if (last) break;
    }
    // The 32-bit value as a signed number, then an arithmetic shift.
    int64_t signedValue = value >= 0x80000000u ? (int64_t)value - 0x100000000LL : (int64_t)value;
    bool negative = (value & 1u) != 0;
    int64_t magnitude = (signedValue - (signedValue & 1)) / 2;
    double v = negative ? -(double)magnitude : (double)magnitude;
    if (fractionBits > 0) v /= std::ldexp(1.0, fractionBits);
    out = v;
    return 1;
}

namespace {

// One encoded number at p, when all of it is there: p moves past it.
// false (p where it was) at a byte below the digits' range, the end of
// what has been read included.  The value as decodePeNumber gives it, with
// divisor 2^fractionBits.
inline bool decodeWhole(const unsigned char *&p, unsigned terminal, uint32_t base, double divisor,
                        bool fraction, double &out) {
    const unsigned char *q = p;
    uint32_t value = 0, weight = 1;
    for (;;) {
        unsigned c = *q;
        if (c < 63) return false;
        ++q;
        bool last = c >= terminal;
        uint32_t digit = last ? c - terminal : c - 63u;
        value += digit * weight;
        weight *= base;
        if (last) break;
    }
    int64_t signedValue = value >= 0x80000000u ? (int64_t)value - 0x100000000LL : (int64_t)value;
    int64_t magnitude = (signedValue - (signedValue & 1)) / 2;
    // The sign bit set for a negative number (the negation, without a
    // branch that the signs of a curve's steps would make unpredictable).
    double v = (double)magnitude;
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits ^= (uint64_t)(value & 1u) << 63;
    std::memcpy(&v, &bits, sizeof bits);
    if (fraction) v /= divisor;
    out = v;
    p = q;
    return true;
}

}  // namespace

short decodePeInt(short &out, short base) {
    double v;
    if (!decodePeNumber(v, 0, base)) return 0;
    out = (short)(uint16_t)(uint32_t)(int64_t)std::trunc(v);
    return 1;
}

// PE: runs of encoded pairs become open polylines through the polygon
// hook; coordinates are relative unless "=" precedes them.  The data may
// run over line feeds up to its ";": the statement reader has carried the
// statement on that far (its row in the instruction table says so).
short instrPE() {
    HpglState &s = hpglState;
    short keepRelative = s.relative, keepPenDown = s.penDown;
    s.relative = 1;
    s.penDown = 1;
    short base = 64, fractionBits = 0;
    double divisor = 1.0;   // 2^fractionBits
    // In polygon mode (PM0) the points go to the polygon buffer, as PD's
    // do, for FP and EP to fill and edge; "<" starts a sub-polygon there.
    const bool polygon = s.inPolygonMode == 1;
    if (!polygon) {
        flushPendingPolygon();
        polyClear();
    }
    const bool limits = inLimitsPass();
    // The drawing pass makes each run's POLYLINE as its points arrive
    // (they are not gathered in the polygon buffer, a node per point).
    bool moved = false;   // a point was taken: drawPos follows the last one
    PlotPoint plot = {0.0, 0.0, 0.0};
    auto endRun = [&]() {
        if (polygon) return;
        if (limits) {
            polygonSink(0);
            polyClear();
        } else {
            encodedRunEnd();
        }
    };
    for (;;) {
        unsigned raw = (unsigned char)*parsePtr;
        if (raw == 0) {
            if (moreEncodedData()) continue;
            break;
        }
        unsigned c = raw & 0x7Fu;
        if (c == 0 || c == ';' || raw == (unsigned char)ESC) break;
        if (c == '7') {
            base = 32;
            ++parsePtr;
        } else if (c == ':') {
            ++parsePtr;
            decodePeInt(s.pen, base);
        } else if (c == '<') {
            s.penDown = 0;
            ++parsePtr;
            endRun();
        } else if (c == '=') {
            s.relative = 0;
            ++parsePtr;
        } else if (c == '>') {
            ++parsePtr;
            decodePeInt(fractionBits, base);
            divisor = fractionBits > 0 ? std::ldexp(1.0, fractionBits) : 1.0;
        } else {
            // The pair read where it lies; where the data read so far ends
            // inside it (or is not a pair), the number reader reads it.
            double x, y;
            const unsigned char *at = reinterpret_cast<const unsigned char *>(parsePtr);
            const unsigned terminal = base == 32 ? 95u : 191u;
            if (decodeWhole(at, terminal, (uint32_t)base, divisor, fractionBits > 0, x) &&
                decodeWhole(at, terminal, (uint32_t)base, divisor, fractionBits > 0, y)) {
                parsePtr = reinterpret_cast<char *>(const_cast<unsigned char *>(at));
            } else if (!decodePeNumber(x, fractionBits, base) || !decodePeNumber(y, fractionBits, base)) {
                reportError("PE - decoding point");
                break;
            }
            ads_point p = {x, y, 0.0};
            if (polygon) {
                PlotPoint at;
                if (takePosition(p, at)) {
                    polyAdd(at, s.penDown);
                    if (!limits) {
                        plot[X] = at[X];
                        plot[Y] = at[Y];
                        plot[Z] = at[Z];
                        moved = true;
                    }
                }
            } else if (limits) {
                // Every encoded point is a polyline vertex, the first one
                // of a run (after "<") too: it widens the extents whether
                // or not the pen was down and inside the window.
                PlotPoint at;
                movePenToUser(x, y, 0.0, at);
                widenExtentsBy(at);
            } else {
                movePenToUser(x, y, 0.0, plot);
                encodedRunPoint({plot[X], plot[Y], plot[Z]});
                moved = true;
            }
            s.havePosition = 1;
            s.penDown = 1;
            s.relative = 1;
        }
    }
    endRun();
    if (moved) {
        ads_point_set(plot, s.drawPos);
        plotToDrawing(s.drawPos);
    }
    s.relative = keepRelative;
    s.penDown = keepPenDown;
    return 1;
}
