// The labels of real plot files against the reference renderer: where
// hp2xx 3.4.4 strokes each label and how tall (tests/fixtures/labels/
// hp2xx-labels.txt, made by make_hp2xx_labels.py beside it), after the
// per-axis map that fits our line art onto its line art.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/drawing/database.h"
#include "platform/drawing/extents.h"
#include "printer/printer.h"
#include "tests/harness/hpgl_harness.h"

namespace {

struct Box {
    double x0, y0, x1, y1;
};

struct Label {
    int index;
    Box box;
    std::string text;
};

struct Plot {
    std::string file;
    Box art;
    std::vector<Label> labels;
};

std::string fromHex(const std::string &hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back((char)std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

std::vector<Plot> readReference() {
    std::ifstream in(std::string(MERAVI_SOURCE_DIR) + "/tests/fixtures/labels/hp2xx-labels.txt");
    std::vector<Plot> plots;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string what;
        s >> what;
        if (what == "file") {
            plots.emplace_back();
            s >> plots.back().file;
        } else if (what == "art" && !plots.empty()) {
            Box &b = plots.back().art;
            s >> b.x0 >> b.y0 >> b.x1 >> b.y1;
        } else if (what == "label" && !plots.empty()) {
            Label l;
            std::string hex;
            s >> l.index >> l.box.x0 >> l.box.y0 >> l.box.x1 >> l.box.y1 >> hex;
            l.text = fromHex(hex);
            plots.back().labels.push_back(l);
        }
    }
    return plots;
}

// The box of everything but text, drawing units.
Box lineArt() {
    const platform::Drawing &d = platform::drawing();
    platform::ExtentsWalker walker(d);
    platform::Extents e;
    for (uint32_t rec : d.modelSpace)
        if (!d.records[rec].erased && d.typeOf(rec) != "TEXT") walker.addEntity(rec, e);
    return {e.lo[0], e.lo[1], e.hi[0], e.hi[1]};
}

// A label whose strokes' box is its characters' height: capitals or
// digits, nothing below the baseline or above the capitals.
bool fullHeight(const std::string &text) {
    bool tall = false;
    for (char c : text) {
        if (std::string("gjpqy,;()[]{}|_$@Q/\\'\"`^").find(c) != std::string::npos) return false;
        if ((unsigned char)c < 32 || (unsigned char)c > 126) return false;
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) tall = true;
    }
    return tall;
}

}  // namespace

TEST(HpglLabelsReference, LabelsStandWhereAndAsTallAsTheReferenceDrawsThem) {
    std::vector<Plot> plots = readReference();
    ASSERT_GE(plots.size(), 9u);
    const std::string corpus = std::string(MERAVI_CORPUS_DIR) + "/";
    int compared = 0;
    for (const Plot &plot : plots) {
        if (!harness::exists(corpus + plot.file)) continue;
        SCOPED_TRACE(plot.file);
        hpgltest::convertFile(corpus + plot.file, hpgltest::plotterUnits());
        const platform::Drawing &d = platform::drawing();
        Box ours = lineArt();
        double sx = (plot.art.x1 - plot.art.x0) / (ours.x1 - ours.x0);
        double sy = (plot.art.y1 - plot.art.y0) / (ours.y1 - ours.y0);
        std::vector<uint32_t> texts = harness::entities("TEXT");
        size_t next = 0;
        for (const Label &label : plot.labels) {
            if (label.text.find_first_of("\r\n") != std::string::npos) continue;   // single-line labels
            // Our TEXT of the label: the next one with its characters.
            size_t k = next;
            while (k < texts.size() && d.stringOf(texts[k], 1) != label.text) ++k;
            ASSERT_LT(k, texts.size()) << "no TEXT '" << label.text << "'";
            next = k + 1;
            uint32_t t = texts[k];
            if (d.realOf(t, 50) != 0 || !fullHeight(label.text)) continue;
            SCOPED_TRACE(label.text);
            double height = label.box.y1 - label.box.y0;
            EXPECT_NEAR(d.realOf(t, 40) * sy / height, 1.0, 0.2);
            // The start, past the leading blanks' cells, against the first
            // stroke.
            size_t blanks = label.text.find_first_not_of(' ');
            uint32_t style = d.tableEntry("STYLE", d.stringOf(t, 7));
            ASSERT_NE(style, UINT32_MAX);
            double cell = d.realOf(t, 40) * d.realOf(t, 41) * fontAdvance(d.stringOf(style, 3).c_str());
            const platform::Group first = *d.find(t, 10);
            const double *start = first.v;
            double x = plot.art.x0 + (start[0] + (double)blanks * cell - ours.x0) * sx;
            double y = plot.art.y0 + (start[1] - ours.y0) * sy;
            EXPECT_NEAR(x, label.box.x0, height);
            EXPECT_NEAR(y, label.box.y0, height);
            ++compared;
        }
    }
    EXPECT_GE(compared, 75);
}

// The HP 7550A manual's CP and DI examples among hp2xx's samples: lines
// written with carriage returns, line feeds and CP stand at one margin,
// one line apart; labels that end with a carriage return all start where
// the first began.
TEST(HpglLabelsReference, CarriageReturnsAndLineFeedsAsTheManualsExamples) {
    const std::string samples = std::string(MERAVI_CORPUS_DIR) + "/hp2xx-tests/";
    if (!harness::exists(samples + "cp.hp")) GTEST_SKIP() << "no sample files";
    hpgltest::convertFile(samples + "cp.hp", hpgltest::plotterUnits());
    const platform::Drawing &d = platform::drawing();
    std::vector<platform::Group> starts;
    double height = 0;
    for (uint32_t t : harness::entities("TEXT")) {
        std::string text = d.stringOf(t, 1);
        if (text == "BELOW THE LINE" || text == "WITH A NEAT" || text == "MARGIN") {
            starts.push_back(*d.find(t, 10));
            height = d.realOf(t, 40);
        }
    }
    ASSERT_EQ(starts.size(), 3u);
    for (size_t i = 1; i < starts.size(); ++i) {
        EXPECT_NEAR(starts[i].v[0], starts[0].v[0], 1e-6);
        EXPECT_NEAR(starts[i - 1].v[1] - starts[i].v[1], 2 * height, 2 * height * 0.6);
    }
    // Two lines down from the carriage-return line: the CP offset that put
    // the first line below it does not carry over.
    EXPECT_NEAR(starts[2].v[1] - starts[1].v[1], -2 * height, 1e-6);

    // Each conversion has a drawing of its own.
    hpgltest::convertFile(samples + "di.hp", hpgltest::plotterUnits());
    const platform::Drawing &x = platform::drawing();
    std::vector<uint32_t> texts = harness::entities("TEXT");
    ASSERT_EQ(texts.size(), 4u);
    const platform::Group first = *x.find(texts[0], 10);
    std::vector<double> angles;
    for (uint32_t t : texts) {
        const platform::Group at = *x.find(t, 10);
        EXPECT_NEAR(at.v[0], first.v[0], 1e-6);
        EXPECT_NEAR(at.v[1], first.v[1], 1e-6);
        angles.push_back(std::lround(x.realOf(t, 50) * 180 / M_PI));
    }
    EXPECT_EQ(angles, (std::vector<double>{45, -45, -135, 135}));
}
