/*
 * trace_raster_test.cpp - raster pictures converted with --trace through
 * the stand-in host: what entities each mode makes and where (against the
 * strips of the same picture), one layer per colour, and the pictures too
 * large to trace, which come out as the strips they always were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "driver/run.h"
#include "platform/drawing/database.h"
#include "platform/drawing/entities.h"
#include "platform/session/session.h"
#include "printer/trace.h"
#include "printer/trace_output.h"
#include "tests/harness/files.h"
#include "tests/harness/printer_harness.h"
#include "tests/harness/trace_render.h"

using namespace printertest;

namespace {

struct TraceRaster : ::testing::Test {
    ConversionSettings saved = settings;
    long long savedDots = maxTracedDots;
    void TearDown() override {
        settings = saved;
        maxTracedDots = savedDots;
    }
};

const double kDot = 1.0 / 300;   // drawing units at scale 1

// A 300 dpi picture at the cursor (1, 1 inch), one unencoded row per row of dots.
std::string picture(long w, long h, const std::function<bool(long, long)> &inked) {
    std::string s = "\x1b*p300x300Y\x1b*t300R\x1b*r1A";
    long bytes = (w + 7) / 8;
    for (long y = 0; y < h; ++y) {
        std::string row((size_t)bytes, '\0');
        for (long x = 0; x < w; ++x)
            if (inked(x, y)) row[(size_t)(x / 8)] |= (char)(0x80 >> (x % 8));
        s += "\x1b*b" + std::to_string(bytes) + "W" + row;
    }
    return s + "\x1b*rB";
}

bool ring(long x, long y) {
    double d = std::hypot(x + 0.5 - 40, y + 0.5 - 40);
    return d >= 28 && d <= 32;
}
bool oneDotLine(long x, long y) { return y == 10 && x >= 5 && x < 75; }
bool square(long x, long y) { return x >= 20 && x < 60 && y >= 20 && y < 60; }

struct Box {
    double lo[3], hi[3];
};
Box extentsOf(const std::string &pcl) {
    convert(pcl);
    Box b;
    EXPECT_TRUE(platform::drawingExtents(b.lo, b.hi));
    return b;
}

int modelCount(const char *type) { return harness::count(type); }

bool said(const std::string &text) { return platform::transcript().find(text) != std::string::npos; }

} // namespace

// Each picture in each mode: the entities it becomes, no block of strips,
// and the same extents as the strips within a dot and a half.
TEST_F(TraceRaster, PicturesBecomeShapesWhereTheirStripsStood) {
    struct Case {
        const char *name;
        std::function<bool(long, long)> ink;
        short mode;   // 1 outline, 2 centreline, 3 auto
        int polylines, lines, circles;
    } cases[] = {
        {"ring outline", ring, 1, 2, 0, 0},
        {"ring centreline", ring, 2, 0, 0, 1},
        {"ring auto", ring, 3, 0, 0, 1},
        {"line outline", oneDotLine, 1, 1, 0, 0},
        {"line centreline", oneDotLine, 2, 0, 1, 0},
        {"square outline", square, 1, 1, 0, 0},
        {"square auto", square, 3, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string pcl = picture(80, 80, c.ink);
        settings.traceMode = 0;
        Box strips = extentsOf(pcl);
        EXPECT_EQ(modelCount("INSERT"), 1);
        settings.traceMode = c.mode;
        Box traced = extentsOf(pcl);
        EXPECT_EQ(modelCount("INSERT"), 0);
        EXPECT_EQ(countInBlocks("SOLID") + countInBlocks("LINE"), 0);
        EXPECT_EQ(modelCount("POLYLINE"), c.polylines);
        EXPECT_EQ(modelCount("LINE"), c.lines);
        EXPECT_EQ(modelCount("CIRCLE"), c.circles);
        // Strips of one dot's height are lines through the row's middle,
        // their ends at the dots' edges; a centre line lies half its
        // stroke's width (2 dots) inside the ink.
        double near = (c.mode == 1 || c.polylines ? 1.5 : 3.5) * kDot;
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(traced.lo[k], strips.lo[k], near);
            EXPECT_NEAR(traced.hi[k], strips.hi[k], near);
        }
    }
}

TEST_F(TraceRaster, OutlinesAreHatchedWhereTheHostHasSolidHatches) {
    std::string pcl = picture(80, 80, ring);
    settings.traceMode = 1;
    convert(pcl);   // release 11 host: the outlines only
    EXPECT_EQ(modelCount("POLYLINE"), 2);
    EXPECT_EQ(platform::drawing().hatches.size(), 0u);
    Options r2000;
    r2000.vars = {{"ACADVER", "15.0"}};
    EXPECT_NE(convert(pcl, r2000).find("HATCH 0 SOLID"), std::string::npos);
    EXPECT_EQ(modelCount("POLYLINE"), 2);   // the boundaries stay
    // A page of thousands of dashes and marks is filled too, a few regions
    // to each hatch (one sweep over all its edges makes too many strips).
    convertFile(harness::fixture("trace", "gnuplot-hpgl-functions.pcl"), r2000);
    EXPECT_FALSE(said("Valid hatch boundary not found"));
    EXPECT_GT(platform::drawing().hatches.size(), 1u);
    settings.solidFills = 1;   // an older host with solid fills: SOLID strips
    convert(pcl);
    EXPECT_EQ(modelCount("POLYLINE"), 2);
    EXPECT_GT(modelCount("SOLID"), 40);
}

TEST_F(TraceRaster, EachColourOnItsOwnLayer) {
    // CMY planes: cyan is plane 0 alone, black all three.
    std::string s = "\x1b*p300x300Y\x1b*t300R\x1b*r-3U\x1b*r1A";
    for (long y = 0; y < 20; ++y) {
        std::string c(4, '\0'), m(4, '\0'), yl(4, '\0');
        if (y == 5) c = m = yl = std::string("\xff\xff\xff\x00", 4);   // black, 24 dots
        if (y == 15) c = std::string("\x0f\xff\xff\xf0", 4);          // cyan, 24 dots
        s += "\x1b*b4V" + c + "\x1b*b4V" + m + "\x1b*b4W" + yl;
    }
    settings.traceMode = 2;
    convert(s + "\x1b*rB");
    const platform::Drawing &d = platform::drawing();
    std::vector<std::string> layers;
    for (uint32_t rec : harness::entities("LINE")) layers.push_back(d.stringOf(rec, 8));
    std::sort(layers.begin(), layers.end());
    EXPECT_EQ(layers, (std::vector<std::string>{"0", "RASTER_4"}));
    uint32_t layer = d.tableEntry("LAYER", "RASTER_4");
    ASSERT_NE(layer, UINT32_MAX);
    EXPECT_EQ(d.intOf(layer, 62), 4);
}

TEST_F(TraceRaster, TooLargeToTraceIsDrawnAsStrips) {
    std::string pcl = picture(80, 80, ring);
    settings.traceMode = 0;
    std::string strips = convert(pcl);
    settings.traceMode = 3;
    maxTracedDots = 64 * 64 - 1;   // the ring's dots stand 64 wide and high
    EXPECT_EQ(convert(pcl), strips);
    EXPECT_TRUE(said("too large to trace (64 x 64 dots)"));
    maxTracedDots = 64 * 64;
    EXPECT_EQ(convert(pcl), "CIRCLE 0\n");
}

// The work budget counts the traced entities, not the strips they
// replace: a page whose strips would pass it converts when traced, and
// one too large to trace stops at it as ever.
TEST_F(TraceRaster, TheBudgetCountsTracedEntities) {
    std::string dir = harness::tempFolder("trace");
    ASSERT_FALSE(dir.empty());
    harness::writeBytes(dir + "/ring.pcl", picture(80, 80, ring));
    harness::Outcome strips = harness::runIn(dir, "$M ring.pcl -o strips.dxf --max-entities 60");
    EXPECT_EQ(strips.status, 1);
    EXPECT_NE(strips.err.find("--max-entities"), std::string::npos) << strips.err;
    EXPECT_FALSE(harness::exists(dir + "/strips.dxf"));
    harness::Outcome traced = harness::runIn(dir, "$M ring.pcl -o traced.dxf --max-entities 60 --trace centreline");
    EXPECT_EQ(traced.status, 0) << traced.err;
    EXPECT_NE(harness::readBytes(dir + "/traced.dxf").find("CIRCLE"), std::string::npos);
}

TEST_F(TraceRaster, CommandLineRefusesWhatItCannotTrace) {
    std::string dir = harness::tempFolder("trace");
    ASSERT_FALSE(dir.empty());
    harness::writeBytes(dir + "/ring.pcl", picture(80, 80, ring));
    struct Case {
        const char *args, *said;
    } cases[] = {
        {"--trace sideways", "--trace needs outline, centreline, auto or off"},
        {"--trace", "--trace"},
        {"--trace-despeckle -3", "--trace-despeckle needs a whole number"},
        {"--trace-despeckle 2.5", "--trace-despeckle needs a whole number"},
        {"--trace-width wide", "--trace-width needs a number"},
        {"--trace-width -1", "--trace-width needs a number"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        harness::Outcome r = harness::runIn(dir, std::string("$M ring.pcl -o out.dxf ") + c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_FALSE(harness::exists(dir + "/out.dxf"));
    }
    // The settings reach the tracer: despeckled away, the ring leaves nothing.
    harness::Outcome r = harness::runIn(dir, "$M ring.pcl -o out.dxf --trace outline --trace-despeckle 5000");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Nothing was converted"), std::string::npos) << r.err;
    r = harness::runIn(dir, "$M ring.pcl -o out.dxf --trace outline --trace-despeckle 500");
    EXPECT_EQ(r.status, 0) << r.err;
}

namespace {

struct Coverage {
    double worst = 1;
    long dots = 0;
    int bitmaps = 0;
};
Coverage coverage;

void measure(const TraceBitmap &bm, const TraceResult &traced) {
    double iou = tracetest::traceIou(bm, traced);
    coverage.worst = std::min(coverage.worst, iou);
    coverage.dots += bm.width * bm.height;
    ++coverage.bitmaps;
}

} // namespace

// Every raster page of the tests, traced, drawn again at its own dots:
// the outlines (and auto's outlines with centre lines) cover the decoded
// dots with a one-dot tolerant IoU of 0.98 at least, the centre lines at
// their widths 0.95 on pages of strokes.  The colour pages' halftoned
// areas have no centre lines to speak of: their figures are today's.
TEST_F(TraceRaster, TracedPagesCoverTheirDots) {
    struct Page {
        std::string path;
        double centreline;   // the least IoU of its centre lines
    } pages[] = {
        {harness::fixture("trace", "fig2dev-ibmgl-flowchart.pcl"), 0.95},
        {harness::fixture("trace", "plotutils-pic2plot-hpgl1-shapes.pcl"), 0.95},
        {harness::fixture("trace", "gnuplot-hpgl-functions.pcl"), 0.95},
        {harness::fixture("printer", "raster.pcl"), 0.95},
        {harness::fixture("printer", "gnuplot-hpljii-150-functions.pcl"), 0.95},
        {harness::fixture("corpus", "pcl/ghostscript-ljet4-300dpi-page.pcl"), 0.95},
        {harness::fixture("corpus", "pcl/ghostscript-cljet5c-150dpi-page.pcl"), 0.45},
        {harness::fixture("corpus", "pcl/ghostscript-cdj550-150dpi-page.pcl"), 0.85},
    };
    traceWatcher = measure;
    for (const Page &p : pages) {
        for (short mode : {1, 2, 3}) {
            const char *name = mode == 1 ? "outline" : mode == 2 ? "centreline" : "auto";
            SCOPED_TRACE(p.path + " " + name);
            coverage = Coverage();
            settings.traceMode = mode;
            convertFile(p.path);
            EXPECT_GT(coverage.bitmaps, 0);
            EXPECT_GE(coverage.worst, mode == 2 ? p.centreline : 0.98);
            std::printf("%s %s: %d bitmaps, %ld dots, worst IoU %.4f\n", p.path.c_str(), name, coverage.bitmaps,
                        coverage.dots, coverage.worst);
        }
    }
    traceWatcher = nullptr;
}
