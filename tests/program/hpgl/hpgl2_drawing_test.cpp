// Line types, Béziers, three-point arcs, wedges, the input window, symbol
// mode, ticks, label origins, solid strips and joined paths, against
// numbers worked out from the HP-GL/2 rules.  The conversions run at
// 1016 drawing units per plotted inch, so a drawing unit is a plotter
// unit; points are compared after plotToDrawing of the plotter point.
#include <gtest/gtest.h>

#include <cstdlib>

#include <cmath>
#include <string>
#include <vector>

#include "driver/run.h"
#include "hpgl/output.h"
#include "hpgl/plot_settings.h"
#include "hpgl/state.h"
#include "platform/drawing/database.h"
#include "platform/drawing/extents.h"
#include "platform/session/session.h"
#include "tests/harness/hpgl_harness.h"

namespace {

const double kPi = 3.14159265358979323846;

using hpgltest::entities;
using hpgltest::plotterUnits;

// Converts with the settings given switched on.
std::string convertWith(const std::string &hpgl, bool joinLines = false, bool solidFills = false,
                        hpgltest::Options o = plotterUnits(), bool hpglLinetypeNames = false) {
    std::string path = hpgltest::writeTemp(hpgl);
    hpgltest::startConversion(path, o);
    settings.joinLines = joinLines ? 1 : 0;
    settings.solidFills = solidFills ? 1 : 0;
    settings.hpglLinetypeNames = hpglLinetypeNames ? 1 : 0;
    platform::playInput();
    std::remove(path.c_str());
    return hpgltest::trace();
}

// Where a plot-frame point landed in the drawing of the last conversion.
std::vector<double> at(double x, double y) {
    ads_point p = {x, y, 0.0};
    plotToDrawing(p);
    return {p[X], p[Y]};
}

std::vector<double> point(uint32_t rec, int code) {
    auto g = platform::drawing().find(rec, code);
    return g ? std::vector<double>{g->v[0], g->v[1]} : std::vector<double>{NAN, NAN};
}

// The vertices of the n-th POLYLINE, with their bulges.
struct Vertex {
    double x, y, bulge;
};
std::vector<Vertex> polylineVertices(size_t n) {
    const platform::Drawing &d = platform::drawing();
    std::vector<Vertex> out;
    size_t seen = 0;
    bool inside = false;
    for (uint32_t rec : d.modelSpace) {
        if (d.records[rec].erased) continue;
        std::string t = d.typeOf(rec);
        if (t == "POLYLINE") inside = seen++ == n;
        else if (t == "SEQEND") inside = false;
        else if (t == "VERTEX" && inside) out.push_back({point(rec, 10)[0], point(rec, 10)[1], d.realOf(rec, 42, 0)});
    }
    return out;
}

// The dash pattern (49 groups) of a linetype of the drawing.
std::vector<double> dashes(const std::string &name) {
    const platform::Drawing &d = platform::drawing();
    uint32_t rec = d.tableEntry("LTYPE", name);
    std::vector<double> out;
    if (rec == UINT32_MAX) return out;
    for (const platform::Group &g : d.groupsOf(rec))
        if (g.code == 49) out.push_back(g.v[0]);
    return out;
}

std::string description(const std::string &name) {
    const platform::Drawing &d = platform::drawing();
    uint32_t rec = d.tableEntry("LTYPE", name);
    return rec == UINT32_MAX ? "(none)" : d.stringOf(rec, 3);
}

double distanceToPolyline(double x, double y, const std::vector<Vertex> &v) {
    double best = INFINITY;
    for (size_t i = 1; i < v.size(); ++i) {
        double dx = v[i].x - v[i - 1].x, dy = v[i].y - v[i - 1].y, len2 = dx * dx + dy * dy;
        double t = len2 > 0 ? ((x - v[i - 1].x) * dx + (y - v[i - 1].y) * dy) / len2 : 0;
        t = std::max(0.0, std::min(1.0, t));
        best = std::min(best, std::hypot(x - (v[i - 1].x + t * dx), y - (v[i - 1].y + t * dy)));
    }
    return best;
}

#define EXPECT_POINT(actual, ex, ey) \
    do { \
        std::vector<double> a_ = (actual); \
        EXPECT_NEAR(a_[0], (ex), 1e-6); \
        EXPECT_NEAR(a_[1], (ey), 1e-6); \
    } while (0)

}  // namespace

// Pattern lengths: percent of the P1-P2 diagonal (mode 0) or millimetres
// (mode 1); the pattern's parts in percent of it, down and up.  Each type
// is named after the standard linetype it looks like.
TEST(HpglLineTypes, DashLengthsFollowThePatternLength) {
    struct Case {
        const char *setup;
        const char *name;
        const char *description;
        std::vector<double> want;   // drawing units = plotter units here
    } cases[] = {
        // Diagonal 5000: 10 % is 500, type 2 is 50 % down, 50 % up.
        {"IP0,0,4000,3000;LT2,10;", "DASHED", "HPGL LT2 10%", {250, -250}},
        // Diagonal 5656.85: 20 % is 1131.37.
        {"IP0,0,4000,4000;LT6,20;", "BORDER", "HPGL LT6 20%",
         {565.685, -113.137, 113.137, -113.137, 113.137, -113.137}},
        // 5 mm are 200 plotter units: 80, 10, 0 (a dot), 10 percent.
        {"IP0,0,4000,3000;LT4,5,1;", "DASHDOT", "HPGL LT4 5 mm", {160, -20, 0, -20}},
        // Adaptive types keep the fixed pattern of their number.
        {"IP0,0,4000,3000;LT-3,10;", "HIDDEN", "HPGL LT-3 10%", {350, -150}},
        {"IP0,0,4000,3000;LT1,2.5;", "DOT", "HPGL LT1 2.5%", {0, -125}},
        {"IP0,0,4000,3000;LT0,10;", "ACAD_ISO07W100", "HPGL LT0 10%", {0, -5000000}},
        {"IP0,0,4000,3000;LT7,10;", "DIVIDE", "HPGL LT7 10%", {350, -50, 0, -50, 0, -50}},
        {"IP0,0,4000,3000;LT8,10;", "ACAD_ISO10W100", "HPGL LT8 10%",
         {250, -50, 0, -50, 50, -50, 0, -50}},
        // User patterns by their look: gaps 1, 1, 2 are 25, 25, 50 %, the
        // last dash runs into the first (one dash: DASHED); a dash and two
        // dots is DIVIDE; two dashes of unlike length CENTER.
        {"IP0,0,4000,3000;UL2,1,1,2;LT2,10;", "DASHED", "HPGL UL2 10%", {375, -125}},
        {"IP0,0,4000,3000;UL5,6,1,0,1,0,2;LT5,10;", "DIVIDE", "HPGL UL5 10%", {300, -50, 0, -50, 0, -100}},
        {"IP0,0,4000,3000;UL1,6,1,2,1;LT1,10;", "CENTER", "HPGL UL1 10%", {300, -50, 100, -50}},
        // A type alone keeps the length; 99 brings back the type before LT;.
        {"IP0,0,4000,3000;LT3,10;LT;LT99;", "HIDDEN", "HPGL LT3 10%", {350, -150}},
        {"IP0,0,4000,3000;LT2,10;LT5;", "CENTER", "HPGL LT5 10%", {350, -50, 50, -50}},
    };
    for (const Case &c : cases) {
        convertWith(std::string("IN;") + c.setup + "PA0,0;PD1000,0;");
        std::vector<uint32_t> lines = entities("LINE");
        ASSERT_EQ(lines.size(), 1u) << c.setup;
        EXPECT_EQ(platform::drawing().stringOf(lines[0], 6), c.name) << c.setup;
        EXPECT_EQ(description(c.name), c.description) << c.setup;
        std::vector<double> got = dashes(c.name);
        ASSERT_EQ(got.size(), c.want.size()) << c.setup;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-3) << c.setup << " #" << i;
    }
}

// Several patterns of one family in one drawing: the variant whose length
// ratio to the family's first pattern fits, then the ISO names alike, then
// a number; the same pattern (an adaptive type and its fixed one) shares
// its entry.
TEST(HpglLineTypes, FamilyVariantsByPatternLength) {
    convertWith("IN;IP0,0,4000,3000;PA0,0;LT2,10;PD100,0;LT2,5;PD200,0;LT2,20;PD300,0;LT2,2.5;PD400,0;"
                "LT-2,10;PD500,0;LT2,7;PD600,0;LT2,3;PD700,0;LT2,30;PD800,0;LT3,10;PD900,0;");
    const char *want[] = {"DASHED",         "DASHED2",        "DASHEDX2", "DASHEDTINY", "DASHED",
                          "ACAD_ISO02W100", "ACAD_ISO03W100", "DASHED_2", "HIDDEN"};
    const double firstDash[] = {250, 125, 500, 62.5, 250, 175, 75, 750, 350};
    std::vector<uint32_t> lines = entities("LINE");
    ASSERT_EQ(lines.size(), 9u);
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(platform::drawing().stringOf(lines[i], 6), want[i]) << i;
        ASSERT_FALSE(dashes(want[i]).empty()) << want[i];
        EXPECT_NEAR(dashes(want[i])[0], firstDash[i], 1e-3) << want[i];
    }
    EXPECT_EQ(description("DASHED2"), "HPGL LT2 5%");
    // P1-P2 twice as far apart: the pattern doubles, and so does the name.
    convertWith("IN;IP0,0,4000,3000;PA0,0;LT2,10;PD100,0;IP0,0,8000,6000;LT2,10;PD200,0;");
    EXPECT_EQ(platform::drawing().stringOf(entities("LINE")[1], 6), "DASHEDX2");
    // A DASHED the drawing holds with its own pattern is left as it is.
    hpgltest::Options o = plotterUnits();
    o.extraInput = {"._LINETYPE", "C", "DASHED", "mine", "5,-2", ""};
    convertWith("IN;IP0,0,4000,3000;PA0,0;LT2,10;PD100,0;", false, false, o);
    EXPECT_EQ(platform::drawing().stringOf(entities("LINE")[0], 6), "ACAD_ISO02W100");
    EXPECT_EQ(dashes("DASHED"), (std::vector<double>{5, -2}));
    EXPECT_EQ(description("DASHED"), "mine");
}

// The HPGL names, on request: type, length, A for adaptive, UL for user
// patterns, MM for millimetres, P for a decimal point, _<k> for another
// pattern under the same name.
TEST(HpglLineTypes, HpglNamesOnRequest) {
    struct Case {
        const char *setup;
        const char *name;
    } cases[] = {
        {"LT2,10;", "HPGL_LT2_10"},   {"LT4,5,1;", "HPGL_LT4_5MM"},       {"LT-3,10;", "HPGL_LTA3_10"},
        {"LT1,2.5;", "HPGL_LT1_2P5"}, {"UL2,1,1,2;LT2,10;", "HPGL_UL2_10"},
    };
    for (const Case &c : cases) {
        convertWith(std::string("IN;IP0,0,4000,3000;") + c.setup + "PA0,0;PD1000,0;", false, false,
                    plotterUnits(), true);
        EXPECT_EQ(platform::drawing().stringOf(entities("LINE")[0], 6), c.name) << c.setup;
    }
    convertWith("IN;IP0,0,4000,3000;LT2,10;PA0,0;PD100,0;IP0,0,8000,6000;PD200,0;", false, false, plotterUnits(),
                true);
    EXPECT_EQ(platform::drawing().stringOf(entities("LINE")[1], 6), "HPGL_LT2_10_2");
    EXPECT_NEAR(dashes("HPGL_LT2_10_2")[0], 500, 1e-3);
    EXPECT_EQ(description("HPGL_LT2_10_2"), "HPGL LT2 10%");
}

TEST(HpglLineTypes, SolidAgainAndCarriedByArcsAndPolylines) {
    convertWith("IN;IP0,0,4000,3000;LT2,10;PA0,0;PD100,0;AA0,0,90;EA50,50;LT;PD0,0;UL;");
    const platform::Drawing &d = platform::drawing();
    std::vector<uint32_t> lines = entities("LINE");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(d.stringOf(lines[0], 6), "DASHED");
    EXPECT_FALSE(d.find(lines[1], 6));   // LT; is solid: the layer's linetype
    EXPECT_EQ(d.stringOf(entities("ARC")[0], 6), "DASHED");
    uint32_t edge = entities("POLYLINE")[0];
    EXPECT_EQ(d.stringOf(edge, 6), "DASHED");
    EXPECT_EQ(d.intOf(edge, 70) & 128, 128);   // the pattern runs on over the vertices
}

// Many patterns of one family take its name, the ISO names alike, then
// the name numbered in turn, each once: a pattern met again takes the
// name it was given first.
TEST(HpglLineTypes, ManyPatternsOfOneNameAreNumberedOnce) {
    std::string plot = "IN;IP0,0,4000,3000;PA0,0;";
    for (int i = 1; i <= 40; i++) plot += "UL1," + std::to_string(i) + ",1;LT1;PD" + std::to_string(10 * i) + ",0;";
    plot += "UL1,1,1;PD0,0;UL1,7,1;PD5,0;";
    convertWith(plot);
    const platform::Drawing &d = platform::drawing();
    std::vector<uint32_t> lines = entities("LINE");
    ASSERT_EQ(lines.size(), 42u);
    const char *want[][2] = {{"0", "DASHED"},     {"1", "ACAD_ISO02W100"}, {"2", "ACAD_ISO03W100"},
                             {"3", "DASHED_2"},   {"6", "DASHED_5"},       {"39", "DASHED_38"},
                             {"40", "DASHED"},    {"41", "DASHED_5"}};
    for (const auto &w : want) EXPECT_EQ(d.stringOf(lines[std::atoi(w[0])], 6), w[1]) << "line " << w[0];
    EXPECT_NE(d.tableEntry("LTYPE", "DASHED_38"), UINT32_MAX);
    EXPECT_EQ(d.tableEntry("LTYPE", "DASHED_39"), UINT32_MAX);
}

TEST(HpglLineTypes, BadParametersChangeNothing) {
    for (const char *bad : {"LT9,4;", "LT2,0;", "LT2,-3;", "LT2,4,2;", "UL9,1,1;", "UL2,1,-1;", "UL2,0,0;"}) {
        convertWith(std::string("IN;IP0,0,4000,3000;LT3,10;") + bad + "PA0,0;PD1000,0;");
        EXPECT_EQ(platform::drawing().stringOf(entities("LINE")[0], 6), "HIDDEN") << bad;
        EXPECT_NEAR(dashes("HIDDEN")[0], 350, 1e-3) << bad;
    }
}

// The points at t = 1/4, 1/2, 3/4 of (0,0) (0,1000) (1000,1000) (1000,0)
// are (156.25, 562.5), (500, 750), (843.75, 562.5).
TEST(HpglBeziers, ChordsStayWithinTheToleranceOfTheCurve) {
    struct Case {
        const char *hpgl;
        double dx, dy;   // where the curve starts
    } cases[] = {
        {"IN;PA0,0;PD;BZ0,1000,1000,1000,1000,0;", 0, 0},
        {"IN;PA500,200;PD;BR0,1000,1000,1000,1000,0;", 500, 200},
    };
    const double tolerance = 0.05 / 25.4 * 1016;   // 0.05 mm in plotter units
    for (const Case &c : cases) {
        convertWith(c.hpgl);
        std::vector<Vertex> v = polylineVertices(0);
        ASSERT_GE(v.size(), 3u) << c.hpgl;
        EXPECT_POINT(std::vector<double>({v.front().x, v.front().y}), at(c.dx, c.dy)[0], at(c.dx, c.dy)[1]);
        EXPECT_POINT(std::vector<double>({v.back().x, v.back().y}), at(c.dx + 1000, c.dy)[0], at(c.dx + 1000, c.dy)[1]);
        const double ts[][2] = {{156.25, 562.5}, {500, 750}, {843.75, 562.5}};
        for (const auto &t : ts) {
            std::vector<double> p = at(c.dx + t[0], c.dy + t[1]);
            EXPECT_LE(distanceToPolyline(p[0], p[1], v), tolerance) << c.hpgl << " " << t[0];
        }
        // Not more chords than the tolerance needs (a few dozen here).
        EXPECT_LE(v.size(), 40u) << c.hpgl;
    }
}

TEST(HpglBeziers, PenStateAndPolygonMode) {
    // Pen up: nothing drawn, the pen moves to the last point.
    EXPECT_EQ(convertWith("IN;PA0,0;PU;BZ0,100,100,100,100,0;PD100,100;"),
              convertWith("IN;PA0,0;PU100,0;PD100,100;"));
    // In polygon mode the chord points join the polygon.
    convertWith("IN;PA0,0;PM0;BZ0,1000,1000,1000,1000,0;PD0,0;PM2;EP;");
    std::vector<Vertex> v = polylineVertices(0);
    EXPECT_GE(v.size(), 10u);
    EXPECT_EQ(entities("POLYLINE").size(), 1u);
    // An incomplete curve is not drawn.
    EXPECT_EQ(convertWith("IN;PA0,0;PD;BZ0,100,100,100;PD100,0;"), convertWith("IN;PA0,0;PD100,0;"));
}

TEST(HpglThreePointArcs, CentresFromThreePoints) {
    struct Case {
        const char *hpgl;
        const char *kind;
        double cx, cy, r, a0, a1;   // plotter units, radians
    } cases[] = {
        // Clockwise over the top: the ARC runs counter-clockwise from the end.
        {"IN;PA0,0;PD;AT100,100,200,0;", "ARC", 100, 0, 100, 0, kPi},
        {"IN;PA0,0;PD;AT100,-100,200,0;", "ARC", 100, 0, 100, kPi, 2 * kPi},
        {"IN;PA1000,0;PD;RT100,100,200,0;", "ARC", 1100, 0, 100, 0, kPi},
        // A quarter: (0,0) (29.29,70.71) (100,100) on the circle around (100,0).
        {"IN;PA0,0;PD;AT29.289322,70.710678,100,100;", "ARC", 100, 0, 100, kPi / 2, kPi},
        // The end is the start: a circle through the intermediate point.
        {"IN;PA0,0;PD;AT100,100,0,0;", "CIRCLE", 50, 50, 70.710678, 0, 0},
    };
    for (const Case &c : cases) {
        convertWith(c.hpgl);
        std::vector<uint32_t> e = entities(c.kind);
        ASSERT_EQ(e.size(), 1u) << c.hpgl;
        std::vector<double> want = at(c.cx, c.cy);
        EXPECT_POINT(point(e[0], 10), want[0], want[1]);
        const platform::Drawing &d = platform::drawing();
        EXPECT_NEAR(d.realOf(e[0], 40), c.r, 1e-6) << c.hpgl;
        if (std::string(c.kind) == "ARC") {
            EXPECT_NEAR(std::remainder(d.realOf(e[0], 50) - c.a0, 2 * kPi), 0, 1e-7) << c.hpgl;
            EXPECT_NEAR(std::remainder(d.realOf(e[0], 51) - c.a1, 2 * kPi), 0, 1e-7) << c.hpgl;
        }
    }
    // Collinear points are a line; the pen ends at the end point either way.
    EXPECT_EQ(convertWith("IN;PA0,0;PD;AT100,0,200,0;PR0,100;"), convertWith("IN;PA0,0;PD200,0,200,100;"));
    convertWith("IN;PA0,0;PD;AT100,100,200,0;PR0,100;");
    std::vector<uint32_t> lines = entities("LINE");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_POINT(point(lines[0], 10), at(200, 0)[0], at(200, 0)[1]);
    // Pen up: no arc, the pen still moves.
    EXPECT_EQ(convertWith("IN;PA0,0;PU;AT100,100,200,0;PD200,100;"), convertWith("IN;PA0,0;PU200,0;PD200,100;"));
}

// EW: one closed POLYLINE: centre, arc start with the bulge tan(sweep/4),
// arc end.
TEST(HpglWedges, EdgesAreTheArcAndItsTwoRadii) {
    struct Case {
        const char *hpgl;
        double sx, sy, ex, ey, bulge;
    } cases[] = {
        {"IN;PA500,500;EW100,0,90;", 600, 500, 500, 600, std::tan(kPi / 8)},
        {"IN;PA500,500;EW100,90,-90;", 500, 600, 600, 500, -std::tan(kPi / 8)},
        {"IN;PA500,500;EW-100,0,90;", 400, 500, 500, 400, std::tan(kPi / 8)},
        {"IN;PA500,500;EW100,45,270;", 570.710678, 570.710678, 570.710678, 429.289322, std::tan(3 * kPi / 8)},
    };
    for (const Case &c : cases) {
        convertWith(c.hpgl);
        std::vector<uint32_t> p = entities("POLYLINE");
        ASSERT_EQ(p.size(), 1u) << c.hpgl;
        EXPECT_EQ(platform::drawing().intOf(p[0], 70) & 1, 1) << c.hpgl;
        std::vector<Vertex> v = polylineVertices(0);
        ASSERT_EQ(v.size(), 3u) << c.hpgl;
        EXPECT_POINT(std::vector<double>({v[0].x, v[0].y}), at(500, 500)[0], at(500, 500)[1]);
        EXPECT_POINT(std::vector<double>({v[1].x, v[1].y}), at(c.sx, c.sy)[0], at(c.sx, c.sy)[1]);
        EXPECT_POINT(std::vector<double>({v[2].x, v[2].y}), at(c.ex, c.ey)[0], at(c.ex, c.ey)[1]);
        EXPECT_NEAR(v[1].bulge, c.bulge, 1e-9) << c.hpgl;
        EXPECT_EQ(v[0].bulge, 0) << c.hpgl;
    }
    // The drawing's extents take the bulged arc in (ZOOM, $EXTMIN/$EXTMAX,
    // the preview's frame): a half circle to the right of its radii, and a
    // closing segment's bulge too.
    for (const char *hpgl : {"IN;PA500,500;EW-100,90,180;", "IN;PA500,500;EW100,90,-180;"}) {
        convertWith(hpgl);
        platform::ExtentsWalker walker(platform::drawing());
        platform::Extents box;
        for (uint32_t rec : platform::drawing().modelSpace) walker.addEntity(rec, box);
        EXPECT_NEAR(box.hi[0] - box.lo[0], 100, 1e-9) << hpgl;
        EXPECT_NEAR(box.hi[1] - box.lo[1], 200, 1e-9) << hpgl;
        EXPECT_NEAR(box.hi[0], at(600, 500)[0], 1e-9) << hpgl;
    }
    // A full turn is a circle; the pen stays at the centre.
    convertWith("IN;PA500,500;EW100,0,360;PD600,500;");
    ASSERT_EQ(entities("CIRCLE").size(), 1u);
    EXPECT_NEAR(platform::drawing().realOf(entities("CIRCLE")[0], 40), 100, 1e-9);
    EXPECT_POINT(point(entities("LINE")[0], 10), at(500, 500)[0], at(500, 500)[1]);
}

// Shoelace area of the strips' corners.
double stripsArea() {
    double area = 0;
    for (uint32_t rec : entities("SOLID")) {
        std::vector<double> c[4] = {point(rec, 10), point(rec, 11), point(rec, 13), point(rec, 12)};
        double a = 0;
        for (int i = 0; i < 4; ++i) a += c[i][0] * c[(i + 1) % 4][1] - c[(i + 1) % 4][0] * c[i][1];
        area += std::fabs(a) / 2;
    }
    return area;
}

TEST(HpglWedges, FilledWedgesTakeTheFillType) {
    convertWith("IN;PA500,500;FT3,10,45;WG100,0,90;");
    EXPECT_EQ(hpgltest::count("INSERT"), 1);   // the hatch
    EXPECT_EQ(hpgltest::count("POLYLINE"), 0);   // its boundary is gone
    // Solid strips cover the quarter circle up to its chords, which stay
    // within 0.05 mm (2 plotter units) of the arc.
    convertWith("IN;PA500,500;FT1;WG1000,0,90;", false, true);
    double quarter = kPi * 1000 * 1000 / 4;
    EXPECT_LE(stripsArea(), quarter);
    EXPECT_GE(stripsArea(), quarter * (1 - 2 * 2.0 / 1000));
}

TEST(HpglSolidFills, StripsCoverExactlyTheArea) {
    // An L of area 3 (x 100^2), with a hole of area 0.25 in a square of 4.
    struct Case {
        const char *hpgl;
        double area;
    } cases[] = {
        {"IN;FT1;PA0,0;PM0;PD200,0,200,100,100,100,100,200,0,200;PM2;FP;", 30000},
        {"IN;FT1;PA0,0;PM0;PD200,0,200,200,0,200,0,0;PM1;PU50,50;PD100,50,100,100,50,100,50,50;PM2;FP;", 37500},
        // A star crossing itself: the even-odd rule leaves the middle open.
        {"IN;FT2;PA0,0;PM0;PD150,0,300,0,0,100,300,100,0,0;PM2;FP;", 15000},
    };
    for (const Case &c : cases) {
        convertWith(c.hpgl, false, true);
        EXPECT_EQ(hpgltest::count("INSERT"), 0) << c.hpgl;
        EXPECT_NEAR(stripsArea(), c.area, 1e-6) << c.hpgl;
    }
    // Without the setting a release 12 host hatches as before.
    convertWith("IN;FT1;PA0,0;PM0;PD200,0,200,100,100,100,100,200,0,200;PM2;FP;");
    EXPECT_EQ(hpgltest::count("SOLID"), 0);
    EXPECT_EQ(hpgltest::count("INSERT"), 1);
}

// Liang-Barsky end points against IW 0,0,100,100.
TEST(HpglWindow, LinesArcsAndFillsAreCutToTheWindow) {
    struct Case {
        const char *draw;
        double x0, y0, x1, y1;   // the part inside; x0 NAN: nothing
    } cases[] = {
        {"PA-50,50;PD150,50;", 0, 50, 100, 50},
        {"PA-50,-50;PD150,150;", 0, 0, 100, 100},
        {"PA20,20;PD80,30;", 20, 20, 80, 30},
        {"PA50,120;PD150,50;", 50 + 100.0 * 20 / 70, 100, 100, 85},
        {"PA-50,0;PD-10,100;", NAN, 0, 0, 0},
    };
    for (const Case &c : cases) {
        convertWith(std::string("IN;PA0,0;PD0,0;PU;IW0,0,100,100;") + c.draw);
        std::vector<uint32_t> lines = entities("LINE");
        if (std::isnan(c.x0)) {
            EXPECT_EQ(lines.size(), 1u) << c.draw;   // only the mark at (0, 0)
            continue;
        }
        ASSERT_EQ(lines.size(), 2u) << c.draw;
        EXPECT_POINT(point(lines[1], 10), at(c.x0, c.y0)[0], at(c.x0, c.y0)[1]);
        EXPECT_POINT(point(lines[1], 11), at(c.x1, c.y1)[0], at(c.x1, c.y1)[1]);
    }
    // What the window cuts off is not in the plot's extents either.
    convertWith("IN;IW0,0,100,100;PA0,0;PD50,50;PD5000,3000;PU6000,6000;PD7000,7000;");
    EXPECT_EQ(hpglState.extMax[X], 100);
    EXPECT_NEAR(hpglState.extMax[Y], 50 + 50 * 2950.0 / 4950, 1e-9);   // where the line leaves the window
    // IW without parameters clears the window.
    convertWith("IN;PA0,0;PD0,0;PU;IW0,0,100,100;IW;PA-50,50;PD150,50;");
    EXPECT_POINT(point(entities("LINE")[1], 10), at(-50, 50)[0], at(-50, 50)[1]);
    // An arc that crosses the window is chords inside it.
    convertWith("IN;PA0,0;PD0,0;PU;IW0,0,100,100;PA100,0;PD;AA0,0,180;");
    EXPECT_EQ(entities("ARC").size(), 0u);
    std::vector<Vertex> v = polylineVertices(0);
    ASSERT_GE(v.size(), 4u);
    std::vector<double> lo = at(0, 0), hi = at(100, 100);
    for (const Vertex &p : v) {
        EXPECT_GE(p.x, std::min(lo[0], hi[0]) - 1e-9);
        EXPECT_LE(p.x, std::max(lo[0], hi[0]) + 1e-9);
        EXPECT_GE(p.y, std::min(lo[1], hi[1]) - 1e-9);
        EXPECT_LE(p.y, std::max(lo[1], hi[1]) + 1e-9);
        EXPECT_NEAR(std::hypot(p.x - lo[0], p.y - lo[1]), 100, 2.0);   // chords within 0.05 mm
    }
    // A fill keeps the part inside: a SOLID with the window's corners.
    convertWith("IN;PA0,0;PD0,0;PU;IW0,0,100,100;FT1;PA50,50;RA150,150;");
    std::vector<uint32_t> solids = entities("SOLID");
    ASSERT_EQ(solids.size(), 1u);
    double xs[4], ys[4];
    int k = 0;
    for (int code : {10, 11, 13, 12}) {
        xs[k] = point(solids[0], code)[0];
        ys[k++] = point(solids[0], code)[1];
    }
    EXPECT_NEAR(*std::min_element(xs, xs + 4), at(50, 50)[0], 1e-6);
    EXPECT_NEAR(*std::max_element(xs, xs + 4), at(100, 100)[0], 1e-6);
    EXPECT_NEAR(*std::max_element(ys, ys + 4) - *std::min_element(ys, ys + 4), 50, 1e-6);
}

// IW without parameters after PS: the window is the sheet's hard-clip
// limits, the long side along x, turned by RO, from the origin.  Without
// IW the plot is not cut to the sheet; IN clears the window, not the sheet.
TEST(HpglWindow, TheSheetClipsAfterIwWithoutParameters) {
    struct Case {
        const char *setup, *draw;
        double x0, y0, x1, y1;   // the part drawn
    } cases[] = {
        {"PS1000,500;IW;", "PA-50,50;PD1500,50;", 0, 50, 1000, 50},
        {"PS500,1000;IW;", "PA50,-50;PD50,1500;", 50, 0, 50, 500},
        {"PS1000,500;RO90;IW;", "PA50,-50;PD50,1500;", 50, 0, 50, 1000},
        {"PS1000,500;", "PA-50,50;PD1500,50;", -50, 50, 1500, 50},
        {"PS1000,500;IW;IW0,0,2000,100;", "PA-50,50;PD1500,50;", 0, 50, 1500, 50},
        {"PS1000,500;IW;IN;", "PA-50,50;PD1500,50;", -50, 50, 1500, 50},
        {"PS1000,500;IN;IW;", "PA-50,50;PD1500,50;", 0, 50, 1000, 50},
    };
    for (const Case &c : cases) {
        std::string hpgl = std::string("IN;") + c.setup + "PA0,0;PD0,0;PU;" + c.draw;
        convertWith(hpgl);
        std::vector<uint32_t> lines = entities("LINE");
        ASSERT_EQ(lines.size(), 2u) << hpgl;
        SCOPED_TRACE(hpgl);
        EXPECT_POINT(point(lines[1], 10), at(c.x0, c.y0)[0], at(c.x0, c.y0)[1]);
        EXPECT_POINT(point(lines[1], 11), at(c.x1, c.y1)[0], at(c.x1, c.y1)[1]);
    }
    // A label wholly outside the window is not drawn, nor measured; one
    // that reaches into it is kept.
    convertWith("IN;PA0,0;PD0,0;PU;IW0,0,1000,1000;PA2000,2000;LBOUT\x03PA-100,500;LBIN\x03");
    std::vector<uint32_t> texts = entities("TEXT");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(platform::drawing().stringOf(texts[0], 1), "IN");
    EXPECT_LT(hpglState.extMax[X], 1000);
}

// LO: 72/73 and the alignment point, half a character width along and
// half a character height across away for 11 to 19.  The characters are
// SR's default, 0.75 % x 1.5 % of P1-P2: 75 x 108 plotter units.
TEST(HpglLabelOrigins, JustificationAndAlignmentPoints) {
    const double w = 0.0075 * 10000 / 2, h = 0.015 * 7200 / 2;
    struct Case {
        int lo;
        int h, v;
        double dx, dy;
    } cases[] = {
        {1, 0, 0, 0, 0},   {2, 0, 2, 0, 0},     {3, 0, 3, 0, 0},      {5, 1, 2, 0, 0},
        {7, 2, 0, 0, 0},   {9, 2, 3, 0, 0},     {11, 0, 0, w, h},     {13, 0, 3, w, -h},
        {15, 1, 2, 0, 0},  {17, 2, 0, -w, h},   {19, 2, 3, -w, -h},   {21, 0, 0, 0, 0},
        {12, 0, 2, w, 0},  {14, 1, 0, 0, h},    {16, 1, 3, 0, -h},    {18, 2, 2, -w, 0},
    };
    for (const Case &c : cases) {
        convertWith("IN;PA500,500;PD500,500;LO" + std::to_string(c.lo) + ";LBAB\x03;");
        std::vector<uint32_t> t = entities("TEXT");
        ASSERT_EQ(t.size(), 1u) << c.lo;
        const platform::Drawing &d = platform::drawing();
        EXPECT_EQ(d.intOf(t[0], 72, 0), c.h) << c.lo;
        EXPECT_EQ(d.intOf(t[0], 73, 0), c.v) << c.lo;
        std::vector<double> want = at(500 + c.dx, 500 + c.dy);
        EXPECT_POINT(point(t[0], c.h || c.v ? 11 : 10), want[0], want[1]);
    }
}

// The plot's extents take a right-aligned label where it is drawn: left of
// the pen by its four cells of 1.5 character widths.
TEST(HpglLabelOrigins, ExtentsFollowTheOrigin) {
    const double cell = 1.5 * 0.0075 * 10000;
    convertWith("IN;PA1000,0;LO7;LBABCD\x03;");
    EXPECT_NEAR(hpglState.extMin[X], 1000 - 4 * cell, 1e-6);
    EXPECT_NEAR(hpglState.extMax[X], 1000, 1e-6);
    convertWith("IN;PA1000,0;LO4;LBABCD\x03;");
    EXPECT_NEAR(hpglState.extMin[X], 1000 - 2 * cell, 1e-6);
}

TEST(HpglSymbolsAndTicks, SymbolsAtEachPointAndTicksOfTheirLength) {
    convertWith("IN;PA0,0;SM*;PD100,0;PU200,0;SM;PD300,0;");
    std::vector<uint32_t> t = entities("TEXT");
    ASSERT_EQ(t.size(), 2u);
    const platform::Drawing &d = platform::drawing();
    EXPECT_EQ(d.stringOf(t[0], 1), "*");
    EXPECT_EQ(d.intOf(t[0], 72), 1);
    EXPECT_EQ(d.intOf(t[0], 73), 2);
    EXPECT_POINT(point(t[0], 11), at(100, 0)[0], at(100, 0)[1]);
    EXPECT_POINT(point(t[1], 11), at(200, 0)[0], at(200, 0)[1]);

    // P2 - P1 is 1000 wide and 2000 high: XT runs 5 % of 2000 up and 2 %
    // down, YT 5 % and 2 % of 1000 along x; TL alone is 0.5 % each way.
    struct Case {
        const char *hpgl;
        double x0, y0, x1, y1;
    } cases[] = {
        {"TL5,2;XT;", 500, 460, 500, 600},
        {"TL5,2;YT;", 480, 500, 550, 500},
        {"TL;XT;", 500, 490, 500, 510},
        {"TL4;YT;", 500, 500, 540, 500},
    };
    for (const Case &c : cases) {
        convertWith(std::string("IN;IP0,0,1000,2000;PA0,0;PD0,0;PU500,500;") + c.hpgl);
        std::vector<uint32_t> lines = entities("LINE");
        ASSERT_EQ(lines.size(), 2u) << c.hpgl;
        EXPECT_POINT(point(lines[1], 10), at(c.x0, c.y0)[0], at(c.x0, c.y0)[1]);
        EXPECT_POINT(point(lines[1], 11), at(c.x1, c.y1)[0], at(c.x1, c.y1)[1]);
    }
}

TEST(HpglJoinedPaths, OneRunOfOnePenLineTypeAndWidthIsOnePolyline) {
    // The plot's upper-left corner (0, 100) is the insertion point (0, 0).
    // A lift without a move does not break the run; a pen, line type or
    // width does, and so does a move; flag 128 continues a dash pattern.
    const char *hpgl =
        "IN;PA0,0;PD100,0,100,100;PU;PD200,100;SP2;PD300,100;LT2;PD400,100;PW1;PD500,100;PU0,0;PD0,50;";
    EXPECT_EQ(convertWith(hpgl, true),
              "POLYLINE PEN_1 closed=0 w=0 [0,-100 100,-100 100,0 200,0]\n"
              "POLYLINE PEN_2 closed=0 w=0 [200,0 300,0]\n"
              "POLYLINE PEN_2 closed=128 w=0 [300,0 400,0]\n"
              "POLYLINE PEN_2 closed=128 w=40 [400,0 500,0]\n"
              "POLYLINE PEN_2 closed=128 w=40 [0,-100 0,-50]\n");
    // Type 0 is a dot at every point: its pattern starts again at each
    // vertex (no flag 128).
    EXPECT_EQ(convertWith("IN;PA0,0;LT0;PD100,0,100,100;", true),
              "POLYLINE PEN_1 closed=0 w=0 [0,-100 100,-100 100,0]\n");
    EXPECT_EQ(platform::drawing().stringOf(entities("POLYLINE")[0], 6), "ACAD_ISO07W100");
    // Off by default: a LINE each.
    convertWith(hpgl);
    EXPECT_EQ(hpgltest::count("LINE"), 7);
    EXPECT_EQ(hpgltest::count("POLYLINE"), 0);
}

// A host of a release with solid hatches (ACADVER 15.0, as with --dxf
// 2000) gets a SOLID hatch for the solid fill types; release 11 and 12
// hosts the user-defined hatch as before.
TEST(HpglSolidFills, SolidHatchWhereTheHostHasOne) {
    const char *hpgl = "IN;FT1;PA0,0;PM0;PD200,0,200,100,100,100,100,200,0,200;PM2;FP;FT3,10;FP;";
    hpgltest::Options o = plotterUnits();
    o.vars.push_back({"ACADVER", "15.0"});
    EXPECT_EQ(convertWith(hpgl, false, false, o),
              "HATCH PEN_1 SOLID angle=0 spacing=0 double=0\n"
              "HATCH PEN_1 U angle=0 spacing=10 double=0\n");
    // Its block holds the strips of the area (what release 12 readers see).
    const platform::Drawing &d = platform::drawing();
    ASSERT_EQ(d.hatches.size(), 2u);
    double area = 0;
    for (uint32_t rec : d.blocks[(size_t)d.hatches[0].block].entities) {
        ASSERT_EQ(d.typeOf(rec), "SOLID");
        std::vector<double> c[4] = {point(rec, 10), point(rec, 11), point(rec, 13), point(rec, 12)};
        double a = 0;
        for (int i = 0; i < 4; ++i) a += c[i][0] * c[(i + 1) % 4][1] - c[(i + 1) % 4][0] * c[i][1];
        area += std::fabs(a) / 2;
    }
    EXPECT_NEAR(area, 30000, 1e-6);
    // Release 12: SOLID is no pattern it knows; the program does not ask.
    // (the spacing of FT1 is 1 % of the default P1-P2 diagonal)
    EXPECT_EQ(convertWith(hpgl), "HATCH PEN_1 U angle=0 spacing=123.223 double=1\nHATCH PEN_1 U angle=0 spacing=10 double=0\n");
}
