/*
 * format_test.cpp - DXF number texts: the fixed forms, and the remembered
 * texts of numbers that share a slot of the cache.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

#include "platform/dxf/format.h"

using namespace platform;

namespace {

std::string text(double v) {
    char buf[32];
    int n = dxf::formatReal(v, buf);
    return std::string(buf, (size_t)n);
}

TEST(DxfNumbers, FixedForms) {
    const struct {
        double v;
        const char *want;
    } cases[] = {
        {0.0, "0.0"},          {-0.0, "-0.0"},      {12.0, "12.0"},     {-3.0, "-3.0"},
        {0.1, "0.1"},          {1e-300, "1e-300"},  {1e300, "1e+300"},  {1e15, "1e+15"},
        {123456789012345.0, "123456789012345.0"},   {NAN, "0.0"},       {INFINITY, "0.0"},
        {-2.2250738585072014e-308, "-2.2250738585072014e-308"},
    };
    for (int round = 0; round < 2; round++)   // the second time from the cache
        for (const auto &c : cases) EXPECT_EQ(text(c.v), c.want) << c.want;
}

// Many more numbers than the cache has slots, each formatted twice in
// different orders: every text reads back to its own number.
TEST(DxfNumbers, CachedTextsBelongToTheirNumbers) {
    auto check = [](double v) {
        std::string t = text(v);
        double back = 0;
        auto r = std::from_chars(t.data(), t.data() + t.size(), back);
        ASSERT_TRUE(r.ec == std::errc() && r.ptr == t.data() + t.size()) << t;
        ASSERT_EQ(back, v) << t;
        char ref[40];
        auto e = std::to_chars(ref, ref + 40, v);
        std::string want(ref, e.ptr);
        if (want.find_first_of(".e") == std::string::npos) want += ".0";
        ASSERT_EQ(t, want);
    };
    const int n = 300000;
    for (int i = -n; i < n; i++) check(i / 1016.0);
    for (int i = n; i-- > -n;) check(i / 1016.0);
    for (int i = 0; i < n; i++) check(std::ldexp(1.0 + i * 1e-9, i % 600 - 300));
}

} // namespace
