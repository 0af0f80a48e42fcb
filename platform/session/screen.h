/*
 * screen.h - the stand-in host's screen: the temporary vectors that
 * ads_grvecs draws over the drawing, and the pointer and keyboard input
 * that ads_grread hands out.
 *
 * Vectors are kept as drawn (current UCS coordinates).  Colour 256 is XOR
 * ink: drawing a vector that is already shown in XOR ink removes it, so
 * drawing the same list twice leaves the screen as it was.  Any other
 * colour paints over the screen and stays until clearScreen.
 */
#ifndef MERAVI_PLATFORM_SCREEN_H
#define MERAVI_PLATFORM_SCREEN_H

#include <vector>

namespace platform {

struct ScreenVector {
    double from[3];
    double to[3];
    int color;
};

// The vectors shown now, oldest first.
const std::vector<ScreenVector> &shownVectors();
// Number of ads_grvecs calls since the last clearScreen (tests count redraws).
long grvecsCalls();
// Blanks the temporary vectors (a redraw) and forgets any keys still
// waiting from a typed token.
void clearScreen();

} // namespace platform

#endif
