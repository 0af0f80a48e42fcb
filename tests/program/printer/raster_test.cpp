/*
 * raster_test.cpp - PCL rectangles (each fill type) and raster
 * graphics (compression modes, row offsets, blocks, truncated and
 * malformed rows) converted end to end through the stand-in host.
 */
#include <gtest/gtest.h>

#include <string>

#include "driver/run.h"
#include "platform/session/session.h"
#include "tests/harness/printer_harness.h"

using namespace printertest;
using namespace std::string_literals;

namespace {

struct PrinterRaster : ::testing::Test {
    ConversionSettings saved = settings;
    void TearDown() override { settings = saved; }
};

bool said(const std::string &text) {
    return platform::transcript().find(text) != std::string::npos;
}

} // namespace

TEST_F(PrinterRaster, RectanglesOfEachFillType) {
    EXPECT_EQ(convertFile(fixture("rects.pcl")),
              "SOLID 0 1,-1 2,-1.5\n"                   // black
              "SOLID 0 1,-2 2,-2.5 c=8\n"               // white fill: trans_color
              "HATCH 0 DOTS scale=0.4375 angle=0\n"     // 20 per cent shading
              "SOLID 0 1,-4 2,-4.5\n"                   // 95 per cent: solid
              "HATCH 0 U angle=45 spacing=0.05 double=0\n"   // cross-hatch 3
              "LINE 0 1,-6.005 5,-6.005\n"              // a rule: one line
              "SOLID 0 1,-7 2,-7.5\n");                 // decipoint size
    // The hatch outlines are deleted again.
    EXPECT_EQ(count("POLYLINE"), 0);
}

TEST_F(PrinterRaster, FillIdsOutOfRange) {
    // A shading of 0 per cent paints nothing; pattern numbers beyond the
    // table take its nearest row.
    EXPECT_EQ(convert(esc("~*c300a300b0g2P~*c9g3P~*c-4g3P")),
              "HATCH 0 U angle=45 spacing=0.05 double=1\n"
              "HATCH 0 U angle=0 spacing=0.05 double=0\n");
    EXPECT_FALSE(said("Infinity"));
}

TEST_F(PrinterRaster, RowsInEachCompressionModeMakeOneEntityPerRun) {
    // 75 dpi: each run a SOLID one dot high (its true area, not a line of
    // no width), from half a dot above its row to half a dot below.
    std::string t = convertFile(fixture("raster.pcl"));
    EXPECT_EQ(t,
              "INSERT 0 at=0.5,-0.5 base=0.5,-0.5 {"
              "SOLID 0 0.5,-0.5067 0.5533,-0.52; SOLID 0 0.66,-0.5067 0.7133,-0.52; "    // F0 0F
              "SOLID 0 0.5,-0.52 0.7133,-0.5333; "                                        // run-length FF FF
              "SOLID 0 0.5,-0.5333 0.5133,-0.5467; SOLID 0 0.5267,-0.5333 0.54,-0.5467; "  // PackBits AA AA
              "SOLID 0 0.5533,-0.5333 0.5667,-0.5467; SOLID 0 0.58,-0.5333 0.5933,-0.5467; "
              "SOLID 0 0.6067,-0.5333 0.62,-0.5467; SOLID 0 0.6333,-0.5333 0.6467,-0.5467; "
              "SOLID 0 0.66,-0.5333 0.6733,-0.5467; SOLID 0 0.6867,-0.5333 0.7,-0.5467; "
              "SOLID 0 0.5,-0.5867 0.5133,-0.6}\n");   // delta row after 2 skipped rows and a blank one
}

// A picture is cut into bands of at most 10,000 entities, each its own
// block and INSERT, in order (readers stop at a block's first 10,000), and
// no run is a LINE.
TEST_F(PrinterRaster, LargePicturesAreCutIntoBandsOfBlocks) {
    struct Case {
        int rows;       // rows that differ from the row before, 8 runs each
        int blocks;
    } cases[] = {{1250, 1}, {1251, 2}, {2600, 3}};
    for (const Case &c : cases) {
        std::string input = "~*t300R~*r1A";
        for (int i = 0; i < c.rows; ++i) input += i % 2 ? "~*b2W\xAA\xAA" : "~*b2W\x55\x55";
        input += "~*rB";
        convert(esc(input));
        const platform::Drawing &d = platform::drawing();
        EXPECT_EQ(count("INSERT"), c.blocks) << c.rows;
        EXPECT_EQ(countInBlocks("SOLID"), c.rows * 8) << c.rows;
        EXPECT_EQ(countInBlocks("LINE"), 0) << c.rows;
        // The bands in order, from the picture's top down, each full but the last.
        double lastTop = 1e300;
        size_t band = 0;
        for (uint32_t rec : d.modelSpace) {
            if (d.typeOf(rec) != "INSERT") continue;
            const platform::BlockDef &b = d.blocks[d.blockByName.at(platform::upperName(d.stringOf(rec, 2)))];
            size_t n = b.entities.size();
            EXPECT_LE(n, 10000u);
            if (++band < (size_t)c.blocks) {
                EXPECT_EQ(n, 10000u);
            }
            double top = d.find(b.entities.front(), 10)->v[1];
            EXPECT_LE(top, lastTop);
            lastTop = top;
        }
    }
}

TEST_F(PrinterRaster, LargeDotsAreSolids) {
    // 10 dpi at scale 1: a dot is 0.1 wide, wider than line_width.
    std::string t = convert(esc("~*t10R~*r1A~*b1W\xC0~*rB"));
    EXPECT_EQ(t, "INSERT 0 at=0,0 base=0,0 {SOLID 0 0,-0.05 0.2,-0.15}\n");
}

TEST_F(PrinterRaster, BlockStaysWhereItsRowsWereWhenTheCursorMoves) {
    // Drivers skip blank rows with relative moves inside the picture.
    std::string t = convert(esc("~*t300R~*p300x300Y~*r1A~*b1W\x80~*p+300Y~*b1W\x80~*rB"));
    EXPECT_EQ(t,
              "INSERT 0 at=1,-1 base=1,-1 {SOLID 0 1,-1.002 1.003,-1.005; "
              "SOLID 0 1,-2.005 1.003,-2.008}\n");
}

TEST_F(PrinterRaster, RowCountsThatCannotBeTrusted) {
    // Negative counts read nothing; a row cut short by the end of the file
    // is reported and not drawn; the block is still closed.
    std::string t = convert(esc("~*r1A~*b1W\x80~*b-5W~*b40000W\x80\x80"));
    EXPECT_TRUE(said("ERROR: Unexpected End of File encountered")) << platform::transcript();
    EXPECT_EQ(t, "INSERT 0 at=0,0 base=0,0 {SOLID 0 0,-0.001667 0.003333,-0.005}\n");
    // A count of 2 takes exactly two bytes: what follows is text again.
    t = convert(esc("~*b0M~*b2W\x80\x80Text"));
    EXPECT_EQ(count("TEXT"), 1) << t;
    EXPECT_EQ(count("SOLID"), 2) << t;
}

TEST_F(PrinterRaster, RowsPastTheLastRowAreNotDrawnInAnyMode) {
    // At 32000 dpi row 32767, the last a picture counts, is still on the
    // page: it is drawn, the row after it is not (neither on top of it).
    std::string adaptive = "\x00\x00\x01\x80\x00\x00\x01\x40"s;
    struct Case {
        const char *mode;
        std::string rows;
    } cases[] = {
        {"unencoded", "~*b0M~*b1W\x80~*b1W\x40"},
        {"adaptive", "~*b5M~*b8W" + adaptive},
    };
    for (const Case &c : cases) {
        std::string t = convert(esc("~*t32000R~*r1A~*b32766Y" + c.rows + "~*rB"));
        EXPECT_EQ(countInBlocks("SOLID"), 1) << c.mode << ": " << t;
        EXPECT_NE(t.find("SOLID 0 0,-1.024 "), std::string::npos) << c.mode << ": " << t;
    }
}

TEST_F(PrinterRaster, RasterAsRectangleInRasterMode1) {
    settings.rasterMode = 1;
    std::string t = convert(esc("~*t100R~*r50S~*r30T~*r1A~*b1W\xFF~*rB"));
    EXPECT_EQ(t, "");   // the area outline is made and deleted again
    EXPECT_EQ(countInBlocks("LINE"), 0);
}

TEST_F(PrinterRaster, LimitsPassMeasuresTheRows) {
    // No ESC*r#S / #T: the rows themselves give the plot its size, so the
    // dragged outline and zoom fit the picture.
    convert(esc("~*t100R~*p300x300Y~*r1A~*b2W\x00\xFF~*rB"s));
    double h = 0, w = 0;
    measurePlot(h, w);
    // From the page's corner to the end of the dots: 8 blank dots, 8 set.
    EXPECT_NEAR(w, 1.16, 1e-9);
    EXPECT_NEAR(h, 1.01, 1e-9);
}

TEST_F(PrinterRaster, BreakInsideAPictureKeepsWhatWasDrawn) {
    // Rows that differ from the row before, so each is its own run.
    std::string input = "~*r1A";
    for (int i = 0; i < 30; ++i) input += i % 2 ? "~*b1W\x80" : "~*b1W\x40";
    input += "~*rB";
    Options o;
    o.after = {"> break 2"};   // the second poll of the drawing pass
    convert(esc(input), o);
    EXPECT_TRUE(said("Cancelled"));
    EXPECT_EQ(count("INSERT"), 1);
    EXPECT_EQ(countInBlocks("SOLID"), 10);
}

// A Y offset, 0 included, starts every plane's seed row again: the rows
// after it repeat nothing in any delta mode (one row of ink, then blanks).
TEST_F(PrinterRaster, AnyRowOffsetClearsTheSeedRowInEveryDeltaMode) {
    struct Case {
        const char *what;
        std::string rows;
    } cases[] = {
        {"delta row", "~*b3M~*b2W\0\377~*b0Y~*b0W~*b0W"s},
        {"replacement delta row", "~*b9M~*b2W\x08\377~*b0Y~*b0W~*b0W"s},
        {"RGB replacement delta row", "~*b10M~*v6W\0\3\x08\x08\x08\x08~*b4W\x80\x7F\x80\x00~*b0Y~*b0W~*b0W"s},
        {"after rows skipped", "~*b3M~*b2W\0\377~*b2Y~*b0W"s},
    };
    for (const Case &c : cases) {
        std::string t = convert(esc("~E~*t75R~*r1A" + c.rows + "~*rB~E"));
        size_t runs = 0;
        for (const char *kind : {"SOLID 0", "LINE 0"})
            for (size_t at = t.find(kind); at != std::string::npos; at = t.find(kind, at + 1)) ++runs;
        EXPECT_EQ(runs, 1u) << c.what << "\n" << t;
        // One row tall, 1/75 inch from the first row's top.
        EXPECT_NE(t.find("-0.006667 "), std::string::npos) << c.what << "\n" << t;
        EXPECT_NE(t.find(",-0.02"), std::string::npos) << c.what << "\n" << t;
    }
}
