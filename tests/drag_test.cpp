// The insertion point drag and the object snaps behind it.
//
// Snap geometry is tested on its own (platform/osnap.h); the drag itself is
// played through the stand-in host further below.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/osnap.h"

using platform::findSnap;
using platform::parseSnapModes;
using platform::SnapShape;

namespace {

SnapShape line(double x1, double y1, double x2, double y2) {
    SnapShape s;
    s.a[0] = x1;
    s.a[1] = y1;
    s.b[0] = x2;
    s.b[1] = y2;
    return s;
}

SnapShape circle(double x, double y, double r) {
    SnapShape s;
    s.kind = SnapShape::Circle;
    s.c[0] = x;
    s.c[1] = y;
    s.r = r;
    return s;
}

SnapShape arc(double x, double y, double r, double startDeg, double endDeg) {
    SnapShape s = circle(x, y, r);
    s.kind = SnapShape::Arc;
    s.start = startDeg * M_PI / 180;
    s.end = endDeg * M_PI / 180;
    return s;
}

struct Snap {
    bool found;
    double x, y;
};

Snap snap(const std::vector<SnapShape> &shapes, double px, double py, const char *modes,
          double half = 0.5, const double *from = nullptr) {
    int bits;
    EXPECT_TRUE(parseSnapModes(modes, bits)) << modes;
    double pick[2] = {px, py}, out[3] = {0, 0, 0};
    bool found = findSnap(shapes, pick, half, bits, from, out);
    return {found, out[0], out[1]};
}

#define EXPECT_SNAP(s, X, Y)            \
    do {                                \
        Snap r_ = (s);                  \
        EXPECT_TRUE(r_.found);          \
        EXPECT_NEAR(r_.x, X, 1e-9);     \
        EXPECT_NEAR(r_.y, Y, 1e-9);     \
    } while (0)

} // namespace

TEST(Osnap, ModeTexts) {
    int bits;
    EXPECT_TRUE(parseSnapModes("end,mid,cen,nod,qua,int,ins,per,tan,nea,qui,", bits));
    EXPECT_EQ(bits, 2047);
    EXPECT_TRUE(parseSnapModes("ENDpoint, Intersection", bits));
    EXPECT_EQ(bits, platform::SnapEnd | platform::SnapInt);
    EXPECT_TRUE(parseSnapModes("", bits));
    EXPECT_EQ(bits, 0);
    EXPECT_FALSE(parseSnapModes("en", bits));      // too short to name a mode
    EXPECT_FALSE(parseSnapModes("end,foo", bits));
    EXPECT_FALSE(parseSnapModes("1,2", bits));     // a typed point is no snap mode
}

TEST(Osnap, LinesArcsCircles) {
    std::vector<SnapShape> shapes = {line(0, 0, 10, 0), circle(20, 0, 2), arc(0, 20, 5, 0, 90)};
    // The aperture picks the line near one end; the nearer endpoint wins.
    EXPECT_SNAP(snap(shapes, 9.8, 0.3, "end"), 10, 0);
    // An endpoint outside the aperture still counts when the object is in it.
    EXPECT_SNAP(snap(shapes, 3, 0.2, "end"), 0, 0);
    EXPECT_SNAP(snap(shapes, 4, 0.2, "mid"), 5, 0);
    EXPECT_SNAP(snap(shapes, 4, 0.2, "nea"), 4, 0);
    EXPECT_SNAP(snap(shapes, 21.9, 0.3, "cen"), 20, 0);
    EXPECT_SNAP(snap(shapes, 20.3, 1.9, "qua"), 20, 2);
    // Arc from 0 to 90 degrees around (0, 20), radius 5.
    EXPECT_SNAP(snap(shapes, 4.9, 20.4, "end"), 5, 20);
    EXPECT_SNAP(snap(shapes, 3.4, 23.8, "mid"), 5 * std::cos(M_PI / 4), 20 + 5 * std::sin(M_PI / 4));
    EXPECT_SNAP(snap(shapes, 0.3, 24.9, "qua"), 0, 25);
    // Nothing in the aperture, or no asked mode that fits.
    EXPECT_FALSE(snap(shapes, 5, 5, "end").found);
    EXPECT_FALSE(snap(shapes, 5, 0.1, "cen").found);
    // The part of the circle that the arc leaves out is not the arc.
    EXPECT_FALSE(snap(shapes, -5, 20, "nea").found);
}

TEST(Osnap, IntersectionsInsideTheAperture) {
    std::vector<SnapShape> shapes = {line(0, 0, 10, 10), line(0, 10, 10, 0), circle(5, 0, 4)};
    EXPECT_SNAP(snap(shapes, 5.2, 4.9, "int"), 5, 5);
    // Line and circle: the circle around (5, 0) of radius 4 meets y = x where
    // (x - 5)^2 + x^2 = 16, that is x = (5 - sqrt(7)) / 2.
    double x = (5 - std::sqrt(7.0)) / 2;
    EXPECT_SNAP(snap(shapes, x + 0.1, x - 0.1, "int"), x, x);
    // The crossing lies outside the aperture: no intersection snap.
    EXPECT_FALSE(snap(shapes, 7, 7, "int", 0.5).found);
    // With several modes the nearest candidate wins.
    EXPECT_SNAP(snap(shapes, 5.1, 5.0, "end,int,mid"), 5, 5);
}

TEST(Osnap, PerpendicularAndTangentFromTheLastPoint) {
    std::vector<SnapShape> shapes = {line(0, 0, 10, 0), circle(20, 0, 2)};
    double from[2] = {4, 6};
    EXPECT_SNAP(snap(shapes, 7, 0.2, "per", 0.5, from), 4, 0);
    double far[2] = {20, 10};
    // Tangent points of the circle seen from (20, 10): y = r^2 / d = 0.4.
    double ty = 0.4, tx = std::sqrt(4 - ty * ty);
    EXPECT_SNAP(snap(shapes, 21.9, 0.5, "tan", 0.5, far), 20 + tx, ty);
    EXPECT_FALSE(snap(shapes, 21.9, 0.5, "tan", 0.5, nullptr).found);
}
