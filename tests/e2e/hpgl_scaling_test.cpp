// Real plots at the size and orientation the plotter drew them, polygon
// outlines once, circles whatever the pen: whole files from real programs
// (tests/fixtures/hpgl, see its README), checked against numbers taken
// from the files and the reference renderer's sizes; and over the corpus,
// no closed outline written twice.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "driver/run.h"
#include "hpgl/state.h"
#include "platform/drawing/database.h"
#include "platform/session/session.h"
#include "tests/harness/hpgl_harness.h"

namespace {

const std::string fixtures = std::string(MERAVI_SOURCE_DIR) + "/tests/fixtures/hpgl/";

std::string fileText(const std::string &path) { return hpgltest::readBytes(path); }

size_t occurrences(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct Box {
    double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
    void add(double x, double y) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    double width() const { return maxX - minX; }
    double height() const { return maxY - minY; }
};

// The extents of the drawing's line geometry (no text): line ends,
// polyline vertices, arcs and circles by their centre and radius.
Box lineGeometry() {
    const platform::Drawing &d = platform::drawing();
    Box b;
    for (uint32_t rec : d.modelSpace) {
        if (d.records[rec].erased) continue;
        std::string t = d.typeOf(rec);
        if (t == "LINE") {
            b.add(d.find(rec, 10)->v[0], d.find(rec, 10)->v[1]);
            b.add(d.find(rec, 11)->v[0], d.find(rec, 11)->v[1]);
        } else if (t == "VERTEX") {
            b.add(d.find(rec, 10)->v[0], d.find(rec, 10)->v[1]);
        } else if (t == "CIRCLE") {
            const platform::Group center = *d.find(rec, 10);
            const double *c = center.v;
            double r = d.realOf(rec, 40);
            b.add(c[0] - r, c[1] - r);
            b.add(c[0] + r, c[1] + r);
        }
    }
    return b;
}

// Closed polylines as their sorted vertices, with how often each was made
// on its layer.
using Outline = std::pair<std::string, std::vector<std::pair<double, double>>>;
std::map<Outline, int> closedOutlines() {
    const platform::Drawing &d = platform::drawing();
    std::map<Outline, int> seen;
    std::string layer;
    std::vector<std::pair<double, double>> ring;
    bool inClosed = false;
    for (uint32_t rec : d.modelSpace) {
        if (d.records[rec].erased) continue;
        std::string t = d.typeOf(rec);
        if (t == "POLYLINE") {
            inClosed = (d.intOf(rec, 70) & 1) != 0;
            layer = d.stringOf(rec, 8);
            ring.clear();
        } else if (t == "VERTEX" && inClosed) {
            ring.push_back({d.find(rec, 10)->v[0], d.find(rec, 10)->v[1]});
        } else if (t == "SEQEND" && inClosed) {
            std::sort(ring.begin(), ring.end());
            ++seen[{layer, ring}];
            inClosed = false;
        }
    }
    return seen;
}

int polylines(int closed) {
    const platform::Drawing &d = platform::drawing();
    int n = 0;
    for (uint32_t rec : d.modelSpace)
        if (!d.records[rec].erased && d.typeOf(rec) == "POLYLINE" && (d.intOf(rec, 70) & 1) == closed) ++n;
    return n;
}

const platform::Drawing &drawing() { return platform::drawing(); }

double textY(const std::string &text) {
    const platform::Drawing &d = drawing();
    for (uint32_t rec : d.modelSpace)
        if (d.typeOf(rec) == "TEXT" && d.stringOf(rec, 1) == text) return d.find(rec, 10)->v[1];
    ADD_FAILURE() << "no TEXT " << text;
    return 0;
}

}  // namespace

TEST(HpglScaling, GnuplotPlotsAtItsPlottedSize) {
    // SC0,10000,0,7500 without IP: onto the default P1-P2, 10000 x 7200
    // plotter units, so one user unit is 1 plotter unit across and 0.96 up.
    // The file's pen-down positions run from (202, 192) to (9962, 7319).
    hpgltest::convertFile(fixtures + "gnuplot-hpgl-functions.hpgl");
    Box b = lineGeometry();
    EXPECT_NEAR(b.width(), (9962 - 202) * 1.0 / 1016, 1e-9);
    EXPECT_NEAR(b.height(), (7319 - 192) * 0.96 / 1016, 1e-9);
    // Labels keep their plotted size: SR0.2,0.4 makes them 0.4 % of the
    // P1-P2 height, 28.8 plotter units.
    const platform::Drawing &d = drawing();
    for (uint32_t rec : d.modelSpace)
        if (d.typeOf(rec) == "TEXT") {
            EXPECT_NEAR(d.realOf(rec, 40), 0.004 * 7200 / 1016, 1e-12);
        }
}

TEST(HpglScaling, UserUnitsKeepTheOldReading) {
    // --user-units: one user unit is one plotted inch (userScale drawing
    // units) on both axes, and the labels follow in proportion.
    std::string path = fixtures + "gnuplot-hpgl-functions.hpgl";
    hpgltest::startConversion(path);
    settings.userUnits = 1;
    platform::playInput();
    Box b = lineGeometry();
    EXPECT_NEAR(b.width(), 9962 - 202, 1e-6);
    EXPECT_NEAR(b.height(), 7319 - 192, 1e-6);
    const platform::Drawing &d = drawing();
    for (uint32_t rec : d.modelSpace)
        if (d.typeOf(rec) == "TEXT") {
            EXPECT_NEAR(d.realOf(rec, 40), 0.004 * 7200 / std::sqrt(0.96), 1e-9);
        }
    settings.userUnits = 0;
}

TEST(HpglScaling, Fig2devMirroredScalingPointsStandUpright) {
    hpgltest::convertFile(fixtures + "fig2dev-ibmgl-flowchart.hpgl");
    // The reference renderer's drawing: 232.02 x 177.8 mm (labels included,
    // which stay inside the frame here).
    Box b = lineGeometry();
    EXPECT_NEAR(b.width() * 25.4 / 232.02, 1.0, 0.01);
    EXPECT_NEAR(b.height() * 25.4 / 177.8, 1.0, 0.01);
    // The title is at the top of the page, the decision symbol at the foot,
    // and the arrowheads' "TERMINAL" row above the "DECISION" row.
    EXPECT_GT(textY("FLOWCHARTING FIGS"), textY("DECISION"));
    EXPECT_GT(textY("PREPARATION"), textY("PROCESS"));
    EXPECT_TRUE(closedOutlines().size() > 20u);
}

TEST(HpglScaling, GroffPointFactorsKeepTheirSigns) {
    // SC0,0.8467,0,-0.8467,2: 0.8467 plotter units per user unit, y
    // running down the page.  The table's rules are PD2231,0 across and
    // PD0,-866 upwards from the bottom rule, then a line PD2400,0; the box is
    // 1200 x 600 user units below the pen.
    hpgltest::convertFile(fixtures + "groff-grolj4-ms-table-doc.pcl");
    const platform::Drawing &d = drawing();
    const double inch = 0.8467 / 1016;
    int across = 0, up = 0;
    for (uint32_t rec : d.modelSpace) {
        if (d.typeOf(rec) != "LINE") continue;
        const double a[2] = {d.find(rec, 10)->v[0], d.find(rec, 10)->v[1]};
        const double e[2] = {d.find(rec, 11)->v[0], d.find(rec, 11)->v[1]};
        if (std::fabs(a[1] - e[1]) < 1e-9) {
            double length = e[0] - a[0];
            if (std::fabs(length - 2400 * inch) > 1e-9) {
                EXPECT_NEAR(length, 2231 * inch, 1e-9);
            }
            ++across;
        } else {
            EXPECT_NEAR(e[0] - a[0], 0, 1e-9);
            EXPECT_NEAR(e[1] - a[1], 866 * inch, 1e-9);
            ++up;
        }
    }
    EXPECT_EQ(across, 4);   // three rules and the line
    EXPECT_EQ(up, 4);
    std::map<Outline, int> boxes = closedOutlines();
    ASSERT_EQ(boxes.size(), 1u);
    const std::vector<std::pair<double, double>> &box = boxes.begin()->first.second;
    ASSERT_EQ(box.size(), 4u);
    EXPECT_NEAR(box.back().first - box.front().first, 1200 * inch, 1e-9);
    EXPECT_NEAR(box.back().second - box.front().second, 600 * inch, 1e-9);
    EXPECT_EQ(boxes.begin()->second, 1);
}

TEST(HpglScaling, PlotutilsStrokesAreEdgedOnceAndOpenOnesStayOpen) {
    // Every stroke is PM0;PD...;PM2;EP;.  The pen lifted before PM2 leaves
    // it open; down at PM2, the closing edge is drawn.  One EA rectangle.
    std::string path = fixtures + "plotutils-graph-hpgl2-datasets.hpgl";
    std::string text = fileText(path);
    hpgltest::convertFile(path);
    EXPECT_EQ(polylines(0), (int)occurrences(text, "PU;PM2;"));
    EXPECT_EQ(polylines(1), (int)(occurrences(text, "PM2;PU;EP") + occurrences(text, "EA")));
    for (const auto &outline : closedOutlines()) EXPECT_EQ(outline.second, 1);
    // The circle markers follow a PU: all drawn.
    EXPECT_EQ(hpgltest::count("CIRCLE"), (int)occurrences(text, "CI"));
}

TEST(HpglScaling, CirclesWithThePenUpAreDrawn) {
    std::string path = fixtures + "gnuplot-pcl5-functions.pcl";
    std::string text = fileText(path);
    hpgltest::convertFile(path);
    EXPECT_EQ(occurrences(text, "CI"), 201u);
    EXPECT_EQ(hpgltest::count("CIRCLE"), 201);
}

TEST(HpglScaling, NoClosedOutlineTwiceOnAnyCorpusFile) {
    std::string corpus = std::string(MERAVI_CORPUS_DIR) + "/";
    std::vector<std::string> files;
    for (const char *dir : {"hpgl", "hp2xx-tests", "pcl"}) {
        DIR *d = opendir((corpus + dir).c_str());
        if (!d) continue;
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name[0] == '.' || name.find(".expected") != std::string::npos) continue;
            files.push_back(corpus + dir + "/" + name);
        }
        closedir(d);
    }
    if (files.empty()) GTEST_SKIP() << "no corpus";
    std::sort(files.begin(), files.end());
    for (const std::string &f : files) {
        hpgltest::convertFile(f);
        for (const auto &outline : closedOutlines())
            EXPECT_EQ(outline.second, 1) << f << ": a closed outline of " << outline.first.second.size()
                                         << " vertices";
    }
}

TEST(HpglScaling, APrinterFileIsMeasuredInTheDrawing) {
    // A page of text with HP-GL/2 rules, placed at 0,0: everything of it
    // lies below the page's top edge, in drawing units (inches at scale
    // 1) - the printer's cursor at each return from HP-GL/2 too, not in
    // page inches counted downwards.
    hpgltest::convertFile(fixtures + "groff-grolj4-ms-table-doc.pcl");
    Box b = lineGeometry();
    EXPECT_LE(hpglState.printExtMax[Y], 1e-9);
    EXPECT_LE(hpglState.printExtMin[Y] - 1e-9, b.minY);
    EXPECT_GT(hpglState.plotHeight, 0.0);
    EXPECT_LT(hpglState.plotHeight, 11.0);
}
