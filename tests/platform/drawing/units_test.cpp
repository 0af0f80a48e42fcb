// Linear units: the host's five display formats and the reading of typed
// distances, with round trips in every mode and precision.
#include <gtest/gtest.h>

#include <cmath>

#include "host/ads.h"
#include "platform/session/session.h"
#include "platform/drawing/units.h"

using platform::formatDistance;
using platform::readDistance;

namespace {

// A refusal is recorded with EXPECT, so the test goes on. The caller then gets an empty string,
// because formatDistance leaves its output alone when it fails.
std::string fmt(double v, int units, int prec) {
    std::string out;
    EXPECT_TRUE(formatDistance(v, units, prec, out)) << v << " " << units << " " << prec;
    return out;
}

} // namespace

// Modes 1 to 3 count prec in decimal places. Modes 4 and 5 read it as a power of two: prec 4
// rounds to sixteenths. Rounding comes before the split into feet and inches, so 11.99999 becomes
// 12 and shows as 1'-0", not 0'-12".
TEST(Units, FormatsAsTheHostShowsThem) {
    struct Case {
        double v;
        int units, prec;
        const char *text;
    } cases[] = {
        {15, 1, 4, "1.5000E+01"},
        {0, 1, 4, "0.0000E+00"},
        {-0.00025, 1, 2, "-2.50E-04"},
        {15, 2, 4, "15.0000"},
        {15.5, 2, 0, "16"},
        {-0.00001, 2, 4, "0.0000"},   // no "-0.0000"
        {14.5, 3, 4, "1'-2.5000\""},
        {11.99999, 3, 4, "1'-0.0000\""},
        {-14.5, 3, 2, "-1'-2.50\""},
        {2.5, 3, 1, "0'-2.5\""},
        {14.5, 4, 4, "1'-2 1/2\""},
        {12, 4, 4, "1'-0\""},
        {0.0625, 4, 4, "0'-0 1/16\""},
        {11.99999, 4, 4, "1'-0\""},
        {-14.5, 4, 4, "-1'-2 1/2\""},
        {14.5, 5, 4, "14 1/2"},
        {14, 5, 4, "14"},
        {0.5, 5, 4, "1/2"},
        {1.25, 5, 2, "1 1/4"},
        {1.3, 5, 0, "1"},
        {-0.75, 5, 3, "-3/4"},
        {0.001, 5, 4, "0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fmt(c.v, c.units, c.prec), c.text) << c.v << " in mode " << c.units;
}

// The modes run from 1 to 5, so 6 is refused like a value that is not finite. One string goes
// through every call, so a single write by a failing one shows at the end.
TEST(Units, RefusesWhatCannotBeShown) {
    std::string out = "kept";
    EXPECT_FALSE(formatDistance(NAN, 2, 4, out));
    EXPECT_FALSE(formatDistance(INFINITY, 4, 4, out));
    EXPECT_FALSE(formatDistance(1e300, 2, 4, out));   // longer than any host buffer
    EXPECT_FALSE(formatDistance(1e20, 4, 4, out));
    EXPECT_FALSE(formatDistance(1, 6, 4, out));
    EXPECT_EQ(out, "kept");
}

// A leading minus covers the whole distance: -1'-2.50" is -(12 + 2.5) = -14.5. A later hyphen
// joins parts, so 14-1/2 is 14.5. A number without a mark is in inches, even in mode 4.
TEST(Units, ReadsTypedDistances) {
    struct Case {
        const char *text;
        int units;
        double v;
    } good[] = {
        {"15", 2, 15},          {"-3.25", 2, -3.25},       {"1.5E+01", 2, 15},
        {".5", 2, 0.5},         {" 7 ", 2, 7},             {"1/2", 2, 0.5},
        {"14 1/2", 5, 14.5},    {"14-1/2", 5, 14.5},       {"-3/4", 5, -0.75},
        {"1'-2 1/2\"", 4, 14.5}, {"1'2\"", 4, 14},         {"1'", 4, 12},
        {"2.5\"", 4, 2.5},      {"1'-2.5000\"", 3, 14.5},  {"-1'-2.50\"", 3, -14.5},
        {"0'-0 1/16\"", 4, 0.0625}, {"1.5'", 3, 18},       {"30", 4, 30},
    };
    for (const Case &c : good) {
        // No case expects -999, so a reader that reports success without storing a value fails
        // here.
        double v = -999;
        EXPECT_TRUE(readDistance(c.text, c.units, v)) << c.text;
        EXPECT_DOUBLE_EQ(v, c.v) << c.text;
    }
    // Feet marks are refused in modes 2 and 5. The hex, nan and inf cases are texts that strtod
    // alone would accept.
    const struct {
        const char *text;
        int units;
    } bad[] = {
        {"", 2}, {"abc", 2}, {"12abc", 2}, {"1'", 2}, {"1'-2\"", 5}, {"1/0", 2},
        {"1 2", 2}, {"--1", 2}, {"1'-x", 4}, {"0x10", 2}, {"nan", 2}, {"inf", 2},
    };
    for (const auto &c : bad) {
        double v = 42;
        EXPECT_FALSE(readDistance(c.text, c.units, v)) << c.text;
        EXPECT_EQ(v, 42) << c.text;
    }
}

TEST(Units, WhatIsShownReadsBack) {
    const double values[] = {0, 0.5, 1, 2.75, 11.99, 12, 14.5, 100.0 / 3, -17.125, 1234.5678,
                             0.0004};
    for (int units = 1; units <= 5; ++units)
        for (int prec = 0; prec <= 8; ++prec)
            for (double v : values) {
                std::string text = fmt(v, units, prec);
                double back;
                // ASSERT, because back has no value if the read fails and the lines below use it.
                ASSERT_TRUE(readDistance(text, units, back)) << text << " mode " << units;
                // The value read back shows the same text again ...
                EXPECT_EQ(fmt(back, units, prec), text) << "mode " << units;
                // ... and lies within half a step of the precision.
                double step = units >= 4 ? 1.0 / (1 << prec) : std::pow(10.0, -prec);
                // In scientific mode the step grows with the decade: 1234.5678 at prec 2 shows
                // 1.23E+03, the step is 0.01 x 1000 = 10, and the error 4.5678 is within 5. The
                // 1e-300 keeps log10 finite for zero.
                if (units == 1)
                    step *= std::pow(10.0, std::floor(std::log10(std::fabs(v) + 1e-300)));
                if (v != 0 || units != 1) {
                    EXPECT_LE(std::fabs(back - v), step / 2 + 1e-9) << text;
                }
            }
}

// The host operations: -1 takes LUNITS and LUPREC of the drawing.
TEST(Units, HostOperationsUseTheDrawingsUnits) {
    platform::SessionOptions o;
    o.setVars = {{"LUNITS", "4"}, {"LUPREC", "2"}};
    ASSERT_TRUE(platform::startSession(o));
    char buf[140];
    ASSERT_EQ(ads_rtos(14.5, -1, -1, buf), RTNORM);
    EXPECT_STREQ(buf, "1'-2 1/2\"");
    // 2.3 inches are 9.2 quarters, rounded to 9, which is 2 1/4.
    ASSERT_EQ(ads_rtos(14.3, -1, -1, buf), RTNORM);   // quarters at LUPREC 2
    EXPECT_STREQ(buf, "1'-2 1/4\"");
    // Explicit arguments override the drawing's LUNITS and LUPREC.
    ASSERT_EQ(ads_rtos(14.5, 2, 3, buf), RTNORM);
    EXPECT_STREQ(buf, "14.500");
    EXPECT_EQ(ads_rtos(14.5, 7, 3, buf), RTERROR);
    double v = 0;
    // Inches need no closing mark after feet: 12 + 6 = 18.
    ASSERT_EQ(ads_distof("1'6", -1, &v), RTNORM);
    EXPECT_EQ(v, 18);
    EXPECT_EQ(ads_distof("1'6", 2, &v), RTERROR);   // no feet in decimal units
    EXPECT_EQ(ads_distof("x", -1, &v), RTERROR);
    EXPECT_EQ(ads_distof("3", 0, &v), RTERROR);
}
