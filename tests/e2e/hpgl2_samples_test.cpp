// The sample files of the reference renderer (hp2xx 3.4.4) that use line
// types, three-point arcs, Béziers, wedges and label origins, converted at
// 1016 drawing units per plotted inch (a drawing unit is a plotter unit)
// and compared with the numbers of hp2xx's drawing of them; then the same
// files through the executable, read back with ezdxf.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/run.h"
#include "platform/drawing/database.h"
#include "platform/drawing/extents.h"
#include "platform/session/session.h"
#include "tests/harness/hpgl_harness.h"

namespace {

const std::string samples = std::string(MERAVI_CORPUS_DIR) + "/hp2xx-tests/";

using harness::exists;
using harness::shellQuote;

using hpgltest::entities;

std::string convertSample(const std::string &name) {
    return hpgltest::convertFile(samples + name, hpgltest::plotterUnits());
}

platform::Extents drawingBox() {
    platform::ExtentsWalker walker(platform::drawing());
    platform::Extents box;
    for (uint32_t rec : platform::drawing().modelSpace)
        if (!platform::drawing().records[rec].erased) walker.addEntity(rec, box);
    return box;
}

}  // namespace

TEST(Hpgl2Samples, LineTypesArcsCurvesWedgesAndLabelsAsTheReferenceDrawsThem) {
    if (!exists(samples + "lt.hp")) GTEST_SKIP() << "no sample files";
    // Each conversion starts a session with a drawing of its own.
    auto drawing = [] () -> const platform::Drawing & { return platform::drawing(); };

    // lt.hp: LT6,20 and LT-6,20 over P1-P2 of 4000 x 4000: the reference's
    // first dash runs 2400 to 2965.69, its gaps 113.14.
    convertSample("lt.hp");
    std::vector<uint32_t> lines = entities("LINE");
    ASSERT_EQ(lines.size(), 12u);
    for (uint32_t rec : lines) {
        std::string lt = drawing().stringOf(rec, 6);
        EXPECT_EQ(lt, "BORDER");   // the fixed and the adaptive type share the pattern
    }
    std::vector<double> dashes;
    for (const platform::Group &g : drawing().groupsOf(drawing().tableEntry("LTYPE", "BORDER")))
        if (g.code == 49) dashes.push_back(g.v[0]);
    ASSERT_EQ(dashes.size(), 6u);
    EXPECT_NEAR(dashes[0], 565.69, 0.01);
    EXPECT_NEAR(dashes[1], -113.14, 0.01);

    // at.hpg: two three-point arcs, the gate's front and its bubble; the
    // reference's drawing is 2850 x 1400 plotter units.
    convertSample("at.hpg");
    EXPECT_EQ(entities("ARC").size(), 2u);
    platform::Extents box = drawingBox();
    EXPECT_NEAR(box.hi[0] - box.lo[0], 2850, 1.0);
    EXPECT_NEAR(box.hi[1] - box.lo[1], 1400, 1.0);

    // bz.hp: one curve of 6096 x 5500.91 plotter units.
    convertSample("bz.hp");
    box = drawingBox();
    EXPECT_NEAR(box.hi[0] - box.lo[0], 6096, 2.0);
    EXPECT_NEAR(box.hi[1] - box.lo[1], 5500.91, 2.0);

    // ew.hpg: three edged wedges under isotropic scaling, 2333.33 x 2461.67.
    convertSample("ew.hpg");
    std::vector<uint32_t> wedges = entities("POLYLINE");
    ASSERT_EQ(wedges.size(), 3u);
    for (uint32_t rec : wedges) EXPECT_EQ(drawing().intOf(rec, 70) & 1, 1);
    box = drawingBox();
    EXPECT_NEAR(box.hi[0] - box.lo[0], 2333.33, 1.0);
    EXPECT_NEAR(box.hi[1] - box.lo[1], 2461.67, 1.0);

    // lo.hp: LO18 (right, centred, half a cell off) and LO12 (left,
    // centred, half a cell off) as TEXT justification.
    convertSample("lo.hp");
    std::vector<uint32_t> texts = entities("TEXT");
    ASSERT_EQ(texts.size(), 4u);
    for (uint32_t rec : texts) {
        bool right = drawing().stringOf(rec, 1).rfind("LEFT", 0) == 0;
        EXPECT_EQ(drawing().intOf(rec, 72, 0), right ? 2 : 0) << drawing().stringOf(rec, 1);
        EXPECT_EQ(drawing().intOf(rec, 73, 0), 2) << drawing().stringOf(rec, 1);
    }

    // fwedges.plt: a hatched square and three filled wedges; only the FT1
    // wedge is a solid fill.
    convertSample("fwedges.plt");
    EXPECT_EQ(drawing().hatches.size(), 4u);
}

TEST(Hpgl2Samples, ReadBackByAnIndependentReader) {
    if (!exists(samples + "lt.hp")) GTEST_SKIP() << "no sample files";
    if (std::system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ezdxf";
    std::string dir = harness::tempFolder("hpgl2-samples");
    ASSERT_FALSE(dir.empty());
    int serial = 0;
    auto convert = [&](const std::string &name, const std::string &options) {
        std::string out = dir + "/" + std::to_string(++serial) + "-" + name + ".dxf";
        std::string cmd = std::string(shellQuote(MERAVI_BINARY)) + " " + shellQuote(samples + name) + " -o " +
                          shellQuote(out) + " -q --scale 1016 " + options + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return out;
    };
    std::string lt = convert("lt.hp", ""), lt2000 = convert("lt.hp", "--dxf 2000 --join-lines"),
                ltHpgl = convert("lt.hp", "--linetype-names hpgl"),
                lo = convert("lo.hp", ""), fw = convert("fwedges.plt", "--dxf 2000"),
                fwStrips = convert("fwedges.plt", "--solid-fills");
    std::string script =
        "import sys, ezdxf\n"
        "def need(ok, what):\n"
        "    if not ok: print(what); sys.exit(1)\n"
        "for p in sys.argv[1:]:\n"
        "    need(not ezdxf.readfile(p).audit().has_errors, p + ': audit errors')\n"
        "lt, lt2000, ltHpgl, lo, fw, strips = [ezdxf.readfile(p) for p in sys.argv[1:]]\n"
        "def pattern(doc, name):\n"
        "    return [round(t.value, 2) for t in doc.linetypes.get(name).pattern_tags.tags if t.code == 49]\n"
        "lt6 = [565.69, -113.14, 113.14, -113.14, 113.14, -113.14]\n"
        "need(pattern(lt, 'BORDER') == lt6, 'LT6 pattern %r' % pattern(lt, 'BORDER'))\n"
        "need(lt.linetypes.get('BORDER').dxf.description == 'HPGL LT6 20%', 'description')\n"
        "need(all(e.dxf.linetype == 'BORDER' for e in lt.modelspace().query('LINE')), 'linetypes')\n"
        "need(pattern(ltHpgl, 'HPGL_LT6_20') == lt6 and pattern(ltHpgl, 'HPGL_LTA6_20') == lt6, 'HPGL names')\n"
        "need(sorted(set(e.dxf.linetype for e in ltHpgl.modelspace().query('LINE'))) =="
        " ['HPGL_LT6_20', 'HPGL_LTA6_20'], 'HPGL names on lines')\n"
        "polys = lt2000.modelspace().query('LWPOLYLINE')\n"
        "need(len(polys) == 4 and all(p.dxf.linetype == 'BORDER' and p.dxf.flags & 128 for p in polys),"
        " 'joined %d' % len(polys))\n"
        "texts = lo.modelspace().query('TEXT')\n"
        "need(sorted(t.dxf.halign for t in texts) == [0, 0, 2, 2], 'halign')\n"
        "need(all(t.dxf.valign == 2 for t in texts), 'valign')\n"
        "need(sum(1 for h in fw.modelspace().query('HATCH') if h.dxf.solid_fill) == 1, 'solid hatch %r' % [(h.dxf.pattern_name, h.dxf.solid_fill) for h in fw.modelspace().query('HATCH')])\n"
        "need(len(strips.modelspace().query('SOLID')) > 10, 'strips')\n";
    std::string path = dir + "/check.py";
    harness::writeBytes(path, script);
    std::string cmd = "/usr/bin/python3 " + shellQuote(path);
    for (const std::string &p : {lt, lt2000, ltHpgl, lo, fw, fwStrips}) cmd += " " + shellQuote(p);
    cmd += " 2>&1";
    std::string output;
    EXPECT_EQ(harness::capture(cmd, output), 0) << output;
}
