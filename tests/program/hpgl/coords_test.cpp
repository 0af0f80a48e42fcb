// The plotter-to-drawing transform and IP, SC, IN, RO, PG.
#include <gtest/gtest.h>

#include <string>

#include "driver/run.h"
#include <cmath>

#include "hpgl/output.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"
#include "platform/session/session.h"
#include "tests/harness/hpgl_harness.h"

using hpgltest::executeText;

namespace {

void freshState() {
    hpgltest::startEmpty();
    beginCommand();
    installDrawingSinks();
}

}  // namespace

TEST(HpglCoords, ExtentsCornerGoesToTheInsertionPoint) {
    freshState();
    HpglState &s = hpglState;
    s.extMin[X] = 0, s.extMin[Y] = 0, s.extMax[X] = 1016, s.extMax[Y] = 2032;
    s.drawingScale = 1.0 / 1016;
    s.insertionPoint[X] = 10, s.insertionPoint[Y] = 20;
    measurePlot(s.plotHeight, s.plotWidth);
    EXPECT_DOUBLE_EQ(s.plotHeight, 2);
    EXPECT_DOUBLE_EQ(s.plotWidth, 1);
    ads_point a = {0, 0, 7}, b = {1016, 2032, 0};
    EXPECT_EQ(plotToDrawing(a), 1);
    plotToDrawing(b);
    EXPECT_DOUBLE_EQ(a[X], 10);
    EXPECT_DOUBLE_EQ(a[Y], 18);
    EXPECT_EQ(a[Z], 7);
    EXPECT_DOUBLE_EQ(b[X], 11);
    EXPECT_DOUBLE_EQ(b[Y], 20);
    // drawingToPlot undoes it, under any rotation.
    for (short r : {0, 90, 180, 270}) {
        s.rotation = r;
        ads_point q = {123, -456, 0};
        plotToDrawing(q);
        drawingToPlot(q);
        EXPECT_NEAR(q[X], 123, 1e-9) << r;
        EXPECT_NEAR(q[Y], -456, 1e-9) << r;
    }
    s.rotation = 0;
    // Printer mode and a zero scale leave points alone.
    s.printerMode = 1;
    ads_point c = {5, 5, 0};
    EXPECT_EQ(plotToDrawing(c), 0);
    EXPECT_EQ(c[X], 5);
}

TEST(HpglCoords, EmptyExtentsMapFromZeroAsTheMeasureDoes) {
    freshState();
    HpglState &s = hpglState;   // extents still empty (1e37 / -1e37)
    s.drawingScale = 1.0;
    s.insertionPoint[X] = 3, s.insertionPoint[Y] = 4;
    measurePlot(s.plotHeight, s.plotWidth);
    EXPECT_EQ(s.plotHeight, 0);
    EXPECT_EQ(s.plotWidth, 0);
    ads_point p = {2, 1, 0};
    plotToDrawing(p);
    EXPECT_EQ(p[X], 5);
    EXPECT_EQ(p[Y], 5);
}

TEST(HpglCoords, ScalingTable) {
    const double defaultP1[2] = {250, 596}, defaultP2[2] = {10250, 7796};
    const double figP1[2] = {0, 8396}, figP2[2] = {11881, 0};
    const double groffP1[2] = {100, 200};
    struct Case {
        const char *what;
        short type;
        double args[4], left, bottom;
        const double *p1, *p2;
        bool userUnits;
        bool ok;
        double sx, sy, zx, zy, size;   // plot units per user unit, plot of user (0, 0)
    } cases[] = {
        {"range, per axis (gnuplot)", 0, {0, 10000, 0, 7500}, 50, 50, defaultP1, defaultP2, false, true,
         1.0, 0.96, 250, 596, 1},
        {"isotropic, centred", 1, {0, 10000, 0, 7500}, 50, 50, defaultP1, defaultP2, false, true,
         0.96, 0.96, 450, 596, 1},
        {"isotropic, left and bottom", 1, {0, 10000, 0, 7500}, 0, 0, defaultP1, defaultP2, false, true,
         0.96, 0.96, 250, 596, 1},
        {"point factors, signs kept (groff)", 2, {0, 0.8467, 0, -0.8467}, 50, 50, groffP1, groffP1, false,
         true, 0.8467, -0.8467, 100, 200, 1},
        {"mirrored IP (fig2dev)", 0, {-1, 10, 0, 8}, 50, 50, figP1, figP2, false, true, 11881.0 / 11,
         -1049.5, 11881.0 / 11, 8396, 1},
        {"user units", 0, {0, 10000, 0, 7500}, 50, 50, defaultP1, defaultP2, true, true, 1016, 1016,
         250, 596, 1016.0 / std::sqrt(0.96)},
        {"user units keep a mirror", 0, {-1, 10, 0, 8}, 50, 50, figP1, figP2, true, true, 1016, -1016,
         1016, 8396, 1016.0 / std::sqrt(11881.0 / 11 * 1049.5)},
        {"empty range", 0, {5, 5, 0, 1}, 50, 50, defaultP1, defaultP2, false, false, 0, 0, 0, 0, 0},
        {"zero factor", 2, {0, 0, 0, 1}, 50, 50, defaultP1, defaultP2, false, false, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        double ppu[2] = {0, 0}, zero[2] = {0, 0}, size = 0;
        bool ok = scalingTable(c.type, c.args, c.left, c.bottom, c.p1, c.p2, c.userUnits, ppu, zero, size);
        EXPECT_EQ(ok, c.ok) << c.what;
        if (!ok) continue;
        EXPECT_NEAR(ppu[0], c.sx, 1e-9) << c.what;
        EXPECT_NEAR(ppu[1], c.sy, 1e-9) << c.what;
        EXPECT_NEAR(zero[0], c.zx, 1e-9) << c.what;
        EXPECT_NEAR(zero[1], c.zy, 1e-9) << c.what;
        EXPECT_NEAR(size, c.size, 1e-9) << c.what;
    }
}

TEST(HpglCoords, ScalingPointsAndScalingInstructions) {
    struct Case {
        const char *statements;
        double p1x, p1y, p2x, p2y;
        short scaleType;
    } cases[] = {
        {"", 250, 596, 10250, 7796, -1},
        {"IP100,200,300,400", 100, 200, 300, 400, -1},
        // P1 alone: P2 keeps its place relative to P1.
        {"IP100,200", 100, 200, 10100, 7400, -1},
        {"IP100,200,300,400;IP", 250, 596, 10250, 7796, -1},
        {"IP5", 250, 596, 10250, 7796, -1},
        {"IR0,0,50,50", 250, 596, 5250, 4196, -1},
        // PS: the sheet's corners are the default P1 and P2, through IN too.
        {"PS7000,5000", 0, 0, 7000, 5000, -1},
        {"PS7000,5000;IP1,2,3,4;IN", 0, 0, 7000, 5000, -1},
        {"SC0,100,0,100", 250, 596, 10250, 7796, 0},
        {"SC0,100,0,100,1", 250, 596, 10250, 7796, 1},
        {"SC0,2,0,4,2", 250, 596, 10250, 7796, 2},
        // Fewer than four numbers, or an empty range: ignored.
        {"SC0,100", 250, 596, 10250, 7796, -1},
        {"SC0,100,5,5", 250, 596, 10250, 7796, -1},
        {"SC0,100,0,100;SC", 250, 596, 10250, 7796, -1},
        // IN: the defaults again.
        {"IP1,2,3,4;SC0,1,0,1;RO90;IN", 250, 596, 10250, 7796, -1},
    };
    for (const Case &c : cases) {
        freshState();
        std::string text = c.statements;
        size_t semi;
        while ((semi = text.find(';')) != std::string::npos) {
            executeText(text.substr(0, semi));
            text = text.substr(semi + 1);
        }
        if (!text.empty()) executeText(text);
        EXPECT_EQ(hpglState.p1[X], c.p1x) << c.statements;
        EXPECT_EQ(hpglState.p1[Y], c.p1y) << c.statements;
        EXPECT_EQ(hpglState.p2[X], c.p2x) << c.statements;
        EXPECT_EQ(hpglState.p2[Y], c.p2y) << c.statements;
        EXPECT_EQ(hpglState.scaleType, c.scaleType) << c.statements;
        EXPECT_EQ(hpglState.rotation, 0) << c.statements;
    }
}

TEST(HpglCoords, PlotsComeOutAtTheirPlottedSize) {
    struct Case {
        const char *what, *input, *want;
    } cases[] = {
        // gnuplot's range without IP: the default P1-P2, 10 x 7.2 inches.
        {"range onto the default P1-P2", "IN;SC0,10000,0,7500;PA0,0;PD10000,7500;",
         "LINE PEN_1 0,-7.08661 9.84252,0\n"},
        // P2 below P1: y runs down the page.
        {"mirrored IP", "IN;IP0,2032,1016,0;SC0,1,0,1;PA0,0;PD1,1;", "LINE PEN_1 0,0 1,-2\n"},
        // Point factors (plotter units per user unit) with their signs.
        {"point factors", "IN;SC0,1016,0,-1016,2;PA0,0;PD2,1;PD2,3;",
         "LINE PEN_1 0,0 2,-1\nLINE PEN_1 2,-1 2,-3\n"},
        // RO turns the plot counter-clockwise on the paper.
        {"RO90", "IN;RO90;PA0,0;PD1016,0;PD1016,508;", "LINE PEN_1 0.5,-1 0.5,0\nLINE PEN_1 0.5,0 0,0\n"},
        {"RO180", "IN;RO180;PA0,0;PD1016,0;", "LINE PEN_1 1,0 0,0\n"},
        {"RO270", "IN;RO270;PA0,0;PD1016,0;", "LINE PEN_1 0,0 0,-1\n"},
        // Relative moves are user units too.
        {"relative", "IN;IP0,0,2032,1016;SC0,1,0,1;PA0,0;PR;PD1,1;", "LINE PEN_1 0,-1 2,0\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(hpgltest::convert(c.input), c.want) << c.what;
}

TEST(HpglCoords, BothPassesStartFromTheSameState) {
    // The file ends in relative mode on pen 2 with a scale: the drawing
    // pass still reads its first absolute move as absolute, in plotter units.
    hpgltest::Options o;
    o.scale = "1016";
    o.insertion = "1000,1000";
    EXPECT_EQ(hpgltest::convert("PU1000,1000;PD1100,1000;SP2;SC0,1,0,1;PR;PD0,0;", o),
              "LINE PEN_1 1000,1000 1100,1000\nLINE PEN_2 1100,1000 1100,1000\n");
}

TEST(HpglCoords, ScReadsItsNumbersOnly) {
    hpgltest::Options o;
    o.scale = "1016";
    o.insertion = "0,956";
    // 5 user units: 500 plotter units across (x 250 + 5 x 100), 360 up.
    EXPECT_EQ(hpgltest::convert("IN;PA0,0;SC0,100,0,100;PD5,5;", o), "LINE PEN_1 0,0 750,956\n");
    // An instruction after SC's numbers without a ";" runs too.
    EXPECT_EQ(hpgltest::convert("IN;PA0,0;SC0,100,0,100PD5,5;", o), "LINE PEN_1 0,0 750,956\n");
    o.insertion = "0,0";
    EXPECT_EQ(hpgltest::convert("IN;PA0,0;SC0,1016,0,1016,2PR;PD1,0;", o), "LINE PEN_1 0,0 1016,0\n");
}

TEST(HpglCoords, HpglInAPrinterFileStartsAtThePrinterCursor) {
    // ESC%1B puts the pen at the printer's cursor (1 inch, 2 inches down
    // the page); a relative line then runs from there in plotter units.
    hpgltest::Options o;
    o.insertion = "0,0";
    EXPECT_EQ(hpgltest::convert("\x1b" "E\x1b*p300x600Y\x1b%1BPR;PD1016,0;\x1b%0A", o),
              "LINE PEN_1 1,-2 2,-2\n");
}

TEST(HpglCoords, IsotropicScalingIsCentredUnlessPlacedOtherwise) {
    // The default P1-P2 is 10000 x 7200 plotter units.  A square range
    // gets 72 a unit and 2800 units to spare across, a wide one 100 and
    // 2200 to spare upwards: SC type 1 puts the plot in the middle of them
    // when it names no left and bottom percentages.
    struct Case {
        const char *sc;
        double perUser, zeroX, zeroY;
    } cases[] = {
        {"SC0,100,0,100,1", 72, 250 + 1400, 596},
        {"SC0,100,0,100,1,0,0", 72, 250, 596},
        {"SC0,100,0,100,1,100,100", 72, 250 + 2800, 596},
        {"SC0,100,0,50,1", 100, 250, 596 + 1100},
        {"SC0,100,0,50,1,25,0", 100, 250, 596},
    };
    for (const Case &c : cases) {
        freshState();
        executeText(c.sc);
        EXPECT_EQ(hpglState.scaleType, 1) << c.sc;
        EXPECT_NEAR(hpglState.plotPerUser[0], c.perUser, 1e-9) << c.sc;
        EXPECT_NEAR(hpglState.plotPerUser[1], c.perUser, 1e-9) << c.sc;
        EXPECT_NEAR(hpglState.plotAtUserZero[0], c.zeroX, 1e-9) << c.sc;
        EXPECT_NEAR(hpglState.plotAtUserZero[1], c.zeroY, 1e-9) << c.sc;
    }
}

TEST(HpglCoords, InRestoresThePlottersDefaults) {
    freshState();
    executeText("RO90PG1");
    EXPECT_EQ(hpglState.rotation, 90);
    executeText("SC0,1,0,1");
    executeText("PR");
    executeText("FT3,1");
    executeText("PM0");
    hpglState.havePosition = 1;
    executeText("IN");
    EXPECT_EQ(hpglState.penDown, 0);
    EXPECT_EQ(hpglState.havePosition, 0);
    EXPECT_EQ(hpglState.relative, 0);
    EXPECT_EQ(hpglState.rotation, 0);
    EXPECT_EQ(hpglState.scaleType, -1);
    EXPECT_EQ(hpglState.fillType, 1);
    EXPECT_EQ(hpglState.inPolygonMode, 0);
    hpgltest::Options o;
    o.scale = "1016";
    o.insertion = "0,5";
    // PG takes its one digit; after ink it begins a page, with the pen up.
    EXPECT_EQ(hpgltest::convert("IN;PA0,0;PG1PD5,5;PGPD5,0;", o), "LINE PEN_1 0,0 5,5\n");
}

// A plot's pages (PG after ink) lie side by side an inch apart, or
// stacked, as printer pages do; the page range picks them.  A PG on a
// page without ink starts no page, nor does IN (programs begin each part
// of one sheet with it).
TEST(HpglCoords, PagesOfAPlotLieApartAndThePageRangePicksThem) {
    const std::string twoPages = "IN;SP1;PU0,0;PD1016,0,1016,508;PU;PG;IN;SP1;PU0,0;PD1016,508;PU;PG;";
    struct Case {
        const char *what, *input;
        short first, last, stacked;
        const char *want;
    } cases[] = {
        {"side by side", twoPages.c_str(), 1, 99, 0,
         "LINE PEN_1 0,-508 1016,-508\nLINE PEN_1 1016,-508 1016,0\nLINE PEN_1 2032,-508 3048,0\n"},
        {"stacked", twoPages.c_str(), 1, 99, 1,
         "LINE PEN_1 0,-508 1016,-508\nLINE PEN_1 1016,-508 1016,0\nLINE PEN_1 0,-2032 1016,-1524\n"},
        {"the second page only", twoPages.c_str(), 2, 99, 0, "LINE PEN_1 0,-508 1016,0\n"},
        {"the first page only", twoPages.c_str(), 1, 1, 0,
         "LINE PEN_1 0,-508 1016,-508\nLINE PEN_1 1016,-508 1016,0\n"},
        {"IN after ink begins none", "IN;PA0,0;PD1016,0;IN;PA0,0;PD0,508;", 1, 99, 0,
         "LINE PEN_1 0,-508 1016,-508\nLINE PEN_1 0,-508 0,0\n"},
        {"PG on a blank page begins none", "PG;IN;PG;PA0,0;PD1016,0;PG;", 1, 99, 0, "LINE PEN_1 0,0 1016,0\n"},
    };
    for (const Case &c : cases) {
        hpgltest::Options o = hpgltest::plotterUnits();
        o.resetSettings = false;
        settings = settingsAtLoad;
        settings.startingPage = c.first;
        settings.endingPage = c.last;
        settings.pageVert = c.stacked;
        EXPECT_EQ(hpgltest::convert(c.input, o), c.want) << c.what;
    }
    settings = settingsAtLoad;
}
