/*
 * printer_pages_test.cpp - printer pages as the printer prints them: the
 * PostScript test page is printed to PCL by ghostscript's printer drivers
 * (monochrome and colour, PCL 3, PCL 5, PCL3GUI), converted, and the
 * converted page's raster painted at the file's resolution is compared
 * with ghostscript's own picture of the page: the ink must overlap
 * (intersection over union after the best shift within half an inch),
 * stand where the picture has it, and not match its mirror image better.
 *
 * Ghostscript runs at test time (.ci/packages); without it the test is
 * skipped.  Arguments of the runs are fixed here; only temporary paths
 * of this test go into them.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>

#include "tests/harness/page_compare.h"
#include "tests/harness/printer_harness.h"

using namespace printertest;
namespace fs = std::filesystem;

namespace {

bool haveGhostscript() { return std::system("gs --version > /dev/null 2>&1") == 0; }

std::string tempPath(const std::string &name) {
    return (fs::path(::testing::TempDir()) / ("meravi_pages_" + std::to_string(getpid()) + "_" + name))
        .string();
}

// Runs ghostscript on the test page with one device and its settings.
bool printPage(const std::string &device, const std::string &options, const std::string &out) {
    std::string cmd = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=" + device + " " + options +
                      " -sOutputFile='" + out + "' '" + fixture("page.ps") + "' > /dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 && fs::exists(out) && fs::file_size(out) > 0;
}

struct Page {
    const char *device;
    int dpi;
    bool dithered;       // colour screened by error diffusion: compared by ink
    double leastIou;
    double farthest;     // inches the ink may stand from the picture's: the driver's margins
    // The paper the driver prints on, as ghostscript's settings; empty:
    // letter at the page's resolution.  The picture is drawn on the same.
    const char *paper = "";
    double leastTolerant = 0.97;   // the IoU where a dot off still matches
    // The colour bar's squares are checked dot by dot: false for a driver
    // whose own separation prints them in other inks.
    bool colourBar = true;
    const char *name = "";   // the test's name when the device's is taken
};

void PrintTo(const Page &p, std::ostream *os) { *os << p.device << " at " << p.dpi << " dpi"; }

std::string paperOf(const Page &p) {
    if (*p.paper) return std::string(p.paper) + " -r" + std::to_string(p.dpi);
    return "-sPAPERSIZE=letter -dFIXEDMEDIA -r" + std::to_string(p.dpi);
}

// The colour bar of the test page: red, green and blue squares 60 by 40
// points from 320, 120 points (PostScript: from the bottom of the page).
void expectTheColourBar(const Page &p, const pagecompare::Ink &drawn, const pagecompare::Comparison &c,
                        int pageHeight) {
    const int expected[3] = {1, 3, 5};   // red, green, blue
    for (int k = 0; k < 3; ++k) {
        // The middle of each square, moved as the page matched the picture.
        double x0 = (320 + 60 * k + 15) / 72.0 * p.dpi, x1 = (320 + 60 * k + 45) / 72.0 * p.dpi;
        double y0 = pageHeight - 150 / 72.0 * p.dpi, y1 = pageHeight - 130 / 72.0 * p.dpi;
        int colour = pagecompare::mostColour(drawn, (int)x0 - c.match.dx, (int)y0 - c.match.dy,
                                             (int)x1 - c.match.dx, (int)y1 - c.match.dy);
        EXPECT_EQ(colour, expected[k]) << p.device << ": square " << k;
    }
}

// What the drivers print of the page, converted, against the picture.
pagecompare::Comparison comparePrinted(const Page &p, const std::string &pcl) {
    std::string truth = tempPath(std::string(p.device) + ".ppm");
    EXPECT_TRUE(printPage("ppmraw", paperOf(p), truth));
    pagecompare::Ink picture;
    EXPECT_TRUE(pagecompare::readPnm(truth, picture));
    std::remove(truth.c_str());
    convertFile(pcl);
    pagecompare::Ink drawn = pagecompare::drawnInk(p.dpi, picture.width, picture.height);
    // Ink grows by 1/150 inch (1/75 for dithered colour) before comparing,
    // so that two screens of one grey are the same ink.
    int grow = std::max(1, (int)std::lround(p.dpi / (p.dithered ? 75.0 : 150.0)));
    pagecompare::Comparison c = pagecompare::comparePages(picture, drawn, p.dpi, grow);
    if (p.dithered && p.colourBar) expectTheColourBar(p, drawn, c, picture.height);
    std::printf("  %-9s %4d dpi  IoU %.3f  tolerant %.3f  shift %+.3f,%+.3f in  mirrored %.3f  ink %ld of %ld\n",
                p.device, p.dpi, c.match.iou, c.tolerantIou, c.match.dx / (double)p.dpi,
                c.match.dy / (double)p.dpi, c.mirroredIou, c.drawnInk, c.truthInk);
    return c;
}

void expectLikeThePicture(const Page &p, const pagecompare::Comparison &c) {
    EXPECT_GE(c.match.iou, p.leastIou) << p.device;
    EXPECT_GE(c.tolerantIou, p.leastTolerant) << p.device;
    EXPECT_LE(std::hypot(c.match.dx, c.match.dy) / p.dpi, p.farthest) << p.device;
    EXPECT_GT(c.match.iou, c.mirroredIou) << p.device;
}

struct PrinterPages : ::testing::TestWithParam<Page> {};

TEST_P(PrinterPages, DriverPrintsThePageAsThePicture) {
    if (!haveGhostscript()) GTEST_SKIP() << "no ghostscript";
    const Page &p = GetParam();
    std::string pcl = tempPath(std::string(p.device) + ".pcl");
    // A driver with paper of its own takes no settings.
    ASSERT_TRUE(printPage(p.device, *p.paper ? "" : paperOf(p), pcl)) << p.device;
    expectLikeThePicture(p, comparePrinted(p, pcl));
    std::remove(pcl.c_str());
}

// Monochrome lasers and inkjets, PCL 4 and 5, every compression mode; the
// laserjet family's rasters leave out the printers' unprintable margins.
const Page monochrome[] = {
    {"laserjet", 300, false, 0.9, 0.35}, {"ljet2p", 300, false, 0.9, 0.35},
    {"ljet3", 300, false, 0.9, 0.35},    {"ljet4", 300, false, 0.9, 0.05},
    {"ljet4pjl", 150, false, 0.9, 0.05}, {"lj4dith", 150, false, 0.9, 0.35},
    {"deskjet", 150, false, 0.9, 0.35},  {"djet500", 150, false, 0.9, 0.35},
    {"lp2563", 150, false, 0.9, 0.05},   {"cdjmono", 150, false, 0.9, 0.35},
    {"hpdj500", 150, false, 0.9, 0.35},  {"pcl3", 150, false, 0.9, 0.35},
    {"hpdj850c", 150, false, 0.9, 0.35},
};
// Colour: planes (CMY, KCMY, RGB), pixel depth, direct colour, mode 9;
// the colour bar comes out red, green and blue.
const Page colour[] = {
    {"cdj550", 150, true, 0.8, 0.35},  {"cdeskjet", 150, true, 0.8, 0.35},
    {"pjxl300", 150, true, 0.8, 0.35}, {"paintjet", 180, true, 0.8, 0.35},
    {"dnj650c", 150, true, 0.8, 0.35}, {"cljet5c", 150, true, 0.8, 0.5},
    // At 150 dpi: the unit of measure (ESC&u300D), the cursor moved
    // relative in it, and the picture at the cursor.
    {"cljet5", 150, true, 0.8, 0.55, "-dDEVICEWIDTHPOINTS=792 -dDEVICEHEIGHTPOINTS=612 -dFIXEDMEDIA", 0.9, true,
     "cljet5_150"},
    // Letter paper across at 300 dpi, the only paper the driver takes.
    {"cljet5", 300, true, 0.8, 0.55, "-dDEVICEWIDTHPOINTS=792 -dDEVICEHEIGHTPOINTS=612 -dFIXEDMEDIA", 0.9},
};

std::string deviceName(const ::testing::TestParamInfo<Page> &info) {
    return *info.param.name ? info.param.name : info.param.device;
}

INSTANTIATE_TEST_SUITE_P(Monochrome, PrinterPages, ::testing::ValuesIn(monochrome), deviceName);
INSTANTIATE_TEST_SUITE_P(Colour, PrinterPages, ::testing::ValuesIn(colour), deviceName);

// Pages the drivers outside ghostscript printed from the same test page
// (tests/fixtures/printer/drivers/README.md says how): CUPS's rastertohp,
// cups-filters' rastertopclx (HP RTL) and HPLIP's hpcups (PCL3GUI).  The
// page field names the fixture; the picture is ghostscript's at the same
// resolution on letter paper.
struct PrintedPages : ::testing::TestWithParam<Page> {};

TEST_P(PrintedPages, DriverPrintsThePageAsThePicture) {
    if (!haveGhostscript()) GTEST_SKIP() << "no ghostscript";
    const Page &p = GetParam();
    std::string pcl = tempPath(std::string(p.device) + ".pcl");
    std::string unpack = "gzip -dc '" + fixture(std::string("drivers/") + p.device + ".pcl.gz") + "' > '" + pcl + "'";
    ASSERT_EQ(std::system(unpack.c_str()), 0) << p.device;
    expectLikeThePicture(p, comparePrinted(p, pcl));
    std::remove(pcl.c_str());
}

const Page printed[] = {
    {"cups-rastertohp-laserjet-150dpi", 150, false, 0.9, 0.35},
    {"cups-rastertohp-deskjet-150dpi", 150, false, 0.9, 0.35},
    {"cupsfilters-rastertopclx-designjet750c-150dpi", 150, true, 0.8, 0.35},
    {"hpcups-deskjet-5550-draft-300dpi", 300, true, 0.8, 0.35},
    // Its separation prints green as yellow with half as much cyan and
    // blue as cyan with a third of magenta (the dots of the squares, read
    // from the file), so most dots of those squares are yellow and cyan.
    {"hpcups-deskjet-930c-draft-300dpi", 300, true, 0.8, 0.35, "", 0.97, false},
    {"hpcups-officejet-6100-draft-300dpi", 300, true, 0.8, 0.35},
};

std::string fixtureName(const ::testing::TestParamInfo<Page> &info) {
    std::string name = info.param.device;
    for (char &c : name)
        if (!std::isalnum((unsigned char)c)) c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Drivers, PrintedPages, ::testing::ValuesIn(printed), fixtureName);

} // namespace

// The one-dot-tolerant IoU: a thin stroke a dot off matches, two dots off
// it does not, and a stroke not drawn matches nothing.
TEST(PageCompare, ToleratedIouForgivesOneDotOnly) {
    struct Case {
        const char *what;
        int dx;          // the drawn stroke's offset, dots
        bool drawn;      // whether it is drawn at all
        double exact, tolerant;
    } cases[] = {
        {"in place", 0, true, 1.0, 1.0},
        {"a dot off", 1, true, 0.0, 1.0},
        {"two dots off", 2, true, 0.0, 0.0},
        {"missing", 0, false, 0.0, 0.0},
    };
    for (const Case &c : cases) {
        pagecompare::Ink truth = pagecompare::blank(20, 20), drawn = pagecompare::blank(20, 20);
        for (int y = 2; y < 18; ++y) {
            truth.set(10, y);
            if (c.drawn) drawn.set(10 + c.dx, y);
        }
        long t = truth.count(), d = drawn.count();
        EXPECT_NEAR(pagecompare::iouAt(truth, drawn, 0, 0, t, d), c.exact, 1e-9) << c.what;
        EXPECT_NEAR(pagecompare::tolerantIouAt(truth, drawn, 0, 0), c.tolerant, 1e-9) << c.what;
    }
}

// netpbm and ImageMagick print a picture as it is: 24-bit direct colour
// (ppmtolj; ImageMagick in delta rows) and a programmed palette of 4-bit
// indices by pixel (ppmtopjxl, PaintJet XL).
TEST(PrinterPictures, PicturePrintersPrintThePictureAsItIs) {
    if (!haveGhostscript()) GTEST_SKIP() << "no ghostscript";
    std::string picture = tempPath("picture.ppm");
    ASSERT_TRUE(printPage("ppmraw", "-sPAPERSIZE=letter -dFIXEDMEDIA -r150", picture));
    pagecompare::Ink truth;
    ASSERT_TRUE(pagecompare::readPnm(picture, truth));
    std::string pcl = tempPath("picture.pcl");
    struct Printer {
        const char *program;
        std::string command;
        int dpi;   // the printer's dots per inch: a dot is one pixel of the picture
    } printers[] = {
        {"ppmtolj", "ppmtolj -resolution 150 '" + picture + "' > '" + pcl + "'", 150},
        {"ppmtopjxl", "ppmtopjxl '" + picture + "' > '" + pcl + "'", 180},
        {"convert", "convert -density 150 -units PixelsPerInch '" + picture + "' 'pcl:" + pcl + "'", 150},
    };
    for (const Printer &p : printers) {
        std::string which = "command -v " + std::string(p.program) + " > /dev/null 2>&1";
        if (std::system(which.c_str()) != 0) {
            ADD_FAILURE() << p.program << " is missing (.ci/packages)";
            continue;
        }
        ASSERT_EQ(std::system((p.command + " 2> /dev/null").c_str()), 0) << p.program;
        convertFile(pcl);
        pagecompare::Ink drawn = pagecompare::drawnInk(p.dpi, truth.width, truth.height);
        pagecompare::Comparison c = pagecompare::comparePages(truth, drawn, p.dpi, 1);
        std::printf("  %-10s IoU %.3f  tolerant %.3f  shift %+d,%+d dots  mirrored %.3f\n", p.program,
                    c.match.iou, c.tolerantIou, c.match.dx, c.match.dy, c.mirroredIou);
        EXPECT_GE(c.match.iou, 0.9) << p.program;
        EXPECT_GE(c.tolerantIou, 0.97) << p.program;
        EXPECT_EQ(c.match.dx, 0) << p.program;
        EXPECT_EQ(c.match.dy, 0) << p.program;
        std::remove(pcl.c_str());
    }
    std::remove(picture.c_str());
}
