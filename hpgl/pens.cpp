/*
 * pens.cpp - pens and layers: SP puts every later entity on the layer
 * "PEN_<n>", made on first use with the pen's colour; PW/PT set the
 * polyline width (in millimetres, or after WU1 in percent of the P1-P2
 * diagonal); LT, NP, PC and EC are read and kept or dropped.
 */
#include <bitset>
#include <cmath>
#include <cstdio>

#include "driver/run.h"
#include "host/constants.h"
#include "hpgl/interp.h"
#include "hpgl/output.h"
#include "hpgl/parse.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"

namespace {

// Pens whose layer is known to exist in this command: the table is asked
// once per pen, not at every SP.
std::bitset<256> penLayerKnown;

}  // namespace

void resetPenLayerCache() { penLayerKnown.reset(); }

short penColor() {
    short pen = hpglState.pen;
    if (pen >= 0 && pen < 8) return hpglState.penColors[pen];
    return pen;
}

short instrSP() {
    HpglState &s = hpglState;
    short number = 1;
    readInt(parsePtr, number);
    s.pen = (short)(number & 0xFF);
    std::snprintf(s.layer, sizeof s.layer, "PEN_%d", s.pen);
    if (!penLayerKnown.test((size_t)s.pen)) {
        if (!tableHasSymbol("LAYER", s.layer)) {
            ads_command(RTSTR, "._LAYER", RTSTR, "N", RTSTR, s.layer, RTSTR, "C", RTSHORT,
                        (int)penColor(), RTSTR, s.layer, RTSTR, "", RTNONE);
        }
        penLayerKnown.set((size_t)s.pen);
    }
    return 1;
}

// PW and PT: the width in plotted millimetres.
short instrPW() {
    HpglState &s = hpglState;
    double w;
    if (!readReal(parsePtr, w)) return 0;
    if (s.widthRelative) {
        // Percent of the P1-P2 diagonal (plotter units on the paper).
        double diagonal = std::hypot(s.p2[X] - s.p1[X], s.p2[Y] - s.p1[Y]);
        s.penWidth = userScale * (w / 100.0 * diagonal) / PLOTTER_UNITS_PER_INCH;
    } else {
        s.penWidth = userScale * w / 25.4;
    }
    return 1;
}

// WU 0 (or none): PW in millimetres; WU 1: in percent of the P1-P2
// diagonal.
short instrWU() {
    short mode = 0;
    if (!readInt(parsePtr, mode)) mode = 0;
    hpglState.widthRelative = mode == 1 ? 1 : 0;
    return 1;
}

short instrNP() {
    short v;
    return readInt(parsePtr, v);
}

short instrPC() {
    short v;
    if (readInt(parsePtr, v) && readInt(parsePtr, v) && readInt(parsePtr, v)) readInt(parsePtr, v);
    return 1;
}

short instrEC() {
    short v;
    return readInt(parsePtr, v);
}
