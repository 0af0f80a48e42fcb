/*
 * dxf_test.cpp - saving and opening DXF files: exact numbers, text
 * escaping, what a loaded file keeps, malformed input, and an independent
 * reader's (Debian's ezdxf) verdict on what we write.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/drawing/database.h"
#include "platform/dxf/dxf.h"
#include "platform/session/save_target.h"
#include "tests/harness/dxf_objects.h"
#include "tests/harness/files.h"
#include "tests/harness/records.h"

using namespace platform;
using harness::DxfObjects;
using harness::Rec;

namespace {

const double kPi = 3.14159265358979323846;

void addLayer(Drawing &d, const char *name, int colour) {
    Rec(d, "LAYER").s(2, name).i(70, 0).i(62, colour).s(6, "CONTINUOUS").table("LAYER");
}

// Opens a block definition; returns its index.
int32_t beginBlock(Drawing &d, const std::string &name, int flags, double bx = 0, double by = 0) {
    int32_t b = (int32_t)d.blocks.size();
    d.blocks.emplace_back();
    Rec r(d, "BLOCK");
    r.s(2, name).p(10, bx, by).i(70, flags).s(8, "0");
    d.blocks.back().header = d.addRecord(r.g.data(), r.g.size(), Space::Block, b);
    d.blocks.back().name = name;
    d.blockByName[upperName(name)] = (uint32_t)b;
    return b;
}

void endBlock(Drawing &d, int32_t b) {
    Rec r(d, "ENDBLK");
    d.blocks[(size_t)b].endblk = d.addRecord(r.g.data(), r.g.size(), Space::Block, b);
}

// A drawing with everything the program makes.
void sampleDrawing(Drawing &d) {
    addLayer(d, "0", 7);
    addLayer(d, "PEN_1", 1);
    addLayer(d, "PEN_2", 5);
    Rec(d, "STYLE").s(2, "STANDARD").i(70, 0).r(40, 0).r(41, 1).r(50, 0).i(71, 0).r(42, 0.2)
        .s(3, "txt").s(4, "").table("STYLE");
    Rec(d, "LINE").s(8, "PEN_1").p(10, 0, 0).p(11, 10, 5).model();
    Rec(d, "ARC").s(8, "PEN_1").p(10, 5, 5).r(40, 2.5).r(50, 0).r(51, kPi / 2).model();
    Rec(d, "CIRCLE").s(8, "PEN_2").p(10, -3, 2).r(40, 1.25).model();
    Rec(d, "POLYLINE").r(40, 0.1).r(41, 0.3).i(66, 1).i(70, 1).s(8, "PEN_2").model();
    Rec(d, "VERTEX").s(8, "PEN_2").p(10, 0, 0).r(40, 0.1).r(41, 0.3).model();
    Rec(d, "VERTEX").s(8, "PEN_2").p(10, 4, 0).r(40, 0.3).r(41, 0.1).model();
    Rec(d, "VERTEX").s(8, "PEN_2").p(10, 4, 3).model();
    Rec(d, "SEQEND").s(8, "PEN_2").model();
    Rec(d, "SOLID").s(8, "PEN_1").p(10, 1, 1).p(11, 2, 1).p(12, 1, 2).p(13, 2, 2).model();
    Rec(d, "TEXT").s(1, "Label ^ with % and \xE9").s(7, "STANDARD").s(8, "PEN_1").p(10, 1, 7)
        .p(11, 1, 7).r(40, 0.5).r(50, kPi / 6).r(51, 15 * kPi / 180).r(41, 0.8).model();
    int32_t b = beginBlock(d, "*U1", 1, 0, 0);
    Rec(d, "SOLID").s(8, "PEN_1").p(10, 0, 0).p(11, 1, 0).p(12, 0, 0.1).p(13, 1, 0.1).inBlock(b);
    Rec(d, "LINE").s(8, "PEN_1").p(10, 0, 0.2).p(11, 1, 0.2).inBlock(b);
    endBlock(d, b);
    Rec(d, "INSERT").s(2, "*U1").p(10, 12, 1).s(8, "PEN_1").model();

    // A hatch, as the HATCH command leaves it: its lines in a block.
    int32_t hb = beginBlock(d, "*U2", 1);
    for (int k = 1; k < 10; k++)
        Rec(d, "LINE").s(8, "PEN_2").p(10, 20, k).p(11, 30, k).inBlock(hb);
    endBlock(d, hb);
    HatchInfo h;
    h.insert = Rec(d, "INSERT").s(2, "*U2").p(10, 0, 0).s(8, "PEN_2").model();
    h.block = hb;
    h.pattern = "U";
    h.angle = 0;
    h.spacing = 1;
    h.doubleHatch = true;
    h.loops = {{{20, 0}, {30, 0}, {30, 10}, {20, 10}}};
    d.hatches.push_back(h);

    // A shading hatch with the DOTS pattern.
    int32_t db = beginBlock(d, "*U3", 1);
    for (int k = 0; k < 5; k++)
        Rec(d, "POINT").s(8, "PEN_1").p(10, 32 + k, 1).inBlock(db);
    endBlock(d, db);
    HatchInfo dots;
    dots.insert = Rec(d, "INSERT").s(2, "*U3").p(10, 0, 0).s(8, "PEN_1").model();
    dots.block = db;
    dots.pattern = "DOTS";
    dots.scale = 0.4375;
    dots.angle = 0;
    dots.loops = {{{31, 0}, {37, 0}, {37, 4}, {31, 4}}};
    d.hatches.push_back(dots);
}

// One folder for the test program's files.
std::string tempDir() {
    static const std::string dir = harness::tempFolder("dxf");
    return dir;
}

using harness::readBytes;

// Runs Debian's ezdxf on a file: readfile and audit.  Returns its report;
// ok tells whether it read the file and the audit found no errors.
std::string ezdxfCheck(const std::string &path, bool &ok, const std::string &extra = "") {
    std::string script =
        "import sys\n"
        "try:\n"
        "    import ezdxf\n"
        "except ImportError:\n"
        "    print('NO-EZDXF: /usr/bin/python3 cannot import ezdxf (apt-get install python3-ezdxf)'); sys.exit(3)\n"
        "doc = ezdxf.readfile(sys.argv[1])\n"
        "aud = doc.audit()\n"
        "print('version', doc.dxfversion, 'errors', len(aud.errors))\n"
        "for e in aud.errors: print('error:', e.message)\n"
        "msp = doc.modelspace()\n"
        "print('types', ' '.join(sorted(set(e.dxftype() for e in msp))))\n" +
        extra + "sys.exit(1 if aud.has_errors else 0)\n";
    std::string scriptPath = tempDir() + "/check.py";
    std::ofstream(scriptPath) << script;
    std::string cmd = "/usr/bin/python3 " + scriptPath + " '" + path + "' 2>&1";
    std::string out;
    ok = harness::capture(cmd, out) == 0;
    return out;
}

std::string writeOrDie(const Drawing &d, int release) {
    std::string out, err;
    HeaderValues hv;
    EXPECT_TRUE(writeDxf(d, release, hv, out, err)) << err;
    return out;
}

} // namespace

TEST(DxfWrite, ReleaseTwelveSkeleton) {
    Drawing d;
    sampleDrawing(d);
    std::string s = writeOrDie(d, 12);
    DxfObjects f(s);
    EXPECT_EQ(f.header("$ACADVER").value(1), "AC1009");
    EXPECT_EQ(f.header("$DWGCODEPAGE").value(3), "ANSI_1252");
    EXPECT_EQ(f.header("$HANDLING").value(70), "1");
    // Degrees in the file: ARC end 90, TEXT rotation 30 and oblique 15.
    EXPECT_EQ(f.first("ARC", "ENTITIES").value(51), "90.0");
    EXPECT_EQ(f.first("TEXT", "ENTITIES").value(50), "30.0");
    EXPECT_EQ(f.first("TEXT", "ENTITIES").value(51), "15.0");
    // SEQEND and ENDBLK carry a layer (and SEQEND its handle first); the
    // anonymous block its flag.
    const harness::DxfObject &seqend = f.first("SEQEND", "ENTITIES");
    ASSERT_FALSE(seqend.groups.empty());
    EXPECT_EQ(seqend.groups[0].code, 5);
    EXPECT_EQ(seqend.value(8), "PEN_2");
    EXPECT_EQ(f.first("ENDBLK", "BLOCKS").value(8), "0");
    EXPECT_TRUE(f.named("BLOCK", "*U1").holds({{2, "*U1"}, {70, "1"}, {10, "0.0"}, {20, "0.0"}, {30, "0.0"}}));
    // Extents: the drawing from the circle's left (-4.25) to the hatch (30).
    EXPECT_EQ(f.header("$EXTMIN").value(10), "-4.25");
    EXPECT_EQ(f.header("$EXTMAX").value(10), "36.0");
    EXPECT_EQ(s.substr(s.size() - 8), "  0\nEOF\n");
    // Every table's count is the number of its entries.
    for (int release : {12, 2000}) {
        std::string text = writeOrDie(d, release);
        std::vector<std::pair<std::string, std::string>> pairs;
        std::istringstream in(text);
        std::string code, value;
        while (std::getline(in, code) && std::getline(in, value)) pairs.emplace_back(code, value);
        int tables = 0;
        for (size_t k = 0; k + 2 < pairs.size(); k++) {
            if (pairs[k].second != "TABLE" || pairs[k].first != "  0") continue;
            tables++;
            std::string name = pairs[k + 1].second;
            long declared = -1, entries = 0;
            size_t j = k + 2;
            for (; j < pairs.size() && pairs[j].first != "  0"; j++)
                if (pairs[j].first == " 70") declared = std::stol(pairs[j].second);
            for (; j < pairs.size() && pairs[j].second != "ENDTAB"; j++)
                if (pairs[j].first == "  0") entries++;
            EXPECT_EQ(declared, entries) << name << " release " << release;
        }
        EXPECT_EQ(tables, release == 12 ? 8 : 9);
    }
}

// An independent reader reads both releases and its audit finds nothing.
// Every entity's groups in the order AutoCAD writes them, in both
// releases, whatever order the record was made in (the sample's TEXT was
// made with its string first; FreeCAD places a text when it meets group 1,
// so the position and height must come before it).  The hatch's seed point.
TEST(DxfWrite, GroupsInTheOrderAutoCADWritesThem) {
    const std::vector<std::pair<std::string, std::vector<int>>> order = {
        {"LINE", {67, 8, 62, 39, 10, 20, 30, 11, 21, 31}},
        {"ARC", {67, 8, 62, 39, 10, 20, 30, 40, 50, 51}},
        {"CIRCLE", {67, 8, 62, 39, 10, 20, 30, 40}},
        {"SOLID", {67, 8, 62, 10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33}},
        {"TEXT", {67, 8, 62, 39, 10, 20, 30, 40, 1, 50, 41, 51, 7, 71, 72, 11, 21, 31, 73}},
        {"INSERT", {67, 8, 62, 66, 2, 10, 20, 30, 41, 42, 43, 50}},
        {"POLYLINE", {67, 8, 62, 66, 10, 20, 30, 70, 40, 41}},
        {"VERTEX", {67, 8, 10, 20, 30, 40, 41, 42, 70}},
        {"SEQEND", {67, 8}},
        {"BLOCK", {67, 8, 2, 70, 10, 20, 30, 3, 1}},
        {"ENDBLK", {67, 8}},
    };
    Drawing d;
    sampleDrawing(d);
    for (int release : {12, 2000}) {
        std::string text = writeOrDie(d, release);
        std::istringstream in(text);
        std::string code, value;
        std::vector<std::pair<int, std::string>> pairs;
        while (std::getline(in, code) && std::getline(in, value)) pairs.emplace_back(std::stoi(code), value);
        size_t start = 0;
        while (start < pairs.size() && pairs[start].second != "ENTITIES" && pairs[start].second != "BLOCKS") start++;
        std::map<std::string, int> seen;
        for (size_t k = start; k < pairs.size(); k++) {
            if (pairs[k].first != 0) continue;
            const std::string &type = pairs[k].second;
            auto it = std::find_if(order.begin(), order.end(), [&](const auto &o) { return o.first == type; });
            if (it == order.end()) continue;
            seen[type]++;
            size_t place = 0;
            for (size_t j = k + 1; j < pairs.size() && pairs[j].first != 0; j++) {
                int c = pairs[j].first;
                if (c == 5 || c == 330 || c == 100) continue;
                auto at = std::find(it->second.begin() + (long)place, it->second.end(), c);
                ASSERT_NE(at, it->second.end()) << type << " group " << c << " out of order, release " << release;
                place = (size_t)(at - it->second.begin()) + 1;
            }
        }
        for (const auto &o : order)
            if (o.first != "POLYLINE" && o.first != "VERTEX" && o.first != "SEQEND") {
                EXPECT_GT(seen[o.first], 0) << o.first << " release " << release;
            }
        if (release == 12) {
            EXPECT_EQ(seen["VERTEX"], 3);
        }
        // Release 2000: the grid's HATCH has one seed point, inside its
        // boundary (20..30 x 0..10).
        if (release == 2000) {
            DxfObjects f(text);
            std::vector<const harness::DxfObject *> hatches = f.all("HATCH", "ENTITIES");
            ASSERT_EQ(hatches.size(), 1u);
            const std::vector<harness::DxfGroup> &hg = hatches[0]->groups;
            size_t seeds = 0;
            while (seeds < hg.size() && hg[seeds].code != 98) seeds++;
            ASSERT_LT(seeds + 2, hg.size());
            EXPECT_EQ(hg[seeds].value, "1");
            ASSERT_EQ(hg[seeds + 1].code, 10);
            ASSERT_EQ(hg[seeds + 2].code, 20);
            double x = std::atof(hg[seeds + 1].value.c_str()), y = std::atof(hg[seeds + 2].value.c_str());
            EXPECT_GT(x, 20);
            EXPECT_LT(x, 30);
            EXPECT_GT(y, 0);
            EXPECT_LT(y, 10);
        }
    }
}

// Release 2000 writes a hatch as a HATCH entity only when none of its
// loops crosses itself (LibreCAD fills no such HATCH); else its block of
// lines and the INSERT stay, as in release 12.
TEST(DxfWrite, AHatchWhoseBoundaryCrossesItselfKeepsItsBlock) {
    using Loops = std::vector<std::vector<std::array<double, 2>>>;
    std::vector<std::array<double, 2>> wave;   // a long loop that crosses itself once, near its end
    for (int k = 0; k <= 200; k++) wave.push_back({k * 0.05, std::sin(k * 0.05)});
    wave.push_back({10, -2});
    wave.push_back({5, 1.5});
    struct Case {
        const char *what;
        Loops loops;
        bool entity;
    } cases[] = {
        {"a square", {{{0, 0}, {4, 0}, {4, 4}, {0, 4}}}, true},
        {"a bow tie", {{{0, 0}, {4, 4}, {4, 0}, {0, 4}}}, false},
        {"a square whose last point repeats its first", {{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}}, true},
        {"two triangles across each other", {{{0, 0}, {4, 0}, {2, 3}}, {{0, 2}, {4, 2}, {2, -1}}}, true},
        {"a curve crossing back over itself", {wave}, false},
    };
    for (const Case &c : cases) {
        Drawing d;
        addLayer(d, "0", 7);
        int32_t b = beginBlock(d, "*U1", 1);
        Rec(d, "LINE").s(8, "0").p(10, 0, 1).p(11, 4, 1).inBlock(b);
        endBlock(d, b);
        HatchInfo h;
        h.insert = Rec(d, "INSERT").s(2, "*U1").p(10, 0, 0).s(8, "0").model();
        h.block = b;
        h.pattern = "U";
        h.spacing = 1;
        h.doubleHatch = true;
        h.loops = c.loops;
        d.hatches.push_back(h);
        std::string text = writeOrDie(d, 2000);
        EXPECT_EQ(text.find("\nHATCH\n") != std::string::npos, c.entity) << c.what;
        EXPECT_EQ(text.find("\n*U1\n") != std::string::npos, !c.entity) << c.what;
    }
}

TEST(DxfWrite, EzdxfReadsAndAuditsBothReleases) {
    Drawing d;
    sampleDrawing(d);
    const std::string extra =
        "pl = msp.query('POLYLINE LWPOLYLINE')[0]\n"
        "if pl.dxftype() == 'POLYLINE':\n"
        "    v = list(pl.vertices)\n"
        "    print('widths', v[0].dxf.start_width, v[0].dxf.end_width, v[1].dxf.start_width)\n"
        "else:\n"
        "    p = list(pl.get_points('se'))\n"
        "    print('widths', p[0][0], p[0][1], p[1][0])\n"
        "t = msp.query('TEXT')[0]\n"
        "from ezdxf.tools.text import caret_decode\n"
        "print('text', repr(ezdxf.decode_dxf_unicode(caret_decode(t.dxf.text))), t.dxf.oblique, t.dxf.rotation)\n"
        "print('arc', msp.query('ARC')[0].dxf.end_angle)\n"
        "print('layer', doc.layers.get('PEN_2').dxf.color)\n"
        "for b in doc.blocks:\n"
        "    if b.name.startswith('*U'): print('block', b.name, b.block.dxf.flags)\n"
        "for h in msp.query('HATCH'):\n"
        "    print('hatch', h.dxf.pattern_name, h.dxf.pattern_type, h.dxf.pattern_double,"
        " len(h.paths), len(h.pattern.lines))\n";
    for (int release : {12, 2000}) {
        std::string path = tempDir() + "/sample" + std::to_string(release) + ".dxf";
        std::string err;
        ASSERT_TRUE(saveDxf(d, path, release, err)) << err;
        bool ok = false;
        std::string report = ezdxfCheck(path, ok, extra);
        ASSERT_EQ(report.find("NO-EZDXF"), std::string::npos) << report;
        EXPECT_TRUE(ok) << report;
        EXPECT_NE(report.find("widths 0.1 0.3 0.3"), std::string::npos) << report;
        EXPECT_NE(report.find("text 'Label ^ with % and \xC3\xA9' 15.0 30.0"), std::string::npos)
            << report;
        EXPECT_NE(report.find("arc 90.0"), std::string::npos) << report;
        EXPECT_NE(report.find("layer 5"), std::string::npos) << report;
        EXPECT_NE(report.find("block *U1 1"), std::string::npos) << report;
        if (release == 12) {
            EXPECT_NE(report.find("version AC1009"), std::string::npos) << report;
            EXPECT_NE(report.find("block *U2 1"), std::string::npos) << report;
            EXPECT_NE(report.find("types ARC CIRCLE INSERT LINE POLYLINE SOLID TEXT\n"),
                      std::string::npos) << report;
        } else {
            EXPECT_NE(report.find("version AC1015"), std::string::npos) << report;
            // The hatch is a HATCH entity; its block and INSERT are gone.
            EXPECT_EQ(report.find("block *U2"), std::string::npos) << report;
            // A user-defined grid is named after the grid pattern readers draw by name.
            EXPECT_NE(report.find("hatch SQUARE 1 1 1 2"), std::string::npos) << report;
            // The printer's DOTS shading is in no reader's library of named
            // patterns (LibreCAD draws no HATCH of it): its block of points stays.
            EXPECT_EQ(report.find("hatch DOTS"), std::string::npos) << report;
            EXPECT_NE(report.find("block *U3 1"), std::string::npos) << report;
            // A plain 2D polyline is the LWPOLYLINE of that release.
            EXPECT_NE(report.find("types ARC CIRCLE HATCH INSERT LINE LWPOLYLINE SOLID TEXT\n"),
                      std::string::npos) << report;
        }
    }
}

namespace {

std::string fixture(const char *name) {
    return std::string(MERAVI_SOURCE_DIR) + "/tests/fixtures/dxf/" + name;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

// Written, read and written again, a drawing gives the same file.
TEST(DxfRoundTrip, WriteReadWriteGivesTheSameFile) {
    for (int release : {12, 2000}) {
        Drawing d;
        sampleDrawing(d);
        std::string first = writeOrDie(d, release);
        Drawing back;
        std::string err;
        ASSERT_TRUE(readDxf(back, first, err)) << err;
        std::string second = writeOrDie(back, release);
        EXPECT_EQ(first, second) << "release " << release;
        // The database got radians back and the layers their colours.
        uint32_t arc = UINT32_MAX;
        for (uint32_t rec : back.modelSpace)
            if (back.typeOf(rec) == "ARC") arc = rec;
        ASSERT_NE(arc, UINT32_MAX);
        EXPECT_EQ(back.realOf(arc, 51), kPi / 2);
        uint32_t layer = back.tableEntry("LAYER", "pen_2");
        ASSERT_NE(layer, UINT32_MAX);
        EXPECT_EQ(back.intOf(layer, 62), 5);
    }
}

// A VERTEX's subclass is its POLYLINE's kind and its own flags: vertices
// with the same flags in polylines of different kinds each take their own
// polyline's (3D polyline, polygon mesh, polyface mesh), and in a polyface
// mesh the face records among the vertices theirs.
TEST(DxfWrite, EachVertexTakesItsOwnSubclass) {
    Drawing d;
    addLayer(d, "0", 7);
    const struct {
        int polyline;
        std::vector<int> vertices;
        std::vector<const char *> want;
    } polylines[] = {
        {8, {64, 64}, {"AcDb3dPolylineVertex", "AcDb3dPolylineVertex"}},
        {16, {64, 64}, {"AcDbPolygonMeshVertex", "AcDbPolygonMeshVertex"}},
        {64, {192, 128, 128, 192}, {"AcDbPolyFaceMeshVertex", "AcDbFaceRecord", "AcDbFaceRecord", "AcDbPolyFaceMeshVertex"}},
        {8, {64}, {"AcDb3dPolylineVertex"}},
    };
    std::vector<std::string> want;
    for (const auto &p : polylines) {
        Rec(d, "POLYLINE").s(8, "0").i(66, 1).i(70, p.polyline).model();
        for (int f : p.vertices) Rec(d, "VERTEX").s(8, "0").p(10, f, 1, 2).i(70, f).model();
        Rec(d, "SEQEND").s(8, "0").model();
        want.insert(want.end(), p.want.begin(), p.want.end());
    }
    const std::vector<std::string> kinds = {"AcDb3dPolylineVertex", "AcDbPolygonMeshVertex",
                                            "AcDbPolyFaceMeshVertex", "AcDbFaceRecord"};
    std::istringstream in(writeOrDie(d, 2000));
    std::vector<std::string> markers;
    std::string line, prev;
    while (std::getline(in, line)) {
        if (prev == "100" && std::find(kinds.begin(), kinds.end(), line) != kinds.end()) markers.push_back(line);
        size_t at = line.find_first_not_of(' ');
        prev = at == std::string::npos ? line : line.substr(at);
    }
    EXPECT_EQ(markers, want);
}

// Release 2000 writes a plain POLYLINE as the LWPOLYLINE it stands for,
// which has one elevation for all its vertices: a 3D polyline (flag 8,
// even with its vertices at one height) and a polyline whose vertices lie
// at different heights stay POLYLINEs, each vertex at its own z.
TEST(DxfWrite, OnlyFlatPolylinesBecomeLwpolylines) {
    struct Case {
        const char *what;
        int flags;
        double z[3];
        bool lightweight;
    } cases[] = {
        {"flat", 0, {2, 2, 2}, true},
        {"3D, its vertices at one height", 8, {2, 2, 2}, false},
        {"2D, its vertices at several heights", 0, {0, 1, 2}, false},
    };
    for (const Case &c : cases) {
        Drawing d;
        addLayer(d, "0", 7);
        Rec(d, "POLYLINE").s(8, "0").i(66, 1).i(70, c.flags).model();
        for (int k = 0; k < 3; k++) Rec(d, "VERTEX").s(8, "0").p(10, k, k * k, c.z[k]).model();
        Rec(d, "SEQEND").s(8, "0").model();
        Drawing back;
        std::string err;
        ASSERT_TRUE(readDxf(back, writeOrDie(d, 2000), err)) << err;
        std::vector<std::string> types;
        std::vector<double> zs;
        for (uint32_t rec : back.modelSpace) {
            types.push_back(back.typeOf(rec));
            for (const Group &g : back.groupsOf(rec)) {
                if (g.code == 10 && types.back() == "VERTEX") zs.push_back(g.v[2]);
                if (g.code == 38 && types.back() == "LWPOLYLINE") zs.assign(3, g.v[0]);
            }
        }
        const std::vector<std::string> lightweight = {"LWPOLYLINE"},
                                       sequence = {"POLYLINE", "VERTEX", "VERTEX", "VERTEX", "SEQEND"};
        EXPECT_EQ(types, c.lightweight ? lightweight : sequence) << c.what;
        EXPECT_EQ(zs, std::vector<double>(c.z, c.z + 3)) << c.what;
    }
}

// Every double comes back bit for bit, angles included.
TEST(DxfRoundTrip, NumbersAreExact) {
    const double values[] = {0.1, 1.0 / 3, 1e-300, -0.0, 5e-324, 1.7976931348623157e308,
                             123456789.123456789, -2.5, 1e22, 2.0 / 3 * 1e-7, 12.0};
    const double angles[] = {0.1, 1.2345678901234567, kPi / 7, -kPi, 6.283185307179586, 1e-12};
    Drawing d;
    for (double v : values) Rec(d, "LINE").s(8, "0").p(10, v, -v, v / 3).p(11, 1 / (v + 1), v, 0).model();
    for (double a : angles) Rec(d, "ARC").s(8, "0").p(10, 0, 0).r(40, 1).r(50, a).r(51, -a).model();
    for (int release : {12, 2000}) {
        std::string s = writeOrDie(d, release);
        EXPECT_EQ(s.find("nan"), std::string::npos);
        EXPECT_EQ(s.find("inf"), std::string::npos);
        // The lines' starts as the values give them: -0.0 keeps its sign.
        DxfObjects f(s);
        std::vector<const harness::DxfObject *> lines = f.all("LINE", "ENTITIES");
        ASSERT_EQ(lines.size(), std::size(values));
        EXPECT_EQ(lines[3]->value(10), "-0.0");
        EXPECT_EQ(lines[3]->value(20), "0.0");
        EXPECT_EQ(lines[10]->value(10), "12.0");
        EXPECT_EQ(lines[10]->value(20), "-12.0");
        Drawing back;
        std::string err;
        ASSERT_TRUE(readDxf(back, s, err)) << err;
        ASSERT_EQ(back.modelSpace.size(), d.modelSpace.size());
        for (size_t k = 0; k < d.modelSpace.size(); k++) {
            uint32_t a = d.modelSpace[k], b = back.modelSpace[k];
            for (int code : {10, 11}) {
                auto ga = d.find(a, code);
                auto gb = back.find(b, code);
                if (!ga) continue;
                ASSERT_TRUE(gb);
                for (int c = 0; c < 3; c++)
                    EXPECT_TRUE(sameBits(ga->v[c], gb->v[c])) << ga->v[c] << " read as " << gb->v[c];
            }
            for (int code : {50, 51}) {
                auto ga = d.find(a, code);
                auto gb = back.find(b, code);
                if (!ga) continue;
                ASSERT_TRUE(gb);
                EXPECT_TRUE(sameBits(ga->v[0], gb->v[0])) << ga->v[0] << " read as " << gb->v[0];
            }
        }
    }
}

// No byte of a label can break the file, and every byte comes back.
TEST(DxfRoundTrip, EveryByteOfATextValue) {
    std::string all;
    for (int b = 0; b < 256; b++) all += (char)b;
    const std::string labels[] = {all, "  leading and trailing  ", "^", "^J literal", "a\r\nb",
                                  "\\U+0041 and \\U+4E2D", " "};
    Drawing d;
    for (const std::string &l : labels)
        Rec(d, "TEXT").s(1, l).s(7, "STANDARD").s(8, "0").p(10, 0, 0).r(40, 1).model();
    for (int release : {12, 2000}) {
        std::string s = writeOrDie(d, release);
        // Only ASCII, and only line ends below the blank.
        for (char c : s) ASSERT_TRUE(((unsigned char)c >= 32 && (unsigned char)c < 128) || c == '\n') << (int)c;
        Drawing back;
        std::string err;
        ASSERT_TRUE(readDxf(back, s, err)) << err;
        ASSERT_EQ(back.modelSpace.size(), std::size(labels));
        for (size_t k = 0; k < std::size(labels); k++)
            EXPECT_EQ(back.stringOf(back.modelSpace[k], 1), labels[k]) << "release " << release;
    }
    // Both releases write bytes above 127 as the characters they stand for
    // in ANSI_1252 (those it leaves undefined as their own code point).
    for (int release : {12, 2000}) {
        DxfObjects f(writeOrDie(d, release));
        std::vector<const harness::DxfObject *> texts = f.all("TEXT", "ENTITIES");
        ASSERT_EQ(texts.size(), std::size(labels));
        const std::string every = texts[0]->value(1);
        EXPECT_NE(every.find("\\U+00E9\\U+00EA"), std::string::npos) << every;
        EXPECT_NE(every.find("\\U+20AC\\U+0081\\U+201A"), std::string::npos) << every;
        // A literal backslash that would read as an escape is one itself.
        EXPECT_EQ(texts[5]->value(1), "\\U+005CU+0041 and \\U+4E2D");
        if (release == 12) {
            EXPECT_EQ(every.compare(0, 6, "^@^A^B"), 0) << every;
            EXPECT_EQ(texts[3]->value(1), "^ J literal");
        }
    }
}

// A file from another program keeps what we do not model: an unknown
// entity type, an unknown table, an unknown section, header variables.
TEST(DxfLoad, ForeignFileSurvivesLoadAndSave) {
    Drawing d;
    std::string err;
    ASSERT_TRUE(loadDxf(d, fixture("foreign_r12.dxf"), err)) << err;
    uint32_t pen2 = d.tableEntry("LAYER", "PEN_2");
    ASSERT_NE(pen2, UINT32_MAX);
    EXPECT_EQ(d.intOf(pen2, 62), 5);
    EXPECT_NE(d.tableEntry("LAYER", "WALLS"), UINT32_MAX);
    ASSERT_EQ(d.modelSpace.size(), 4u);
    EXPECT_EQ(d.handleOf(d.modelSpace[1]), 0x31u);
    EXPECT_EQ(d.realOf(d.modelSpace[2], 50), kPi / 4);   // INSERT rotation, radians
    EXPECT_GE(d.nextHandle, 0x200u);
    EXPECT_EQ(headerValuesOf(d).clayer, "WALLS");
    EXPECT_EQ(headerValuesOf(d).cecolor, 3);
    ASSERT_NE(d.blockByName.find("DOOR"), d.blockByName.end());

    std::string path = tempDir() + "/foreign_saved.dxf";
    ASSERT_TRUE(saveDxf(d, path, 12, err)) << err;
    std::string s = readBytes(path);
    DxfObjects f(s);
    EXPECT_TRUE(f.first("ACME_WIDGET", "ENTITIES").holds({{5, "31"}, {8, "PEN_2"}, {10, "5.0"}, {20, "6.0"},
        {1, "  keep me  "}, {40, "1e-300"}, {70, "7"}, {1001, "ACME"}, {1000, "extra data"}}));
    EXPECT_EQ(f.named("TABLE", "DWGMGR").value(70), "1");
    EXPECT_EQ(f.all("DWGMGR", "TABLES").size(), 1u);
    const harness::DxfObject &acme = f.named("SECTION", "ACME_DATA");
    EXPECT_TRUE(acme.holds({{2, "ACME_DATA"}, {1, "kept ^ as it was"}, {70, "5"}})) << acme.groups.size();
    EXPECT_EQ(f.header("$LTSCALE").value(40), "2.5");
    // The application of the extended data is registered.
    EXPECT_EQ(f.named("APPID", "ACME").value(70), "0");
    EXPECT_EQ(f.header("$CLAYER").value(8), "WALLS");
    EXPECT_TRUE(f.named("LAYER", "PEN_2").holds({{2, "PEN_2"}, {70, "0"}, {62, "5"}}));
    EXPECT_EQ(f.named("STYLE", "STANDARD").value(50), "12.5");   // the style's oblique angle
    EXPECT_EQ(f.first("ARC", "ENTITIES").value(51), "120.0");
    // Extents from the drawing itself, not the stale ones of the file.
    EXPECT_TRUE(f.header("$EXTMAX").holds({{10, "100.0"}, {20, "50.0"}}));
    // Saved again, the file does not change.
    Drawing again;
    ASSERT_TRUE(loadDxf(again, path, err)) << err;
    std::string s2;
    ASSERT_TRUE(writeDxf(again, 12, headerValuesOf(again), s2, err));
    EXPECT_EQ(s2, s);
}

// A newer file (written by ezdxf) keeps its entities in both releases.
TEST(DxfLoad, ReleaseTwoThousandFileKeepsItsEntities) {
    Drawing d;
    std::string err;
    ASSERT_TRUE(loadDxf(d, fixture("ezdxf_r2000.dxf"), err)) << err;
    EXPECT_EQ(d.intOf(d.tableEntry("LAYER", "PEN_2"), 62), 5);
    const std::string extra =
        "print('count', len(msp))\n"
        "print('pl', [tuple(round(x, 3) for x in p) for p in msp.query('LWPOLYLINE')[0].get_points('xyse')][1])\n";
    for (int release : {2000, 12}) {
        std::string path = tempDir() + "/from2000_" + std::to_string(release) + ".dxf";
        ASSERT_TRUE(saveDxf(d, path, release, err)) << err;
        bool ok = false;
        const std::string extra12 =
            "v = list(msp.query('POLYLINE')[0].vertices)[1]\n"
            "print('pl', (v.dxf.location.x, v.dxf.location.y, v.dxf.start_width, v.dxf.end_width))\n";
        std::string report = ezdxfCheck(path, ok, release == 2000 ? extra : extra12);
        if (release == 12) {
            // The LWPOLYLINE became a POLYLINE with the same widths.
            EXPECT_TRUE(ok) << report;
            EXPECT_NE(report.find("pl (10.0, 0.0, 0.5, 0.5)"), std::string::npos) << report;
        }
        if (release == 2000) {
            EXPECT_TRUE(ok) << report;
            EXPECT_NE(report.find("types ELLIPSE HATCH LINE LWPOLYLINE MTEXT TEXT"), std::string::npos)
                << report;
            EXPECT_NE(report.find("pl (10.0, 0.0, 0.5, 0.5)"), std::string::npos) << report;
        }
        Drawing back;
        ASSERT_TRUE(loadDxf(back, path, err)) << err;
        std::vector<std::string> types;
        for (uint32_t rec : back.modelSpace)
            if (!back.records[rec].subEntity) types.push_back(back.typeOf(rec));
        std::sort(types.begin(), types.end());
        std::string joined;
        for (const std::string &t : types) joined += t + " ";
        // Release 12 has no LWPOLYLINE: it became a POLYLINE with its vertices.
        EXPECT_EQ(joined, release == 2000 ? "ELLIPSE HATCH LINE LWPOLYLINE MTEXT TEXT "
                                          : "ELLIPSE HATCH LINE MTEXT POLYLINE TEXT ");
    }
}

// Malformed files fail with the line at fault, and the drawing stays.
TEST(DxfLoad, MalformedInputNamesTheLine) {
    const std::string good = "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\n0\n 10\n1.0\n 20\n2.0\n"
                             " 11\n3.0\n 21\n4.0\n  0\nENDSEC\n  0\nEOF\n";
    struct Case {
        std::string text;
        const char *message;
    } cases[] = {
        {good.substr(0, good.size() - 8), "line 19: the file ends without EOF"},
        {good.substr(0, 52), "line 11: group code 20 has no value"},
        {"  0\nSECTION\n  2\nENTITIES\n  0\nLINE\nabc\n0\n", "line 7: 'abc' is not a group code"},
        {"  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 10\n1.2.3\n  0\nENDSEC\n  0\nEOF\n",
         "line 8: '1.2.3' is not a number (group code 10)"},
        {"  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 62\nred\n  0\nENDSEC\n  0\nEOF\n",
         "line 8: 'red' is not a whole number (group code 62)"},
        {"  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n 40\nnan\n  0\nENDSEC\n  0\nEOF\n",
         "line 8: 'nan' is not a number"},
        {"  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  2\nB\n  0\nLINE\n  0\nENDSEC\n  0\nEOF\n",
         "line 11: block B has no ENDBLK"},
        {"  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  0\nEOF\n", "line 7: the ENTITIES section has no ENDSEC"},
        {"  0\nLINE\n  0\nEOF\n", "line 1: expected SECTION, found 'LINE'"},
        {"  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n  0\nLAYER\n  2\nX\n  0\nENDSEC\n  0\nEOF\n",
         "line 13: table LAYER has no ENDTAB"},
        // A damaged table name, as other readers refuse it.
        {"  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nU\xffS\n  0\nENDTAB\n  0\nENDSEC\n  0\nEOF\n",
         "is no table name"},
        {"-1\nX\n", "line 1: '-1' is not a group code"},
        {"", "line 1: the file ends without EOF"},
        {"AutoCAD Binary DXF\r\n\x1a", "binary DXF"},
    };
    for (const Case &c : cases) {
        Drawing d;
        sampleDrawing(d);
        size_t records = d.records.size();
        std::string err;
        EXPECT_FALSE(readDxf(d, c.text, err)) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << "got: " << err;
        EXPECT_EQ(d.records.size(), records);
    }
    Drawing d;
    std::string err;
    EXPECT_TRUE(readDxf(d, good, err)) << err;
    EXPECT_FALSE(loadDxf(d, tempDir() + "/missing.dxf", err));
    EXPECT_EQ(err, "No such file or directory");
}

// A save that cannot finish leaves the old drawing and no half file.
TEST(DxfSave, FailedWriteKeepsTheOldFileAndLeavesNoHalfFile) {
    std::string dir = tempDir() + "/save";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    std::string target = dir + "/keep.dxf";
    std::ofstream(target) << "the old drawing\n";
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    Drawing d;
    for (int k = 0; k < 50000; k++)
        Rec(d, "LINE").s(8, "0").p(10, k, k / 3.0).p(11, k + 0.5, k / 7.0).model();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The file system runs full at 1 MB.
        struct rlimit lim = {1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &lim);
        signal(SIGXFSZ, SIG_IGN);
        std::string err;
        bool saved = saveDxf(d, target, 12, err);
        // The save must fail and say why; the reason is the system's
        // (normally "File too large").
        if (!saved && err.empty()) _exit(2);
        _exit(!saved ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readBytes(target), "the old drawing\n");
    int files = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir)) {
        (void)e;
        files++;
    }
    EXPECT_EQ(files, 1);

    // A folder that is not there.
    std::string err;
    EXPECT_FALSE(saveDxf(d, dir + "/no/such/folder.dxf", 12, err));
    EXPECT_EQ(err, "No such file or directory");
    // A save that works replaces the old drawing.
    ASSERT_TRUE(saveDxf(d, target, 2000, err)) << err;
    EXPECT_EQ(readBytes(target).substr(0, 20), "  0\nSECTION\n  2\nHEAD");
    // Written a buffer at a time, each while the next one fills: the same
    // bytes as the text made in memory.
    std::string text;
    ASSERT_TRUE(writeDxf(d, 2000, headerValuesOf(d), text, err)) << err;
    EXPECT_GT(text.size(), 3u << 20);
    EXPECT_TRUE(readBytes(target) == text);
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);   // the mode the drawing had
    // Saved through a symbolic link, the drawing it points to is replaced.
    std::string link = dir + "/link.dxf";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_TRUE(saveDxf(d, link, 12, err)) << err;
    struct stat lst;
    ASSERT_EQ(lstat(link.c_str(), &lst), 0);
    EXPECT_TRUE(S_ISLNK(lst.st_mode));
    EXPECT_NE(readBytes(target).find("AC1009"), std::string::npos);
}

// A release the writer does not know is refused before any file is
// touched: the drawing in place (written where it is) and the folder (no
// temporary file) stay as they were.
TEST(DxfSave, AnUnknownReleaseTouchesNoFile) {
    std::string dir = tempDir() + "/unknown-release";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    std::string kept = dir + "/kept.dxf";
    std::ofstream(kept) << "the old drawing\n";
    std::string fifo = dir + "/out.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    Drawing d;
    Rec(d, "LINE").s(8, "0").p(10, 0, 0).p(11, 1, 1).model();
    for (const std::string &path : {kept, fifo, dir + "/new.dxf"}) {
        std::string err;
        EXPECT_FALSE(saveDxf(d, path, 14, err)) << path;
        EXPECT_EQ(err, "DXF release must be 12 or 2000") << path;
    }
    EXPECT_EQ(readBytes(kept), "the old drawing\n");
    char byte;
    EXPECT_LE(read(reader, &byte, 1), 0) << "the FIFO was written";
    close(reader);
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept.dxf", "out.fifo"}));
    std::string text = "left", err;
    EXPECT_FALSE(writeDxf(d, 14, headerValuesOf(d), text, err));
}

// Damaged files never crash or hang the reader; what it accepts, the
// writer writes and the reader reads again.
TEST(DxfLoad, DamagedFilesAreRefusedOrReadCleanly) {
    std::vector<std::string> seeds;
    {
        Drawing d;
        sampleDrawing(d);
        seeds.push_back(writeOrDie(d, 12));
        seeds.push_back(writeOrDie(d, 2000));
        seeds.push_back(readBytes(fixture("foreign_r12.dxf")));
        seeds.push_back(readBytes(fixture("ezdxf_r2000.dxf")));
    }
    const char *junk[] = {"  0", "SECTION", "ENDSEC", "BLOCK", "ENDBLK", "EOF", "1e999", "-",
                          "TABLE", "ENDTAB", " 10", "INSERT", "*U1", "$ACADVER", "AC1021",
                          "  2", "BLOCKS", " 66", "1", "^", "\\U+00", "\xFF\xFE", "", " 70",
                          "32767", "-2147483649", "99999999999999999999", "POLYLINE", "VERTEX"};
    uint64_t seed = 12345;
    auto rnd = [&](size_t n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return n ? (size_t)((seed >> 33) % n) : 0;
    };
    int accepted = 0;
    for (int iter = 0; iter < 1500; iter++) {
        const std::string &base = seeds[(size_t)iter % seeds.size()];
        std::vector<std::string> lines;
        size_t p = 0;
        while (p < base.size()) {
            size_t e = base.find('\n', p);
            if (e == std::string::npos) e = base.size();
            lines.push_back(base.substr(p, e - p));
            p = e + 1;
        }
        int edits = 1 + (int)rnd(3);
        for (int k = 0; k < edits && !lines.empty(); k++) {
            size_t i = rnd(lines.size());
            switch (rnd(5)) {
            case 0: lines.erase(lines.begin() + (long)i); break;
            case 1: lines.insert(lines.begin() + (long)i, lines[i]); break;
            case 2: lines[i] = junk[rnd(std::size(junk))]; break;
            case 3: std::swap(lines[i], lines[rnd(lines.size())]); break;
            case 4: lines[i] += (char)rnd(256); break;
            }
        }
        std::string text;
        for (const std::string &l : lines) text += l + "\n";
        if (rnd(8) == 0) text.resize(rnd(text.size()));
        Drawing d;
        std::string err;
        if (!readDxf(d, text, err)) {
            EXPECT_EQ(err.rfind("line ", 0), 0u) << err;
            continue;
        }
        accepted++;
        for (int release : {12, 2000}) {
            std::string out = writeOrDie(d, release);
            Drawing again;
            EXPECT_TRUE(readDxf(again, out, err)) << err;
        }
    }
    EXPECT_GT(accepted, 10);

    // A block that inserts itself.
    Drawing d;
    int32_t b = beginBlock(d, "LOOP", 0);
    Rec(d, "INSERT").s(8, "0").s(2, "LOOP").p(10, 1, 1).inBlock(b);
    endBlock(d, b);
    Rec(d, "INSERT").s(8, "0").s(2, "LOOP").p(10, 0, 0).model();
    EXPECT_FALSE(writeOrDie(d, 12).empty());
}

// Inputs the fuzzer found: each is refused with its line or read, and
// what is read is written and read again.
TEST(DxfLoad, DamagedFixturesFromTheFuzzer) {
    std::string dir = std::string(MERAVI_SOURCE_DIR) + "/tests/fixtures/dxf/damaged";
    int files = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir)) {
        files++;
        Drawing d;
        std::string err;
        if (!loadDxf(d, e.path().string(), err)) {
            EXPECT_EQ(err.rfind("line ", 0), 0u) << e.path() << ": " << err;
            continue;
        }
        for (int release : {12, 2000}) {
            std::string out;
            ASSERT_TRUE(writeDxf(d, release, headerValuesOf(d), out, err));
            Drawing again;
            EXPECT_TRUE(readDxf(again, out, err)) << e.path() << " release " << release << ": " << err;
        }
    }
    EXPECT_GT(files, 0);
}

// Files of release 2007 and later are UTF-8: their text comes into the
// drawing's ANSI_1252, characters outside it as \U+XXXX, and goes out so.
TEST(DxfLoad, Utf8FileTextInTheDrawingsCodePage) {
    const std::string file =
        "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1021\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n  0\nTEXT\n  5\n2A\n  8\nCAF\xC3\x89\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
        " 40\n1.0\n  1\ncaf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD \\U+00E8\n  0\nENDSEC\n  0\nEOF\n";
    Drawing d;
    std::string err;
    ASSERT_TRUE(readDxf(d, file, err)) << err;
    ASSERT_EQ(d.modelSpace.size(), 1u);
    EXPECT_EQ(d.stringOf(d.modelSpace[0], 1), "caf\xE9 \x80 \\U+4E2D \xE8");
    EXPECT_EQ(d.stringOf(d.modelSpace[0], 8), "CAF\xC9");
    EXPECT_EQ(d.handleOf(d.modelSpace[0]), 0x2Au);
    EXPECT_EQ(DxfObjects(writeOrDie(d, 2000)).first("TEXT", "ENTITIES").value(1),
              "caf\\U+00E9 \\U+20AC \\U+4E2D \\U+00E8");
}

namespace {

std::string fileText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The names of a table, in order.
std::vector<std::string> tableNames(const Drawing &d, const char *table) {
    std::vector<std::string> out;
    const Table *t = const_cast<Drawing &>(d).table(table);
    if (t)
        for (uint32_t rec : t->entries) out.push_back(d.stringOf(rec, 2));
    return out;
}

} // namespace

// Comments (group 999) may stand anywhere, as hp2xx writes one at the top
// of its HEADER: they are passed over and not saved again.
TEST(DxfLoad, CommentsAnywhereArePassedOver) {
    Drawing d;
    std::string err;
    ASSERT_TRUE(loadDxf(d, fixture("hp2xx_sample.dxf"), err)) << err;
    EXPECT_GT(d.modelSpace.size(), 10u);
    const std::string file =
        "999\nfirst\n  0\nSECTION\n999\nafter SECTION\n  2\nHEADER\n999\nhead\n  9\n$ACADVER\n999\nin a variable\n"
        "  1\nAC1009\n  0\nENDSEC\n  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n999\nbefore the name\n  2\nLAYER\n"
        " 70\n1\n  0\nLAYER\n  2\nA\n999\nin an entry\n 70\n0\n 62\n7\n  6\nCONTINUOUS\n  0\nENDTAB\n  0\nENDSEC\n"
        "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  8\nA\n999\nin an entity\n 10\n1\n 20\n2\n 30\n0\n 11\n3\n"
        " 21\n4\n 31\n0\n  0\nENDSEC\n999\nlast\n  0\nEOF\n";
    Drawing c;
    ASSERT_TRUE(readDxf(c, file, err)) << err;
    ASSERT_EQ(c.modelSpace.size(), 1u);
    EXPECT_EQ(c.find(c.modelSpace[0], 11)->v[1], 4.0);
    EXPECT_EQ(tableNames(c, "LAYER"), std::vector<std::string>{"A"});
    for (int release : {12, 2000}) {
        DxfObjects f(writeOrDie(c, release));
        EXPECT_EQ(f.all("LINE", "ENTITIES").size(), 1u);
        for (const harness::DxfObject &o : f.all()) EXPECT_FALSE(o.has(999)) << o.type << " release " << release;
    }
}

// Names written by other programs - UTF-8 in release 2007 and later,
// \U+XXXX before - come back as they were; a drawing is saved in its own
// release with everything newer releases hold.  A name holding a
// character no program accepts is still refused, naming its line.
TEST(DxfLoad, NamesOfOtherScriptsAndTheDrawingsOwnRelease) {
    struct Case {
        const char *fixture;
        int release;
        std::vector<std::string> names;   // as the saved file spells them
    } cases[] = {
        {"ezdxf_r2018_unicode.dxf", 2018, {"\xD0\xA1\xD0\xBB\xD0\xBE\xD0\xB9", "\xE5\x9B\xBE\xE5\xB1\x82"}},
        {"ezdxf_r12_unicode.dxf", 12, {"\\U+0421\\U+043b\\U+043e\\U+0439", "\\U+56fe\\U+5c42"}},
        // In its code page (ANSI_1251): saved in it again, byte for byte.
        {"ezdxf_r2000_cp1251.dxf", 2000, {"\xD1\xEB\xEE\xE9", "ANSI_1251"}},
    };
    for (const Case &c : cases) {
        Drawing d;
        std::string err;
        ASSERT_TRUE(loadDxf(d, fixture(c.fixture), err)) << c.fixture << ": " << err;
        EXPECT_EQ(ownRelease(d), c.release) << c.fixture;
        std::string saved = writeOrDie(d, ownRelease(d));
        DxfObjects f(saved);
        EXPECT_EQ(f.header("$ACADVER").value(1), acadverOf(c.release));
        std::string original = fileText(fixture(c.fixture));
        for (const std::string &n : c.names) {
            EXPECT_NE(original.find("\n" + n + "\n"), std::string::npos) << n;
            EXPECT_NE(saved.find("\n" + n + "\n"), std::string::npos) << c.fixture << " lost " << n;
        }
        if (c.release == 2018) {
            // Line weight, true colour, transparency; MTEXT, HATCH, SPLINE as they were.
            const harness::DxfObject &line = f.first("LINE", "ENTITIES");
            EXPECT_EQ(line.value(370), "50");
            EXPECT_EQ(line.value(420), "1193046");
            EXPECT_EQ(line.value(440), "33554560");
            for (const char *kept : {"MTEXT", "HATCH"}) EXPECT_EQ(f.all(kept, "ENTITIES").size(), 1u) << kept;
            EXPECT_TRUE(f.first("SPLINE", "ENTITIES").holds({{100, "AcDbSpline"}}));
            std::string path = tempDir() + "/own-release.dxf";
            std::ofstream(path, std::ios::binary) << saved;
            bool ok = false;
            std::string report = ezdxfCheck(path, ok,
                                            "print('layers', ' '.join(sorted(l.dxf.name for l in doc.layers)))\n");
            if (report.find("NO-EZDXF") == std::string::npos) {
                EXPECT_TRUE(ok) << report;
                EXPECT_NE(report.find("version AC1032"), std::string::npos) << report;
                EXPECT_NE(report.find(c.names[0]), std::string::npos) << report;
            }
        }
        // The same name with a character symbol names may not hold.
        size_t at = original.find("\n" + c.names[0] + "\n");
        ASSERT_NE(at, std::string::npos);
        std::string bad = original;
        bad.insert(at + 1 + c.names[0].size(), "<");
        Drawing b;
        EXPECT_FALSE(readDxf(b, bad, err));
        EXPECT_EQ(err.compare(0, 5, "line "), 0) << err;
        EXPECT_NE(err.find("invalid layer name"), std::string::npos) << err;
    }
    Drawing fresh;
    EXPECT_EQ(ownRelease(fresh), 12);
}
