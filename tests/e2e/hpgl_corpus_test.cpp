// Whole files: the hand-made fixtures, and real files of the shared corpus
// compared with the independent renderer's results (hp2xx 3.4.4, see the
// corpus README): pen-down segments of non-zero length and the bounding box
// in plotter units.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "hpgl/state.h"
#include "platform/drawing/database.h"
#include "platform/session/session.h"
#include "tests/harness/hpgl_harness.h"

namespace {

const std::string fixtures = std::string(MERAVI_SOURCE_DIR) + "/tests/fixtures/hpgl/";
const std::string corpus = std::string(MERAVI_CORPUS_DIR) + "/";

using harness::exists;

int nonZeroLines() {
    const platform::Drawing &d = platform::drawing();
    int n = 0;
    for (uint32_t rec : d.modelSpace) {
        if (d.records[rec].erased || d.typeOf(rec) != "LINE") continue;
        const platform::Group ga = *d.find(rec, 10), gb = *d.find(rec, 11);
            const double *a = ga.v, *b = gb.v;
        if (std::lround(a[0]) != std::lround(b[0]) || std::lround(a[1]) != std::lround(b[1])) ++n;
    }
    return n;
}

}  // namespace

TEST(HpglFiles, PclWrappedEncodedPlot) {
    hpgltest::Options o;
    o.insertion = "0,0";
    std::string got = hpgltest::convertFile(fixtures + "pcl_wrapped_pe.plt", o);
    EXPECT_EQ(got,
              "POLYLINE PEN_2 closed=0 w=0.0137795 [0,-1 1,-1 1,0 0,0 0,-1]\n"
              "POLYLINE PEN_3 closed=0 w=0.0137795 [0.25,-0.75 0.75,-0.25]\n");
    EXPECT_FALSE(platform::transcript().find("plain ASCII") != std::string::npos);
    EXPECT_TRUE(platform::transcript().find("Done!") != std::string::npos);
}

TEST(HpglFiles, PrinterFileWithoutHpglTakesThePrinterPath) {
    hpgltest::convertFile(fixtures + "printer_text_only.pcl");
    EXPECT_NE(platform::transcript().find("Not HPGL format...PCL printer file..."), std::string::npos)
        << platform::transcript();
    EXPECT_EQ(hpglState.plainTextFile, 1);
}

TEST(HpglFiles, CorpusLinePlotsMatchTheReferenceRenderer) {
    if (!exists(corpus)) GTEST_SKIP() << "no corpus";
    struct Case {
        const char *file;
        int segments;   // -1: line types make the reference split lines
        double minX, minY, maxX, maxY;
    } cases[] = {
        {"hp2xx-tests/acad.hp", 1974, 3046, 2520, 7311, 6179},
        {"hp2xx-tests/colors.hp", 28, -700, -700, 700, 700},
        {"hp2xx-tests/mycolors.hp", 28, -700, -700, 700, 700},
        {"hp2xx-tests/la.hp", 36, 0, 0, 4000, 2000},
        {"hp2xx-tests/miter.hp", 7, 2500, 1900, 4000, 3000},
        {"hp2xx-tests/thick.hp", -1, -9600, -7100, 9600, 7100},
        {"hp2xx-tests/inter.hp", -1, 81, 104, 7550, 7232},
    };
    for (const Case &c : cases) {
        hpgltest::Options o;
        o.scale = "1016";   // one plotter unit, one drawing unit
        hpgltest::convertFile(corpus + c.file, o);
        if (c.segments >= 0) {
            EXPECT_EQ(nonZeroLines(), c.segments) << c.file;
        }
        EXPECT_EQ(hpglState.extMin[X], c.minX) << c.file;
        EXPECT_EQ(hpglState.extMin[Y], c.minY) << c.file;
        EXPECT_NEAR(hpglState.extMax[X], c.maxX, 0.5) << c.file;
        EXPECT_NEAR(hpglState.extMax[Y], c.maxY, 0.5) << c.file;
        EXPECT_NE(platform::transcript().find("Done!"), std::string::npos) << c.file;
    }
}

TEST(HpglFiles, CorpusEncodedPlotsConvertWithoutErrors) {
    if (!exists(corpus)) GTEST_SKIP() << "no corpus";
    struct Case {
        const char *file;
        int polylines, vertices;   // PE points of the file, in its runs
        int fills;                 // PE polygons (PM0 ... PM2) filled with FP, and RR boxes
    } cases[] = {
        {"pcl/gnuplot-pcl5-functions.pcl", 661, 1928, 1},
        // The two filled bands and their two key boxes; the bands' PE
        // points are no polylines.
        {"pcl/gnuplot-pcl5-filled.pcl", 38, 201, 4},
    };
    for (const Case &c : cases) {
        hpgltest::convertFile(corpus + c.file);
        EXPECT_EQ(hpgltest::count("POLYLINE"), c.polylines) << c.file;
        EXPECT_EQ(hpgltest::count("VERTEX"), c.vertices) << c.file;
        EXPECT_EQ(hpgltest::count("INSERT") + hpgltest::count("SOLID"), c.fills) << c.file;
        EXPECT_EQ(platform::transcript().find("ERROR"), std::string::npos) << c.file;
    }
}
