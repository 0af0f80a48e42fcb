// Pen motion, LINE output with its roughness, and polyline-encoded data.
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
using hpgltest::peEncode;

namespace {

hpgltest::Options plotterUnits(const std::string &insertion) {
    hpgltest::Options o;
    o.scale = "1016";
    o.insertion = insertion;
    return o;
}

// Decodes one number of the text at parsePtr.
bool decode(const std::string &text, double &out, short bits, short base, size_t *used = nullptr) {
    static std::vector<char> buf;
    buf.assign(text.begin(), text.end());
    buf.push_back('\0');
    parsePtr = buf.data();
    bool ok = decodePeNumber(out, bits, base) == 1;
    if (used) *used = size_t(parsePtr - buf.data());
    return ok;
}

}  // namespace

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
    for (const Case &c : cases) EXPECT_EQ(convert(c.input, plotterUnits(c.insertion)), c.want) << c.input;
}

TEST(HpglLines, JigglePiecesAndOneSidedSlop) {
    hpgltest::Options o = plotterUnits("0,0");
    o.jiggle = 10;
    convert("IN;PA0,0;PD35,0;PU;PA0,20;PD9.9,20;", o);
    EXPECT_EQ(hpgltest::count("LINE"), 4);   // 3 pieces of 35/3, one short line
    o.jiggle = 0;
    o.slop = 1;
    convert("IN;PA0,0;PD100,50;PD0,100;", o);
    const platform::Drawing &d = platform::drawing();
    ASSERT_EQ(hpgltest::count("LINE"), 2);
    uint32_t first = d.modelSpace[d.modelSpace.size() - 2];
    double x = d.find(first, 10)->v[0], y = d.find(first, 10)->v[1];
    // The plot's lower-left goes to y = -100: the start (0, 0) is at (0, -100).
    EXPECT_LE(x, 0.0);
    EXPECT_GE(x, -1.0);
    EXPECT_LE(y, -100.0);
    EXPECT_GE(y, -101.0);
}

TEST(HpglPe, DecodesTheSevenAndEightBitForms) {
    hpgltest::startEmpty();
    struct Case {
        std::string text;
        short bits, base;
        double want;
    } cases[] = {
        {"Wq", 0, 32, 300}, {"i", 0, 32, 5}, {"j", 0, 32, -5}, {"_", 0, 32, 0},
        {"Wq", 2, 32, 75.0}, {"\xc9", 0, 64, 5}, {std::string("W\xc8"), 0, 64, 300},
    };
    for (const Case &c : cases) {
        double v = 99;
        ASSERT_TRUE(decode(c.text, v, c.bits, c.base)) << c.text;
        EXPECT_EQ(v, c.want) << c.text;
    }
    double v = 99;
    EXPECT_FALSE(decode("W", v, 0, 32));     // ends inside the number
    EXPECT_FALSE(decode("\x1f", v, 0, 64));  // not a digit: nothing consumed
    EXPECT_EQ(v, 99);
}

TEST(HpglPe, EncodedNumbersRoundTrip) {
    hpgltest::startEmpty();
    std::mt19937 rnd(5);
    std::uniform_int_distribution<long long> any(-1000000000LL, 1000000000LL);
    for (int i = 0; i < 5000; ++i) {
        long long n = i < 100 ? i - 50 : any(rnd);
        for (short base : {32, 64}) {
            std::string text = peEncode(n, base);
            double v;
            size_t used = 0;
            ASSERT_TRUE(decode(text, v, 0, base, &used)) << n;
            EXPECT_EQ(v, (double)n) << n << " base " << base;
            EXPECT_EQ(used, text.size());
        }
    }
}

TEST(HpglPe, ThirtyTwoBitValuesWrapWithoutOverflow) {
    hpgltest::startEmpty();
    // Six base-64 digits of 63: the value 64^6 - 1 wraps to 0xFFFFFFFF,
    // odd, with the arithmetic half -1: the number 1.
    std::string text(5, (char)(63 + 63));
    text.push_back((char)(191 + 63));
    double v = 0;
    ASSERT_TRUE(decode(text, v, 0, 64));
    EXPECT_EQ(v, 1.0);
    // 2^31 + 2: even, as a signed value -2^31 + 2, halved.
    long long big = (1LL << 31) + 2;
    std::string t2 = peEncode(big >> 1, 64);   // encodes (big >> 1) << 1 = big
    ASSERT_TRUE(decode(t2, v, 0, 64));
    EXPECT_EQ(v, -1073741823.0);
}

TEST(HpglPe, RunsBecomeOpenPolylines) {
    std::string e = "IN;SP1;PA0,0;PE<=" + peEncode(0) + peEncode(0) + peEncode(100) + peEncode(0) + "<" +
                    peEncode(0) + peEncode(50) + peEncode(0) + peEncode(50) + ";PA0,0;PD0,0;";
    std::string got = convert(e, plotterUnits("0,100"));
    EXPECT_EQ(got,
              "POLYLINE PEN_1 closed=0 w=0 [0,0 100,0]\n"
              "POLYLINE PEN_1 closed=0 w=0 [100,50 100,100]\n"
              "LINE PEN_1 0,0 0,0\n");
    // PE left the mode and pen state as they were (absolute, pen down).
}

TEST(HpglPe, PenNumberSevenBitAndFractions) {
    std::string e = "IN;SP2;PE7:" + peEncode(3, 32) + ">" + peEncode(2, 32) + "=" + peEncode(0, 32) +
                    peEncode(0, 32) + peEncode(20, 32) + peEncode(20, 32) + ";";
    std::string got = convert(e, plotterUnits("0,5"));
    // The pen changes, the layer does not; two fraction bits halve twice.
    EXPECT_EQ(got, "POLYLINE PEN_2 closed=0 w=0 [0,0 5,5]\n");
    EXPECT_EQ(hpglState.pen, 3);
}

TEST(HpglPe, BrokenDataIsReported) {
    std::string e = "IN;PE<=" + peEncode(0) + peEncode(0) + peEncode(100) + "\x41;PD;";
    convert(e, plotterUnits("0,0"));
    EXPECT_NE(platform::transcript().find("ERROR: PE - decoding point\n"), std::string::npos);
    EXPECT_EQ(platform::transcript().find("Done!"), std::string::npos);
}

TEST(HpglPe, AnEncodedPlotIsMeasuredWithAllItsPoints) {
    // The first point of each run is a pen-up move: it is still a vertex.
    std::string e = "IN;PE<=" + peEncode(1000) + peEncode(2000) + peEncode(500) + peEncode(0) + "<=" +
                    peEncode(3000) + peEncode(500) + peEncode(0) + peEncode(-500) + ";";
    std::string got = convert(e, plotterUnits("0,0"));
    EXPECT_EQ(hpglState.extMin[X], 1000);
    EXPECT_EQ(hpglState.extMin[Y], 0);
    EXPECT_EQ(hpglState.extMax[X], 3000);
    EXPECT_EQ(hpglState.extMax[Y], 2000);
    EXPECT_EQ(got,
              "POLYLINE PEN_1 closed=0 w=0 [0,0 500,0]\n"
              "POLYLINE PEN_1 closed=0 w=0 [2000,-1500 2000,-2000]\n");
}
