/*
 * coords.cpp - the HPGL coordinate system: the plotter-to-drawing
 * transform and the instructions that change it (IN, IP, SC, RO, PG).
 *
 * Positions are kept in plotter (or user) units relative to p1; the
 * transform shifts and scales them so that the upper-left corner of the
 * plot's extents lands on the insertion point.  No rotation, one scale.
 */
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dialogf/convert.h"
#include "driver/run.h"
#include "host/constants.h"
#include "hpgl/interp.h"
#include "hpgl/output.h"
#include "hpgl/parse.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"

namespace {

// Splits text at any of the delimiters; empty tokens are dropped.
std::vector<std::string> splitTokens(const std::string &text, const char *delimiters) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find_first_of(delimiters, i);
        if (j == std::string::npos) j = text.size();
        if (j > i) tokens.push_back(text.substr(i, j - i));
        i = j + 1;
    }
    return tokens;
}

std::string squeezed(const char *text) {
    std::vector<char> copy(text, text + std::strlen(text) + 1);
    squeezeBlanks(copy.data());
    return std::string(copy.data());
}

}  // namespace

short plotToDrawing(ads_point point) {
    HpglState &s = hpglState;
    if (s.drawingScale == 0.0 || s.printerMode == 1) return 0;
    // HP-GL/2 inside a printer file is placed on the page, not by the
    // plot's extents (which are the pages' own): plotter (0, 0) is the
    // page corner at the insertion point, and ESC%1B puts the pen at the
    // printer's cursor through this same mapping.
    if (s.plainTextFile == 1) {
        point[X] = (s.flipX ? -point[X] : point[X]) * s.drawingScale + s.insertionPoint[X];
        point[Y] = (s.flipY ? -point[Y] : point[Y]) * s.drawingScale + s.insertionPoint[Y];
        return 1;
    }
    // Without any pen-down position the extents are empty: take 0, as the
    // plot-size measure does.
    double minX = s.extMin[X] >= 1e37 ? 0.0 : s.extMin[X];
    double minY = s.extMin[Y] >= 1e37 ? 0.0 : s.extMin[Y];
    // An axis that SC's point factors turned round runs from the other
    // extent, so the plot still fills the same outline.
    if (s.flipX) {
        double maxX = s.extMax[X] <= -1e37 ? 0.0 : s.extMax[X];
        point[X] = (maxX - point[X]) * s.drawingScale + s.insertionPoint[X];
    } else {
        point[X] = (point[X] - minX) * s.drawingScale + s.insertionPoint[X];
    }
    if (s.flipY) {
        double maxY = s.extMax[Y] <= -1e37 ? 0.0 : s.extMax[Y];
        point[Y] = (maxY - point[Y]) * s.drawingScale + s.insertionPoint[Y] - s.plotHeight;
    } else {
        point[Y] = (point[Y] - minY) * s.drawingScale + s.insertionPoint[Y] - s.plotHeight;
    }
    return 1;
}

short instrIN() {
    hpglState.penDown = 0;
    hpglState.havePosition = 0;
    return 1;
}

short instrIP() {
    std::vector<std::string> tokens = splitTokens(squeezed(DupParm()), " \t,");
    HpglState &s = hpglState;
    if (tokens.empty()) {
        s.p1[X] = 0.0;
        s.p1[Y] = 0.0;
        s.p2[X] = (float)8128.0;
        s.p2[Y] = (float)10160.0;
        return 1;
    }
    if (tokens.size() == 1) return 0;
    s.p1[X] = std::atof(tokens[0].c_str());
    s.p1[Y] = std::atof(tokens[1].c_str());
    if (tokens.size() >= 4) {
        s.p2[X] = std::atof(tokens[2].c_str());
        s.p2[Y] = std::atof(tokens[3].c_str());
    }
    return 1;
}

// SC takes the whole rest of the statement: instructions written after it
// without a ";" are not executed.
short instrSC() {
    std::vector<std::string> tokens = splitTokens(squeezed(parsePtr), ",;");
    parsePtr += std::strlen(parsePtr);
    HpglState &s = hpglState;
    if (tokens.empty()) {
        s.drawingScale = userScale * 1.0 / PLOTTER_UNITS_PER_INCH;
        s.flipX = s.flipY = 0;
        return 1;
    }
    if (tokens.size() == 1) return 0;
    double v[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 4 && i < tokens.size(); ++i) v[i] = std::atof(tokens[i].c_str());
    if (tokens.size() >= 5 && std::atol(tokens[4].c_str()) == 2) {
        // Point-factor scaling: x origin, x factor, y origin, y factor.
        // A negative factor turns its axis round (groff writes a y factor
        // of -0.8467 so that y runs down the page): the scale is the mean
        // of the factors' sizes, and the axis is flipped in the transform.
        // The plain mean would be 0 there and leave every point unplaced.
        s.p1[X] = v[0];
        s.p1[Y] = v[2];
        s.flipX = v[1] < 0;
        s.flipY = v[3] < 0;
        s.drawingScale = userScale * 1.0 / PLOTTER_UNITS_PER_INCH *
                         ((std::fabs(v[1]) + std::fabs(v[3])) / (float)2.0);
        return 1;
    }
    // Range form: the ranges move the origin; one user unit is one inch.
    s.p1[X] = v[0];
    s.p2[X] = v[1];
    if (tokens.size() >= 4) {
        s.p1[Y] = v[2];
        s.p2[Y] = v[3];
    }
    s.drawingScale = userScale;
    s.flipX = s.flipY = 0;
    return 1;
}

short instrRO() { return readInt(parsePtr, hpglState.rotation); }

short instrPG() {
    if (*parsePtr >= '0' && *parsePtr <= '9') ++parsePtr;
    return 1;
}
