/*
 * printer_corpus_test.cpp - real printer files from the shared corpus
 * converted in-process: the hand-written samples against their expected
 * results, and three drivers' renderings of one page at 150 dpi
 * (ghostscript's laserjet device and netpbm's pbmtolj, unencoded and
 * PackBits) against each other, dot for dot.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include "platform/drawing/database.h"
#include "tests/harness/printer_harness.h"

using namespace printertest;
namespace fs = std::filesystem;

namespace {

std::string corpusFile(const std::string &name) {
    return (fs::path(MERAVI_CORPUS_DIR) / "pcl" / name).string();
}

typedef std::tuple<long, long, long> DotRun;   // row, first dot, end dot

// The rows of dots a raster SOLID stands for (one run of dots, as tall as
// the rows it covers): the centre height of each and its two ends across.
struct RunRows {
    std::vector<double> centres;
    double x0 = 0, x1 = 0;
};
RunRows runRows(const platform::Drawing &d, uint32_t e, double dpi) {
    RunRows r;
    if (d.typeOf(e) != "SOLID") return r;
    const platform::Group a = *d.find(e, 10), z = *d.find(e, 13);
    r.x0 = a.v[0];
    r.x1 = z.v[0];
    long rows = std::lround((a.v[1] - z.v[1]) * dpi);
    for (long k = 0; k < rows; k++) r.centres.push_back(a.v[1] - (k + 0.5) / dpi);
    return r;
}

// The runs of set dots of every raster block, in dots at the given
// resolution, counted from the picture's own top-left set dot (drivers
// place the page differently within the printer's margins).
std::set<DotRun> rasterRuns(double dpi, long *dots = nullptr) {
    const platform::Drawing &d = platform::drawing();
    std::set<DotRun> runs;
    long total = 0;
    for (const platform::BlockDef &b : d.blocks) {
        for (uint32_t e : b.entities) {
            RunRows r = runRows(d, e, dpi);
            for (double y : r.centres) {
                long row = std::lround(-y * dpi);
                long x0 = std::lround(r.x0 * dpi), x1 = std::lround(r.x1 * dpi);
                runs.insert(DotRun(row, x0, x1));
                total += x1 - x0;
            }
        }
    }
    long top = LONG_MAX, left = LONG_MAX;
    for (const DotRun &r : runs) {
        top = std::min(top, std::get<0>(r));
        left = std::min(left, std::get<1>(r));
    }
    std::set<DotRun> moved;
    for (const DotRun &r : runs)
        moved.insert(DotRun(std::get<0>(r) - top, std::get<1>(r) - left, std::get<2>(r) - left));
    if (dots) *dots = total;
    return moved;
}

} // namespace

TEST(PrinterCorpus, HandwrittenRasterModes) {
    std::string path = corpusFile("handwritten-pcl-raster-modes012.pcl");
    if (!fs::exists(path)) GTEST_SKIP() << "no corpus";
    convertFile(path);
    const platform::Drawing &d = platform::drawing();
    ASSERT_EQ(count("INSERT"), 4);
    // Blocks 1 to 3 (modes 0, 1 and 2) hold the same 16 x 4 picture of 26
    // dots, each at its own place; block 4 holds 16 dots.
    std::vector<std::set<DotRun>> pictures;
    std::vector<long> dots;
    for (const platform::BlockDef &b : d.blocks) {
        std::set<DotRun> runs;
        long n = 0;
        const platform::Group baseGroup = *d.find(b.header, 10);
        const double *base = baseGroup.v;
        for (uint32_t e : b.entities) {
            RunRows r = runRows(d, e, 75);
            EXPECT_FALSE(r.centres.empty()) << "a raster run that is no SOLID: " << d.typeOf(e);
            for (double y : r.centres) {
                long row = std::lround((base[1] - y) * 75) - 1;   // the first row is one dot down
                long x0 = std::lround((r.x0 - base[0]) * 75), x1 = std::lround((r.x1 - base[0]) * 75);
                runs.insert(DotRun(row, x0, x1));
                n += x1 - x0;
            }
        }
        pictures.push_back(runs);
        dots.push_back(n);
    }
    ASSERT_EQ(pictures.size(), 4u);
    EXPECT_EQ(dots, (std::vector<long>{26, 26, 26, 16}));
    EXPECT_EQ(pictures[0], pictures[1]);
    EXPECT_EQ(pictures[0], pictures[2]);
    // Row 0 of block 4 is FF 00; rows 1 to 3 are blank; row 4 is AA AA.
    EXPECT_EQ(pictures[3].count(DotRun(0, 0, 8)), 1u);
    EXPECT_EQ(pictures[3].count(DotRun(4, 14, 15)), 1u);
}

TEST(PrinterCorpus, HandwrittenTextAndRectangles) {
    std::string path = corpusFile("handwritten-pcl-text-rects.pcl");
    if (!fs::exists(path)) GTEST_SKIP() << "no corpus";
    std::string t = convertFile(path);
    for (const char *line : {
             "TEXT 0 COURIER 1,0 h=0.1111 'Line 1 starts at column 10 '",
             "TEXT 0 COURIER 2,-0.8333 h=0.1111 'Row 5, column 20 '",
             "TEXT 0 COURIER 2,-1 h=0.1111 'At V=720 H=1440 decipoints (1 in down, 2 in right) '",
             "TEXT 0 COURIER 1,-3 h=0.1111 'At 300,900 dots'",
             "TEXT 0 COURIER_BOLD 0,-3.333 h=0.1111 'Bold text'",
             "TEXT 0 COURIER 0.8,-3.5 h=0.1111 'here and backspace Y done '",
             // Page 2 lies one letter page (8.5 inches) to the right.
             "TEXT 0 COURIER 8.5,0 h=0.1111 'Page 2: rectangles '",
             "SOLID 0 9.5,-2 10.5,-2.5",
             "HATCH 0 DOTS scale=0.4375 angle=0",
             "LINE 0 9.503,-3 9.503,-3.5",
             "LINE 0 9.5,-3.673 13.5,-3.673",
             "SOLID 0 9.5,-4 10.5,-4.5",
             "TEXT 0 COURIER 9.5,-5 h=0.1111 'After the rules '",
         })
        EXPECT_NE(t.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << t;
}

TEST(PrinterCorpus, ThreeDriversDrawTheSamePage) {
    std::string gs = corpusFile("ghostscript-laserjet-150dpi-page.pcl");
    std::string plain = corpusFile("netpbm-pbmtolj-150dpi-nocomp-page.pcl");
    std::string packed = corpusFile("netpbm-pbmtolj-150dpi-packbits-page.pcl");
    if (!fs::exists(gs) || !fs::exists(plain) || !fs::exists(packed)) GTEST_SKIP() << "no corpus";
    long dotsPlain = 0, dotsPacked = 0, dotsGs = 0;
    convertFile(plain);
    std::set<DotRun> a = rasterRuns(150, &dotsPlain);
    convertFile(packed);
    std::set<DotRun> b = rasterRuns(150, &dotsPacked);
    // ghostscript skips blank rows with relative cursor moves inside the
    // picture: the rows after each skip must still stand where they belong.
    convertFile(gs);
    std::set<DotRun> c = rasterRuns(150, &dotsGs);
    EXPECT_GT(a.size(), 10000u);
    EXPECT_EQ(a, b);
    EXPECT_EQ(dotsPlain, dotsPacked);
    EXPECT_EQ(a, c);
    EXPECT_EQ(dotsPlain, dotsGs);
}
