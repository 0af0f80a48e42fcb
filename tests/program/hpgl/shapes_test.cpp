// Arcs and circles, pens and layers, the polygon buffer with polygon mode,
// rectangles, edges and fills.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "driver/run.h"
#include "hpgl/output.h"
#include "hpgl/state.h"
#include "platform/drawing/database.h"
#include "platform/session/session.h"
#include "tests/harness/hpgl_harness.h"

using hpgltest::convert;
using hpgltest::plotterUnits;

TEST(HpglArcs, ArcsAroundAbsoluteAndRelativeCentres) {
    struct Case {
        const char *input;
        const char *insertion;   // the extents' upper-left corner: drawing = plotter units
        const char *want;
    } cases[] = {
        // The pen ends at the arc's end: the next relative move starts there.
        {"IN;PA0,0;PD10,0;AA0,0,90;PR0,10;", "0,20",
         "LINE PEN_1 0,0 10,0\nARC PEN_1 c=0,0 r=10 a=0,1.5708\nLINE PEN_1 0,10 0,20\n"},
        {"IN;PA0,-20;PD0,0,10,0;AA0,0,-90;PR0,-10;", "0,0",
         "LINE PEN_1 0,-20 0,0\nLINE PEN_1 0,0 10,0\nARC PEN_1 c=0,0 r=10 a=4.71239,0\n"
         "LINE PEN_1 0,-10 0,-20\n"},
        // The arc's top (y = 10) is part of the plot.
        {"IN;PA0,0;PD10,0;AR-10,0,180;PR0,-5;", "-10,10",
         "LINE PEN_1 0,0 10,0\nARC PEN_1 c=0,0 r=10 a=0,3.14159\nLINE PEN_1 -10,0 -10,-5\n"},
        // Pen up: no arc, the pen still moves.
        {"IN;PA0,0;PD10,0;PU;AA0,0,90;PD;PR0,10;", "0,20", "LINE PEN_1 0,0 10,0\nLINE PEN_1 0,10 0,20\n"},
        // No position after IN: nothing is drawn, the pen stays.
        {"IN;PA;AA0,0,90;PD10,0,20,0;", "0,0", "LINE PEN_1 0,0 10,0\n"},
        // A mirrored axis turns the arc round: P2 below P1.
        {"IN;IP0,1000,1000,0;SC0,1000,0,1000;PA0,0;PD10,0;AA0,0,90;", "0,1000",
         "LINE PEN_1 0,1000 10,1000\nARC PEN_1 c=0,1000 r=10 a=4.71239,0\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(convert(c.input, plotterUnits(c.insertion)), c.want) << c.input;
}

TEST(HpglArcs, NumbersTooBigForADoubleDrawNoArc) {
    // 400 nines overflow to infinity: no arc, no endless chords, no NaN.
    const std::string huge(400, '9');
    EXPECT_EQ(convert("IN;PA0,0;PD10,0;AA0,0," + huge + ";", plotterUnits("0,0")), "LINE PEN_1 0,0 10,0\n");
    EXPECT_EQ(platform::transcript().find("ERROR"), std::string::npos) << platform::transcript();
    EXPECT_EQ(convert("IN;PA0,0;PD10,0;AA" + huge + ",0,90;", plotterUnits("0,0")), "LINE PEN_1 0,0 10,0\n");
    EXPECT_EQ(platform::transcript().find("ERROR"), std::string::npos) << platform::transcript();
    // An SC or IP of such numbers is ignored.
    EXPECT_EQ(convert("IN;SC0," + huge + ",0,1;IP0,0," + huge + ",1;PA0,0;PD10,0;", plotterUnits("0,0")),
              "LINE PEN_1 0,0 10,0\n");
}

TEST(HpglArcs, HalfCircleAtOneDrawingUnitPerInch) {
    hpgltest::Options o;
    o.insertion = "-0.5,0";
    EXPECT_EQ(convert("IN;PA0,0;PD0,0;AR0,-508,180;PR0,0;", o),
              "LINE PEN_1 0,0 0,0\nARC PEN_1 c=0,-0.5 r=0.5 a=1.5708,4.71239\n"
              "LINE PEN_1 0,-1 0,-1\n");
}

TEST(HpglArcs, UnequalScalesMakeEllipsesOfChords) {
    // Two plotter units per user unit across, one up: CI10 is an ellipse
    // 40 wide and 20 high; every chord point lies on it, and its middle
    // stays within a quarter plotter unit of it.
    std::string got = convert("IN;IP0,0,2000,1000;SC0,1000,0,1000;PA100,100;CI10;",
                              plotterUnits("180,110"));
    ASSERT_EQ(hpgltest::count("CIRCLE"), 0);
    ASSERT_EQ(hpgltest::count("POLYLINE"), 1);
    EXPECT_NE(got.find("closed=1"), std::string::npos);
    const platform::Drawing &d = platform::drawing();
    std::vector<std::pair<double, double>> pts;
    for (uint32_t rec : d.modelSpace)
        if (d.typeOf(rec) == "VERTEX") pts.push_back({d.find(rec, 10)->v[0], d.find(rec, 10)->v[1]});
    ASSERT_GT(pts.size(), 16u);
    auto onEllipse = [](double x, double y) { return std::hypot(x / 20.0, y / 10.0); };
    for (size_t i = 0; i < pts.size(); ++i) {
        // The extents' corner (180, 110) is the insertion point: drawing
        // units are plot units, the centre is at (200, 100).
        double x = pts[i].first - 200, y = pts[i].second - 100;
        EXPECT_NEAR(onEllipse(x, y), 1.0, 1e-9);
        const auto &n = pts[(i + 1) % pts.size()];
        double mx = (pts[i].first + n.first) / 2 - 200, my = (pts[i].second + n.second) / 2 - 100;
        EXPECT_LT((1.0 - onEllipse(mx, my)) * 20.0, 0.25);
    }
}

TEST(HpglArcs, ArcsAndCirclesWidenTheExtentsAndCirclesIgnoreThePen) {
    convert("IN;PU0,0;PD10,0;AA0,0,180;CI100,5;", plotterUnits("-110,100"));
    EXPECT_EQ(hpglState.extMin[X], -110);
    EXPECT_EQ(hpglState.extMax[X], 90);
    EXPECT_EQ(hpglState.extMax[Y], 100);
    EXPECT_EQ(hpglState.extMin[Y], -100);
    EXPECT_EQ(hpgltest::trace(),
              "LINE PEN_1 0,0 10,0\nARC PEN_1 c=0,0 r=10 a=0,3.14159\nCIRCLE PEN_1 c=-10,0 r=100\n");
    // CI's chord angle is read, what follows runs; a circle is drawn with
    // the pen up too, as the plotter lowers it.
    EXPECT_EQ(convert("IN;PU0,0;PD0,0;CI5,5PD10,10;PU;CI7;", plotterUnits("-5,17")),
              "LINE PEN_1 0,0 0,0\nCIRCLE PEN_1 c=0,0 r=5\nLINE PEN_1 0,0 10,10\n"
              "CIRCLE PEN_1 c=10,10 r=7\n");
    EXPECT_EQ(convert("IN;PU50,50;CI5;", plotterUnits("45,55")), "CIRCLE PEN_1 c=50,50 r=5\n");
}

TEST(HpglPens, LayersAndColoursPerPen) {
    struct Case {
        const char *sp;
        const char *layer;
        int colour;
    } cases[] = {{"SP3", "PEN_3", 3}, {"SP", "PEN_1", 1}, {"SP0", "PEN_0", 7},
                 {"SP9", "PEN_9", 9}, {"SP300", "PEN_44", 44}, {"SP-1", "PEN_255", 255}};
    for (const Case &c : cases) {
        convert(std::string("IN;") + c.sp + ";PA0,0;PD1,1;");
        const platform::Drawing &d = platform::drawing();
        uint32_t layer = d.tableEntry("LAYER", c.layer);
        ASSERT_NE(layer, UINT32_MAX) << c.sp;
        EXPECT_EQ(d.intOf(layer, 62), c.colour) << c.sp;
        EXPECT_EQ(d.stringOf(d.modelSpace.back(), 8), c.layer) << c.sp;
    }
    // An existing layer keeps its colour.
    std::string path = hpgltest::writeTemp("IN;SP2;PA0,0;PD1,1;");
    hpgltest::startConversion(path);
    ads_command(RTSTR, "._LAYER", RTSTR, "N", RTSTR, "PEN_2", RTSTR, "C", RTSHORT, 5, RTSTR, "PEN_2",
                RTSTR, "", RTNONE);
    platform::playInput();
    EXPECT_EQ(platform::drawing().intOf(platform::drawing().tableEntry("LAYER", "PEN_2"), 62), 5);
}

// PC gives what the pen draws next its own colour (the nearest of the
// host's palette, and the true colour), the layer staying the pen's; CR
// sets the range its numbers are read in; PC pen alone, PC alone and IN
// bring the pen's layer colour back.
TEST(HpglPens, PenColoursGoOnWhatThePenDraws) {
    struct Case {
        const char *input;
        int colour;    // of the last entity; 256: no colour of its own
        long rgb;      // its true colour, -1 none
    } cases[] = {
        {"IN;SP1;PC1,0,158,115;PA0,0;PD100,0;", 124, 0x009E73},   // gnuplot pcl5's second curve
        {"IN;SP1;PC1,230,159,0;PA0,0;PD100,0,100,100;", 42, 0xE69F00},   // a polyline
        {"IN;SP1;PC1,255,0,0;PA0,0;CI50;", 1, 0xFF0000},
        {"IN;SP1;PC1,0,0,0;PA0,0;PD100,0;", 7, 0x000000},
        {"IN;SP1;PC2,255,0,0;PA0,0;PD100,0;", 256, -1},              // another pen's colour
        {"IN;PC2,0,0,255;SP2;PA0,0;PD100,0;", 5, 0x0000FF},          // taken when the pen is
        {"IN;SP1;PC1,255,0,0;PC1;PA0,0;PD100,0;", 256, -1},
        {"IN;SP1;PC1,255,0,0;PC;PA0,0;PD100,0;", 256, -1},
        {"IN;SP1;PC1,255,0,0;IN;SP1;PA0,0;PD100,0;", 256, -1},
        {"IN;CR0,1,0,1,0,1;SP1;PC1,1,0,0;PA0,0;PD100,0;", 1, 0xFF0000},
        {"IN;CR0,100,0,100,0,100;SP1;PC1,0,0,100;PA0,0;PD100,0;", 5, 0x0000FF},
        {"IN;SP1;PC1,300,-5,0;PA0,0;PD100,0;", 1, 0xFF0000},          // outside the range: its ends
    };
    for (const Case &c : cases) {
        convert(c.input);
        const platform::Drawing &d = platform::drawing();
        ASSERT_FALSE(d.modelSpace.empty()) << c.input;
        // The last entity (a POLYLINE's header, not its VERTEX or SEQEND).
        size_t at = d.modelSpace.size() - 1;
        while (at > 0 && (d.typeOf(d.modelSpace[at]) == "SEQEND" || d.typeOf(d.modelSpace[at]) == "VERTEX")) at--;
        uint32_t rec = d.modelSpace[at];
        EXPECT_EQ(d.find(rec, 62) ? d.intOf(rec, 62) : 256, c.colour) << c.input << " " << d.typeOf(rec);
        EXPECT_EQ(d.find(rec, 420) ? (long)d.intOf(rec, 420) : -1L, c.rgb) << c.input;
    }
    // The layer keeps the pen's colour.
    convert("IN;SP1;PC1,0,0,255;PA0,0;PD100,0;");
    const platform::Drawing &d = platform::drawing();
    EXPECT_EQ(d.stringOf(d.modelSpace.back(), 8), "PEN_1");
    EXPECT_EQ(d.intOf(d.tableEntry("LAYER", "PEN_1"), 62), 1);
}

TEST(HpglPens, WidthsAndKeptValues) {
    hpgltest::Options o;
    o.scale = "48";
    convert("IN;PW0.35;LT2,4,1;PC1,255,0,0;NP8;EC1;PM0;PD100,0;PM2;", o);
    EXPECT_NEAR(hpglState.penWidth, 0.6614, 5e-5);
    EXPECT_EQ(hpglState.lineType, 2);
    EXPECT_EQ(hpglState.lineTypeLength, 4);
    EXPECT_EQ(hpglState.lineTypeMode, 1);
    EXPECT_EQ(hpgltest::count("POLYLINE"), 1);
    EXPECT_NEAR(platform::drawing().realOf(platform::drawing().modelSpace[0], 40), 0.6614, 5e-5);
}

TEST(HpglPens, RelativeWidthsFollowTheScalingPoints) {
    // WU1 (plotutils): PW in percent of the P1-P2 diagonal; WU back to mm.
    convert("IN;IP0,0,8128,8128;WU1;PW0.5;");
    EXPECT_NEAR(hpglState.penWidth, 0.005 * 8128 * std::sqrt(2.0) / 1016, 1e-12);
    convert("IN;IP0,0,8128,8128;WU1;WU;PW0.5;");
    EXPECT_NEAR(hpglState.penWidth, 0.5 / 25.4, 1e-12);
    convert("IN;WU1;IN;PW0.5;");
    EXPECT_NEAR(hpglState.penWidth, 0.5 / 25.4, 1e-12);
}

TEST(HpglPolygons, OutlinesOnceAsThePlotterDrawsThem) {
    struct Case {
        const char *input;
        const char *insertion;
        const char *want;
    } cases[] = {
        // EP draws the outline once; PM2 draws nothing.
        {"IN;PA0,0;PM0;PD10,0,10,10;PM2;EP;", "0,10", "POLYLINE PEN_1 closed=1 w=0 [0,0 10,0 10,10]\n"},
        // The pen up before PM2 leaves the stroke open (no closing edge).
        {"IN;PA0,0;PM0;PD10,0,10,10;PU;PM2;EP;", "0,10", "POLYLINE PEN_1 closed=0 w=0 [0,0 10,0 10,10]\n"},
        // A stroke back to its start is closed by its own points.
        {"IN;PA0,0;PM0;PD10,0,10,10,0,0;PU;PM2;EP;", "0,10",
         "POLYLINE PEN_1 closed=1 w=0 [0,0 10,0 10,10]\n"},
        // A pen-up move starts a sub-polygon; its edge is not drawn.
        {"IN;PA0,0;PM0;PD10,0,10,10;PU0,5;PD5,5,5,8;PM2;EP;", "0,10",
         "POLYLINE PEN_1 closed=0 w=0 [0,0 10,0 10,10]\nPOLYLINE PEN_1 closed=1 w=0 [0,5 5,5 5,8]\n"},
        // PM1 closes a sub-polygon with the pen down.
        {"IN;PA0,0;PM0;PD10,0,10,10;PM1;PU0,20;PD10,20,10,30;PM2;EP;", "0,30",
         "POLYLINE PEN_1 closed=1 w=0 [0,0 10,0 10,10]\nPOLYLINE PEN_1 closed=1 w=0 [0,20 10,20 10,30]\n"},
        // Neither edged nor filled: its one outline at the next PM0 and at
        // the end of the file.
        {"IN;PA0,0;PM0;PD10,0,10,10;PM2;PU20,0;PM0;PD30,0,30,10;PM2;", "0,10",
         "POLYLINE PEN_1 closed=1 w=0 [0,0 10,0 10,10]\nPOLYLINE PEN_1 closed=1 w=0 [20,0 30,0 30,10]\n"},
        // ... and before IN.
        {"IN;PA0,0;PM0;PD10,0,10,10;PM2;IN;", "0,10", "POLYLINE PEN_1 closed=1 w=0 [0,0 10,0 10,10]\n"},
        // Filled only: no outline.
        {"IN;PA0,0;PM0;PD10,0,10,10;PM2;FP;", "0,10", "SOLID PEN_1 0,0 10,0 10,10 10,10\n"},
        {"IN;PA0,0;PM5;PD10,10;", "0,10", "LINE PEN_1 0,0 10,10\n"},
        {"IN;PA0,0;PM0;PM2;PD10,10;", "0,10", "LINE PEN_1 0,0 10,10\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(convert(c.input, plotterUnits(c.insertion)), c.want) << c.input;
}

TEST(HpglPolygons, BigPolygonsKeepAllTheirPoints) {
    std::string s = "IN;PA0,0;PM0;PD";
    for (int i = 1; i <= 40000; ++i) s += std::to_string(i % 100) + "," + std::to_string(i / 100) + ",";
    s += "0,0;PM2;EP;";
    convert(s, plotterUnits("0,400"));
    // The last point repeats the first: the closed outline does not.
    EXPECT_EQ(hpgltest::count("VERTEX"), 40001);
    EXPECT_EQ(hpglState.polyCount, 40002);
}

TEST(HpglPolygons, TheNextCommandReleasesTheBuffer) {
    convert("IN;PA0,0;PM0;PD10,0,10,10;PM2;", plotterUnits("0,10"));
    ASSERT_GT(hpglState.polyCount, 0);
    beginCommand();
    EXPECT_EQ(hpglState.polyCount, 0);
    EXPECT_EQ(hpglState.polyHead, nullptr);
}

TEST(HpglFills, RectanglesSolidsAndHatches) {
    struct Case {
        const char *input;
        const char *want;
    } cases[] = {
        {"IN;PA0,0;RA10,20;", "SOLID PEN_1 0,0 0,20 10,20 10,0\n"},
        {"IN;PA0,0;FT3,0.1,45;RA10,20;", "HATCH PEN_1 U angle=45 spacing=0.1 double=0\n"},
        {"IN;PA0,0;FT4,0.1,45;RA10,20;", "HATCH PEN_1 U angle=45 spacing=0.1 double=1\n"},
        {"IN;PA0,0;FT3,0.2;FT3;FT;RA10,20;", "SOLID PEN_1 0,0 0,20 10,20 10,0\n"},
        {"IN;PA0,0;EA10,20;", "POLYLINE PEN_1 closed=1 w=0 [0,0 0,20 10,20 10,0]\n"},
        {"IN;PA0,0;ER10,20;", "POLYLINE PEN_1 closed=1 w=0 [0,0 0,20 10,20 10,0]\n"},
        {"IN;PA0,0;RA;RR;EA;ER;FP;PD10,20;", "LINE PEN_1 0,0 10,20\n"},
        // The default spacing: 1% of the diagonal of P1-P2 (10000 x 7200).
        {"IN;PA0,0;PM0;PD10,0,10,20,5,20,0,10,0,5;PM2;EP;FP;",
         "POLYLINE PEN_1 closed=1 w=0 [0,0 10,0 10,20 5,20 0,10 0,5]\n"
         "HATCH PEN_1 U angle=0 spacing=123.223 double=1\n"},
        // A rectangle for each corner given, all from the pen (fwedges.plt's
        // background); one of no width fills nothing, and leaves no empty block.
        {"IN;PA0,0;FT3,0.1,45;RA0,0,10,20;", "HATCH PEN_1 U angle=45 spacing=0.1 double=0\n"},
        {"IN;PA0,0;RA0,0;RA0,5;", ""},
        {"IN;PA0,0;EA10,20,5,5;",
         "POLYLINE PEN_1 closed=1 w=0 [0,0 0,20 10,20 10,0]\nPOLYLINE PEN_1 closed=1 w=0 [0,0 0,5 5,5 5,0]\n"},
        // Spacing in user units.
        {"IN;IP0,0,1000,1000;SC0,100,0,100;PA0,0;FT3,2,30;RA1,2;", "HATCH PEN_1 U angle=30 spacing=20 double=0\n"},
    };
    for (const Case &c : cases) {
        std::string got = convert(c.input, plotterUnits("0,20"));
        if (platform::transcript().find("Unknown command \"_.HATCH\"") != std::string::npos) continue;
        EXPECT_EQ(got, c.want) << c.input;
    }
    // The fill made the pen's layer current; the run ends on the base layer.
    convert("IN;SP3;PA0,0;PM0;PD10,0,10,20,5,20,0,10;PM2;FP;", plotterUnits("0,20"));
    EXPECT_EQ(platform::sysString("CLAYER"), "0");
}

// FT10's number is a shade: the darker the shade the denser its grid
// (release 12), or a solid fill in a colour as dark as the shade (a host
// with solid hatches, --solid-fills); 0 per cent draws nothing, 100 is the
// pen's solid fill.
TEST(HpglFills, ShadesGrowDarkerWithTheirPercentage) {
    auto spacingOf = [](const std::string &trace) {
        size_t at = trace.find("spacing=");
        return at == std::string::npos ? -1.0 : std::atof(trace.c_str() + at + 8);
    };
    const char *shape = "PA0,0;PM0;PD1000,0,1000,1000,500,1500,0,1000;PM2;FP;";
    double last = 1e300;
    for (int percent : {10, 30, 60, 90}) {
        std::string got = convert("IN;FT10," + std::to_string(percent) + ";" + shape, plotterUnits("0,1500"));
        if (platform::transcript().find("Unknown command \"_.HATCH\"") != std::string::npos) GTEST_SKIP();
        double spacing = spacingOf(got);
        ASSERT_GT(spacing, 0) << got;
        EXPECT_LT(spacing, last) << percent << "%: " << got;
        last = spacing;
    }
    // The grid of 50% is twice as far apart as that of 100% (FT1's).
    double half = spacingOf(convert(std::string("IN;FT10,50;") + shape, plotterUnits("0,1500")));
    double full = spacingOf(convert(std::string("IN;FT1;") + shape, plotterUnits("0,1500")));
    EXPECT_NEAR(half, 2 * full, 0.01);   // as the trace rounds them
    EXPECT_EQ(convert(std::string("IN;FT10,0;") + shape, plotterUnits("0,1500")), "");
    EXPECT_EQ(convert("IN;FT10,100;PA0,0;RA10,20;", plotterUnits("0,20")), "SOLID PEN_1 0,0 0,20 10,20 10,0\n");
    // Solids: the palette's grey of each shade, from the palest (254) to
    // near black (250), the pen's own colour at 100%; a red pen's shade is pink.
    struct Case {
        const char *ft;
        int colour;
    } cases[] = {{"FT10,10", 254}, {"FT10,45", 252}, {"FT10,65", 251}, {"FT10,85", 250}, {"FT10,100", 256}};
    for (const Case &c : cases) {
        for (bool solidFills : {true, false}) {
            hpgltest::Options o = plotterUnits("0,1500");
            if (!solidFills) o.vars.push_back({"ACADVER", "15"});
            std::string path = hpgltest::writeTemp(std::string("IN;SP1;PC1,0,0,0;") + c.ft + ";" + shape);
            hpgltest::startConversion(path, o);
            settings.solidFills = solidFills ? 1 : 0;
            platform::playInput();
            settings.solidFills = 0;
            const platform::Drawing &d = platform::drawing();
            ASSERT_FALSE(d.modelSpace.empty()) << c.ft;
            // The SOLIDs themselves, or the INSERT of the solid hatch.
            uint32_t rec = d.modelSpace.back();
            int got = d.find(rec, 62) ? (int)d.intOf(rec, 62) : 256;
            if (c.colour == 256) {
                EXPECT_TRUE(got == 256 || got == 7) << c.ft << " " << got;
            } else {
                EXPECT_EQ(got, c.colour) << c.ft << (solidFills ? " solid fills" : " solid hatch");
            }
        }
    }
    convert(std::string("IN;SP1;FT10,50;") + shape, [] {
        hpgltest::Options o = plotterUnits("0,1500");
        o.vars.push_back({"ACADVER", "15"});
        return o;
    }());
    uint32_t rec = platform::drawing().modelSpace.back();
    EXPECT_EQ(platform::drawing().intOf(rec, 62), 11) << "50% of PEN_1's red";
}

TEST(HpglFills, AFillOnlyPlotIsMeasuredInPlotterUnits) {
    // Only rectangles and a filled polygon: the extents are the corners.
    std::string got =
        convert("IN;PA1000,1000;RA2000,3000;PA3000,0;PM0;PD3500,500,3000,800;PM2;FP;", plotterUnits("0,0"));
    EXPECT_EQ(hpglState.extMin[X], 1000);
    EXPECT_EQ(hpglState.extMin[Y], 0);
    EXPECT_EQ(hpglState.extMax[X], 3500);
    EXPECT_EQ(hpglState.extMax[Y], 3000);
    EXPECT_EQ(got,
              "SOLID PEN_1 0,-2000 0,0 1000,0 1000,-2000\n"
              "SOLID PEN_1 2000,-3000 2500,-2500 2000,-2200 2000,-2200\n");
}

TEST(HpglArcs, AnArcTooLargeForItsChordStepTakesTheMostChords) {
    // Unequal scales draw arcs as chords; at a radius of 10^18 plotter units
    // the chord step comes out 0, and the count is held to its most.
    std::string got = convert("IN;IP0,0,2000,1000;SC0,1000,0,1000;PA0,0;PD;PR0,1000000000000000000;AA0,0,90;",
                              plotterUnits("0,0"));
    EXPECT_EQ(hpgltest::count("POLYLINE"), 1) << got.substr(0, 300);
    EXPECT_EQ(hpgltest::count("VERTEX"), 20001);
}
