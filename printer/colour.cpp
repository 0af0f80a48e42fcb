/*
 * colour.cpp - the colours of printed pixels in the drawing: the host's
 * palette of 255 numbered colours (ACI) and the number nearest to an RGB
 * colour.  White is paper and is not drawn; black stays BYLAYER, the ink
 * of the layer, as the monochrome pages have always been.
 *
 * The palette is the one the host publishes (host/palette.h).
 */
#include "printer/pcl.h"
#include "host/palette.h"

short nearestAci(unsigned char r, unsigned char g, unsigned char b) {
    // Distances weighted as the eye sees them (red 3, green 4, blue 2).
    auto distance = [&](int r2, int g2, int b2) {
        long dr = r - r2, dg = g - g2, db = b - b2;
        return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    };
    long best = distance(255, 255, 255);
    short number = 0;   // paper
    long black = distance(0, 0, 0);
    if (black < best) {
        best = black;
        number = 256;
    }
    for (int i = 1; i < 255; ++i) {
        if (i == 7) continue;   // white on screen, black on paper: the two above
        long d = distance(ACI_RGB[i][0], ACI_RGB[i][1], ACI_RGB[i][2]);
        if (d < best) {
            best = d;
            number = (short)i;
        }
    }
    return number;
}
