// The HATCH command: pattern files, line families clipped to boundaries,
// and the command run through the session.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/hatch_geometry.h"

using namespace platform::hatch;

namespace {

const double kPi = 3.14159265358979323846;

// Binary mode hands carriage returns to the parser unchanged. A file that cannot be opened gives
// an empty string rather than an error, so it shows up only as missing patterns in the callers'
// checks.
std::string readText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<Pattern> standardPatterns() {
    std::vector<std::string> problems;
    // MERAVI_SOURCE_DIR has to be a string literal, because it is joined to the path at compile
    // time.
    auto pats = parsePatternFile(readText(MERAVI_SOURCE_DIR "/platform/support/acad.pat"), problems);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(problems.empty()) << problems.front();
    return pats;
}

// Corners run counter-clockwise when x0 < x1 and y0 < y1. The first corner is not repeated at the
// end, since a loop closes itself.
Loop rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The absolute value makes the walking direction irrelevant, but the signed parts of a
// self-crossing loop cancel, so this suits simple loops only. The comb below gives a 10 by 2 base
// and three 2 by 8 teeth: 20 + 48 = 68.
double shoelace(const Loop &l) {
    double a = 0;
    for (size_t i = 0; i < l.size(); i++) {
        const Vec2 &p = l[i], &q = l[(i + 1) % l.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return std::fabs(a) / 2;
}

// For parallel lines a distance s apart, total length times s comes close to the hatched area,
// which lets the tests check coverage without listing pieces. Dots add nothing.
double totalLength(const HatchResult &r) {
    double len = 0;
    for (const Segment &s : r.lines) len += std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
    return len;
}

// Every piece lies inside: its midpoint and points a little inside its ends
// pass the even-odd test.
void expectInside(const Boundary &b, const HatchResult &r) {
    for (const Segment &s : r.lines) {
        // The ends lie on the boundary itself, where rounding can tip the even-odd test either
        // way, so the samples stay just short of them.
        for (double t : {0.001, 0.5, 0.999}) {
            Vec2 p{s.a.x + t * (s.b.x - s.a.x), s.a.y + t * (s.b.y - s.a.y)};
            // A failed ASSERT leaves only this helper: the first bad piece is reported and the
            // calling test goes on.
            ASSERT_TRUE(insideBoundary(b, p)) << "piece " << s.a.x << "," << s.a.y << " - "
                                              << s.b.x << "," << s.b.y << " at t=" << t;
        }
    }
}

HatchResult hatchOf(const Boundary &b, const std::vector<Family> &fams,
                    HatchStatus expect = HatchStatus::Ok) {
    HatchResult r;
    // EXPECT, because the fatal ASSERT forms do not compile in a function that returns a value.
    // The result comes back even when the status is not the expected one.
    EXPECT_EQ(computeHatch(b, fams, HatchLimits(), r), expect);
    return r;
}

} // namespace

TEST(HatchPatternFile, StandardFileHasTheHostPatterns) {
    auto pats = standardPatterns();
    // Lower case here and upper case further down must find the same pattern, so the lookup
    // ignores case.
    const Pattern *dots = findPattern(pats, "dots");
    ASSERT_NE(dots, nullptr);
    ASSERT_EQ(dots->lines.size(), 1u);
    EXPECT_EQ(dots->lines[0].deltaY, 0.0625);
    // A dash of 0 is a dot and a negative one a gap, so this row is one dot every 0.0625.
    EXPECT_EQ(dots->lines[0].dashes, (std::vector<double>{0, -0.0625}));
    const Pattern *ansi31 = findPattern(pats, "ANSI31");
    ASSERT_NE(ansi31, nullptr);
    // Parsed angles stay in degrees as written in the file, while userFamilies and familiesFor
    // take radians.
    EXPECT_EQ(ansi31->lines[0].angle, 45);
    EXPECT_EQ(ansi31->lines[0].deltaY, 0.125);
    EXPECT_NE(findPattern(pats, "BRICK"), nullptr);
    EXPECT_EQ(findPattern(pats, "NOSUCH"), nullptr);
}

TEST(HatchPatternFile, BadLinesDropTheirPatternOnly) {
    // The bad lines are, in order: a word in place of a number, four numbers where five are
    // needed, rows no distance apart, a value too large for a double, and an empty field between
    // two commas.
    struct Case {
        const char *line;
        const char *why;
    } cases[] = {
        {"45, 0,0, 0,abc", "not a number"},
        {"45, 0,0, 0", "needs angle"},
        {"45, 0,0, 1,0", "delta-y is 0"},
        {"45, 0,0, 0,1e999", "not a number"},
        {"45, 0,0, 0,.1,, -.1", "not a number"},
    };
    for (const Case &c : cases) {
        std::string text = std::string("; test\n*GOOD, fine\r\n0, 0,0, 0,.5 ; comment\n*BAD, broken\n") +
                           c.line + "\n*ALSO\n90, 0,0, 0,1, .5,-.5\n";
        std::vector<std::string> problems;
        auto pats = parsePatternFile(text, problems);
        ASSERT_EQ(pats.size(), 2u) << c.line;
        EXPECT_EQ(pats[0].name, "GOOD");
        EXPECT_EQ(pats[0].description, "fine");
        EXPECT_EQ(pats[1].name, "ALSO");
        EXPECT_EQ(pats[1].lines[0].dashes.size(), 2u);
        ASSERT_EQ(problems.size(), 1u) << c.line;
        EXPECT_NE(problems[0].find("line 5"), std::string::npos) << problems[0];
        EXPECT_NE(problems[0].find(c.why), std::string::npos) << problems[0];
    }
    std::vector<std::string> problems;
    EXPECT_TRUE(parsePatternFile("0, 0,0, 0,1\n*EMPTY\n", problems).empty());
    EXPECT_EQ(problems.size(), 2u);   // a line outside a pattern, a pattern without lines
}

TEST(HatchGeometry, SquareIsCoveredAtAnyAngle) {
    Boundary b;
    b.loops.push_back(rect(0, 0, 10, 10));
    for (double deg : {0.0, 30.0, 45.0, 90.0, 123.4, -60.0}) {
        HatchResult r = hatchOf(b, userFamilies(deg * kPi / 180, 0.1, false, {0, 0}));
        expectInside(b, r);
        // An area of 100 at spacing 0.1 needs a length of about 1000; the tolerance is 1.
        EXPECT_NEAR(totalLength(r), 100 / 0.1, 100 * 0.01) << deg;
        for (const Segment &s : r.lines) {
            // The sine is 0 for a difference of 0 or of pi, so a piece may run in either direction
            // along its line.
            double a = std::atan2(s.b.y - s.a.y, s.b.x - s.a.x) - deg * kPi / 180;
            EXPECT_NEAR(std::sin(a), 0, 1e-9);
        }
    }
    // Lines through the corners: y = 0 .. 9.9 lie in the square, y = 10 on
    // its top edge does not.
    HatchResult r = hatchOf(b, userFamilies(0, 0.5, false, {0, 0}));
    EXPECT_EQ(r.lines.size(), 20u);
    // Twenty lines, each 10 long.
    EXPECT_DOUBLE_EQ(totalLength(r), 200);
}

TEST(HatchGeometry, ConcaveSelfTouchingAndHoles) {
    struct Case {
        const char *name;
        Boundary b;
        double area;
    };
    // A horizontal line at y = 5 crosses all three teeth and must come out as three pieces: x from
    // 0 to 2, 4 to 6 and 8 to 10.
    Loop comb = {{0, 0}, {10, 0}, {10, 10}, {8, 10}, {8, 2}, {6, 2}, {6, 10}, {4, 10},
                 {4, 2}, {2, 2}, {2, 10}, {0, 10}};
    // Two squares meeting in one corner, walked as one loop.
    Loop touching = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}};
    // A star of 5 points (self-intersecting): even-odd leaves the centre out.
    Loop star;
    for (int i = 0; i < 5; i++) {
        // Each step turns 144 degrees, skipping one of the five points on the circle, so the edges
        // cross.
        double a = kPi / 2 + i * 4 * kPi / 5;
        star.push_back({5 * std::cos(a), 5 * std::sin(a)});
    }
    // Each boundary lists its loops first, then its circles as centre and radius. The overlapping
    // squares share a 2 by 2 area that even-odd drops from both, hence 32 - 2 * 4 = 24.
    Case cases[] = {
        {"comb", {{comb}, {}}, shoelace(comb)},
        {"touching", {{touching}, {}}, 2},
        {"square with hole", {{rect(0, 0, 10, 10), rect(3, 3, 7, 7)}, {}}, 84},
        {"two overlapping squares", {{rect(0, 0, 4, 4), rect(2, 2, 6, 6)}, {}}, 32 - 8},
        {"circle", {{}, {{{1, 2}, 3}}}, kPi * 9},
        {"square with circular hole", {{rect(-5, -5, 5, 5)}, {{{0, 0}, 2}}}, 100 - 4 * kPi},
    };
    for (Case &c : cases) {
        for (double deg : {0.0, 45.0, 77.0}) {
            double sp = 0.02;
            HatchResult r = hatchOf(c.b, userFamilies(deg * kPi / 180, sp, false, {0.3, 0.1}));
            expectInside(c.b, r);
            EXPECT_NEAR(totalLength(r) * sp, c.area, c.area * 0.01) << c.name << " " << deg;
        }
    }
    // The star's inner pentagon is left out by the even-odd rule.
    Boundary sb{{star}, {}};
    HatchResult r = hatchOf(sb, userFamilies(0.2, 0.05, false, {0, 0}));
    expectInside(sb, r);
    // A ray from the centre crosses the outline twice, an even count, so the centre is outside.
    EXPECT_FALSE(insideBoundary(sb, {0, 0}));
    // Circle pieces end on the circle.
    Boundary cb{{}, {{{1, 2}, 3}}};
    r = hatchOf(cb, userFamilies(0.5, 0.25, false, {0, 0}));
    for (const Segment &s : r.lines) {
        // The tight tolerance demands ends computed on the circle itself; a coarse polygon in its
        // place would fail.
        EXPECT_NEAR(std::hypot(s.a.x - 1, s.a.y - 2), 3, 1e-9);
        EXPECT_NEAR(std::hypot(s.b.x - 1, s.b.y - 2), 3, 1e-9);
    }
}

TEST(HatchGeometry, DoubleHatchCrosses) {
    Boundary b{{rect(0, 0, 4, 2)}, {}};
    HatchResult single = hatchOf(b, userFamilies(0, 0.5, false, {0, 0}));
    // The last flag adds a second family at right angles with the same spacing, so the first
    // family must come out just as in the single hatch.
    HatchResult twice = hatchOf(b, userFamilies(0, 0.5, true, {0, 0}));
    size_t horizontal = 0, vertical = 0;
    for (const Segment &s : twice.lines) {
        if (std::fabs(s.a.y - s.b.y) < 1e-12) horizontal++;
        if (std::fabs(s.a.x - s.b.x) < 1e-12) vertical++;
    }
    EXPECT_EQ(horizontal, single.lines.size());
    EXPECT_EQ(horizontal, 4u);   // y = 0, 0.5, 1, 1.5
    EXPECT_EQ(vertical, 8u);     // x = 0 .. 3.5
    EXPECT_NEAR(totalLength(twice), 4 * 4 + 8 * 2, 1e-9);
}

TEST(HatchGeometry, DotsAndDashesFollowThePattern) {
    auto pats = standardPatterns();
    Boundary b{{rect(0, 0, 2, 2)}, {}};
    // DOTS at scale 1: rows 1/16 apart, dots 1/16 apart in a row.
    HatchResult r = hatchOf(b, familiesFor(*findPattern(pats, "DOTS"), 1, 0, {0, 0}));
    EXPECT_TRUE(r.lines.empty());
    // One dot per 0.0625 by 0.0625 cell gives 4 / 0.00390625 = 1024. The 5% margin allows for dots
    // on or near the edges.
    EXPECT_NEAR((double)r.dots.size(), 4 / (0.0625 * 0.0625), 4 / (0.0625 * 0.0625) * 0.05);
    for (const Vec2 &p : r.dots) {
        EXPECT_TRUE(p.x >= 0 && p.x <= 2 && p.y >= 0 && p.y <= 2);
        // Row k is shifted k/32 along the row.
        double row = std::round(p.y / 0.0625);
        EXPECT_NEAR(p.y, row * 0.0625, 1e-12);
        // Adding 100 periods keeps the fmod argument positive, as the shift is at most 1 in this
        // square. In row 3 the shift is 0.09375, so a dot at x = 0.03125 gives 6.1875, exactly 99
        // periods. Rounding may land just below a full period, so both ends of the range pass.
        double phase = std::fmod(p.x - row * 0.03125 + 100 * 0.0625, 0.0625);
        EXPECT_TRUE(phase < 1e-9 || phase > 0.0625 - 1e-9) << p.x << "," << p.y;
    }
    // DOTS at scale 2 and 90 degrees: four times fewer dots, rows vertical.
    HatchResult r2 = hatchOf(b, familiesFor(*findPattern(pats, "DOTS"), 2, kPi / 2, {0, 0}));
    EXPECT_NEAR((double)r2.dots.size(), r.dots.size() / 4.0, r.dots.size() / 4.0 * 0.1);
    for (const Vec2 &p : r2.dots) EXPECT_NEAR(p.x, std::round(p.x / 0.125) * 0.125, 1e-12);

    // DASH: half of each line is drawn.
    Boundary big{{rect(0, 0, 10, 10)}, {}};
    r = hatchOf(big, familiesFor(*findPattern(pats, "DASH"), 1, 0, {0, 0}));
    EXPECT_NEAR(totalLength(r), 0.5 * 100 / 0.125, 100 / 0.125 * 0.01);
    expectInside(big, r);
    // The boundary can shorten a dash but not lengthen it, so this is an upper limit.
    for (const Segment &s : r.lines) EXPECT_LE(std::hypot(s.b.x - s.a.x, s.b.y - s.a.y), 0.125 + 1e-12);
}

TEST(HatchGeometry, RunawayHatchesAreRefused) {
    Boundary b{{rect(0, 0, 1000, 1000)}, {}};
    // At angle 0.3 the square measures about 1251 across the lines, so spacing 0.5 needs some 2500
    // lines, above the limit of 1000.
    HatchLimits lim;
    lim.maxLines = 1000;
    lim.maxOutput = 5000;
    HatchResult r;
    // Too many lines across the boundary.
    EXPECT_EQ(computeHatch(b, userFamilies(0.3, 0.5, false, {0, 0}), lim, r), HatchStatus::TooDense);
    EXPECT_TRUE(r.lines.empty());
    // Few lines, dashes far too small: nothing is made.
    std::vector<Family> fams = userFamilies(0, 10, false, {0, 0});
    // Spacing 10 makes only about 100 lines, but a period of 2e-6 over a length of 1000 means 5e8
    // dashes in each, so maxOutput has to stop it.
    fams[0].dashes = {1e-6, -1e-6};
    EXPECT_EQ(computeHatch(b, fams, lim, r), HatchStatus::TooDense);
    EXPECT_TRUE(r.lines.empty() && r.dots.empty());
    // A dash period below the resolution of the coordinates still ends.
    Boundary far{{rect(1e12, 0, 1e12 + 1, 1)}, {}};
    fams = userFamilies(0, 0.5, false, {0, 0});
    // Doubles near 1e12 are about 0.0001 apart, so adding 1e-20 to a coordinate leaves it
    // unchanged. A loop that simply steps along the line would not end.
    fams[0].dashes = {0, -1e-20};
    EXPECT_EQ(computeHatch(far, fams, lim, r), HatchStatus::TooDense);
    // Very far origin: few lines still computed from the boundary's extent.
    lim.maxLines = 2000;
    // The limit counts lines that cross the boundary, not rows between it and the origin. The
    // square takes y = 0 to 999, with its top edge left out.
    EXPECT_EQ(computeHatch(b, userFamilies(0, 1, false, {1e9, -3e9}), lim, r), HatchStatus::Ok);
    EXPECT_EQ(r.lines.size(), 1000u);
}

TEST(HatchGeometry, BadAndEmptyInput) {
    HatchResult r;
    HatchLimits lim;
    // Two points enclose no area. That is Empty, as is a boundary without loops, while a
    // coordinate that is not a number is BadInput.
    Boundary line{{{{0, 0}, {1, 1}}}, {}};
    EXPECT_EQ(computeHatch(line, userFamilies(0, 0.1, false, {0, 0}), lim, r), HatchStatus::Empty);
    EXPECT_EQ(computeHatch(Boundary(), userFamilies(0, 0.1, false, {0, 0}), lim, r), HatchStatus::Empty);
    Boundary nan{{{{0, 0}, {1, 0}, {NAN, 1}}}, {}};
    EXPECT_EQ(computeHatch(nan, userFamilies(0, 0.1, false, {0, 0}), lim, r), HatchStatus::BadInput);
    Boundary sq{{rect(0, 0, 1, 1)}, {}};
    // The casts give the list a single type, since NAN and INFINITY are floats. userFamilies
    // passes these spacings on, and computeHatch must refuse them.
    for (double sp : {0.0, -0.1, (double)NAN, (double)INFINITY})
        EXPECT_EQ(computeHatch(sq, userFamilies(0, sp, false, {0, 0}), lim, r), HatchStatus::BadInput) << sp;
}
