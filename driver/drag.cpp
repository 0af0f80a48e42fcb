/*
 * drag.cpp - the insertion point, asked with the plot's outline following
 * the cursor.
 *
 * The outline is drawn with temporary vectors in XOR ink (colour 256):
 * drawing it a second time at the same place removes it, so moving it is
 * "draw at the old place, draw at the new place", and every way out of
 * the prompt draws it once more where it is shown, leaving the screen
 * clean.  The user picks a point (with the running object snaps, or a snap
 * mode typed just before), or types coordinates in the current units.
 * Points are in the current UCS; sizes in drawing units.
 */
#include <cstdio>
#include <cstring>
#include <string>

#include "driver/dialogs.h"
#include "driver/run.h"
#include "host/constants.h"

namespace {

// Longest typed text kept; further characters are refused (not echoed)
// until Backspace or Enter, since no point or snap mode is that long.
const size_t kMaxTyped = 255;

void copyPoint(const ads_point from, ads_point to) {
    to[X] = from[X];
    to[Y] = from[Y];
    to[Z] = from[Z];
}

} // namespace

void drawApertureBox(const ads_point point, double halfSize, short colour) {
    double x = point[X], y = point[Y], s = halfSize;
    ads_point a = {x - s, y + s, 0}, b = {x - s, y - s, 0}, c = {x + s, y - s, 0},
              d = {x + s, y + s, 0};
    struct resbuf *list = ads_buildlist(RTSHORT, colour, RTPOINT, a, RTPOINT, b, RTPOINT, b,
                                        RTPOINT, c, RTPOINT, c, RTPOINT, d, RTPOINT, d, RTPOINT,
                                        a, RTNONE);
    if (!list)
        return;
    ads_grvecs(list, nullptr);
    ads_relrb(list);
}

void drawPlotOutline(ads_point corner, double height, double width, short colour,
                     double halfSize) {
    drawApertureBox(corner, halfSize, 256);
    corner[Z] = 0;
    double x = corner[X], y = corner[Y];
    ads_point q1 = {x, y - height, 0}, q2 = {x + width, y, 0}, q3 = {x + width, y - height, 0};
    // Bottom edge, right edge and both diagonals; the crosshairs at the
    // corner stand for the top and left edges.
    struct resbuf *list = ads_buildlist(RTSHORT, colour, RTPOINT, q1, RTPOINT, q3, RTPOINT, q3,
                                        RTPOINT, q2, RTPOINT, q2, RTPOINT, q1, RTPOINT, corner,
                                        RTPOINT, q3, RTNONE);
    if (!list)
        return;
    ads_grvecs(list, nullptr);
    ads_relrb(list);
}

short parseTypedPoint(char *text, ads_point result) {
    char *pieces[3] = {nullptr, nullptr, nullptr};
    int n = 0;
    char *p = text;
    while (n < 3) {
        pieces[n++] = p;
        char *comma = std::strchr(p, ',');
        if (!comma)
            break;
        *comma = '\0';
        p = comma + 1;
    }
    for (int i = 0; i < 2; ++i) {
        ads_real v;
        if (i >= n || ads_distof(pieces[i], -1, &v) != RTNORM)
            return 0;
        result[i] = v;
    }
    ads_real z;
    if (n == 3 && ads_distof(pieces[2], -1, &z) == RTNORM)
        result[Z] = z;
    return 1;
}

void applyRunningSnaps(ads_point result, const ads_point picked) {
    short osmode = 0;
    getVarShort("OSMODE", osmode);
    if (osmode == 0)
        copyPoint(picked, result);
    static const struct {
        short bit;
        const char *mode;
    } kModes[] = {
        {1, "end,"}, {2, "mid,"}, {4, "cen,"}, {8, "nod,"}, {16, "qua,"}, {32, "int,"},
        {64, "ins,"}, {128, "per,"}, {256, "tan,"}, {512, "nea,"}, {1024, "qui,"},
    };
    std::string modes;
    for (const auto &m : kModes)
        if (osmode & m.bit)
            modes += m.mode;
    if (ads_osnap(picked, modes.c_str(), result) != RTNORM)
        copyPoint(picked, result);
}

short dragInsertionPoint(const char *prompt, ads_point result) {
    short aperture = 10;
    double viewSize = 0;
    ads_point screen = {0, 0, 0};
    getVarShort("APERTURE", aperture);
    getVarReal("VIEWSIZE", viewSize);
    getVarPoint("SCREENSIZE", screen);
    double halfSize = screen[Y] > 0 ? aperture * (viewSize / screen[Y]) : 0;

    ads_prompt(prompt);
    double height = 0, width = 0;
    measurePlot(height, width);

    char typed[kMaxTyped + 1] = "";
    size_t typedLen = 0;
    std::string snapOverride;
    ads_point last = {0, 0, 0};
    bool shown = false;
    auto removeOutline = [&] {
        if (shown) {
            ads_point at;
            copyPoint(last, at);
            drawPlotOutline(at, height, width, 256, halfSize);
            shown = false;
        }
    };

    for (;;) {
        int type = 0;
        struct resbuf input;
        input.rbnext = nullptr;
        int status = ads_grread(5, &type, &input);
        if (status != RTNORM) {
            removeOutline();
            return short(status);
        }
        switch (type) {
        case 2: {
            int c = input.resval.rint;
            if (c == ESC) {
                removeOutline();
                return RTCAN;
            }
            if (c == 8) {
                if (typedLen > 0) {
                    typed[--typedLen] = '\0';
                    std::string line = std::string("\n") + prompt + typed;
                    ads_prompt(line.c_str());
                }
            } else if ((c == 13 || c == 32) && typedLen == 0 && snapOverride.empty()) {
                // Enter alone takes the prompt's default (the caller's).
                removeOutline();
                return RTNONE;
            } else if (c == 13 || c == 32) {
                char work[kMaxTyped + 1];
                std::memcpy(work, typed, typedLen + 1);
                if (parseTypedPoint(work, result)) {
                    removeOutline();
                    return RTNORM;
                }
                ads_prompt("\nof/to:");
                snapOverride.assign(typed, typedLen);
                typedLen = 0;
                typed[0] = '\0';
            } else if (c > 0 && c < 256 && typedLen < kMaxTyped) {
                typed[typedLen++] = char(c);
                typed[typedLen] = '\0';
                char echo[2] = {char(c), '\0'};
                ads_prompt(echo);
            }
            break;
        }
        case 3: {
            removeOutline();
            ads_point picked;
            copyPoint(input.resval.rpoint, picked);
            if (snapOverride.empty()) {
                applyRunningSnaps(result, picked);
            } else {
                ads_point snapped;
                if (ads_osnap(picked, snapOverride.c_str(), snapped) == RTNORM)
                    copyPoint(snapped, result);
                else
                    applyRunningSnaps(result, picked);
            }
            return RTNORM;
        }
        case 5: {
            const double *pos = input.resval.rpoint;
            if (!shown || std::memcmp(pos, last, sizeof last) != 0) {
                removeOutline();
                copyPoint(pos, last);
                ads_point at;
                copyPoint(pos, at);
                drawPlotOutline(at, height, width, 256, halfSize);
                shown = true;
            }
            break;
        }
        default:
            break;
        }
    }
}
