// The work budget of a conversion and running out of memory, through an
// in-process session: what passes the budget is refused before it is
// stored, the session stops with status 1 and a message that names the
// limit and the option, and nothing is saved over an existing drawing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <unistd.h>

#include "host/ads.h"
#include "platform/drawing/budget.h"
#include "platform/drawing/database.h"
#include "platform/session/session.h"
#include "tests/harness/files.h"

namespace {

int linesToMake = 0;
int linesMade = 0;

// Makes linesToMake LINEs, counting those the host takes.
int makeLines() {
    linesMade = 0;
    for (int i = 0; i < linesToMake; i++) {
        ads_point a = {0, (double)i, 0}, b = {1, (double)i, 0};
        struct resbuf *rb = ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 10, a, 11, b, RTNONE);
        if (ads_entmake(rb) == RTNORM) linesMade++;
        ads_relrb(rb);
    }
    return RSRSLT;
}

int runOutOfMemory() {
    makeLines();
    throw std::bad_alloc();
}

using harness::readBytes;

// A session that runs "DRAW" `times` times and saves to out (which holds
// "old drawing" before), with the budget given.
int playDraw(long long maxEntities, int times, const std::string &out, int (*fn)() = makeLines) {
    {
        std::ofstream f(out, std::ios::binary);
        f << "old drawing";
    }
    platform::SessionOptions o;
    o.quiet = true;
    o.maxEntities = maxEntities;
    o.drawingOut = out;
    for (int i = 0; i < times; i++) o.scriptLines.push_back("DRAW");
    EXPECT_TRUE(platform::startSession(o));
    EXPECT_EQ(ads_defun("C:DRAW", 0), RTNORM);
    EXPECT_EQ(ads_regfunc(fn, 0), RTNORM);
    platform::playInput();
    return platform::finishSession();
}

std::string tempName() {
    char tmpl[] = "/tmp/meravi-budget-XXXXXX";
    int fd = mkstemp(tmpl);
    close(fd);
    return tmpl;
}

} // namespace

TEST(WorkBudget, ASessionMayMakeItsBudgetAndNoMore) {
    std::string out = tempName();
    // Within the budget: two conversions of a batch session share it.
    linesToMake = 10;
    EXPECT_EQ(playDraw(20, 2, out), 0) << platform::transcript();
    EXPECT_EQ(linesMade, 10);
    EXPECT_NE(readBytes(out), "old drawing");   // saved

    // Past it: what passes is refused before it is stored, the session
    // stops, the second conversion keeps only what fitted.
    EXPECT_EQ(playDraw(15, 3, out), 1);
    EXPECT_EQ(linesMade, 5);
    EXPECT_TRUE(platform::budgetSpent());
    EXPECT_EQ(ads_usrbrk(), 1);   // the program's read loops end at their next poll
    const std::string &t = platform::transcript();
    EXPECT_NE(t.find("more than 15 entities"), std::string::npos) << t;
    EXPECT_NE(t.find("--max-entities"), std::string::npos) << t;
    size_t first = t.find("DRAW"), second = t.find("DRAW", first + 1);
    ASSERT_NE(second, std::string::npos) << t;
    EXPECT_EQ(t.find("DRAW", second + 1), std::string::npos) << "the third conversion ran: " << t;
    EXPECT_EQ(readBytes(out), "old drawing");

    // 0: no limit.
    linesToMake = 5000;
    EXPECT_EQ(playDraw(0, 1, out), 0);
    EXPECT_EQ(linesMade, 5000);
    std::remove(out.c_str());
}

TEST(WorkBudget, DefaultGrowsWithTheInput) {
    EXPECT_EQ(platform::defaultBudget(0), platform::kBudgetFloor);
    EXPECT_EQ(platform::defaultBudget(1000), platform::kBudgetFloor + 1000 * platform::kBudgetPerByte);
    // A few megabytes of dense raster do not grant billions: the default
    // has a ceiling that grows far more slowly than the budget.
    const uint64_t tenMegabytes = 10u << 20;
    EXPECT_EQ(platform::defaultBudget(tenMegabytes),
              platform::kBudgetCeiling + tenMegabytes * platform::kBudgetCeilingPerByte);
    EXPECT_LT(platform::defaultBudget(tenMegabytes), 100000000u);
    // A gigabyte of polyline-encoded plot (a third of an entity a byte) fits.
    EXPECT_GT(platform::defaultBudget(1ull << 30), (1ull << 30) / 3 * 2);
    // No overflow for any size.
    EXPECT_GT(platform::defaultBudget(UINT64_MAX), platform::defaultBudget(1ull << 40));
    platform::SessionOptions o;
    o.inputBytes = 1000;
    ASSERT_TRUE(platform::startSession(o));
    EXPECT_EQ(platform::budgetLimit(), platform::defaultBudget(1000));
}

TEST(OutOfMemory, EndsTheSessionAsAnErrorAndSavesNothing) {
    std::string out = tempName();
    linesToMake = 3;
    EXPECT_EQ(playDraw(-1, 2, out, runOutOfMemory), 1);
    const std::string &t = platform::transcript();
    EXPECT_NE(t.find("out of memory"), std::string::npos) << t;
    EXPECT_EQ(readBytes(out), "old drawing");
    EXPECT_TRUE(platform::sessionAborted());
    std::remove(out.c_str());
}
