// Point conversion and the text and path utilities.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dialogf/convert.h"
#include "platform/session/session.h"
#include "tests/harness/hpgl_harness.h"

// The second argument picks the direction: 1 takes a UCS point to world, 0 brings it back. Under
// the starting UCS the point comes out unchanged.
TEST(ConvertPoint, WorldStaysAndUcsRoundTrips) {
    hpgltest::startEmpty();
    ads_point p = {1, 2, 3};
    EXPECT_EQ(convertPoint(p, 1), RTNORM);
    EXPECT_EQ(p[X], 1);
    EXPECT_EQ(p[Y], 2);
    EXPECT_EQ(p[Z], 3);
    platform::currentUcs().origin[0] = 10;
    platform::currentUcs().angle = M_PI / 2;
    ads_point q = {1, 0, 0};
    convertPoint(q, 1);   // UCS x axis points along world y
    // A quarter turn takes (1, 0) to (0, 1), and the origin then shifts it to (10, 1). The
    // tolerance is needed because the cosine of M_PI / 2 is not exactly zero in floating point.
    EXPECT_NEAR(q[X], 10, 1e-12);
    EXPECT_NEAR(q[Y], 1, 1e-12);
    convertPoint(q, 0);
    EXPECT_NEAR(q[X], 1, 1e-12);
    EXPECT_NEAR(q[Y], 0, 1e-12);
    // The UCS is shared session state, so it is put back before other tests convert points.
    platform::currentUcs() = platform::Ucs();
}

// Blanks at either end vanish. Besides spaces and tabs, '!' and the bytes 0x80 and 0x81 count as
// blanks, so " ! " shrinks to one space.
TEST(SqueezeBlanks, KeepsTheFirstBlankOfARunAndAnyLength) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"  a   b ", "a b"},
        {"", ""},
        {"   ", ""},
        {"0,\t\t100 ! 5", "0,\t100 5"},
        {"x\x80\x81y", "x\x80y"},
    };
    for (const Case &c : cases) {
        std::vector<char> buf(c.in.begin(), c.in.end());
        buf.push_back('\0');
        EXPECT_EQ(std::string(squeezeBlanks(buf.data())), c.out) << c.in;
    }
    std::string longText;
    for (int i = 0; i < 400; ++i) longText += "12  ";
    std::vector<char> buf(longText.begin(), longText.end());
    buf.push_back('\0');
    // Each "12  " shrinks to three characters, and the last one loses its trailing blank: 1199.
    EXPECT_EQ(std::string(squeezeBlanks(buf.data())).size(), 400u * 3 - 1);
}

// The part flags add up: 1 drive, 2 directory with its slashes, 4 name, 8 extension with its dot.
TEST(PathPart, ChosenPartsInCapitals) {
    EXPECT_EQ(pathPart("/opt/meravi/bin/meravi.exe", 1 + 2 + 4), "/OPT/MERAVI/BIN/MERAVI");
    EXPECT_EQ(pathPart("/opt/meravi/bin/meravi.exe", 8), ".EXE");
    EXPECT_EQ(pathPart("c:/acad/meravi.exp", 1), "C:");
    EXPECT_EQ(pathPart("c:/acad/meravi.exp", 4 + 8), "MERAVI.EXP");
    EXPECT_EQ(pathPart("plot", 2 + 4 + 8), "PLOT");
    std::string deep = "/" + std::string(200, 'd') + "/name.plt";
    EXPECT_EQ(pathPart(deep.c_str(), 2).size(), 202u);   // no 80-character limit
}

TEST(FileExists, AskesTheFileSystemForNamesOnly) {
    EXPECT_EQ(fileExists(""), 0);
    EXPECT_EQ(fileExists(nullptr), 0);
    std::string path = hpgltest::writeTemp("x");
    EXPECT_EQ(fileExists(path.c_str()), 1);
    std::remove(path.c_str());
    EXPECT_EQ(fileExists(path.c_str()), 0);
}
