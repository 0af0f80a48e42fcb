// The HATCH command: pattern files, line families clipped to boundaries,
// and the command run through the session.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/commands/hatch_geometry.h"

using namespace platform::hatch;

namespace {

const double kPi = 3.14159265358979323846;

// Binary mode keeps carriage returns, so the parser meets the bytes as they are on disk. A file
// that can't be opened gives an empty string and no error here; the callers notice it when a
// pattern they look up is missing.
std::string readText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<Pattern> standardPatterns() {
    std::vector<std::string> problems;
    auto pats = parsePatternFile(readText(MERAVI_SOURCE_DIR "/platform/support/acad.pat"), problems);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(problems.empty()) << problems.front();
    return pats;
}

// Corners run counter-clockwise and the first is not repeated at the end: a Loop closes itself
// from its last point to its first.
Loop rect(double x0, double y0, double x1, double y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Area from the signed cross products of neighbouring corners, with the sign dropped so that the
// direction of the loop does not matter. It holds for loops that don't cross themselves; in a star
// the inner part would count twice.
double shoelace(const Loop &l) {
    double a = 0;
    for (size_t i = 0; i < l.size(); i++) {
        // The modulo takes the last corner back to the first, which adds the closing edge.
        const Vec2 &p = l[i], &q = l[(i + 1) % l.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return std::fabs(a) / 2;
}

// Used as a measure of area: a hatch line stands for a strip one spacing wide, so length times
// spacing comes close to the hatched area. Dots add nothing.
double totalLength(const HatchResult &r) {
    double len = 0;
    for (const Segment &s : r.lines) len += std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
    return len;
}

// Every piece lies inside: its midpoint and points a little inside its ends
// pass the even-odd test.
void expectInside(const Boundary &b, const HatchResult &r) {
    for (const Segment &s : r.lines) {
        // The ends themselves lie on the boundary, where rounding could decide the even-odd test
        // either way, so the samples stay a thousandth of the length inside them.
        for (double t : {0.001, 0.5, 0.999}) {
            Vec2 p{s.a.x + t * (s.b.x - s.a.x), s.a.y + t * (s.b.y - s.a.y)};
            ASSERT_TRUE(insideBoundary(b, p)) << "piece " << s.a.x << "," << s.a.y << " - "
                                              << s.b.x << "," << s.b.y << " at t=" << t;
        }
    }
}

// Runs with the default limits and checks the status on the way. It uses EXPECT and not ASSERT
// because ASSERT can't leave a function that returns a value, so a test goes on with whatever
// pieces came back.
HatchResult hatchOf(const Boundary &b, const std::vector<Family> &fams,
                    HatchStatus expect = HatchStatus::Ok) {
    HatchResult r;
    EXPECT_EQ(computeHatch(b, fams, HatchLimits(), r), expect);
    return r;
}

} // namespace

TEST(HatchPatternFile, StandardFileHasTheHostPatterns) {
    auto pats = standardPatterns();
    const Pattern *dots = findPattern(pats, "dots");
    ASSERT_NE(dots, nullptr);
    ASSERT_EQ(dots->lines.size(), 1u);
    // Sixteenths and eighths have exact binary forms, so these values can be compared with ==
    // after parsing.
    EXPECT_EQ(dots->lines[0].deltaY, 0.0625);
    // In a dash list 0 is a dot and a negative number a gap, so this row is one dot every 0.0625.
    EXPECT_EQ(dots->lines[0].dashes, (std::vector<double>{0, -0.0625}));
    const Pattern *ansi31 = findPattern(pats, "ANSI31");
    ASSERT_NE(ansi31, nullptr);
    // A parsed pattern keeps its angle in degrees as written in the file, while userFamilies and
    // familiesFor take their angle in radians.
    EXPECT_EQ(ansi31->lines[0].angle, 45);
    EXPECT_EQ(ansi31->lines[0].deltaY, 0.125);
    EXPECT_NE(findPattern(pats, "BRICK"), nullptr);
    EXPECT_EQ(findPattern(pats, "NOSUCH"), nullptr);
}

TEST(HatchPatternFile, BadLinesDropTheirPatternOnly) {
    // 1e999 overflows a double and the doubled comma leaves an empty field; both must be refused
    // as numbers rather than read as infinity or skipped. A delta-y of 0 would put the lines of
    // the family on top of one another.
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
        // The case's line is the fifth of the text, after a comment, GOOD with its line, and the
        // BAD heading. The \r after "fine" must not end up in the description.
        std::string text = std::string("; test\n*GOOD, fine\r\n0, 0,0, 0,.5 ; comment\n*BAD, broken\n") +
                           c.line + "\n*ALSO\n90, 0,0, 0,1, .5,-.5\n";
        std::vector<std::string> problems;
        auto pats = parsePatternFile(text, problems);
        ASSERT_EQ(pats.size(), 2u) << c.line;
        EXPECT_EQ(pats[0].name, "GOOD");
        EXPECT_EQ(pats[0].description, "fine");
        EXPECT_EQ(pats[1].name, "ALSO");
        EXPECT_EQ(pats[1].lines[0].dashes.size(), 2u);
        // A pattern dropped for a bad line is reported once, and not a second time as a pattern
        // without lines.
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
        // A square of area 100 at a spacing of 0.1 should give a length near 1000. At 0 degrees
        // the lines on the two edges are left out, so 99 lines of 10 give 990, which the slack of
        // 15 allows.
        HatchResult r = hatchOf(b, userFamilies(deg * kPi / 180, 0.1, false, {0, 0}));
        expectInside(b, r);
        EXPECT_NEAR(totalLength(r), 100 / 0.1, 15) << deg;
        for (const Segment &s : r.lines) {
            // A piece may run either way along its line, which changes atan2 by half a turn. The
            // sine of the difference is 0 in both cases, so the check accepts both directions.
            double a = std::atan2(s.b.y - s.a.y, s.b.x - s.a.x) - deg * kPi / 180;
            EXPECT_NEAR(std::sin(a), 0, 1e-9);
        }
    }
    // Lines through the corners: y = 0.5 .. 9.5 lie in the square; y = 0
    // and y = 10 lie on its edges and are not drawn over them.
    for (double deg : {0.0, 90.0, 180.0, 270.0}) {
        HatchResult r = hatchOf(b, userFamilies(deg * kPi / 180, 0.5, false, {0, 0}));
        // In doubles cos(kPi / 2) is about 6e-17 and not 0, so the same count at all four angles
        // also shows that such rounding does not bring back a line lying on an edge.
        EXPECT_EQ(r.lines.size(), 19u) << deg;
        EXPECT_NEAR(totalLength(r), 190, 1e-9) << deg;
    }
}

TEST(HatchGeometry, ConcaveSelfTouchingAndHoles) {
    struct Case {
        const char *name;
        Boundary b;
        double area;
    };
    // Three teeth, 2 wide, stand on a bar 2 high. The two slots take 2 * 8 each from the 10 by 10
    // square, which leaves 100 - 32 = 68, and a horizontal line above y = 2 must break into three
    // pieces.
    Loop comb = {{0, 0}, {10, 0}, {10, 10}, {8, 10}, {8, 2}, {6, 2}, {6, 10}, {4, 10},
                 {4, 2}, {2, 2}, {2, 10}, {0, 10}};
    // Two squares meeting in one corner, walked as one loop.
    Loop touching = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}};
    // A star of 5 points (self-intersecting): even-odd leaves the centre out.
    Loop star;
    for (int i = 0; i < 5; i++) {
        // Steps of 4/5 of a half turn, 144 degrees, visit every second point of a pentagon, which
        // is what makes the edges cross.
        double a = kPi / 2 + i * 4 * kPi / 5;
        star.push_back({5 * std::cos(a), 5 * std::sin(a)});
    }
    // Expected areas follow the even-odd rule: the overlap of the two squares, 2 by 2, is in both
    // and so in neither, which takes it off twice: 16 + 16 - 8 = 24. A boundary may have loops,
    // circles or both.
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
            // The sum is compared with the area through length times spacing. The allowed error
            // has a part for the area and a part for lines lost on edges: for the comb 0.68 + 3 *
            // 0.02 * 8.25, about 1.17.
            double sp = 0.02;
            HatchResult r = hatchOf(c.b, userFamilies(deg * kPi / 180, sp, false, {0.3, 0.1}));
            expectInside(c.b, r);
            // Lines that fall on an edge parallel to them are left out.
            EXPECT_NEAR(totalLength(r) * sp, c.area, c.area * 0.01 + 3 * sp * std::sqrt(c.area))
                << c.name << " " << deg;
        }
    }
    // The star's inner pentagon is left out by the even-odd rule.
    Boundary sb{{star}, {}};
    HatchResult r = hatchOf(sb, userFamilies(0.2, 0.05, false, {0, 0}));
    expectInside(sb, r);
    // The centre is enclosed twice by the star's one loop, an even count, so it is outside.
    EXPECT_FALSE(insideBoundary(sb, {0, 0}));
    // Circle pieces end on the circle.
    Boundary cb{{}, {{{1, 2}, 3}}};
    r = hatchOf(cb, userFamilies(0.5, 0.25, false, {0, 0}));
    // With no other loop to cut them, both ends of a piece must be crossings with the circle of
    // radius 3 about (1, 2).
    for (const Segment &s : r.lines) {
        EXPECT_NEAR(std::hypot(s.a.x - 1, s.a.y - 2), 3, 1e-9);
        EXPECT_NEAR(std::hypot(s.b.x - 1, s.b.y - 2), 3, 1e-9);
    }
}

TEST(HatchGeometry, DoubleHatchCrosses) {
    Boundary b{{rect(0, 0, 4, 2)}, {}};
    HatchResult single = hatchOf(b, userFamilies(0, 0.5, false, {0, 0}));
    // The third argument adds a second family at a right angle to the first, with the same spacing
    // and origin.
    HatchResult twice = hatchOf(b, userFamilies(0, 0.5, true, {0, 0}));
    size_t horizontal = 0, vertical = 0;
    for (const Segment &s : twice.lines) {
        // A piece is sorted by the coordinate that stays constant along it. The counts then show
        // that the second family leaves the first one unchanged.
        if (std::fabs(s.a.y - s.b.y) < 1e-12) horizontal++;
        if (std::fabs(s.a.x - s.b.x) < 1e-12) vertical++;
    }
    EXPECT_EQ(horizontal, single.lines.size());
    EXPECT_EQ(horizontal, 3u);   // y = 0.5, 1, 1.5
    EXPECT_EQ(vertical, 7u);     // x = 0.5 .. 3.5
    EXPECT_NEAR(totalLength(twice), 3 * 4 + 7 * 2, 1e-9);
}

TEST(HatchGeometry, DotsAndDashesFollowThePattern) {
    auto pats = standardPatterns();
    Boundary b{{rect(0, 0, 2, 2)}, {}};
    // DOTS at scale 1: rows 1/16 apart, dots 1/16 apart in a row.
    HatchResult r = hatchOf(b, familiesFor(*findPattern(pats, "DOTS"), 1, 0, {0, 0}));
    EXPECT_TRUE(r.lines.empty());
    // The square holds 2 / 0.0625 = 32 rows of 32 dots, 1024 in all. The 5 percent, about 51,
    // leaves room for dots that fall on the edges.
    EXPECT_NEAR((double)r.dots.size(), 4 / (0.0625 * 0.0625), 4 / (0.0625 * 0.0625) * 0.05);
    for (const Vec2 &p : r.dots) {
        EXPECT_TRUE(p.x >= 0 && p.x <= 2 && p.y >= 0 && p.y <= 2);
        // Row k is shifted k/32 along the row.
        double row = std::round(p.y / 0.0625);
        EXPECT_NEAR(p.y, row * 0.0625, 1e-12);
        // fmod keeps the sign of its argument, and p.x - row * 0.03125 can go down to -1, so 100
        // whole periods are added first. A dot in its place may still come out just below a full
        // period instead of near 0, hence the two-sided check.
        double phase = std::fmod(p.x - row * 0.03125 + 100 * 0.0625, 0.0625);
        EXPECT_TRUE(phase < 1e-9 || phase > 0.0625 - 1e-9) << p.x << "," << p.y;
    }
    // DOTS at scale 2 and 90 degrees: four times fewer dots, rows vertical.
    HatchResult r2 = hatchOf(b, familiesFor(*findPattern(pats, "DOTS"), 2, kPi / 2, {0, 0}));
    // Doubling the scale doubles both the row distance and the dot distance, so about 1024 / 4 =
    // 256 dots remain.
    EXPECT_NEAR((double)r2.dots.size(), r.dots.size() / 4.0, r.dots.size() / 4.0 * 0.1);
    for (const Vec2 &p : r2.dots) EXPECT_NEAR(p.x, std::round(p.x / 0.125) * 0.125, 1e-12);

    // DASH: half of each line is drawn.
    Boundary big{{rect(0, 0, 10, 10)}, {}};
    r = hatchOf(big, familiesFor(*findPattern(pats, "DASH"), 1, 0, {0, 0}));
    // 10 / 0.125 = 80 lines of length 10 would make 800; half of that is 400, with 16 to spare for
    // dashes cut off at the edges.
    EXPECT_NEAR(totalLength(r), 0.5 * 100 / 0.125, 100 / 0.125 * 0.02);
    expectInside(big, r);
    // Clipping can shorten a dash but must not join it to the next one.
    for (const Segment &s : r.lines) EXPECT_LE(std::hypot(s.b.x - s.a.x, s.b.y - s.a.y), 0.125 + 1e-12);
}

TEST(HatchGeometry, RunawayHatchesAreRefused) {
    Boundary b{{rect(0, 0, 1000, 1000)}, {}};
    HatchLimits lim;
    lim.maxLines = 1000;
    lim.maxOutput = 5000;
    HatchResult r;
    // Too many lines across the boundary.
    EXPECT_EQ(computeHatch(b, userFamilies(0.3, 0.5, false, {0, 0}), lim, r), HatchStatus::TooDense);
    // A refusal leaves no partial result behind that a caller could draw by mistake.
    EXPECT_TRUE(r.lines.empty());
    // Few lines, dashes far too small: nothing is made.
    std::vector<Family> fams = userFamilies(0, 10, false, {0, 0});
    fams[0].dashes = {1e-6, -1e-6};
    EXPECT_EQ(computeHatch(b, fams, lim, r), HatchStatus::TooDense);
    EXPECT_TRUE(r.lines.empty() && r.dots.empty());
    // A dash period below the resolution of the coordinates still ends.
    Boundary far{{rect(1e12, 0, 1e12 + 1, 1)}, {}};
    fams = userFamilies(0, 0.5, false, {0, 0});
    // Near 1e12 neighbouring doubles are about 1.2e-4 apart, so adding 1e-20 to a position does
    // not move it. A loop that stepped along the line by the period would not end.
    fams[0].dashes = {0, -1e-20};
    EXPECT_EQ(computeHatch(far, fams, lim, r), HatchStatus::TooDense);
    // A boundary that runs back over itself: every line crosses it many
    // times, nothing is inside; the work is bounded too.
    Loop retrace;
    for (int k = 0; k <= 2000; k++) retrace.push_back({(double)k, k % 2 ? 1000.0 : 0.0});
    // The way back passes the same points, and the implied closing edge from k = 1 to k = 0
    // completes it. Each edge is thus walked twice and the even-odd count is even everywhere.
    for (int k = 1999; k > 0; k--) retrace.push_back({(double)k, k % 2 ? 1000.0 : 0.0});
    Boundary back{{retrace}, {}};
    // The 500 lines from y = 0.5 to 998.5 cross 4000 edges each, about 2,000,000 crossings: past
    // this limit, but well within the larger one set next. maxLines and maxOutput alone would not
    // catch it.
    lim.maxCrossings = 100000;
    EXPECT_EQ(computeHatch(back, userFamilies(0, 2, false, {0, 0.5}), lim, r), HatchStatus::TooDense);
    lim.maxCrossings = 100000000;
    EXPECT_EQ(computeHatch(back, userFamilies(0, 2, false, {0, 0.5}), lim, r), HatchStatus::Ok);
    EXPECT_TRUE(r.lines.empty());
    // Very far origin: few lines still computed from the boundary's extent.
    lim.maxLines = 2000;
    EXPECT_EQ(computeHatch(b, userFamilies(0, 1, false, {1e9, -3e9}), lim, r), HatchStatus::Ok);
    // The lines y = 0 and y = 1000 lie on the edges and are left out. Counting from the origin
    // instead would pass about 3e9 lines before reaching the square.
    EXPECT_EQ(r.lines.size(), 999u);   // y = 1 .. 999
}

TEST(HatchGeometry, WorkBudgetStopsBeforeTheLinesAreMade) {
    Boundary b{{rect(0, 0, 10, 10)}, {}};   // 99 lines at a spacing of 0.1
    HatchLimits lim;
    HatchResult r;
    // With the origin at y = 0.05 the lines run from 0.05 to 9.95, which makes 100, so a budget of
    // 98 is too small.
    lim.budget = 98;
    EXPECT_EQ(computeHatch(b, userFamilies(0, 0.1, false, {0, 0.05}), lim, r), HatchStatus::OverBudget);
    // The capacity tells more than the size: no memory was even reserved. This needs a result that
    // was not used before, so the refused call has to come ahead of the successful one.
    EXPECT_TRUE(r.lines.empty() && r.lines.capacity() == 0);
    // The budget is inclusive: 100 lines fit a budget of 100.
    lim.budget = 100;
    EXPECT_EQ(computeHatch(b, userFamilies(0, 0.1, false, {0, 0.05}), lim, r), HatchStatus::Ok);
    EXPECT_EQ(r.lines.size(), 100u);
    // The hatch's own limit is a refusal of that hatch, not of the budget.
    lim.maxOutput = 50;
    // The budget of 100 would still be enough here, so the status shows which of the two limits
    // was hit.
    EXPECT_EQ(computeHatch(b, userFamilies(0, 0.1, false, {0, 0.05}), lim, r), HatchStatus::TooDense);
}

TEST(HatchGeometry, BadAndEmptyInput) {
    HatchResult r;
    HatchLimits lim;
    // Two points enclose no area, which counts as Empty like a boundary with nothing in it, and
    // not as bad input.
    Boundary line{{{{0, 0}, {1, 1}}}, {}};
    EXPECT_EQ(computeHatch(line, userFamilies(0, 0.1, false, {0, 0}), lim, r), HatchStatus::Empty);
    EXPECT_EQ(computeHatch(Boundary(), userFamilies(0, 0.1, false, {0, 0}), lim, r), HatchStatus::Empty);
    // One coordinate that is not a number spoils the boundary, and is told apart from an empty
    // one.
    Boundary nan{{{{0, 0}, {1, 0}, {NAN, 1}}}, {}};
    EXPECT_EQ(computeHatch(nan, userFamilies(0, 0.1, false, {0, 0}), lim, r), HatchStatus::BadInput);
    Boundary sq{{rect(0, 0, 1, 1)}, {}};
    // NaN fails every comparison, so a test for sp <= 0 alone would let it pass; infinity is
    // positive and needs its own refusal too.
    for (double sp : {0.0, -0.1, (double)NAN, (double)INFINITY})
        EXPECT_EQ(computeHatch(sq, userFamilies(0, sp, false, {0, 0}), lim, r), HatchStatus::BadInput) << sp;
}

// ---- the command, through the session -----------------------------------------

#include "host/ads.h"
#include "platform/drawing/database.h"
#include "platform/commands/hatch.h"
#include "platform/session/session.h"

namespace {

using platform::drawing;

// Starts over with an empty drawing, which is why a test may call it several times. The qualified
// call inside goes to the platform's function and not back to this one.
void startSession(const std::vector<std::string> &lines = {}) {
    platform::SessionOptions o;
    o.scriptLines = lines;
    o.quiet = false;   // the transcript shows the prompts
    ASSERT_TRUE(platform::startSession(o));
}

// Takes over the list: it is released whatever the status, so a caller can pass the result of
// ads_buildlist directly and must not free it again.
int make(struct resbuf *rb) {
    int st = ads_entmake(rb);
    ads_relrb(rb);
    return st;
}

// A POLYLINE through the points; closed by its flag or by repeating the
// first point.
void makePolyline(const std::vector<Vec2> &pts, int closedFlag, const char *layer = "PEN_1") {
    // The order is fixed: the header with 66 = 1 announces vertices, the VERTEX records follow,
    // and SEQEND completes the polyline. Bit 1 of group 70 is the closed flag.
    ASSERT_EQ(make(ads_buildlist(RTDXF0, "POLYLINE", 8, layer, 66, 1, 70, closedFlag, RTNONE)), RTNORM);
    for (const Vec2 &p : pts) {
        ads_point v = {p.x, p.y, 0};
        ASSERT_EQ(make(ads_buildlist(RTDXF0, "VERTEX", 10, v, 8, layer, RTNONE)), RTNORM);
    }
    ASSERT_EQ(make(ads_buildlist(RTDXF0, "SEQEND", 8, layer, RTNONE)), RTNORM);
}

// Live model-space records of a type.
std::vector<uint32_t> modelOf(const char *type) {
    const platform::Drawing &d = drawing();
    std::vector<uint32_t> out;
    // Deleted entities can still be listed in modelSpace with their erased flag set, so they must
    // be skipped here. The order of the drawing is kept.
    for (uint32_t rec : d.modelSpace)
        if (!d.records[rec].erased && d.typeOf(rec) == type) out.push_back(rec);
    return out;
}

// Goes from the INSERT's group 2 to the block's definition. Names are looked up in upper case, the
// form in which blockByName holds them. The result refers into the drawing and is no copy.
const platform::BlockDef &blockOfInsert(uint32_t insert) {
    const platform::Drawing &d = drawing();
    auto it = d.blockByName.find(platform::upperName(d.stringOf(insert, 2)));
    EXPECT_NE(it, d.blockByName.end());
    return d.blocks[it->second];
}

// The pieces of a hatch block, as LINE segments and POINTs.
// Pieces of an INSERT with a colour of its own are BYBLOCK (62 0), the
// others BYLAYER: on layer 0 in a block both show as the INSERT shows.
HatchResult piecesOf(const platform::BlockDef &b, int color = 256) {
    const platform::Drawing &d = drawing();
    HatchResult r;
    for (uint32_t rec : b.entities) {
        EXPECT_EQ(d.stringOf(rec, 8), "0");
        // Group 62 may be absent, which means BYLAYER and reads as 256 through the default.
        EXPECT_EQ(d.intOf(rec, 62, 256), color == 256 ? 256 : 0);
        auto p = d.find(rec, 10);
        if (d.typeOf(rec) == "LINE") {
            auto q = d.find(rec, 11);
            r.lines.push_back({{p->v[0], p->v[1]}, {q->v[0], q->v[1]}});
        } else {
            EXPECT_EQ(d.typeOf(rec), "POINT");
            r.dots.push_back({p->v[0], p->v[1]});
        }
    }
    return r;
}

} // namespace

TEST(HatchCommand, UserHatchOfTheLastPolylineIsAnInsertedAnonymousBlock) {
    startSession();
    Loop square = rect(0, 0, 2, 2);
    makePolyline(square, 1);
    ads_name boundary;
    // The name is fetched now because ads_entlast would return something else once the hatch has
    // been made.
    ASSERT_EQ(ads_entlast(boundary), RTNORM);
    ASSERT_EQ(ads_command(RTSTR, "._LAYER", RTSTR, "S", RTSTR, "PEN_1", RTSTR, "", RTNONE), RTNORM);
    ASSERT_EQ(ads_command(RTSTR, "._COLOR", RTSTR, "3", RTNONE), RTNORM);
    // The answers are in the order of the prompts: pattern, angle in degrees, spacing, double
    // hatch, then the selection, with L for the last entity and an empty string to end it.
    ASSERT_EQ(ads_command(RTSTR, "_.HATCH", RTSTR, "U", RTREAL, 45.0, RTREAL, 0.1, RTSTR, "N", RTSTR, "L",
                          RTSTR, "", RTNONE),
              RTNORM);
    // The program deletes the boundary; the hatch stays.
    ASSERT_EQ(ads_entdel(boundary), RTNORM);

    const platform::Drawing &d = drawing();
    auto inserts = modelOf("INSERT");
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_TRUE(modelOf("POLYLINE").empty());
    uint32_t ins = inserts[0];
    EXPECT_EQ(d.stringOf(ins, 8), "PEN_1");
    // The boundary was made without a colour, so the 3 can only come from the current colour. The
    // pieces in the block are BYBLOCK and show it through the INSERT.
    EXPECT_EQ(d.intOf(ins, 62), 3);
    EXPECT_EQ(d.stringOf(ins, 2).substr(0, 2), "*X");
    const platform::BlockDef &b = blockOfInsert(ins);
    // Bit 1 of the block's group 70 marks it as anonymous.
    EXPECT_EQ(d.intOf(b.header, 70) & 1, 1);
    EXPECT_NE(b.endblk, UINT32_MAX);

    HatchResult r = piecesOf(b, 3);
    Boundary sb{{square}, {}};
    expectInside(sb, r);
    EXPECT_NEAR(totalLength(r), 4 / 0.1, 0.4);
    // At 45 degrees rise and run are equal, whichever way the piece is drawn.
    for (const Segment &s : r.lines) EXPECT_NEAR(s.b.y - s.a.y, s.b.x - s.a.x, 1e-9);   // 45 degrees

    ASSERT_EQ(d.hatches.size(), 1u);
    const platform::HatchInfo &h = d.hatches[0];
    EXPECT_EQ(h.insert, ins);
    EXPECT_EQ(h.pattern, "U");
    // The answer was given in degrees; the record keeps radians.
    EXPECT_NEAR(h.angle, kPi / 4, 1e-15);
    EXPECT_EQ(h.spacing, 0.1);
    EXPECT_FALSE(h.doubleHatch);
    ASSERT_EQ(h.loops.size(), 1u);
    ASSERT_EQ(h.loops[0].size(), 4u);
    // Index 2 is the corner (2, 2), so the loop was copied in the order of the vertices. It also
    // outlives the boundary, which is already deleted.
    EXPECT_EQ(h.loops[0][2][0], 2.0);
    EXPECT_EQ(h.loops[0][2][1], 2.0);

    // A second hatch gets a new block; the defaults are the last answers.
    makePolyline({{5, 5}, {6, 5}, {6, 6}, {5, 6}, {5, 5}}, 0);
    // Empty answers take U and the spacing of 0.1 from the first hatch, while 0 replaces the angle
    // of 45.
    ASSERT_EQ(ads_command(RTSTR, "_.HATCH", RTSTR, "", RTSTR, "0", RTSTR, "", RTSTR, "Y", RTSTR, "L", RTSTR, "",
                          RTNONE),
              RTNORM);
    ASSERT_EQ(d.hatches.size(), 2u);
    EXPECT_TRUE(d.hatches[1].doubleHatch);
    EXPECT_EQ(d.hatches[1].spacing, 0.1);
    EXPECT_NE(d.stringOf(d.hatches[1].insert, 2), d.stringOf(ins, 2));
    // The unit square holds 9 lines each way, as those on its edges are left out: 18 in total.
    // That the closing point was given twice makes no difference.
    EXPECT_NEAR(totalLength(piecesOf(blockOfInsert(d.hatches[1].insert), 3)), 2 * 9 * 1, 1e-9);
    const std::string &t = platform::transcript();
    EXPECT_NE(t.find("Pattern (? or name/U,style) <U>: "), std::string::npos) << t;
    EXPECT_NE(t.find("Angle for crosshatch lines <45>: "), std::string::npos) << t;
    EXPECT_NE(t.find("Spacing between lines <0.1000>: "), std::string::npos) << t;
}

TEST(HatchCommand, AHatchPastTheWorkBudgetStopsTheConversion) {
    platform::SessionOptions o;
    o.maxEntities = 25;
    o.quiet = true;
    ASSERT_TRUE(platform::startSession(o));
    makePolyline(rect(0, 0, 2, 2), 1);   // 6 records: POLYLINE, 4 VERTEX, SEQEND
    size_t records = drawing().records.size();
    // 19 lines and the block's 3 records: 3 more than the 19 left.
    EXPECT_NE(ads_command(RTSTR, "_.HATCH", RTSTR, "U", RTREAL, 0.0, RTREAL, 0.1, RTSTR, "N", RTSTR, "L",
                          RTSTR, "", RTNONE),
              RTNORM);
    // The same number of records as before shows that the refusal came ahead of the first write:
    // no half-made block stays in the drawing.
    EXPECT_EQ(drawing().records.size(), records);
    EXPECT_TRUE(modelOf("INSERT").empty());
    // Unlike a refused pattern or spacing, after which the next command still runs, this ends the
    // session and is reported through the exit status.
    EXPECT_EQ(platform::exitStatus(), 1);
    EXPECT_TRUE(platform::sessionAborted());
    EXPECT_NE(platform::transcript().find("--max-entities"), std::string::npos) << platform::transcript();
}

TEST(HatchCommand, DotsPatternMakesPoints) {
    startSession();
    makePolyline(rect(0, 0, 1, 1), 1);
    // Scale and angle as the printer output asks for its shading.
    ASSERT_EQ(ads_command(RTSTR, "_.HATCH", RTSTR, "DOTS", RTREAL, 0.4375, RTREAL, 0.0, RTSTR, "L", RTSTR, "",
                          RTNONE),
              RTNORM);
    const platform::Drawing &d = drawing();
    ASSERT_EQ(d.hatches.size(), 1u);
    EXPECT_EQ(d.hatches[0].pattern, "DOTS");
    EXPECT_EQ(d.hatches[0].scale, 0.4375);
    HatchResult r = piecesOf(blockOfInsert(d.hatches[0].insert));
    EXPECT_TRUE(r.lines.empty());
    // 0.0625 * 0.4375 = 0.02734375, so the unit square holds about 1337 dots, give or take 5
    // percent.
    double cell = 0.0625 * 0.4375;
    EXPECT_NEAR((double)r.dots.size(), 1 / (cell * cell), 1 / (cell * cell) * 0.05);
    for (const Vec2 &p : r.dots) EXPECT_TRUE(p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1);
    // The families can be rebuilt from the stored record alone, with the scale already applied to
    // the row distance. Both factors are exact in binary, so the product can be compared with ==.
    auto fams = platform::hatchFamilies(d.hatches[0]);
    ASSERT_EQ(fams.size(), 1u);
    EXPECT_EQ(fams[0].deltaV, 0.0625 * 0.4375);
}

TEST(HatchCommand, SelectionByNameCircleAndIslands) {
    startSession();
    makePolyline(rect(0, 0, 10, 10), 1);
    ads_name outer, circle;
    ASSERT_EQ(ads_entlast(outer), RTNORM);
    ads_point c = {5, 5, 0};
    ASSERT_EQ(make(ads_buildlist(RTDXF0, "CIRCLE", 8, "0", 10, c, 40, 2.0, RTNONE)), RTNORM);
    ASSERT_EQ(ads_entlast(circle), RTNORM);
    ASSERT_EQ(ads_command(RTSTR, "_.HATCH", RTSTR, "ANSI31", RTREAL, 1.0, RTREAL, 0.0, RTENAME, outer, RTENAME,
                          circle, RTENAME, circle, RTSTR, "", RTNONE),
              RTNORM);
    const platform::Drawing &d = drawing();
    ASSERT_EQ(d.hatches.size(), 1u);
    // The circle was picked twice but counts once. Taken twice, it would make the even-odd count
    // inside it odd again and the hole would be hatched.
    EXPECT_EQ(d.hatches[0].loops.size(), 2u);
    HatchResult r = piecesOf(blockOfInsert(d.hatches[0].insert));
    Boundary b{{rect(0, 0, 10, 10)}, {{{5, 5}, 2}}};
    expectInside(b, r);
    // Lines of ANSI31 are 0.125 apart, so length times 0.125 should be 100 - 4 * kPi, about 87.4.
    EXPECT_NEAR(totalLength(r) * 0.125, 100 - 4 * kPi, 1.5);
    EXPECT_NE(platform::transcript().find("1 found (1 duplicate)"), std::string::npos);
}

TEST(HatchCommand, RefusalsMakeNoHatch) {
    // U asks for angle, spacing and double hatch; a named pattern asks for scale and angle
    // instead, so its answer list is shorter. The last spacing would need 1e11 lines across the
    // square of 100.
    struct Case {
        std::vector<std::string> answers;   // after "_.HATCH"
        const char *message;
        bool closed;
    } cases[] = {
        {{"U", "0", "0", "N", "L", ""}, "Value must be positive and nonzero.", true},
        {{"U", "0", "-1", "N", "L", ""}, "Value must be positive and nonzero.", true},
        {{"U", "x", "1", "N", "L", ""}, "Requires valid numeric angle", true},
        {{"U", "0", "1", "maybe", "L", ""}, "Yes or No, please.", true},
        {{"NOSUCH", "1", "0", "L", ""}, "Pattern NOSUCH not found.", true},
        {{"U", "0", "1", "N", ""}, "Valid hatch boundary not found.", true},
        {{"U", "0", "1", "N", "L", ""}, "Valid hatch boundary not found.", false},
        {{"U", "0", "1e-9", "N", "L", ""}, "Hatch spacing too dense", true},
    };
    for (const Case &c : cases) {
        startSession();
        if (c.closed)
            makePolyline(rect(0, 0, 100, 100), 1);
        else
            makePolyline({{0, 0}, {1, 0}, {1, 1}}, 0);
        struct resbuf *list = ads_buildlist(RTSTR, "_.HATCH", RTNONE);
        // The number of answers varies, so the list is grown one node at a time by linking each
        // new node to the tail. It stays a single list, owned here and released once after the
        // call.
        struct resbuf *tail = list;
        for (const std::string &s : c.answers) {
            tail->rbnext = ads_buildlist(RTSTR, s.c_str(), RTNONE);
            tail = tail->rbnext;
        }
        EXPECT_EQ(ads_cmd(list), RTERROR) << c.message;
        ads_relrb(list);
        EXPECT_TRUE(drawing().hatches.empty()) << c.message;
        EXPECT_TRUE(modelOf("INSERT").empty()) << c.message;
        EXPECT_NE(platform::transcript().find(c.message), std::string::npos) << platform::transcript();
        // Nothing waits: the next command runs.
        EXPECT_EQ(ads_command(RTSTR, "._COLOR", RTSTR, "2", RTNONE), RTNORM);
    }
}

TEST(HatchCommand, AnswersOverSeveralCallsAndFromTheScript) {
    startSession();
    makePolyline(rect(0, 0, 1, 1), 1);
    // An answer list that ends early changes nothing until the rest comes.
    ASSERT_EQ(ads_command(RTSTR, "_.HATCH", RTSTR, "U", RTREAL, 0.0, RTNONE), RTNORM);
    EXPECT_TRUE(drawing().hatches.empty());
    // The waiting command takes up where it stopped, so this call starts with the spacing and does
    // not name the command again.
    ASSERT_EQ(ads_command(RTREAL, 0.25, RTSTR, "N", RTSTR, "L", RTSTR, "", RTNONE), RTNORM);
    ASSERT_EQ(drawing().hatches.size(), 1u);
    EXPECT_EQ(piecesOf(blockOfInsert(drawing().hatches[0].insert)).lines.size(), 3u);   // y = 0.25 .. 0.75

    // Typed at the Command: prompt, exploded ("*U"): lines on the current layer.
    startSession({"HATCH *U 90 0.5 N L \"\""});
    makePolyline(rect(0, 0, 1, 1), 1);
    // The script line is read only now, after the polyline exists, so that L finds it. The quoted
    // empty string in the line is the answer that ends the selection.
    platform::playInput();
    EXPECT_EQ(modelOf("LINE").size(), 1u) << platform::transcript();   // x = 0.5
    EXPECT_TRUE(drawing().hatches.empty());

    // "?" lists the patterns of the pattern file; a style after the name is
    // taken (every style hatches by the even-odd rule).
    startSession({"HATCH ? ansi31,o 2 0 L \"\""});
    makePolyline(rect(0, 0, 1, 1), 1);
    platform::playInput();
    EXPECT_NE(platform::transcript().find("DOTS - Rows of dots"), std::string::npos) << platform::transcript();
    ASSERT_EQ(drawing().hatches.size(), 1u);
    // The record holds the name as the pattern file has it, without the style and not in the
    // letter case that was typed.
    EXPECT_EQ(drawing().hatches[0].pattern, "ANSI31");
    EXPECT_EQ(drawing().hatches[0].scale, 2);
}

TEST(HatchCommand, PatternIsLaidOutInTheCurrentUcs) {
    startSession();
    makePolyline(rect(0, 0, 2, 2), 1);
    platform::currentUcs().origin[0] = 0.25;
    platform::currentUcs().angle = kPi / 2;
    // Angle 0 in a UCS turned by 90 degrees: vertical lines through the
    // UCS origin, every 0.5.
    ASSERT_EQ(ads_command(RTSTR, "_.HATCH", RTSTR, "U", RTREAL, 0.0, RTREAL, 0.5, RTSTR, "N", RTSTR, "L", RTSTR, "",
                          RTNONE),
              RTNORM);
    const platform::Drawing &d = drawing();
    ASSERT_EQ(d.hatches.size(), 1u);
    // The record keeps the angle in world coordinates, the answer of 0 plus the UCS's quarter
    // turn.
    EXPECT_NEAR(d.hatches[0].angle, kPi / 2, 1e-15);
    HatchResult r = piecesOf(blockOfInsert(d.hatches[0].insert));
    ASSERT_EQ(r.lines.size(), 4u);
    std::vector<double> xs;
    for (const Segment &s : r.lines) {
        // The comparison is exact on purpose: a vertical line must have the same x at both ends
        // despite the small error of cos(kPi / 2).
        EXPECT_EQ(s.a.x, s.b.x);
        EXPECT_NEAR(std::fabs(s.b.y - s.a.y), 2, 1e-12);
        xs.push_back(s.a.x);
    }
    // The order in which the lines are produced is no part of the promise, so they are sorted
    // before comparing.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<double>{0.25, 0.75, 1.25, 1.75}));
}

TEST(HatchCommand, UndoTakesTheHatchBack) {
    startSession();
    makePolyline(rect(0, 0, 2, 2), 1);
    ASSERT_EQ(ads_command(RTSTR, "_.HATCH", RTSTR, "U", RTREAL, 0.0, RTREAL, 0.5, RTSTR, "N", RTSTR, "L", RTSTR, "",
                          RTNONE),
              RTNORM);
    ASSERT_EQ(drawing().hatches.size(), 1u);
    // The name has to be saved before the undo, which removes both the record and the INSERT it is
    // read from.
    std::string name = drawing().stringOf(drawing().hatches[0].insert, 2);
    // One undo step covers the whole command: the INSERT, the hatch record and the block
    // definition go together, while the polyline made before it stays.
    ASSERT_EQ(ads_command(RTSTR, "._U", RTNONE), RTNORM);
    EXPECT_TRUE(drawing().hatches.empty());
    EXPECT_TRUE(modelOf("INSERT").empty());
    EXPECT_EQ(modelOf("POLYLINE").size(), 1u);
    EXPECT_EQ(drawing().blockByName.count(name), 0u);
    // The next hatch is whole again.
    ASSERT_EQ(ads_command(RTSTR, "_.HATCH", RTSTR, "U", RTREAL, 0.0, RTREAL, 0.5, RTSTR, "N", RTSTR, "L", RTSTR, "",
                          RTNONE),
              RTNORM);
    ASSERT_EQ(drawing().hatches.size(), 1u);
    EXPECT_EQ(piecesOf(blockOfInsert(drawing().hatches[0].insert)).lines.size(), 3u);
}
