/*
 * extents_test.cpp - ZOOM Extents, the EXTMIN/EXTMAX variables, the DXF
 * header's $EXTMIN/$EXTMAX and the preview's frame measure the same box.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "host/ads.h"
#include "platform/drawing/database.h"
#include "platform/drawing/extents.h"
#include "platform/dxf/dxf.h"
#include "platform/preview/preview.h"
#include "platform/session/session.h"

namespace {

// Group pairs of a release 12 file, one per line pair.
std::string dxf(std::initializer_list<const char *> pairs) {
    std::string s;
    for (const char *p : pairs) s += std::string(p) + "\n";
    return s;
}

// A drawing whose extremes are each set by a different kind of entity:
// left and top by a TEXT of the proportional STANDARD style (length
// 5 x 2 x 0.8), bottom and right by a TEXT of a monotxt style (4 cells
// of 1), and what lies between by a LINE, an ARC and an array INSERT.
// A LINE on the paper-space layout lies far away and must not count.
const std::string kDrawing =
    dxf({"0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "STYLE", "70", "1",
         "0", "STYLE", "2", "MONO", "70", "0", "40", "0.0", "41", "1.0", "50", "0.0", "71", "0",
         "42", "0.2", "3", "monotxt", "4", "", "0", "ENDTAB", "0", "ENDSEC",
         "0", "SECTION", "2", "BLOCKS", "0", "BLOCK", "8", "0", "2", "SQUARE", "70", "0",
         "10", "0.0", "20", "0.0", "30", "0.0", "3", "SQUARE", "1", "",
         "0", "LINE", "8", "0", "10", "0.0", "20", "0.0", "30", "0.0", "11", "1.0", "21", "1.0", "31", "0.0",
         "0", "ENDBLK", "8", "0", "0", "ENDSEC",
         "0", "SECTION", "2", "ENTITIES",
         "0", "LINE", "8", "0", "10", "0.0", "20", "0.0", "30", "0.0", "11", "10.0", "21", "5.0", "31", "0.0",
         "0", "ARC", "8", "0", "10", "20.0", "20", "0.0", "30", "0.0", "40", "3.0", "50", "0.0", "51", "90.0",
         "0", "TEXT", "8", "0", "10", "-10.0", "20", "8.0", "30", "0.0", "40", "2.0", "1", "ABCDE",
         "0", "TEXT", "8", "0", "10", "50.0", "20", "-6.0", "30", "0.0", "40", "1.0", "1", "MONO", "7", "MONO",
         "0", "INSERT", "8", "0", "2", "SQUARE", "10", "40.0", "20", "0.0", "30", "0.0", "41", "2.0", "42", "2.0",
         "70", "3", "71", "2", "44", "5.0", "45", "4.0",
         "0", "LINE", "8", "0", "67", "1", "10", "1000.0", "20", "1000.0", "30", "0.0",
         "11", "2000.0", "21", "2000.0", "31", "0.0",
         "0", "ENDSEC", "0", "EOF"});

const double kLo[2] = {-10, -6}, kHi[2] = {54, 10};

// The x, y of a header point variable ("$EXTMIN") of DXF text.
bool headerPoint(const std::string &text, const std::string &name, double xy[2]) {
    size_t at = text.find(name + "\n 10\n");
    if (at == std::string::npos) return false;
    at += name.size() + 5;
    size_t e1 = text.find('\n', at);
    size_t at2 = text.find(" 20\n", e1);
    if (e1 == std::string::npos || at2 != e1 + 1) return false;
    xy[0] = std::strtod(text.c_str() + at, nullptr);
    xy[1] = std::strtod(text.c_str() + at2 + 4, nullptr);
    return true;
}

} // namespace

TEST(Extents, ZoomHeaderVariablesDxfAndPreviewAgree) {
    char path[] = "/tmp/meravi-extents-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::ofstream(path) << kDrawing;
    platform::SessionOptions o;
    o.drawingIn = path;
    o.quiet = true;
    ASSERT_TRUE(platform::startSession(o));
    std::remove(path);

    // The EXTMIN and EXTMAX variables.
    struct resbuf rb;
    ASSERT_EQ(ads_getvar("EXTMIN", &rb), RTNORM);
    EXPECT_DOUBLE_EQ(rb.resval.rpoint[0], kLo[0]);
    EXPECT_DOUBLE_EQ(rb.resval.rpoint[1], kLo[1]);
    ASSERT_EQ(ads_getvar("EXTMAX", &rb), RTNORM);
    EXPECT_DOUBLE_EQ(rb.resval.rpoint[0], kHi[0]);
    EXPECT_DOUBLE_EQ(rb.resval.rpoint[1], kHi[1]);

    // ZOOM Extents centres the view on the box.
    ASSERT_EQ(ads_command(RTSTR, "ZOOM", RTSTR, "E", RTNONE), RTNORM);
    ASSERT_EQ(ads_getvar("VIEWCTR", &rb), RTNORM);
    EXPECT_DOUBLE_EQ(rb.resval.rpoint[0], (kLo[0] + kHi[0]) / 2);
    EXPECT_DOUBLE_EQ(rb.resval.rpoint[1], (kLo[1] + kHi[1]) / 2);

    // The DXF header, in both releases.
    for (int release : {12, 2000}) {
        std::string text, err;
        ASSERT_TRUE(platform::writeDxf(platform::drawing(), release, platform::HeaderValues(), text, err));
        double mn[2], mx[2];
        ASSERT_TRUE(headerPoint(text, "$EXTMIN", mn));
        ASSERT_TRUE(headerPoint(text, "$EXTMAX", mx));
        EXPECT_DOUBLE_EQ(mn[0], kLo[0]) << release;
        EXPECT_DOUBLE_EQ(mn[1], kLo[1]) << release;
        EXPECT_DOUBLE_EQ(mx[0], kHi[0]) << release;
        EXPECT_DOUBLE_EQ(mx[1], kHi[1]) << release;
    }

    // The preview's frame without margin: 64 x 16 at 10 points a unit.
    platform::PreviewOptions po;
    po.margin = 0;
    po.width = 640;
    platform::PreviewFrameBox f;
    std::string err;
    ASSERT_TRUE(platform::previewFrame(platform::drawing(), po, f, err)) << err;
    EXPECT_EQ(f.height, 160);
    EXPECT_NEAR(f.x0, kLo[0], 1e-9);
    EXPECT_NEAR(f.y0, kLo[1], 1e-9);
    EXPECT_NEAR(f.x1, kHi[0], 1e-9);
    EXPECT_NEAR(f.y1, kHi[1], 1e-9);
}

// A block's box is its own wherever it is first asked for: an INSERT met
// between a polyline's vertices (a file may hold one there) neither takes
// the polyline's state into the block nor ends the polyline, whose closing
// arc still counts.
TEST(Extents, ABlockFirstMetInsideAPolylineKeepsBothApart) {
    using namespace platform;
    Drawing d;
    auto add = [&](std::vector<Group> g, Space space, int32_t owner) {
        return d.addRecord(g.data(), g.size(), space, owner);
    };
    BlockDef b;
    b.name = "B";
    b.header = add({strGroup(d, 0, "BLOCK"), strGroup(d, 2, "B"), intGroup(70, 0), pointGroup(10, 0, 0, 0)},
                   Space::Block, 0);
    // The block begins with a vertex of no polyline of its own.
    for (double x : {1.0, 2.0})
        b.entities.push_back(add({strGroup(d, 0, "VERTEX"), pointGroup(10, x, 1, 0)}, Space::Block, 0));
    b.endblk = add({strGroup(d, 0, "ENDBLK")}, Space::Block, 0);
    d.blocks.push_back(b);
    d.blockByName["B"] = 0;
    auto model = [&](std::vector<Group> g) { d.modelSpace.push_back(add(g, Space::Model, -1)); };
    model({strGroup(d, 0, "POLYLINE"), intGroup(66, 1), intGroup(70, 1)});
    model({strGroup(d, 0, "VERTEX"), pointGroup(10, 0, 0, 0), realGroup(42, 1)});
    model({strGroup(d, 0, "INSERT"), strGroup(d, 2, "B"), pointGroup(10, 100, 100, 0)});
    model({strGroup(d, 0, "VERTEX"), pointGroup(10, 10, 0, 0), realGroup(42, 1)});
    model({strGroup(d, 0, "SEQEND")});
    Extents e = modelSpaceExtents(d);
    // Both arcs of the polyline: below from (0,0) to (10,0), above closing it.
    EXPECT_NEAR(e.lo[1], -5, 1e-9);
    EXPECT_NEAR(e.hi[1], 101, 1e-9);   // the block's vertices at y 1, placed at 100
    EXPECT_NEAR(e.lo[0], 0, 1e-9);
    EXPECT_NEAR(e.hi[0], 102, 1e-9);
    // The closing arc, from (10,0) back to (0,0) counter-clockwise, reaches
    // y 5: without the insert, both arcs make the whole box.
    d.modelSpace.erase(d.modelSpace.begin() + 2);
    Extents alone = modelSpaceExtents(d);
    EXPECT_NEAR(alone.hi[1], 5, 1e-9);
    EXPECT_NEAR(alone.lo[1], -5, 1e-9);
}
