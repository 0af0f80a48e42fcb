// The drawing preview: pictures drawn from the database, read back pixel by
// pixel, and the Hershey fonts the text is drawn with.
#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <initializer_list>
#include <string>
#include <vector>

#include "host/ads.h"
#include "platform/drawing/database.h"
#include "platform/dxf/dxf.h"
#include "platform/preview/hershey.h"
#include "platform/preview/preview.h"
#include "platform/session/session.h"

using namespace platform;

namespace {

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb &o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream &operator<<(std::ostream &os, const Rgb &c) {
    return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kRed{255, 0, 0}, kGreen{0, 255, 0},
    kBlue{0, 0, 255}, kYellow{255, 255, 0};

// A picture read back from its PNG.
struct Picture {
    int width = 0, height = 0;
    std::vector<Rgb> px;
    Rgb at(int x, int y) const { return px[(size_t)y * width + x]; }
    // Pixel holding world point (x, y) in the 1-unit-per-pixel frames below.
    Rgb world(double x, double y) const { return at((int)std::floor(x), height - 1 - (int)std::floor(y)); }
    // Brightest red, green and blue among the pixels within one of world (x, y).
    Rgb near(double x, double y) const {
        Rgb m{0, 0, 0};
        int cx = (int)std::floor(x), cy = height - 1 - (int)std::floor(y);
        for (int j = cy - 1; j <= cy + 1; j++)
            for (int i = cx - 1; i <= cx + 1; i++) {
                if (i < 0 || j < 0 || i >= width || j >= height) continue;
                Rgb p = at(i, j);
                m = {std::max(m.r, p.r), std::max(m.g, p.g), std::max(m.b, p.b)};
            }
        return m;
    }
    int count(const Rgb &c) const {
        int n = 0;
        for (const Rgb &p : px) n += p == c;
        return n;
    }
};

std::string tempPath(const std::string &name) {
    return testing::TempDir() + "meravi_preview_" + std::to_string(getpid()) + "_" + name;
}

bool readPng(const std::string &path, Picture &pic) {
    cairo_surface_t *s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return false;
    }
    pic.width = cairo_image_surface_get_width(s);
    pic.height = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char *data = cairo_image_surface_get_data(s);
    pic.px.resize((size_t)pic.width * pic.height);
    for (int y = 0; y < pic.height; y++) {
        const uint32_t *row = (const uint32_t *)(data + (size_t)y * stride);
        for (int x = 0; x < pic.width; x++)
            pic.px[(size_t)y * pic.width + x] = {(int)(row[x] >> 16 & 255), (int)(row[x] >> 8 & 255),
                                                 (int)(row[x] & 255)};
    }
    cairo_surface_destroy(s);
    return true;
}

// A 100 x 100 picture of the world square (0,0)-(100,100): one unit a pixel.
PreviewOptions unitFrame(PreviewBackground bg = PreviewBackground::Dark) {
    PreviewOptions o;
    o.frame = PreviewFrame::View;
    o.viewCenter[0] = 50;
    o.viewCenter[1] = 50;
    o.viewSize = 100;
    o.width = 100;
    o.height = 100;
    o.background = bg;
    return o;
}

Picture render(const Drawing &d, const PreviewOptions &o, const std::string &name) {
    std::string path = tempPath(name + ".png");
    std::string error;
    EXPECT_TRUE(writePreview(d, path, o, error)) << error;
    Picture pic;
    EXPECT_TRUE(readPng(path, pic));
    std::remove(path.c_str());
    return pic;
}

// ---- building drawings

void layer(Drawing &d, const char *name, int color, int flags = 0) {
    Group g[] = {strGroup(d, 0, "LAYER"), strGroup(d, 2, name), intGroup(70, flags),
                 intGroup(62, color), strGroup(d, 6, "CONTINUOUS")};
    d.addTableEntry("LAYER", g, 5);
}

void style(Drawing &d, const char *name, const char *font, double width = 1, double oblique = 0) {
    Group g[] = {strGroup(d, 0, "STYLE"), strGroup(d, 2, name), intGroup(70, 0), realGroup(40, 0),
                 realGroup(41, width), realGroup(50, oblique), intGroup(71, 0), strGroup(d, 3, font)};
    d.addTableEntry("STYLE", g, 8);
}

uint32_t entity(Drawing &d, std::vector<Group> g, int32_t block = -1) {
    if (block < 0) {
        uint32_t rec = d.addRecord(g.data(), g.size(), Space::Model, -1);
        d.modelSpace.push_back(rec);
        return rec;
    }
    uint32_t rec = d.addRecord(g.data(), g.size(), Space::Block, block);
    d.blocks[block].entities.push_back(rec);
    return rec;
}

int32_t block(Drawing &d, const char *name, double bx, double by) {
    int32_t index = (int32_t)d.blocks.size();
    d.blocks.emplace_back();
    Group g[] = {strGroup(d, 0, "BLOCK"), strGroup(d, 8, "0"), strGroup(d, 2, name), intGroup(70, 0),
                 pointGroup(10, bx, by, 0)};
    d.blocks[index].header = d.addRecord(g, 5, Space::Block, index);
    d.blocks[index].name = name;
    d.blockByName[upperName(name)] = (uint32_t)index;
    return index;
}

void endBlock(Drawing &d, int32_t index) {
    Group g[] = {strGroup(d, 0, "ENDBLK"), strGroup(d, 8, "0")};
    d.blocks[index].endblk = d.addRecord(g, 2, Space::Block, index);
}

uint32_t line(Drawing &d, const char *lay, double x0, double y0, double x1, double y1, int color = 256,
              int32_t blk = -1) {
    return entity(d, {strGroup(d, 0, "LINE"), strGroup(d, 8, lay), intGroup(62, color),
                      pointGroup(10, x0, y0, 0), pointGroup(11, x1, y1, 0)}, blk);
}

// SOLID with its corners given as groups 10, 11, 12, 13.
uint32_t solid(Drawing &d, const char *lay, std::initializer_list<std::array<double, 2>> c, int color = 256,
               int32_t blk = -1) {
    std::vector<Group> g = {strGroup(d, 0, "SOLID"), strGroup(d, 8, lay), intGroup(62, color)};
    int code = 10;
    for (auto &p : c) g.push_back(pointGroup(code++, p[0], p[1], 0));
    return entity(d, g, blk);
}

void insert(Drawing &d, const char *lay, const char *name, double x, double y, double sx, double sy,
            double rot, int color = 256, int32_t blk = -1) {
    entity(d, {strGroup(d, 0, "INSERT"), strGroup(d, 8, lay), intGroup(62, color), strGroup(d, 2, name),
               pointGroup(10, x, y, 0), realGroup(41, sx), realGroup(42, sy), realGroup(43, 1),
               realGroup(50, rot)}, blk);
}

struct V {
    double x, y;
    double sw = -1, ew = -1;   // -1: no 40 / 41 group on the vertex
    double bulge = 0;
};

void polyline(Drawing &d, const char *lay, double sw, double ew, int flags, std::vector<V> vs, int color = 1) {
    entity(d, {strGroup(d, 0, "POLYLINE"), strGroup(d, 8, lay), intGroup(62, color), intGroup(66, 1),
               pointGroup(10, 0, 0, 0), intGroup(70, flags), realGroup(40, sw), realGroup(41, ew)});
    for (const V &v : vs) {
        std::vector<Group> g = {strGroup(d, 0, "VERTEX"), strGroup(d, 8, lay), pointGroup(10, v.x, v.y, 0)};
        if (v.sw >= 0) g.push_back(realGroup(40, v.sw));
        if (v.ew >= 0) g.push_back(realGroup(41, v.ew));
        if (v.bulge != 0) g.push_back(realGroup(42, v.bulge));
        entity(d, g);
    }
    entity(d, {strGroup(d, 0, "SEQEND"), strGroup(d, 8, lay)});
}

uint32_t text(Drawing &d, const char *s, double x, double y, double h, const char *sty = "STANDARD",
              std::vector<Group> extra = {}) {
    std::vector<Group> g = {strGroup(d, 0, "TEXT"), strGroup(d, 8, "0"), intGroup(62, 7),
                            pointGroup(10, x, y, 0), realGroup(40, h), strGroup(d, 1, s),
                            strGroup(d, 7, sty)};
    g.insert(g.end(), extra.begin(), extra.end());
    return entity(d, g);
}

// Bounding box of the pixels that are not background, in world units of
// the unit frame (x0, y0 inclusive lower-left pixel corners; x1, y1 upper).
struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
};

Box inkBox(const Picture &pic, const Rgb &bg) {
    Box b;
    for (int y = 0; y < pic.height; y++)
        for (int x = 0; x < pic.width; x++)
            if (!(pic.at(x, y) == bg)) {
                int wy = pic.height - 1 - y;
                b.x0 = std::min(b.x0, x);
                b.x1 = std::max(b.x1, x + 1);
                b.y0 = std::min(b.y0, wy);
                b.y1 = std::max(b.y1, wy + 1);
            }
    return b;
}

} // namespace

// ---- SOLID

TEST(Preview, SolidCoversExactlyItsPixels) {
    Drawing d;
    layer(d, "0", 7);
    // Corners in the host's order 10, 11, 12, 13 = lower left, lower right,
    // upper left, upper right: a rectangle, not a bow tie.
    solid(d, "0", {{{10, 10}}, {{30, 10}}, {{10, 20}}, {{30, 20}}}, 1);
    // A triangle: 13 left out, or equal to 12.
    solid(d, "0", {{{50, 10}}, {{70, 10}}, {{50, 30}}}, 3);
    Picture pic = render(d, unitFrame(), "solid");
    ASSERT_EQ(pic.width, 100);
    int red = 0;
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 40; x++) {
            bool inside = x >= 10 && x < 30 && y >= 10 && y < 20;
            EXPECT_EQ(pic.world(x + 0.5, y + 0.5), inside ? kRed : kBlack) << x << "," << y;
            red += inside;
        }
    EXPECT_EQ(pic.count(kRed), red);
    EXPECT_EQ(pic.world(51, 11), kGreen);
    EXPECT_EQ(pic.world(50.5, 27.5), kGreen);
    EXPECT_EQ(pic.world(68, 28), kBlack);   // beyond the hypotenuse
}

TEST(Preview, AreasOfOneColourJoinWithoutSeamsAndOverlapsSaturate) {
    Drawing d;
    // A square cut along its diagonal into two triangles: no seam on the cut.
    solid(d, "0", {{{10, 10}}, {{40, 10}}, {{10, 40}}}, 1);
    solid(d, "0", {{{40, 10}}, {{40, 40}}, {{10, 40}}}, 1);
    // The same square 400 times over: still the plain colour.
    for (int k = 0; k < 400; k++) solid(d, "0", {{{60, 10}}, {{90, 10}}, {{60, 40}}, {{90, 40}}}, 3);
    Picture pic = render(d, unitFrame(), "seams");
    for (int y = 10; y < 40; y++)
        for (int x = 10; x < 40; x++) ASSERT_EQ(pic.world(x + 0.5, y + 0.5), kRed) << x << "," << y;
    EXPECT_EQ(pic.count(kRed), 900);
    EXPECT_EQ(pic.count(kGreen), 900);
}

TEST(Preview, SolidGivenRoundTheEdgeIsABowTie) {
    Drawing d;
    // 10, 11, 12, 13 = lower left, lower right, upper right, upper left: the
    // host joins 10-11-13-12, so the edges cross in the middle.
    solid(d, "0", {{{10, 10}}, {{50, 10}}, {{50, 50}}, {{10, 50}}}, 2);
    Picture pic = render(d, unitFrame(), "bowtie");
    EXPECT_EQ(pic.world(30, 12), kYellow);    // lower lobe
    EXPECT_EQ(pic.world(30, 48), kYellow);    // upper lobe
    EXPECT_EQ(pic.world(12, 30), kBlack);     // left of the crossing
    EXPECT_EQ(pic.world(48, 30), kBlack);     // right of it
}

// ---- wide polylines

TEST(Preview, WidePolylineHasItsWidth) {
    Drawing d;
    // Header width 6 for every vertex.
    polyline(d, "0", 6, 6, 0, {{10, 20}, {90, 20}}, 1);
    // Per-vertex widths taper from 0 to 20 over 80 units.
    polyline(d, "0", 1, 1, 0, {{10, 60, 0, 20}, {90, 60}}, 3);
    Picture pic = render(d, unitFrame(), "wide");
    for (double x : {10.5, 50.5, 89.5}) {
        for (double y = 17.5; y < 23; y += 1) EXPECT_EQ(pic.world(x, y), kRed) << x << "," << y;
        EXPECT_EQ(pic.world(x, 16.5), kBlack);
        EXPECT_EQ(pic.world(x, 23.5), kBlack);
    }
    EXPECT_EQ(pic.world(9.5, 20), kBlack);
    EXPECT_EQ(pic.world(90.5, 20), kBlack);
    // Width at x is 20 (x - 10) / 80: half widths 2.5 at 30, 9.5 at 86.
    EXPECT_EQ(pic.world(30, 61.5), kGreen);
    EXPECT_EQ(pic.world(30, 64.5), kBlack);
    EXPECT_EQ(pic.world(86, 60 + 8.5), kGreen);
    EXPECT_EQ(pic.world(86, 60 - 8.5), kGreen);
    EXPECT_EQ(pic.world(86, 60 + 10.5), kBlack);
}

TEST(Preview, ClosedWidePolylineIsMitredAllRound) {
    Drawing d;
    polyline(d, "0", 4, 4, 1, {{20, 20}, {80, 20}, {80, 80}, {20, 80}}, 1);
    Picture pic = render(d, unitFrame(), "closed");
    EXPECT_EQ(pic.world(18.5, 50), kRed);   // the closing side
    EXPECT_EQ(pic.world(18.5, 18.5), kRed); // its mitred corners
    EXPECT_EQ(pic.world(81.5, 81.5), kRed);
    EXPECT_EQ(pic.world(17.5, 17.5), kBlack);
    EXPECT_EQ(pic.world(50, 50), kBlack);
}

TEST(Preview, NarrowWidePolylineHasItsWidthAndCorners) {
    // Two pixels wide: drawn as a wide line, not as areas.
    Drawing d;
    polyline(d, "0", 2, 2, 0, {{10, 50}, {90, 50}, {90, 90}}, 1);
    Picture pic = render(d, unitFrame(), "narrow");
    for (double x : {10.5, 50.5, 88.5}) {
        EXPECT_EQ(pic.world(x, 49.5), kRed) << x;
        EXPECT_EQ(pic.world(x, 50.5), kRed) << x;
        EXPECT_EQ(pic.world(x, 48.5), kBlack) << x;
        EXPECT_EQ(pic.world(x, 51.5), kBlack) << x;
    }
    EXPECT_EQ(pic.world(9.5, 50), kBlack);
    EXPECT_EQ(pic.world(89.5, 70), kRed);
    EXPECT_EQ(pic.world(90.5, 70), kRed);
    EXPECT_EQ(pic.world(91.5, 70), kBlack);
    EXPECT_EQ(pic.world(90.5, 49.5), kRed);   // the outer corner is closed
    EXPECT_EQ(pic.world(90.5, 89.5), kRed);
    EXPECT_EQ(pic.world(90.5, 90.5), kBlack);  // the open end is square
}

TEST(Preview, ThinPolylineWithBulgeFollowsItsArc) {
    Drawing d;
    // Half circle from (20,50) to (80,50) with bulge 1: centre (50,50), radius
    // 30, passing below the chord (counter-clockwise from (20,50)).
    polyline(d, "0", 0, 0, 0, {{20, 50, -1, -1, 1}, {80, 50}}, 2);
    Picture pic = render(d, unitFrame(), "bulge");
    Box b = inkBox(pic, kBlack);
    EXPECT_NEAR(b.y0, 20, 1);
    EXPECT_NEAR(b.y1, 51, 1);
    EXPECT_NEAR(b.x0, 20, 1);
    EXPECT_NEAR(b.x1, 80, 1);
    EXPECT_EQ(pic.world(50, 80), kBlack);
}

TEST(Preview, LoadedLightweightPolylineAndTextInDegrees) {
    // A newer DXF's LWPOLYLINE keeps its groups as the file had them (x and y
    // apart); the loader turns the text's 90 degrees into radians.
    const char *dxf =
        "0\nSECTION\n2\nENTITIES\n"
        "0\nLWPOLYLINE\n8\n0\n62\n1\n90\n2\n70\n0\n43\n4\n10\n10\n20\n50\n10\n90\n20\n50\n"
        "0\nTEXT\n8\n0\n62\n3\n10\n20\n20\n60\n40\n10\n1\nHIH\n50\n90\n"
        "0\nENDSEC\n0\nEOF\n";
    Drawing d;
    std::string error;
    ASSERT_TRUE(readDxf(d, dxf, error)) << error;
    Picture pic = render(d, unitFrame(), "lwpolyline");
    for (double y : {48.5, 49.5, 50.5, 51.5}) EXPECT_EQ(pic.world(50, y), kRed) << y;
    EXPECT_EQ(pic.world(50, 47.5), kBlack);
    EXPECT_EQ(pic.world(50, 52.5), kBlack);
    // Turned a quarter: reads upwards, left of x = 20.
    Box b;
    for (int y = 0; y < pic.height; y++)
        for (int x = 0; x < pic.width; x++)
            if (pic.at(x, y).g > 0 && pic.at(x, y).r == 0) {
                int wy = pic.height - 1 - y;
                b.x0 = std::min(b.x0, x);
                b.x1 = std::max(b.x1, x + 1);
                b.y0 = std::min(b.y0, wy);
                b.y1 = std::max(b.y1, wy + 1);
            }
    ASSERT_FALSE(b.empty());
    EXPECT_LE(b.x1, 21);
    EXPECT_GE(b.x0, 9);
    EXPECT_GE(b.y0, 60);
    EXPECT_GT(b.y1, 75);
}

// ---- arcs, circles, points, lines

TEST(Preview, CurvesAndPointsLandWhereTheySay) {
    Drawing d;
    entity(d, {strGroup(d, 0, "CIRCLE"), strGroup(d, 8, "0"), intGroup(62, 1), pointGroup(10, 50, 50, 0),
               realGroup(40, 30)});
    // Quarter arc 0..90 degrees (radians in the database), radius 10 about (50,50).
    entity(d, {strGroup(d, 0, "ARC"), strGroup(d, 8, "0"), intGroup(62, 3), pointGroup(10, 50, 50, 0),
               realGroup(40, 10), realGroup(50, 0), realGroup(51, M_PI / 2)});
    entity(d, {strGroup(d, 0, "POINT"), strGroup(d, 8, "0"), intGroup(62, 5), pointGroup(10, 5.5, 5.5, 0)});
    Picture pic = render(d, unitFrame(), "curves");
    // One-pixel lines on the exact curve: the pixels either side share the ink.
    EXPECT_GT(pic.near(80, 50.5).r, 120);
    EXPECT_GT(pic.near(50.5, 20).r, 120);
    EXPECT_EQ(pic.near(50, 50), kBlack);
    EXPECT_GT(pic.near(50 + 10 * std::cos(M_PI / 4), 50 + 10 * std::sin(M_PI / 4)).g, 120);
    EXPECT_EQ(pic.world(40, 50), kBlack);   // the arc's missing three quarters
    EXPECT_EQ(pic.world(50, 40), kBlack);
    EXPECT_EQ(pic.world(5.5, 5.5), kBlue);
    EXPECT_EQ(pic.count(kBlue), 1);
}

TEST(Preview, HugeCoordinatesAreClippedNotLost) {
    Drawing d;
    line(d, "0", -1e300, 50.5, 1e300, 50.5, 1);
    line(d, "0", 1e12, 1e12, 2e12, 2e12, 1);   // far outside: culled
    Picture pic = render(d, unitFrame(), "huge");
    for (int x = 0; x < 100; x += 9) EXPECT_EQ(pic.world(x + 0.5, 50.5), kRed) << x;
    EXPECT_EQ(pic.world(50, 60), kBlack);
}

// ---- text

TEST(Preview, TextGlyphsFallInsideTheirBox) {
    Drawing d;
    style(d, "STANDARD", "romans");
    text(d, "HELLO", 10, 40, 20);
    Picture pic = render(d, unitFrame(), "text");
    TextShape shape;
    layoutText(textFace("romans"), "HELLO", shape);
    Box b = inkBox(pic, kBlack);
    ASSERT_FALSE(b.empty());
    // Cap height 20 from the baseline at 40; the glyphs from x 10 on.
    EXPECT_NEAR(b.y0, 40, 1);
    EXPECT_NEAR(b.y1, 60, 1);
    EXPECT_GE(b.x0, 10);
    EXPECT_LE(b.x1, 10 + shape.advance * 20 + 1);
    EXPECT_GT(b.x1, 10 + shape.advance * 20 * 0.8);
    EXPECT_GT(pic.near(10 + 20 * 4 / 21.0, 50).r, 200);   // the left stem of H
}

TEST(Preview, TextAlignmentWidthRotationAndOblique) {
    TextShape shape;
    layoutText(textFace("romans"), "HIH", shape);
    double adv = shape.advance * 10;
    struct Case {
        const char *name;
        std::vector<Group> extra;
        double x0, y0, x1, y1;   // expected box
    };
    Drawing d0;
    // Ink of "HIH" across its advance (the glyphs' side bearings), text units.
    double inkMin = 1e9, inkMax = -1e9;
    for (auto &p : shape.points) {
        inkMin = std::min(inkMin, p[0]);
        inkMax = std::max(inkMax, p[0]);
    }
    std::vector<Case> cases = {
        // Centred on (50,50): 72 = 1 with the alignment point 11.
        {"center", {intGroup(72, 1), pointGroup(11, 50, 50, 0)}, 50 - adv / 2, 50, 50 + adv / 2, 60},
        // Right and top.
        {"right-top", {intGroup(72, 2), intGroup(73, 3), pointGroup(11, 90, 90, 0)}, 90 - adv, 80, 90, 90},
        // Middle: centred both ways.
        {"middle", {intGroup(72, 4), pointGroup(11, 50, 50, 0)}, 50 - adv / 2, 45, 50 + adv / 2, 55},
        // Width factor 0.5 halves the width.
        {"narrow", {realGroup(41, 0.5)}, 10, 10, 10 + adv / 2, 20},
        // Rotated 90 degrees: reads upwards, left of x = 10.
        {"rotated", {realGroup(50, M_PI / 2)}, 0, 10, 10, 10 + adv},
        // Fit between 10 and 11: the width follows, the height stays.
        {"fit", {intGroup(72, 5), pointGroup(11, 90, 10, 0)}, 10 + inkMin * 80 / shape.advance, 10,
         10 + inkMax * 80 / shape.advance, 20},
    };
    for (const Case &c : cases) {
        Drawing d;
        style(d, "STANDARD", "romans");
        std::vector<Group> extra;
        for (Group g : c.extra) extra.push_back(g);
        text(d, "HIH", 10, 10, 10, "STANDARD", extra);
        Box b = inkBox(render(d, unitFrame(), c.name), kBlack);
        ASSERT_FALSE(b.empty()) << c.name;
        EXPECT_NEAR(b.x0, c.x0, 2.5) << c.name;
        EXPECT_NEAR(b.y0, c.y0, 2.5) << c.name;
        EXPECT_NEAR(b.x1, c.x1, 2.5) << c.name;
        EXPECT_NEAR(b.y1, c.y1, 2.5) << c.name;
    }
    // Obliqued 45 degrees in the style: the top leans right by the height.
    Drawing d;
    style(d, "SLANT", "romans", 1, M_PI / 4);
    text(d, "I", 10, 10, 20, "SLANT");
    Box b = inkBox(render(d, unitFrame(), "oblique"), kBlack);
    EXPECT_GE(b.x1 - b.x0, 19);
}

TEST(Preview, TextTooSmallToReadIsABar) {
    Drawing d;
    style(d, "STANDARD", "romans");
    text(d, "HELLO WORLD", 10, 50, 1);   // one pixel high
    Box b = inkBox(render(d, unitFrame(), "tiny"), kBlack);
    ASSERT_FALSE(b.empty());
    EXPECT_LE(b.y1 - b.y0, 2);
    EXPECT_GT(b.x1 - b.x0, 8);
}

TEST(Preview, TextInTheFontOfItsStyle) {
    // The same text in romans and in gothice differs; monotxt cells are even.
    auto ink = [](const char *font, const char *s) {
        Drawing d;
        style(d, "S", font);
        text(d, s, 5, 40, 15, "S");
        return render(d, unitFrame(), font);
    };
    Picture a = ink("romans", "Wii"), b = ink("gothice", "Wii");
    EXPECT_NE(a.px == b.px, true);
    Box mono = inkBox(ink("monotxt", "iiii"), kBlack), prop = inkBox(ink("romans", "iiii"), kBlack);
    EXPECT_GT(mono.x1 - mono.x0, 2 * (prop.x1 - prop.x0));
}

// ---- inserts

TEST(Preview, InsertLandsWhereItsTransformSays) {
    Drawing d;
    int32_t a = block(d, "SQUARE", 5, 5);
    solid(d, "0", {{{5, 5}}, {{7, 5}}, {{5, 7}}, {{7, 7}}}, 0, a);   // BYBLOCK
    endBlock(d, a);
    // Scale 5 makes it 10 x 10 above and right of the base; 90 degrees turns
    // that to the left: (40..50, 50..60) for an insert at (50,50).
    insert(d, "0", "SQUARE", 50, 50, 5, 5, M_PI / 2, 1);
    // Nested: OUTER holds SQUARE at (10,0) scale 2 (4 x 4); OUTER at (20,10).
    int32_t o = block(d, "OUTER", 0, 0);
    insert(d, "0", "SQUARE", 10, 0, 2, 2, 0, 0, o);
    endBlock(d, o);
    insert(d, "0", "OUTER", 20, 10, 1, 1, 0, 3);
    // Mirrored: x scale -1 puts the square left of (80,80).
    insert(d, "0", "SQUARE", 80, 80, -5, 5, 0, 5);
    Picture pic = render(d, unitFrame(), "insert");
    EXPECT_EQ(pic.world(40.5, 50.5), kRed);
    EXPECT_EQ(pic.world(49.5, 59.5), kRed);
    EXPECT_EQ(pic.world(50.5, 55), kBlack);
    EXPECT_EQ(pic.world(45, 49.5), kBlack);
    EXPECT_EQ(pic.count(kRed), 100);
    EXPECT_EQ(pic.world(30.5, 10.5), kGreen);
    EXPECT_EQ(pic.world(33.5, 13.5), kGreen);
    EXPECT_EQ(pic.count(kGreen), 16);
    EXPECT_EQ(pic.world(70.5, 80.5), kBlue);
    EXPECT_EQ(pic.count(kBlue), 100);
}

TEST(Preview, InsertsAcrossTheFrameEdgeShowTheirPart) {
    Drawing d;
    int32_t a = block(d, "SQUARE", 0, 0);
    solid(d, "0", {{{0, 0}}, {{10, 0}}, {{0, 10}}, {{10, 10}}}, 1, a);
    endBlock(d, a);
    insert(d, "0", "SQUARE", -4, 20, 1, 1, 0);     // six columns inside
    insert(d, "0", "SQUARE", 200, 20, 1, 1, 0);    // wholly outside
    int32_t n = block(d, "NEST", 0, 0);
    insert(d, "0", "SQUARE", 95, 0, 1, 1, 0, 256, n);
    endBlock(d, n);
    insert(d, "0", "NEST", 0, 50, 1, 1, 0);        // its square half inside on the right
    Picture pic = render(d, unitFrame(), "edge");
    EXPECT_EQ(pic.world(0.5, 25), kRed);
    EXPECT_EQ(pic.world(5.5, 25), kRed);
    EXPECT_EQ(pic.world(6.5, 25), kBlack);
    EXPECT_EQ(pic.world(99.5, 55), kRed);
    EXPECT_EQ(pic.count(kRed), 60 + 50);
}

TEST(Preview, BlocksNestingIntoTooManyEntitiesFailWithAMessage) {
    // Five levels of ten inserts each: 100000 lines.
    Drawing d;
    int32_t prev = block(d, "L0", 0, 0);
    line(d, "0", 0, 0, 1, 1, 1, prev);
    endBlock(d, prev);
    for (int level = 1; level <= 5; level++) {
        std::string name = "L" + std::to_string(level);
        int32_t b = block(d, name.c_str(), 0, 0);
        std::string inner = "L" + std::to_string(level - 1);
        for (int k = 0; k < 10; k++) insert(d, "0", inner.c_str(), k * 0.01, 0, 1, 1, 0, 256, b);
        endBlock(d, b);
        prev = b;
    }
    insert(d, "0", "L5", 10, 10, 1, 1, 0);
    // A MINSERT of a billion copies.
    entity(d, {strGroup(d, 0, "INSERT"), strGroup(d, 8, "0"), strGroup(d, 2, "L0"), pointGroup(10, 0, 0, 0),
               intGroup(70, 30000), intGroup(71, 30000), realGroup(44, 1), realGroup(45, 1)});
    for (PreviewFrame frame : {PreviewFrame::Extents, PreviewFrame::View}) {
        PreviewOptions o = unitFrame();
        o.frame = frame;
        o.entityLimit = 50000;
        std::string error, path = tempPath("nested.png");
        EXPECT_FALSE(writePreview(d, path, o, error));
        EXPECT_NE(error.find("too complex"), std::string::npos) << error;
        std::ifstream in(path);
        EXPECT_FALSE(in.good());   // nothing written
    }
}

TEST(Preview, InsertOfBlockThatInsertsItselfEnds) {
    Drawing d;
    int32_t a = block(d, "LOOP", 0, 0);
    line(d, "0", 0, 0, 10, 10, 1, a);
    insert(d, "0", "LOOP", 1, 0, 1, 1, 0, 256, a);
    endBlock(d, a);
    insert(d, "0", "LOOP", 10, 10, 1, 1, 0);
    Picture pic = render(d, unitFrame(), "loop");
    EXPECT_GT(pic.count(kRed), 10);
}

// ---- colours and layers

TEST(Preview, ColoursByLayerEntityAndBlock) {
    Drawing d;
    layer(d, "0", 7);
    layer(d, "RED", 1);
    layer(d, "CYAN", 4);
    line(d, "RED", 10, 10.5, 90, 10.5);             // BYLAYER: red
    line(d, "RED", 10, 20.5, 90, 20.5, 3);          // its own colour: green
    line(d, "0", 10, 30.5, 90, 30.5, 7);            // 7: white on dark
    line(d, "NOSUCH", 10, 35.5, 90, 35.5);          // layer missing from the table: 7
    int32_t b = block(d, "B", 0, 0);
    line(d, "0", 0, 0.5, 80, 0.5, 0, b);            // BYBLOCK
    line(d, "0", 0, 10.5, 80, 10.5, 256, b);        // layer 0, BYLAYER: the insert's layer
    line(d, "CYAN", 0, 20.5, 80, 20.5, 256, b);     // own layer
    endBlock(d, b);
    insert(d, "RED", "B", 10, 50, 1, 1, 0, 5);      // insert colour blue, on layer RED
    Picture pic = render(d, unitFrame(), "colours");
    Rgb cyan{0, 255, 255};
    EXPECT_EQ(pic.world(50, 10.5), kRed);
    EXPECT_EQ(pic.world(50, 20.5), kGreen);
    EXPECT_EQ(pic.world(50, 30.5), kWhite);
    EXPECT_EQ(pic.world(50, 35.5), kWhite);
    EXPECT_EQ(pic.world(50, 50.5), kBlue);
    EXPECT_EQ(pic.world(50, 60.5), kRed);
    EXPECT_EQ(pic.world(50, 70.5), cyan);

    // On a light background colour 7 is drawn black.
    Picture light = render(d, unitFrame(PreviewBackground::Light), "light");
    EXPECT_EQ(light.world(50, 30.5), kBlack);
    EXPECT_EQ(light.world(50, 90), kWhite);
    EXPECT_EQ(light.world(50, 10.5), kRed);
}

TEST(Preview, HiddenAndFrozenLayersAreNotDrawn) {
    Drawing d;
    layer(d, "0", 7);
    layer(d, "OFF", -2);
    layer(d, "FROZEN", 2, 1);
    layer(d, "SHOWN", 3);
    line(d, "OFF", 10, 10.5, 90, 10.5);
    line(d, "FROZEN", 10, 20.5, 90, 20.5);
    // Invisible (60) and paper-space (67) entities are not in the model view either.
    entity(d, {strGroup(d, 0, "LINE"), strGroup(d, 8, "SHOWN"), intGroup(60, 1), pointGroup(10, 10, 90.5, 0),
               pointGroup(11, 90, 90.5, 0)});
    entity(d, {strGroup(d, 0, "LINE"), strGroup(d, 8, "SHOWN"), intGroup(67, 1), pointGroup(10, 10, 95.5, 0),
               pointGroup(11, 90, 95.5, 0)});
    solid(d, "OFF", {{{10, 30}}, {{20, 30}}, {{10, 40}}, {{20, 40}}});
    int32_t b = block(d, "B", 0, 0);
    line(d, "0", 0, 0.5, 80, 0.5, 256, b);          // follows the insert's layer
    line(d, "SHOWN", 0, 5.5, 80, 5.5, 256, b);      // has its own
    endBlock(d, b);
    insert(d, "OFF", "B", 10, 50, 1, 1, 0);          // off: only SHOWN's line
    insert(d, "FROZEN", "B", 10, 70, 1, 1, 0);       // frozen: nothing
    Picture pic = render(d, unitFrame(), "hidden");
    EXPECT_EQ(pic.world(50, 55.5), kGreen);
    for (const Rgb &p : pic.px) EXPECT_TRUE(p.r == 0 && p.b == 0) << p;   // black or green only
    EXPECT_EQ(pic.world(50, 75.5), kBlack);
    EXPECT_EQ(pic.world(50, 90.5), kBlack);
    EXPECT_EQ(pic.world(50, 95.5), kBlack);
}

// ---- frames, formats, errors

TEST(Preview, ExtentsFrameTheDrawingWithAMargin) {
    Drawing d;
    line(d, "0", 0, 0, 1000, 500, 1);
    std::string path = tempPath("extents.png");
    std::string error;
    ASSERT_TRUE(writePreview(d, path, error)) << error;
    Picture pic;
    ASSERT_TRUE(readPng(path, pic));
    std::remove(path.c_str());
    EXPECT_EQ(pic.width, 1600);
    EXPECT_NEAR(pic.height, 1600.0 * (500 + 40) / (1000 + 40), 1);
    Box b = inkBox(pic, kBlack);
    double margin = 1600.0 * 20 / 1040;
    EXPECT_NEAR(b.x0, margin, 2);
    EXPECT_NEAR(b.x1, 1600 - margin, 2);

    // Width and height both given: the frame grows to fill, centred.
    PreviewOptions o;
    o.width = 200;
    o.height = 200;
    Picture sq = render(d, o, "square");
    EXPECT_EQ(sq.height, 200);
    Box c = inkBox(sq, kBlack);
    EXPECT_NEAR((c.y0 + c.y1) / 2.0, 100, 2);
    EXPECT_NEAR(c.y1 - c.y0, 200 * 500 / 1040.0, 3);

    // The current view frames that view only.
    PreviewOptions v;
    v.frame = PreviewFrame::View;
    v.viewCenter[0] = 1000;
    v.viewCenter[1] = 500;
    v.viewSize = 100;
    v.width = 400;
    Picture view = render(d, v, "view");
    EXPECT_EQ(view.height, 300);   // 4:3 when the view's aspect is not given
    Box e = inkBox(view, kBlack);
    EXPECT_NEAR(e.x1, 200, 2);
    EXPECT_NEAR(e.y1, 150, 2);
}

TEST(Preview, FormatsByExtension) {
    Drawing d;
    line(d, "0", 0, 0, 10, 10, 1);
    for (const char *ext : {".svg", ".PDF", ".Png"}) {
        std::string path = tempPath(std::string("format") + ext);
        std::string error;
        ASSERT_TRUE(writePreview(d, path, error)) << error;
        std::ifstream in(path, std::ios::binary);
        std::string head(8, '\0');
        in.read(&head[0], 8);
        if (ext[1] == 's') {
            EXPECT_NE(head.find("<?xml"), std::string::npos) << head;
            std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_NE(all.find("<path"), std::string::npos);   // the line is there
        } else if (ext[2] == 'D') {
            EXPECT_EQ(head.substr(0, 5), "%PDF-");
        } else {
            EXPECT_EQ(head.substr(1, 3), "PNG");
        }
        std::remove(path.c_str());
    }
}

TEST(Preview, ErrorsSayWhatWentWrongAndLeaveNothing) {
    Drawing d;
    line(d, "0", 0, 0, 10, 10, 1);
    std::string error;
    EXPECT_FALSE(writePreview(d, tempPath("picture.bmp"), error));
    EXPECT_NE(error.find(".png, .svg or .pdf"), std::string::npos) << error;

    std::string dir = tempPath("missing-folder");
    EXPECT_FALSE(writePreview(d, dir + "/out.png", error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;

    PreviewOptions o;
    o.width = 0;
    EXPECT_FALSE(writePreview(d, tempPath("zero.png"), o, error));
    o = PreviewOptions();
    o.frame = PreviewFrame::View;   // no view size
    EXPECT_FALSE(writePreview(d, tempPath("noview.png"), o, error));
    EXPECT_NE(error.find("VIEWSIZE"), std::string::npos);

    // An existing picture is replaced only by a complete one.
    std::string keep = tempPath("keep.png");
    ASSERT_TRUE(writePreview(d, keep, error)) << error;
    o.width = kPreviewMaxSide + 1;
    o.frame = PreviewFrame::Extents;
    EXPECT_FALSE(writePreview(d, keep, o, error));
    Picture pic;
    EXPECT_TRUE(readPng(keep, pic));
    std::remove(keep.c_str());
}

TEST(Preview, ViewFromTheHeader) {
    Drawing d;
    // As a loaded DXF keeps it: x and y as groups 10 and 20.
    d.headerVars.push_back({"$VIEWCTR", {realGroup(10, 3), realGroup(20, 4)}});
    d.headerVars.push_back({"$VIEWSIZE", {realGroup(40, 25)}});
    PreviewOptions o;
    ASSERT_TRUE(previewViewFromHeader(d, o));
    EXPECT_EQ(o.viewCenter[0], 3);
    EXPECT_EQ(o.viewCenter[1], 4);
    EXPECT_EQ(o.viewSize, 25);
    Drawing empty;
    EXPECT_FALSE(previewViewFromHeader(empty, o));
}

TEST(Preview, PaletteHoldsTheHostsColours) {
    struct Case { int aci; Rgb rgb; } cases[] = {
        {1, {255, 0, 0}},     {2, {255, 255, 0}},   {3, {0, 255, 0}},     {5, {0, 0, 255}},
        {7, {255, 255, 255}}, {8, {128, 128, 128}}, {10, {255, 0, 0}},    {11, {255, 127, 127}},
        {20, {255, 63, 0}},   {30, {255, 127, 0}},  {94, {0, 153, 0}},    {140, {0, 191, 255}},
        {250, {51, 51, 51}},  {255, {255, 255, 255}}, {0, {255, 255, 255}}, {300, {255, 255, 255}},
    };
    for (const Case &c : cases) {
        unsigned char rgb[3];
        aciColor(c.aci, rgb);
        EXPECT_EQ((Rgb{rgb[0], rgb[1], rgb[2]}), c.rgb) << c.aci;
    }
}

// ---- Hershey fonts

TEST(Hershey, FaceNamesFollowTheHostsFonts) {
    struct Case { const char *shx, *face; bool mono; } cases[] = {
        {"romans", "rowmans", false},   {"ROMAND.SHX", "rowmand", false}, {"romant", "rowmant", false},
        {"romanc", "timesr", false},    {"italicc", "timesi", false},     {"gothice", "gothiceng", false},
        {"scripts", "scripts", false},  {"scriptc", "scriptc", false},    {"monotxt", "rowmans", true},
        {"txt", "rowmans", false},      {"C:\\ACAD\\FONTS\\ROMANS.SHX", "rowmans", false},
        {"arial.ttf", "rowmans", false},
    };
    for (const Case &c : cases) {
        bool mono = !c.mono;
        EXPECT_EQ(hersheyFaceName(c.shx, &mono), c.face) << c.shx;
        EXPECT_EQ(mono, c.mono) << c.shx;
    }
}

TEST(Hershey, FontsLoadWithTheirMetrics) {
    for (const char *face : {"rowmans", "rowmand", "rowmant", "timesr", "timesi", "gothiceng", "scripts", "scriptc"}) {
        HersheyFont f;
        std::string error;
        ASSERT_TRUE(loadHersheyFont(hersheyFolder() + "/" + face + ".jhf", f, error)) << error;
        EXPECT_EQ(f.glyphs.size(), 96u) << face;
        EXPECT_EQ(f.capHeight, 21) << face;
        EXPECT_EQ(f.baseline, 9) << face;
        ASSERT_NE(f.glyph('A'), nullptr);
        EXPECT_FALSE(f.glyph('A')->points.empty());
        EXPECT_TRUE(f.glyph(' ')->points.empty());
        EXPECT_EQ(f.glyph(200), nullptr);
    }
    HersheyFont f;
    std::string error;
    EXPECT_FALSE(loadHersheyFont("/nonexistent/font.jhf", f, error));
    EXPECT_NE(error.find("/nonexistent/font.jhf"), std::string::npos);
}

TEST(Hershey, WrappedAndTruncatedRecords) {
    std::string path = tempPath("wrapped.jhf");
    {
        std::ofstream out(path, std::ios::binary);
        // Space, then "!" wrapped over two lines, then a record cut short.
        out << "  699  1JZ\n"
            << "  714  9MWRFRT RRYQ\nZR[SZRY\n"
            << "  717  6JZNFN";
    }
    HersheyFont f;
    std::string error;
    ASSERT_TRUE(loadHersheyFont(path, f, error)) << error;
    std::remove(path.c_str());
    ASSERT_EQ(f.glyphs.size(), 2u);
    const HersheyGlyph *g = f.glyph('!');
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->left, -5);
    EXPECT_EQ(g->right, 5);
    EXPECT_EQ(g->strokeStarts.size(), 2u);
    EXPECT_EQ(g->points.size(), 7u);
}

TEST(Hershey, LayoutControlCodesAndCharacters) {
    TextFace face = textFace("romans");
    ASSERT_NE(face.font, nullptr);
    TextShape plain, percent, degree, under, accented, unknown;
    layoutText(face, "A%", plain);
    layoutText(face, "A%%%", percent);
    EXPECT_EQ(plain.advance, percent.advance);
    EXPECT_EQ(plain.points.size(), percent.points.size());
    layoutText(face, "10%%d", degree);
    EXPECT_GT(degree.advance, 0);
    layoutText(face, "%%uAB%%u", under);
    TextShape ab;
    layoutText(face, "AB", ab);
    EXPECT_EQ(under.strokeStarts.size(), ab.strokeStarts.size() + 1);
    EXPECT_EQ(under.advance, ab.advance);
    // "é" as UTF-8 and as Windows-1252 both draw an "e".
    TextShape e, u8, w1252;
    layoutText(face, "e", e);
    layoutText(face, "\xc3\xa9", u8);
    layoutText(face, "\xe9", w1252);
    EXPECT_EQ(u8.points, e.points);
    EXPECT_EQ(w1252.points, e.points);
    // monotxt: every character one cap height wide.
    TextShape mono;
    layoutText(textFace("monotxt"), "iW.", mono);
    EXPECT_DOUBLE_EQ(mono.advance, 3);
}

// ---- the PREVIEW command

TEST(PreviewCommand, WritesThePictureWithItsAnswers) {
    platform::SessionOptions so;
    so.quiet = true;
    ASSERT_TRUE(platform::startSession(so));
    ads_point a = {0, 0, 0}, b = {40, 30, 0};
    struct resbuf *rb = ads_buildlist(RTDXF0, "LINE", 8, "0", 62, 1, 10, a, 11, b, RTNONE);
    ASSERT_EQ(ads_entmake(rb), RTNORM);
    ads_relrb(rb);
    ASSERT_EQ(ads_command(RTSTR, "._ZOOM", RTSTR, "W", RTPOINT, a, RTPOINT, b, RTNONE), RTNORM);

    // A name without a picture extension gets ".png".
    std::string base = tempPath("command");
    ASSERT_EQ(ads_command(RTSTR, "PREVIEW", RTSTR, "V", RTSTR, "L", RTSTR, base.c_str(), RTNONE), RTNORM);
    Picture pic;
    ASSERT_TRUE(readPng(base + ".png", pic));
    std::remove((base + ".png").c_str());
    EXPECT_EQ(pic.width, 1600);
    EXPECT_EQ(pic.height, 1200);   // the view's 4:3
    EXPECT_EQ(pic.at(5, 600), kWhite);   // light background, the view is the line's box
    EXPECT_GT(pic.near(800, 600).r, 200);

    // Defaults: extents, dark.
    std::string svg = tempPath("command.svg");
    ASSERT_EQ(ads_command(RTSTR, "PREVIEW", RTSTR, "", RTSTR, "", RTSTR, svg.c_str(), RTNONE), RTNORM);
    std::ifstream in(svg);
    EXPECT_TRUE(in.good());
    std::remove(svg.c_str());
    EXPECT_EQ(platform::exitStatus(), 0);
}
