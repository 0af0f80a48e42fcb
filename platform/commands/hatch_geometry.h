/*
 * hatch_geometry.h - what the HATCH command computes, as pure functions:
 * hatch patterns (the .pat file format), the line families a pattern
 * makes at a scale and angle, and the clipping of those families to a
 * set of closed boundaries by the even-odd rule.
 *
 * Everything here is in drawing units, world x, y; angles in radians.
 * The command (hatch.cpp) reads its answers, gathers the boundaries from
 * the selected entities and turns the result into block entities.
 *
 * Clipping is a scanline sweep per line family: the boundary is turned
 * into the family's own frame (u along the lines, v across them), its
 * edges are sorted by their lowest v, and the lines are visited in order
 * of rising v with an active edge list, so one hatch costs
 * O((E + L) log E + output) for E edges and L lines, never E * L.
 */
#ifndef MERAVI_PLATFORM_HATCH_GEOMETRY_H
#define MERAVI_PLATFORM_HATCH_GEOMETRY_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
namespace hatch {

struct Vec2 {
    double x = 0, y = 0;
};

// A closed loop of vertices (drawing units); the closing edge from the
// last vertex back to the first is implied.
typedef std::vector<Vec2> Loop;

struct Circle {
    Vec2 center;       // drawing units
    double radius = 0;
};

// What is hatched: every loop and circle together, by the even-odd rule
// (a point is inside when a ray from it crosses the boundaries an odd
// number of times), so islands come out as holes.
struct Boundary {
    std::vector<Loop> loops;
    std::vector<Circle> circles;
};

// One line of a pattern definition, as a .pat file writes it:
//   angle, x-origin, y-origin, delta-x, delta-y [, dash1, dash2 ...]
// The lines of the family pass through the origin at the angle; each next
// line is shifted by delta-x along the line and delta-y across it.  A
// positive dash is drawn, a negative one is a gap, a dash of 0 is a dot.
struct PatternLine {
    double angle = 0;            // degrees, in the pattern file; radians after familiesFor
    double originX = 0, originY = 0;
    double deltaX = 0, deltaY = 0;
    std::vector<double> dashes;  // empty: a continuous line
};

struct Pattern {
    std::string name;            // upper case
    std::string description;
    std::vector<PatternLine> lines;
};

// Reads the text of a .pat file.  Comment lines start with ";", a pattern
// starts with "*NAME[, description]" and holds one or more descriptor
// lines.  A pattern with a bad line is left out and a message naming the
// line number is added to problems; the other patterns are kept.
std::vector<Pattern> parsePatternFile(const std::string &text, std::vector<std::string> &problems);

// The pattern of that name (case-insensitive), or null.
const Pattern *findPattern(const std::vector<Pattern> &patterns, const std::string &name);

// One family of parallel lines, ready to clip: world angle, a point a line
// of the family passes through, and the step between lines in the
// family's frame.
struct Family {
    double angle = 0;            // radians, world
    Vec2 origin;                 // drawing units
    double deltaU = 0;           // shift along the line from one line to the next
    double deltaV = 0;           // distance between lines, > 0
    std::vector<double> dashes;  // drawing units; empty: continuous
};

// The families of a predefined pattern at a scale and an extra rotation
// (radians) about base (the hatch origin).
std::vector<Family> familiesFor(const Pattern &pattern, double scale, double angle, Vec2 base);
// The families of a user-defined hatch: lines at angle (radians) spaced by
// spacing, and a second family at angle + 90 degrees for a double hatch.
std::vector<Family> userFamilies(double angle, double spacing, bool doubleHatch, Vec2 base);

struct Segment {
    Vec2 a, b;
};

struct HatchResult {
    std::vector<Segment> lines;   // dashes and continuous pieces
    std::vector<Vec2> dots;       // dashes of length 0
    std::vector<std::array<Vec2, 4>> solids;   // a solid fill: corners in outline order
};

// A solid fill of the boundary (even-odd): trapezoids between the y levels
// of the vertices (and of edges crossing each other), each four corners in
// outline order.  Circles are taken as loops of circleVertices.
std::vector<std::array<Vec2, 4>> solidStrips(const Boundary &boundary, int circleVertices);

// Bounds that keep one hatch from running away: the number of pattern
// lines that cross the boundary's extent, the number of entities made, and
// the number of line-edge crossings worked out (a boundary that runs back
// over itself can be crossed many times and still bound nothing).
struct HatchLimits {
    size_t maxLines = 1000000;
    size_t maxOutput = 1000000;
    size_t maxCrossings = 50000000;
    // Entities the conversion may still make (its work budget): a hatch
    // that needs more stops before it stores them.
    size_t budget = SIZE_MAX;
};

enum class HatchStatus {
    Ok,
    Empty,      // no usable boundary (no loop of 3 or more vertices, no circle)
    TooDense,   // the limits would be exceeded: nothing is made
    BadInput,   // a non-finite coordinate, a spacing not above 0
    OverBudget, // more entities than the budget has left: nothing is made
};

// Clips the families to the boundary.  On anything but Ok the result is
// empty.
HatchStatus computeHatch(const Boundary &boundary, const std::vector<Family> &families,
                         const HatchLimits &limits, HatchResult &out);

// Even-odd test of a point against a boundary (used by the tests and by
// whoever needs to ask what a hatch covers).
bool insideBoundary(const Boundary &boundary, Vec2 p);

// A circle as a closed loop of n vertices (for saving it as a polygon loop).
Loop circleLoop(const Circle &c, int n);

} // namespace hatch
} // namespace platform

#endif
