// Polyline-encoded data (PE): the number decoder and the polylines it draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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

namespace {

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

TEST(HpglPe, PointsInTheDataReadAsTheNumberReaderReadsThem) {
    // The pairs of a PE statement are decoded where they lie; the pen ends
    // where the number reader's values put it, to the bit: wrapping values,
    // odd ones (negative, -0 among them), both bases, with fraction bits.
    auto raw = [](unsigned long long value, int base) {
        const unsigned terminal = base == 32 ? 95 : 191;
        std::string out;
        while (value >= (unsigned long long)base) {
            out.push_back((char)(63 + value % base));
            value /= base;
        }
        out.push_back((char)(terminal + value));
        return out;
    };
    std::mt19937_64 rnd(11);
    std::vector<unsigned long long> values = {0, 1, 2, 3, 0x7FFFFFFFULL, 0x80000000ULL, 0x80000001ULL,
                                              0xFFFFFFFEULL, 0xFFFFFFFFULL, 0x100000001ULL, 0xFFFFFFFFFFFFULL};
    for (int i = 0; i < 40; ++i) values.push_back(rnd() >> (rnd() % 64));
    for (int base : {32, 64}) {
        for (short bits : {0, 3}) {
            for (size_t i = 0; i + 1 < values.size(); ++i) {
                std::string x = raw(values[i], base), y = raw(values[i + 1], base);
                std::string pe = std::string("IN;SP1;PE") + (base == 32 ? "7" : "") + ">" + raw((unsigned long long)bits << 1, base) + "=" + x + y + ";";
                convert(pe, plotterUnits("0,0"));
                double got[2] = {hpglState.penPos[X], hpglState.penPos[Y]};
                double want[2];
                ASSERT_TRUE(decode(x, want[0], bits, (short)base));
                ASSERT_TRUE(decode(y, want[1], bits, (short)base));
                for (double &w : want) w = 0.0 + w * 1.0;   // scaling off: the plot frame
                EXPECT_EQ(std::memcmp(got, want, sizeof got), 0) << values[i] << " " << values[i + 1] << " base " << base << " bits " << bits;
            }
        }
    }
}
