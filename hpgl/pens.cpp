/*
 * pens.cpp - pens and layers: SP puts every later entity on the layer
 * "PEN_<n>", made on first use with the pen's colour; PW/PT set the
 * polyline width (in millimetres, or after WU1 in percent of the P1-P2
 * diagonal); PC gives a pen a colour of its own, which what it draws
 * takes as the entity's colour (the nearest of the host's palette, and the
 * true colour), while its layer stays the pen's; CR sets the range PC's
 * numbers are read in; LT, NP and EC are read and kept or dropped.
 */
#include <bitset>
#include <cmath>
#include <cstdio>

#include "dialogf/emit.h"
#include "driver/run.h"
#include "host/constants.h"
#include "hpgl/interp.h"
#include "hpgl/output.h"
#include "hpgl/parse.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"
#include "printer/pcl.h"

namespace {

// Pens whose layer is known to exist in this command: the table is asked
// once per pen, not at every SP.
std::bitset<256> penLayerKnown;

}  // namespace

void resetPenLayerCache() { penLayerKnown.reset(); }

bool penInk(short &colour, long &rgb) {
    const HpglState &s = hpglState;
    long ink = s.penInk[(unsigned char)s.pen];
    if (ink == 0) return false;
    rgb = ink - 1;
    unsigned char r = (unsigned char)(rgb >> 16), g = (unsigned char)(rgb >> 8), b = (unsigned char)rgb;
    colour = nearestAci(r, g, b);
    // Black ink is colour 7 (black on paper), white ink the palette's white.
    if (colour == 256) colour = 7;
    if (colour == 0) colour = 255;
    return true;
}

void applyPenInk() {
    short colour;
    long rgb;
    if (penInk(colour, rgb)) setInkColour(colour, rgb);
    else setInkColour(NO_COLOUR, -1);
}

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
    applyPenInk();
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

// PC pen,r,g,b: the pen's colour, each number read in CR's range; PC pen:
// the pen's own colour again; PC alone: every pen's.
short instrPC() {
    HpglState &s = hpglState;
    double v[4];
    int n = 0;
    while (n < 4 && readReal(parsePtr, v[n])) ++n;
    if (n == 0) {
        for (long &ink : s.penInk) ink = 0;
    } else if (!(v[0] >= 0 && v[0] < 256)) {
        return 1;
    } else if (n < 4) {
        s.penInk[(int)v[0]] = 0;
    } else {
        long rgb = 0;
        for (int c = 0; c < 3; c++) {
            double black = s.colourRange[2 * c], white = s.colourRange[2 * c + 1];
            double t = white != black ? (v[1 + c] - black) / (white - black) : 0.0;
            if (!(t >= 0)) t = 0;   // NaN too
            if (t > 1) t = 1;
            rgb = rgb << 8 | (long)std::lround(t * 255);
        }
        s.penInk[(int)v[0]] = rgb + 1;
    }
    applyPenInk();
    return 1;
}

// CR: the numbers PC takes for black and white of red, green and blue;
// CR alone: 0 to 255 each.
short instrCR() {
    HpglState &s = hpglState;
    double v[6];
    int n = 0;
    while (n < 6 && readReal(parsePtr, v[n])) ++n;
    if (n == 0) {
        for (int c = 0; c < 3; c++) s.colourRange[2 * c] = 0, s.colourRange[2 * c + 1] = 255;
    } else if (n == 6) {
        for (int k = 0; k < 6; k++)
            if (!std::isfinite(v[k])) return 1;
        for (int k = 0; k < 6; k++) s.colourRange[k] = v[k];
    }
    return 1;
}

short instrEC() {
    short v;
    return readInt(parsePtr, v);
}
