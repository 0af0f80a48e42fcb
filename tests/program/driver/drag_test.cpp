// The insertion point drag and the object snaps behind it.
//
// Snap geometry is tested on its own (platform/drawing/osnap.h); the drag itself is
// played through the stand-in host further below.
#include <gtest/gtest.h>

#include <cmath>

#include "driver/dialogs.h"
#include "driver/run.h"
#include "platform/drawing/osnap.h"
#include "platform/session/screen.h"
#include "platform/session/session.h"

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

// ---- The drag, played through the stand-in host ---------------------------

namespace {

void startWith(const std::vector<std::string> &lines,
               const std::vector<std::pair<std::string, std::string>> &vars = {}) {
    platform::SessionOptions o;
    o.scriptLines = lines;
    o.setVars = vars;
    ASSERT_TRUE(platform::startSession(o));
    platform::clearScreen();
    beginCommand();
}

void addLine(double x1, double y1, double x2, double y2) {
    ads_point a = {x1, y1, 0}, b = {x2, y2, 0};
    struct resbuf *list = ads_buildlist(RTDXF0, "LINE", 8, "0", 10, a, 11, b, RTNONE);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(ads_entmake(list), RTNORM);
    ads_relrb(list);
}

struct DragResult {
    int status;
    double x, y, z;
};

DragResult drag() {
    ads_point p = {7, 7, 7};
    int status = dragInsertionPoint("Insertion point: ", p);
    return {status, p[0], p[1], p[2]};
}

const std::string &said() { return platform::transcript(); }

} // namespace

TEST(Drag, OutlineShapeAndXorInk) {
    startWith({});
    ads_point p = {10, 20, 5};
    drawPlotOutline(p, 4, 6, 256, 0.5);
    EXPECT_EQ(p[2], 0);   // the corner's z is set to 0
    const auto &v = platform::shownVectors();
    ASSERT_EQ(v.size(), 8u);   // aperture box, then bottom, right, two diagonals
    auto is = [](const platform::ScreenVector &s, double x1, double y1, double x2, double y2) {
        return s.from[0] == x1 && s.from[1] == y1 && s.to[0] == x2 && s.to[1] == y2 &&
               s.color == 256;
    };
    EXPECT_TRUE(is(v[0], 9.5, 20.5, 9.5, 19.5));
    EXPECT_TRUE(is(v[4], 10, 16, 16, 16));   // bottom edge
    EXPECT_TRUE(is(v[5], 16, 16, 16, 20));   // right edge
    EXPECT_TRUE(is(v[6], 16, 20, 10, 16));   // upper right to lower left
    EXPECT_TRUE(is(v[7], 10, 20, 16, 16));   // upper left to lower right
    drawPlotOutline(p, 4, 6, 256, 0.5);
    EXPECT_TRUE(platform::shownVectors().empty());
}

TEST(Drag, MovesRedrawOnlyOnChange) {
    startWith({"> move 1,1", "> move 1,1", "> move 2,2", "> move 2,2", "> pick 2,2"});
    DragResult r = drag();
    EXPECT_EQ(r.status, RTNORM);
    EXPECT_EQ(r.x, 2);
    EXPECT_EQ(r.y, 2);
    // One outline is two grvecs calls (aperture box and outline): shown at
    // 1,1; moved to 2,2 (removed and drawn); removed at the pick.
    EXPECT_EQ(platform::grvecsCalls(), 8);
    EXPECT_TRUE(platform::shownVectors().empty());
    EXPECT_NE(said().find("Insertion point: "), std::string::npos);
}

TEST(Drag, EveryWayOutLeavesTheScreenClean) {
    const std::vector<std::vector<std::string>> exits = {
        {"> move 1,1", "> key ESC"},
        {"> move 1,1", "> cancel"},
        {"> move 1,1"},   // the input ends
        {"> move 1,1", "3,4"},
        {"> move 1,1", "> pick 5,5"},
        {"> move 1,1", "> press accept"},   // no dialog open: the prompt fails
    };
    const int want[] = {RTCAN, RTCAN, RTCAN, RTNORM, RTNORM, RTERROR};
    for (size_t i = 0; i < exits.size(); ++i) {
        startWith(exits[i]);
        EXPECT_EQ(drag().status, want[i]) << i;
        EXPECT_TRUE(platform::shownVectors().empty()) << i;
        EXPECT_GT(platform::grvecsCalls(), 0) << i;
    }
}

TEST(Drag, TypedPoints) {
    startWith({"2,3"});
    DragResult r = drag();
    EXPECT_EQ(r.status, RTNORM);
    EXPECT_EQ(r.x, 2);
    EXPECT_EQ(r.y, 3);
    EXPECT_EQ(r.z, 7);   // z unchanged
    startWith({"2,3,4"});
    r = drag();
    EXPECT_EQ(r.x, 2);
    EXPECT_EQ(r.y, 3);
    EXPECT_EQ(r.z, 4);
    // In the drawing's units: architectural feet and inches.
    startWith({"1'6,2'"}, {{"LUNITS", "4"}});
    r = drag();
    EXPECT_EQ(r.x, 18);
    EXPECT_EQ(r.y, 24);
    // Space ends the typed point too.
    startWith({"> key 5", "> key ,", "> key 6", "> key SPACE"});
    r = drag();
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.y, 6);
}

TEST(Drag, BackspaceShowsTheLineAgain) {
    startWith({"> key 1", "> key 2", "> key BACKSPACE", "> key ,", "> key 4", "> key ENTER"});
    DragResult r = drag();
    EXPECT_EQ(r.status, RTNORM);
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.y, 4);
    EXPECT_NE(said().find("Insertion point: 12\nInsertion point: 1,4"), std::string::npos)
        << said();
}

TEST(Drag, TypedSnapThenPick) {
    startWith({"end", "> pick 9.8,0.1"});
    addLine(0, 0, 10, 0);
    DragResult r = drag();
    EXPECT_EQ(r.status, RTNORM);
    EXPECT_DOUBLE_EQ(r.x, 10);
    EXPECT_DOUBLE_EQ(r.y, 0);
    EXPECT_NE(said().find("\nof/to:"), std::string::npos);

    // Nothing in the aperture: the running snaps apply (none here: the pick).
    startWith({"end", "> pick 5,5"});
    addLine(0, 0, 10, 0);
    r = drag();
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.y, 5);
}

TEST(Drag, RunningSnaps) {
    // The aperture: 10 pixels of a 600 pixel high view 9 units high, 0.15.
    startWith({"> pick 4.9,0.1"}, {{"OSMODE", "2"}});   // mid
    addLine(0, 0, 10, 0);
    DragResult r = drag();
    EXPECT_DOUBLE_EQ(r.x, 5);
    EXPECT_DOUBLE_EQ(r.y, 0);
    startWith({"> pick 4.9,0.2"}, {{"OSMODE", "2"}});
    addLine(0, 0, 10, 0);
    r = drag();
    EXPECT_DOUBLE_EQ(r.x, 4.9);
    EXPECT_DOUBLE_EQ(r.y, 0.2);
    startWith({"> pick 4.9,0.2"}, {{"OSMODE", "2"}, {"APERTURE", "20"}});
    addLine(0, 0, 10, 0);
    r = drag();
    EXPECT_DOUBLE_EQ(r.x, 5);
    // A typed mode that finds nothing falls back to the running snaps.
    startWith({"cen", "> pick 9.9,0.1"}, {{"OSMODE", "1"}});
    addLine(0, 0, 10, 0);
    r = drag();
    EXPECT_DOUBLE_EQ(r.x, 10);
    EXPECT_DOUBLE_EQ(r.y, 0);
    // Snaps that find nothing leave the picked point.
    startWith({"> pick 3,3"}, {{"OSMODE", "1"}});
    r = drag();
    EXPECT_EQ(r.x, 3);
    EXPECT_EQ(r.y, 3);
}

TEST(Drag, LongTypedTextStopsAt255Characters) {
    std::string longText(300, '1');
    startWith({longText, "> pick 1,2"});
    DragResult r = drag();
    EXPECT_EQ(r.status, RTNORM);
    EXPECT_EQ(r.x, 1);   // 255 ones are no point and no snap mode: the pick stands
    EXPECT_EQ(r.y, 2);
    EXPECT_NE(said().find(std::string(255, '1')), std::string::npos);
    EXPECT_EQ(said().find(std::string(256, '1')), std::string::npos);
    // After the long text, a typed point still works.
    startWith({"> key 1", longText, "4,5"});
    r = drag();
    EXPECT_EQ(r.x, 4);
    EXPECT_EQ(r.y, 5);
}

TEST(Drag, SnapsInTheCurrentUcs) {
    // UCS at world (10, 0), its x axis along world y: the line's world end
    // (20, 0) is (0, -10) in the UCS, where picks and answers are.
    startWith({"> ucs 10,0 90", "end", "> pick 0.05,-9.9"});
    addLine(10, 0, 20, 0);
    DragResult r = drag();
    EXPECT_NEAR(r.x, 0, 1e-9);
    EXPECT_NEAR(r.y, -10, 1e-9);
}

// ads_osnap on what the drawing holds: arcs (angles in radians) and
// polyline segments, straight and bulged.
TEST(Drag, SnapsOnArcsAndPolylines) {
    startWith({});
    auto make = [](struct resbuf *list) {
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(ads_entmake(list), RTNORM);
        ads_relrb(list);
    };
    ads_point c = {20, 0, 0};
    make(ads_buildlist(RTDXF0, "ARC", 8, "0", 10, c, 40, 2.0, 50, 0.0, 51, M_PI / 2, RTNONE));
    // An open polyline (0,10) -> (4,10) -> (4,14), the second segment a
    // clockwise half circle (bulge -1): from (4,10) round by (2,12).
    ads_point origin = {0, 0, 0}, v1 = {0, 10, 0}, v2 = {4, 10, 0}, v3 = {4, 14, 0};
    make(ads_buildlist(RTDXF0, "POLYLINE", 8, "0", 66, 1, 10, origin, 70, 0, RTNONE));
    make(ads_buildlist(RTDXF0, "VERTEX", 8, "0", 10, v1, RTNONE));
    make(ads_buildlist(RTDXF0, "VERTEX", 8, "0", 10, v2, 42, -1.0, RTNONE));
    make(ads_buildlist(RTDXF0, "VERTEX", 8, "0", 10, v3, RTNONE));
    make(ads_buildlist(RTDXF0, "SEQEND", 8, "0", RTNONE));

    auto osnap = [](double x, double y, const char *mode, double &ox, double &oy) {
        ads_point p = {x, y, 0}, r = {0, 0, 0};
        int st = ads_osnap(p, mode, r);
        ox = r[0];
        oy = r[1];
        return st;
    };
    double x, y;
    ASSERT_EQ(osnap(21.95, 0.1, "cen", x, y), RTNORM);
    EXPECT_NEAR(x, 20, 1e-9);
    EXPECT_NEAR(y, 0, 1e-9);
    ASSERT_EQ(osnap(20.1, 1.95, "end", x, y), RTNORM);   // the arc's end at 90 degrees
    EXPECT_NEAR(x, 20, 1e-9);
    EXPECT_NEAR(y, 2, 1e-9);
    ASSERT_EQ(osnap(2.1, 10.05, "mid", x, y), RTNORM);   // the straight segment
    EXPECT_NEAR(x, 2, 1e-9);
    EXPECT_NEAR(y, 10, 1e-9);
    ASSERT_EQ(osnap(2.05, 12.1, "mid", x, y), RTNORM);
    EXPECT_NEAR(x, 2, 1e-9);
    EXPECT_NEAR(y, 12, 1e-9);
    ASSERT_EQ(osnap(2.05, 12.1, "cen", x, y), RTNORM);
    EXPECT_NEAR(x, 4, 1e-9);
    EXPECT_NEAR(y, 12, 1e-9);
    EXPECT_NE(osnap(5.95, 12, "mid", x, y), RTNORM);   // the other side of the circle
    EXPECT_NE(osnap(50, 50, "end,mid,cen,nea", x, y), RTNORM);
    EXPECT_NE(osnap(20.1, 1.95, "bogus", x, y), RTNORM);
}
