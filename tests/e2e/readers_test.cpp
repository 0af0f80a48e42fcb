// The drawings meravi writes, opened by the DXF readers people use that
// run without a screen (Debian's ezdxf with its drawing add-on, GDAL's
// ogrinfo, LibreCAD's dxf2pdf, FreeCAD's importer through freecadcmd):
// what each reads - entities, where the texts stand, a printed page - is
// set against what was written (tests/e2e/readers.py does the reading).
// A reader that is not installed is skipped; .ci/packages installs them all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/harness/files.h"

namespace fs = std::filesystem;

namespace {

// Small inputs that between them hold what readers trip on: texts placed
// by alignment and in ANSI_1252 (groff's quotes), pen colours (gnuplot's
// pcl5), hatches, shades and polygons (plotutils, fig2dev), printer
// rectangles and a raster picture.
const char *const kInputs[] = {
    "hpgl/gnuplot-pcl5-functions.pcl",   "printer/groff-grolj4-ms-table-doc.pcl",
    "hpgl/plotutils-graph-hpgl2-datasets.hpgl", "hpgl/fig2dev-ibmgl-flowchart.hpgl",
    "printer/rects.pcl",                  "printer/raster.pcl",
    "printer/gnuplot-hpljii-150-functions.pcl",   // a raster page past 10,000 runs
};

class Readers : public ::testing::Test {
protected:
    static fs::path dir;
    static std::vector<std::string> drawings;   // file names in dir

    // Every input in both releases, once for all the readers.
    static void SetUpTestSuite() {
        dir = harness::tempFolder("readers");
        std::string line;
        for (const char *input : kInputs) {
            std::string base = fs::path(input).filename().string();
            for (int release : {12, 2000}) {
                std::string out = base + "." + std::to_string(release) + ".dxf";
                line += "$M -q '" + std::string(MERAVI_SOURCE_DIR) + "/tests/fixtures/" + input + "' --dxf " +
                        std::to_string(release) + " -o '" + out + "' || exit 1\n";
                drawings.push_back(out);
            }
        }
        harness::Outcome r = harness::runIn(dir.string(), line);
        ASSERT_EQ(r.status, 0) << r.err;
    }
    static void TearDownTestSuite() { fs::remove_all(dir); }

    // Runs one reader on every drawing; fails on what it got wrong.
    void check(const char *reader) {
        ASSERT_FALSE(drawings.empty());
        for (const std::string &d : drawings) {
            harness::Outcome r = harness::runIn(dir.string(), "/usr/bin/python3 '" + std::string(MERAVI_SOURCE_DIR) +
                                                                   "/tests/e2e/readers.py' " + reader + " '" + d + "'");
            if (r.status == 3) GTEST_SKIP() << reader << " is not installed: " << r.out;
            ASSERT_EQ(r.status, 0) << d << "\n" << r.out << r.err;
            EXPECT_EQ(r.out.find("fail:"), std::string::npos) << reader << " on " << d << ":\n" << r.out;
            EXPECT_NE(r.out.find("fact "), std::string::npos) << r.out;
        }
    }
};

fs::path Readers::dir;
std::vector<std::string> Readers::drawings;

} // namespace

// ezdxf's audit finds nothing to mend, and its drawing add-on draws.
TEST_F(Readers, EzdxfAuditsAndDrawsEveryDrawing) { check("ezdxf"); }

// ogrinfo reads one feature for every entity (blocks taken apart, none
// past its limit of 10,000 entities per block), and every text where it
// stands.
TEST_F(Readers, GdalReadsEveryEntityAndText) { check("gdal"); }

// LibreCAD prints every drawing onto a page that is not blank.
TEST_F(Readers, LibreCadPrintsEveryDrawing) { check("librecad"); }

// FreeCAD imports a shape for every curve (the entity after a HATCH too),
// and every text where it stands, in millimetres for a drawing in inches.
TEST_F(Readers, FreeCadImportsShapesAndPlacesEveryText) { check("freecad"); }
