/*
 * dxf_test.cpp - saving and opening DXF files: exact numbers, text
 * escaping, what a loaded file keeps, malformed input, and an independent
 * reader's (Debian's ezdxf) verdict on what we write.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/drawing.h"
#include "platform/dxf.h"

using namespace platform;

namespace {

const double kPi = 3.14159265358979323846;

// Builds one record from groups.
struct Rec {
    // The groups gather in g in the order of the calls, and model(), table() and inBlock() pass
    // them on in that order.
    Drawing &d;
    std::vector<Group> g;
    // Group 0 with the type goes in first, so a record starts with its type whatever is chained
    // after it.
    explicit Rec(Drawing &dr, const char *type) : d(dr) { g.push_back(strGroup(d, 0, type)); }
    // Returning *this lets a whole record be built on a temporary in one statement; the temporary
    // lives until the closing model(), table() or inBlock() has run.
    Rec &s(int c, std::string_view v) {
        g.push_back(strGroup(d, c, v));
        return *this;
    }
    // Angles are given in radians here: the ARC's end of kPi / 2 is expected as 90.0 in the
    // written file.
    Rec &r(int c, double v) {
        g.push_back(realGroup(c, v));
        return *this;
    }
    Rec &p(int c, double x, double y, double z = 0) {
        g.push_back(pointGroup(c, x, y, z));
        return *this;
    }
    Rec &i(int c, int64_t v) {
        g.push_back(intGroup(c, v));
        return *this;
    }
    // Adds the record and appends its number to modelSpace, so the order of these calls is the
    // order of the drawing. A POLYLINE needs its VERTEX records and SEQEND called right after it.
    uint32_t model() {
        uint32_t rec = d.addRecord(g.data(), g.size(), Space::Model, -1);
        d.modelSpace.push_back(rec);
        return rec;
    }
    uint32_t table(const char *name) { return d.addTableEntry(name, g.data(), g.size()); }
    // b must be an index that beginBlock returned, since it picks the element of d.blocks
    // directly.
    uint32_t inBlock(int32_t b) {
        uint32_t rec = d.addRecord(g.data(), g.size(), Space::Block, b);
        d.blocks[(size_t)b].entities.push_back(rec);
        return rec;
    }
};

void addLayer(Drawing &d, const char *name, int colour) {
    Rec(d, "LAYER").s(2, name).i(70, 0).i(62, colour).s(6, "CONTINUOUS").table("LAYER");
}

// Opens a block definition; returns its index.
int32_t beginBlock(Drawing &d, const std::string &name, int flags, double bx = 0, double by = 0) {
    // Taken before the new element is added, so the old size is the new block's index.
    int32_t b = (int32_t)d.blocks.size();
    d.blocks.emplace_back();
    Rec r(d, "BLOCK");
    // The release 12 test looks for name, base point and flags as one run of text, so changing the
    // order of these groups can break it.
    r.s(2, name).p(10, bx, by).i(70, flags).s(8, "0");
    // BLOCK and ENDBLK are kept in header and endblk, not among the block's entities.
    d.blocks.back().header = d.addRecord(r.g.data(), r.g.size(), Space::Block, b);
    d.blocks.back().name = name;
    // The key is the name passed through upperName, while the block itself keeps the name as
    // given.
    d.blockByName[upperName(name)] = (uint32_t)b;
    return b;
}

// The record gets no layer group, yet the release 12 test expects layer 0 after ENDBLK, so the
// writer has to supply it.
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
    // Centre x -3 less radius 1.25 gives -4.25, the left edge that the $EXTMIN check expects.
    Rec(d, "CIRCLE").s(8, "PEN_2").p(10, -3, 2).r(40, 1.25).model();
    // Group 66 says that vertices follow and group 70 with 1 closes the outline. The first vertex
    // tapers from 0.1 to 0.3 and the second starts at 0.3, which the ezdxf report prints back as
    // "widths 0.1 0.3 0.3".
    Rec(d, "POLYLINE").r(40, 0.1).r(41, 0.3).i(66, 1).i(70, 1).s(8, "PEN_2").model();
    Rec(d, "VERTEX").s(8, "PEN_2").p(10, 0, 0).r(40, 0.1).r(41, 0.3).model();
    Rec(d, "VERTEX").s(8, "PEN_2").p(10, 4, 0).r(40, 0.3).r(41, 0.1).model();
    Rec(d, "VERTEX").s(8, "PEN_2").p(10, 4, 3).model();
    Rec(d, "SEQEND").s(8, "PEN_2").model();
    Rec(d, "SOLID").s(8, "PEN_1").p(10, 1, 1).p(11, 2, 1).p(12, 1, 2).p(13, 2, 2).model();
    // The caret is an escape sign in DXF text and \xE9 lies outside ASCII, so this string shows
    // whether both survive writing and reading.
    Rec(d, "TEXT").s(1, "Label ^ with % and \xE9").s(7, "STANDARD").s(8, "PEN_1").p(10, 1, 7)
        .p(11, 1, 7).r(40, 0.5).r(50, kPi / 6).r(51, 15 * kPi / 180).r(41, 0.8).model();
    int32_t b = beginBlock(d, "*U1", 1, 0, 0);
    Rec(d, "SOLID").s(8, "PEN_1").p(10, 0, 0).p(11, 1, 0).p(12, 0, 0.1).p(13, 1, 0.1).inBlock(b);
    Rec(d, "LINE").s(8, "PEN_1").p(10, 0, 0.2).p(11, 1, 0.2).inBlock(b);
    endBlock(d, b);
    Rec(d, "INSERT").s(2, "*U1").p(10, 12, 1).s(8, "PEN_1").model();

    // A hatch, as the HATCH command leaves it: its lines in a block.
    int32_t hb = beginBlock(d, "*U2", 1);
    // Nine lines, at y = 1 to 9, inside a square that runs from y = 0 to 10; their right ends at x
    // = 30 set the $EXTMAX value.
    for (int k = 1; k < 10; k++)
        Rec(d, "LINE").s(8, "PEN_2").p(10, 20, k).p(11, 30, k).inBlock(hb);
    endBlock(d, hb);
    HatchInfo h;
    // The hatch refers to its INSERT by record number and to its block by index, which lets
    // release 2000 write a HATCH in place of both.
    h.insert = Rec(d, "INSERT").s(2, "*U2").p(10, 0, 0).s(8, "PEN_2").model();
    h.block = hb;
    h.pattern = "U";
    h.angle = 0;
    h.spacing = 1;
    // The block holds lines in one direction only, but the HATCH is expected to have two pattern
    // lines, so the second family must come from this flag.
    h.doubleHatch = true;
    // One loop of four corners; the first corner is not repeated at the end.
    h.loops = {{{20, 0}, {30, 0}, {30, 10}, {20, 10}}};
    d.hatches.push_back(h);
}

// The folder is made on the first call and its name kept in a static, so later calls get the same
// one. mkdtemp fills in the X's in place and therefore needs a writable array.
std::string tempDir() {
    static std::string dir;
    if (dir.empty()) {
        char tmpl[] = "/tmp/meravi_dxf_XXXXXX";
        dir = mkdtemp(tmpl);
    }
    return dir;
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs Debian's ezdxf on a file: readfile and audit.  Returns its report;
// ok tells whether it read the file and the audit found no errors.
std::string ezdxfCheck(const std::string &path, bool &ok, const std::string &extra = "") {
    // The exit status is 3 without ezdxf, 1 when the audit finds errors and 0 otherwise. extra
    // runs at the top level before the final exit, so it must be unindented and end with a
    // newline.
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
    // The unnamed stream is closed at the end of this statement, so the script is complete on disk
    // before python3 starts.
    std::ofstream(scriptPath) << script;
    // Standard error is joined to the output so that a Python traceback shows up in the report.
    std::string cmd = "/usr/bin/python3 " + scriptPath + " '" + path + "' 2>&1";
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // If popen fails, the -1 keeps ok false.
    int status = p ? pclose(p) : -1;
    ok = status == 0;
    return out;
}

// A failed write is recorded by EXPECT_TRUE but does not stop the test; the caller then gets
// whatever is in out.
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
    EXPECT_NE(s.find("$ACADVER\n  1\nAC1009\n"), std::string::npos);
    EXPECT_NE(s.find("$DWGCODEPAGE\n  3\nANSI_1252\n"), std::string::npos);
    EXPECT_NE(s.find("$HANDLING\n 70\n1\n"), std::string::npos);
    // Degrees in the file: ARC end 90, TEXT rotation 30 and oblique 15.
    EXPECT_NE(s.find(" 51\n90.0\n"), std::string::npos);
    EXPECT_NE(s.find(" 50\n30.0\n"), std::string::npos);
    EXPECT_NE(s.find(" 51\n15.0\n"), std::string::npos);
    // SEQEND and ENDBLK carry a layer; the anonymous block its flag.
    EXPECT_NE(s.find("SEQEND\n  5\n"), std::string::npos);
    size_t seq = s.find("SEQEND\n");
    // The 40 characters keep the search close to this SEQEND, so that a later entity's layer is
    // not taken for its own.
    EXPECT_NE(s.substr(seq, 40).find("  8\nPEN_2\n"), std::string::npos);
    size_t endblk = s.find("ENDBLK\n");
    EXPECT_NE(s.substr(endblk, 40).find("  8\n0\n"), std::string::npos);
    EXPECT_NE(s.find("  2\n*U1\n 10\n0.0\n 20\n0.0\n 30\n0.0\n 70\n1\n"), std::string::npos);
    // Extents: the drawing from the circle's left (-4.25) to the hatch (30).
    EXPECT_NE(s.find("$EXTMIN\n 10\n-4.25\n"), std::string::npos);
    EXPECT_NE(s.find("$EXTMAX\n 10\n30.0\n"), std::string::npos);
    // "  0\nEOF\n" is eight characters, so nothing may follow the end marker.
    EXPECT_EQ(s.substr(s.size() - 8), "  0\nEOF\n");
}

// An independent reader reads both releases and its audit finds nothing.
TEST(DxfWrite, EzdxfReadsAndAuditsBothReleases) {
    Drawing d;
    sampleDrawing(d);
    // Each print gives a labelled line that the checks below search for; a changed label or order
    // of values must be changed there too.
    const std::string extra =
        "pl = msp.query('POLYLINE')[0]\n"
        "v = list(pl.vertices)\n"
        "print('widths', v[0].dxf.start_width, v[0].dxf.end_width, v[1].dxf.start_width)\n"
        "t = msp.query('TEXT')[0]\n"
        "from ezdxf.tools.text import caret_decode\n"
        "print('text', repr(caret_decode(t.dxf.text)), t.dxf.oblique, t.dxf.rotation)\n"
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
        // Checked before the rest, so a machine without ezdxf stops here with the install hint
        // instead of failing every comparison.
        ASSERT_EQ(report.find("NO-EZDXF"), std::string::npos) << report;
        EXPECT_TRUE(ok) << report;
        EXPECT_NE(report.find("widths 0.1 0.3 0.3"), std::string::npos) << report;
        // The single byte \xE9 comes back as the UTF-8 pair \xC3\xA9, followed by oblique 15 and
        // rotation 30 in degrees.
        EXPECT_NE(report.find("text 'Label ^ with % and \xC3\xA9' 15.0 30.0"), std::string::npos)
            << report;
        EXPECT_NE(report.find("arc 90.0"), std::string::npos) << report;
        EXPECT_NE(report.find("layer 5"), std::string::npos) << report;
        EXPECT_NE(report.find("block *U1 1"), std::string::npos) << report;
        if (release == 12) {
            EXPECT_NE(report.find("version AC1009"), std::string::npos) << report;
            EXPECT_NE(report.find("block *U2 1"), std::string::npos) << report;
            // The line break after TEXT makes this the complete list: in release 12 the hatch
            // stays an INSERT of *U2 and no HATCH appears.
            EXPECT_NE(report.find("types ARC CIRCLE INSERT LINE POLYLINE SOLID TEXT\n"),
                      std::string::npos) << report;
        } else {
            EXPECT_NE(report.find("version AC1015"), std::string::npos) << report;
            // The hatch is a HATCH entity; its block and INSERT are gone.
            EXPECT_EQ(report.find("block *U2"), std::string::npos) << report;
            // Pattern type 0 is user-defined; then come the double flag, one boundary path and two
            // pattern lines.
            EXPECT_NE(report.find("hatch _USER 0 1 1 2"), std::string::npos) << report;
            // INSERT remains in the list because *U1 is still inserted.
            EXPECT_NE(report.find("types ARC CIRCLE HATCH INSERT LINE POLYLINE SOLID TEXT\n"),
                      std::string::npos) << report;
        }
    }
}
