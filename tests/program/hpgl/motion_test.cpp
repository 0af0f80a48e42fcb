// Pen motion and LINE output with its roughness.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "driver/run.h"
#include "hpgl/interp.h"
#include "hpgl/output.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"
#include "platform/drawing/database.h"
#include "platform/session/session.h"
#include "tests/harness/hpgl_harness.h"

using hpgltest::convert;
using hpgltest::plotterUnits;
using hpgltest::peEncode;

TEST(HpglLines, OneInchLineAtTheElevation) {
    hpgltest::Options o;
    o.vars = {{"ELEVATION", "2.5"}};
    o.insertion = "0,0";
    convert("IN;PA0,0;PD1016,0;", o);
    const platform::Drawing &d = platform::drawing();
    ASSERT_EQ(hpgltest::count("LINE"), 1);
    uint32_t rec = d.modelSpace.back();
    EXPECT_DOUBLE_EQ(d.find(rec, 11)->v[0] - d.find(rec, 10)->v[0], 1.0);
    EXPECT_EQ(d.find(rec, 10)->v[2], 2.5);
    EXPECT_EQ(d.find(rec, 11)->v[2], 2.5);
}

TEST(HpglLines, FirstPositionOnlySetsThePen) {
    struct Case {
        const char *input;
        const char *insertion;   // the plot's height: its lower left at 0,0
        const char *want;
    } cases[] = {
        {"IN;PD10,10;PD20,20;", "0,10", "LINE PEN_1 0,0 10,10\n"},
        // Pen down by default: two moves draw a line.
        {"PA0,0;PA10,10;", "0,10", "LINE PEN_1 0,0 10,10\n"},
        {"IN;PU10,10;PD10,10;", "0,0", "LINE PEN_1 0,0 0,0\n"},
        {"IN;PU;PD;PU5,5;", "0,0", ""},
        {"IN;PA0,0;PR;PD5,0,0,5;PU;PA0,0;", "0,5", "LINE PEN_1 0,0 5,0\nLINE PEN_1 5,0 5,5\n"},
    };
    // The insertion point is the plot's upper left, so it has to match each plot's height: 10,10
    // to 20,20 is 10 high, and inserting at 0,10 brings its lower left to 0,0.
    for (const Case &c : cases) EXPECT_EQ(convert(c.input, plotterUnits(c.insertion)), c.want) << c.input;
}

TEST(HpglLines, JigglePiecesAndOneSidedSlop) {
    hpgltest::Options o = plotterUnits("0,0");
    // 10 fits three times into 35, so the pieces come out longer than the jiggle; 9.9 is below it
    // and stays whole.
    o.jiggle = 10;
    convert("IN;PA0,0;PD35,0;PU;PA0,20;PD9.9,20;", o);
    EXPECT_EQ(hpgltest::count("LINE"), 4);   // 3 pieces of 35/3, one short line
    // With jiggle off each PD gives one LINE. The count of 2 after the earlier 4 also relies on
    // convert starting from an empty drawing.
    o.jiggle = 0;
    o.slop = 1;
    convert("IN;PA0,0;PD100,50;PD0,100;", o);
    const platform::Drawing &d = platform::drawing();
    ASSERT_EQ(hpgltest::count("LINE"), 2);
    uint32_t first = d.modelSpace[d.modelSpace.size() - 2];
    double x = d.find(first, 10)->v[0], y = d.find(first, 10)->v[1];
    // The plot's lower-left goes to y = -100: the start (0, 0) is at (0, -100).
    EXPECT_LE(x, 0.0);
    // A slop of 1 shifts the start by at most one unit, toward smaller x and y.
    EXPECT_GE(x, -1.0);
    EXPECT_LE(y, -100.0);
    EXPECT_GE(y, -101.0);
}
