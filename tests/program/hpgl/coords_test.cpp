// The plotter-to-drawing transform and IP, SC, IN, RO, PG.
#include <gtest/gtest.h>

#include <string>

#include "driver/run.h"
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

TEST(HpglCoords, ScalingPointsAndScaling) {
    struct Case {
        const char *statement;
        double p1x, p1y, p2x, p2y, scale;   // scale in units of userScale
    } cases[] = {
        {"IP", 0, 0, 8128, 10160, 1.0 / 1016},
        {"IP100,200", 100, 200, 0, 0, 1.0 / 1016},
        {"IP100,200,300,400", 100, 200, 300, 400, 1.0 / 1016},
        {"IP5", 0, 0, 0, 0, 1.0 / 1016},
        {"SC0,100", 0, 0, 100, 0, 1.0},
        {"SC1,100,2,200", 1, 2, 100, 200, 1.0},
        {"SC0,2,0,4,2", 0, 0, 0, 0, 3.0 / 1016},
        {"SC5", 0, 0, 0, 0, 1.0 / 1016},
        {"SC0,100,0,100;SC", 0, 0, 100, 100, 1.0 / 1016},
    };
    for (const Case &c : cases) {
        freshState();
        userScale = 2.0;
        hpglState.drawingScale = userScale / 1016;
        std::string text = c.statement;
        size_t semi;
        while ((semi = text.find(';')) != std::string::npos) {
            executeText(text.substr(0, semi));
            text = text.substr(semi + 1);
        }
        executeText(text);
        EXPECT_EQ(hpglState.p1[X], c.p1x) << c.statement;
        EXPECT_EQ(hpglState.p1[Y], c.p1y) << c.statement;
        EXPECT_EQ(hpglState.p2[X], c.p2x) << c.statement;
        EXPECT_EQ(hpglState.p2[Y], c.p2y) << c.statement;
        EXPECT_DOUBLE_EQ(hpglState.drawingScale, c.scale * 2.0) << c.statement;
    }
}

TEST(HpglCoords, ScTakesTheRestOfItsStatement) {
    hpgltest::Options o;
    o.insertion = "0,0";
    EXPECT_EQ(hpgltest::convert("IN;PA0,0;SC0,100,0,100;PD5,5;", o), "LINE PEN_1 0,-5 5,0\n");
    EXPECT_EQ(hpgltest::convert("IN;PA0,0;SC0,100,0,100PD5,5;", o), "");
}

TEST(HpglCoords, NegativePointFactorsTurnTheirAxisRound) {
    // SC with point factors 1016 and -1016 (groff writes a negative y
    // factor): one user unit is one inch, y runs downwards.  The plain mean
    // of the factors would be 0 and leave the lines unplaced.
    hpgltest::Options o;
    o.insertion = "0,0";
    EXPECT_EQ(hpgltest::convert("IN;SC0,1016,0,-1016,2;PA0,0;PD2,1;PD2,3;", o),
              "LINE PEN_1 0,0 2,-1\nLINE PEN_1 2,-1 2,-3\n");
}

TEST(HpglCoords, HpglInAPrinterFileStartsAtThePrinterCursor) {
    // ESC%1B puts the pen at the printer's cursor (1 inch, 2 inches down
    // the page); a relative line then runs from there in plotter units.
    hpgltest::Options o;
    o.insertion = "0,0";
    EXPECT_EQ(hpgltest::convert("\x1b" "E\x1b*p300x600Y\x1b%1BPR;PD1016,0;\x1b%0A", o),
              "LINE PEN_1 1,-2 2,-2\n");
}

TEST(HpglCoords, InRoAndPgChangeOnlyWhatTheySay) {
    freshState();
    hpglState.relative = 1;
    hpglState.havePosition = 1;
    executeText("RO90PG1");
    EXPECT_EQ(hpglState.rotation, 90);
    executeText("IN");
    EXPECT_EQ(hpglState.penDown, 0);
    EXPECT_EQ(hpglState.havePosition, 0);
    EXPECT_EQ(hpglState.relative, 1);
    hpgltest::Options o;
    o.scale = "1016";
    o.insertion = "0,5";
    EXPECT_EQ(hpgltest::convert("IN;PA0,0;PG1PD5,5;PGPD5,0;", o), "LINE PEN_1 0,0 5,5\nLINE PEN_1 5,5 5,0\n");
}
