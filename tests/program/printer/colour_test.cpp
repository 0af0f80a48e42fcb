/*
 * colour_test.cpp - raster pictures in colour and in depth: the
 * planes of a row (ESC*b#V ... ESC*b#W), simple colour palettes
 * (ESC*r#U), configured image data (ESC*v#W) with programmed palette
 * entries, PCL3GUI raster configuration (ESC*g#W), adaptive compression,
 * each pixel drawn in the nearest colour of the host's palette; and the
 * bounds of a picture: rows clipped to the raster width and the page,
 * rows that repeat the rows above kept as the same runs.
 */
#include <gtest/gtest.h>

#include <string>

#include "driver/run.h"
#include "tests/harness/printer_harness.h"

using namespace printertest;
using namespace std::string_literals;

namespace {

struct PrinterColour : ::testing::Test {
    ConversionSettings saved = settings;
    void TearDown() override { settings = saved; }
};

// One picture at 10 dpi (a dot is 0.1 wide: SOLIDs) of the rows given.
std::string picture(const std::string &setup, const std::string &rows) {
    return convert(esc("~*t10R" + setup + "~*r1A" + rows + "~*rB"));
}

} // namespace

TEST_F(PrinterColour, PlanesAndPaletteMakeTheColourOfEachDot) {
    struct Case {
        const char *name;
        std::string setup, rows;
        const char *expected;   // the block's entities
    } cases[] = {
        // RGB planes, plane 0 the lowest bit: red + green is yellow (2),
        // blue alone blue (5); all three set is white, paper.
        {"RGB planes", "~*r3U", "~*b1V\x80~*b1V\x80~*b1W\x7F",
         "SOLID 0 0,-0.05 0.1,-0.15 c=2; SOLID 0 0.1,-0.05 0.8,-0.15 c=5"},
        // Nothing drawn: no block either.
        {"RGB planes, white is paper", "~*r3U", "~*b1V\xFF~*b1V\xFF~*b1W\xFF", ""},
        // CMY: nothing set is paper, cyan + magenta is blue.
        {"CMY planes", "~*r-3U", "~*b1V\xC0~*b1V\x40~*b1W\x00"s,
         "SOLID 0 0,-0.05 0.1,-0.15 c=4; SOLID 0 0.1,-0.05 0.2,-0.15 c=5"},
        // KCMY: black stays on the layer; magenta + yellow is red.
        {"KCMY planes", "~*r-4U", "~*b1V\x80~*b1V\x40~*b1V\x60~*b1W\x20",
         "SOLID 0 0,-0.05 0.1,-0.15; SOLID 0 0.1,-0.05 0.2,-0.15 c=5; "
         "SOLID 0 0.2,-0.05 0.3,-0.15 c=1"},
        // Indexed by pixel, 8 bits: entry 9 programmed orange; entry 0 of
        // the default palette black, 7 white.
        {"programmed palette", "~*v6W\x00\x01\x08\x08\x08\x08~*v255a128b0c9I"s,
         "~*b4W\x09\x09\x00\x07"s,
         "SOLID 0 0,-0.05 0.2,-0.15 c=30; SOLID 0 0.2,-0.05 0.3,-0.15"},
        // The components are 0 again after each entry: entry 2 is green,
        // not red and green (netpbm's ppmtopjxl sends no zero components).
        {"components start again", "~*v6W\x00\x01\x08\x08\x08\x08~*v255a1I~*v255b2I"s, "~*b2W\x01\x02"s,
         "SOLID 0 0,-0.05 0.1,-0.15 c=1; SOLID 0 0.1,-0.05 0.2,-0.15 c=3"},
        // Direct by pixel, three bytes a dot.
        {"direct colour", "~*v6W\x00\x03\x00\x08\x08\x08"s, "~*b9W\xFF\x00\x00\x00\xFF\x00\xFF\xFF\xFF"s,
         "SOLID 0 0,-0.05 0.1,-0.15 c=1; SOLID 0 0.1,-0.05 0.2,-0.15 c=3"},
        // PCL3GUI: one black component of four levels, two planes a row
        // (low bit first): level 3 is black, level 1 a light grey.
        {"levels of a component", "~*g8W\x02\x01\x00\x0A\x00\x0A\x00\x04"s, "~*b1V\xC0~*b1W\x80",
         "SOLID 0 0,-0.05 0.1,-0.15; SOLID 0 0.1,-0.05 0.2,-0.15 c=253"},
        // A plane the row leaves out is blank (unencoded rows).
        {"missing planes", "~*r-4U", "~*b1W\x80", "SOLID 0 0,-0.05 0.1,-0.15"},
        // Simple colour 1 is black and white again.
        {"back to black and white", "~*r3U~*r1U", "~*b1W\x80", "SOLID 0 0,-0.05 0.1,-0.15"},
    };
    for (const Case &c : cases) {
        std::string block = *c.expected ? "INSERT 0 at=0,0 base=0,0 {" + std::string(c.expected) + "}\n" : "";
        EXPECT_EQ(picture(c.setup, c.rows), block) << c.name;
    }
}

TEST_F(PrinterColour, OneBitPaletteKeepsItsOwnColours) {
    // One plane indexed by plane, one bit an index (ESC*v#W): its default
    // palette is paper and black, and so are its rows; entries programmed
    // to other colours print in them.
    const std::string oneBit = "~*v6W\x00\x00\x01\x08\x08\x08"s;
    struct Case {
        const char *name;
        std::string palette;
        const char *expected;   // the block's entities for a row of 80
    } cases[] = {
        {"paper and black", "", "SOLID 0 0,-0.05 0.1,-0.15"},
        {"a red dot", "~*v255a0b0c1I", "SOLID 0 0,-0.05 0.1,-0.15 c=1"},
        {"on blue paper", "~*v0a0b255c0I",
         "SOLID 0 0,-0.05 0.1,-0.15; SOLID 0 0.1,-0.05 0.8,-0.15 c=5"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(picture(oneBit + c.palette, "~*b1W\x80"),
                  "INSERT 0 at=0,0 base=0,0 {" + std::string(c.expected) + "}\n")
            << c.name;
    }
}

TEST_F(PrinterColour, DeltaRowsKeepTheirPlanesApart) {
    // Mode 9, CMY: each plane has its own seed row; planes a row leaves out
    // repeat their seed rows, so the second row is the first again.
    std::string rows = "~*b9m2v\x00\xC0" "2v\x00\x40" "0W~*b0W"s;
    EXPECT_EQ(picture("~*r-3U", rows),
              "INSERT 0 at=0,0 base=0,0 {SOLID 0 0,-0.05 0.1,-0.25 c=4; SOLID 0 0.1,-0.05 0.2,-0.25 c=5}\n");
}

TEST_F(PrinterColour, RowsThatRepeatAreTheSameRuns) {
    EXPECT_EQ(picture("", "~*b1W\xC0~*b1W\xC0~*b1W\xC0~*b1W\x80"),
              "INSERT 0 at=0,0 base=0,0 {SOLID 0 0,-0.05 0.2,-0.35; SOLID 0 0,-0.35 0.1,-0.45}\n");
    // Adaptive compression: a row, two copies of it, a blank row, a
    // run-length row.
    std::string block = "\x00\x00\x01\xC0\x05\x00\x02\x04\x00\x01\x01\x00\x02\x00\x80"s;
    EXPECT_EQ(picture("~*b5M", "~*b" + std::to_string(block.size()) + "W" + block),
              "INSERT 0 at=0,0 base=0,0 {SOLID 0 0,-0.05 0.2,-0.35; SOLID 0 0,-0.45 0.1,-0.55}\n");
}

TEST_F(PrinterColour, RowsStayWithinTheRasterAndThePage) {
    // ESC*r#S: three dots across; without it the page's 8.5 inches.
    EXPECT_EQ(picture("~*r3S", "~*b1W\xFF"), "INSERT 0 at=0,0 base=0,0 {SOLID 0 0,-0.05 0.3,-0.15}\n");
    EXPECT_EQ(picture("", "~*b16W" + std::string(16, '\xFF')),
              "INSERT 0 at=0,0 base=0,0 {SOLID 0 0,-0.05 8.5,-0.15}\n");
    // ESC*r#T: rows past the raster's height are not drawn.
    EXPECT_EQ(picture("~*r1T", "~*b1W\x80~*b1W\x40"), "INSERT 0 at=0,0 base=0,0 {SOLID 0 0,-0.05 0.1,-0.15}\n");
}

TEST_F(PrinterColour, DeltaRowsRepeatingALongSeedRowStayWithinThePage) {
    // 1,126 bytes: a 65,536-byte row of AA, then 118 delta rows repeating
    // it.  Clipped to the page (2,550 dots at 300 dpi) and kept as one set
    // of runs: 1,275 SOLIDs 119 rows high, not 262,144 entities a row.
    convertFile(std::string(MERAVI_SOURCE_DIR) +
                "/tests/fixtures/regress/pcl-delta-rows-repeat-a-long-seed.pcl");
    EXPECT_EQ(count("SOLID"), 1275);
    EXPECT_EQ(count("LINE"), 0);
}
