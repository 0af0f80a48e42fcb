/*
 * trace_roundtrip_test.cpp - plots printed through real drivers (hp2xx's
 * EPS, ghostscript's ljet4 at 300 dpi) and traced back with --trace
 * centreline: the share of the plot's pen-down length recovered within
 * 0.25 mm, and of the traced length lying on the plot, after one fitted
 * map (bench/trace_roundtrip.py --check).  Line art comes back whole; the
 * function plot's bands of overlapping point marks cannot come back as
 * lines, and its figure says what it does today.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/harness/files.h"

TEST(TracedPages, PrintedPlotsComeBackAsTheirLines) {
    std::string dir = harness::tempFolder("roundtrip");
    ASSERT_FALSE(dir.empty());
    std::string pages = std::string(MERAVI_SOURCE_DIR) + "/tests/fixtures/trace/";
    std::string line = "/usr/bin/python3 '" + std::string(MERAVI_SOURCE_DIR) + "/bench/trace_roundtrip.py' --check \"$M\"";
    for (const char *page : {"fig2dev-ibmgl-flowchart:0.99:0.99", "plotutils-pic2plot-hpgl1-shapes:0.99:0.99",
                             "gnuplot-hpgl-functions:0.90:0.99"}) {
        std::string p = page;
        std::string name = p.substr(0, p.find(':'));
        line += " '" + pages + name + ".pcl=" + pages + name + ".eps" + p.substr(p.find(':')) + "'";
    }
    harness::Outcome r = harness::runIn(dir, line);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("3 passed, 0 failed"), std::string::npos) << r.out << r.err;
}
