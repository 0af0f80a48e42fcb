/*
 * database_test.cpp - the packed records of the drawing: every kind of
 * value comes back bit for bit, handles by runs, and a drawing whose
 * chunks went to the spill file reads, changes and saves as one that kept
 * them in memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/ads.h"
#include "platform/drawing/database.h"
#include "platform/drawing/extents.h"
#include "platform/dxf/dxf.h"
#include "platform/session/session.h"

using namespace platform;

namespace {

bool sameGroup(const Group &a, const Group &b) {
    if (a.code != b.code || a.kind != b.kind) return false;
    switch (a.kind) {
    case GKind::Str: return a.s == b.s;
    case GKind::Real: return std::memcmp(&a.v[0], &b.v[0], 8) == 0;
    case GKind::Point: return std::memcmp(a.v, b.v, 24) == 0;
    default: return a.i == b.i;
    }
}

TEST(DrawingRecords, EveryValueComesBackBitForBit) {
    Drawing d;
    Group wide = intGroup(70, 5);
    wide.code = 9000;   // beyond what the short head holds
    Group negative = strGroup(d, 1, "minus");
    negative.code = -7;
    const std::vector<Group> g = {
        strGroup(d, 0, "LINE"),          strGroup(d, 8, "PEN_1"),
        pointGroup(10, 1.5, -2.25, 0),   pointGroup(11, 1e-300, 3, -0.0),
        pointGroup(12, 0, 0, 7.125),     realGroup(40, 0.0),
        realGroup(41, -0.0),             realGroup(42, 1.0 / 3),
        intGroup(62, -1),                intGroup(70, 32767),
        intGroup(90, -5000000000LL),     intGroup(91, 0),
        strGroup(d, 1, std::string(300, 'x')),
        wide,                            negative,
    };
    uint32_t rec = d.addRecord(g.data(), g.size(), Space::Block, 3);
    std::vector<Group> back = d.groupsOf(rec);
    ASSERT_EQ(back.size(), g.size());
    for (size_t i = 0; i < g.size(); i++) EXPECT_TRUE(sameGroup(back[i], g[i])) << "group " << i;
    EXPECT_EQ(d.groupCount(rec), g.size());
    EXPECT_EQ(d.ownerOf(rec), 3);
    EXPECT_EQ(d.typeName(rec), "LINE");
    EXPECT_TRUE(std::signbit(d.find(rec, 11)->v[2]));
    EXPECT_EQ(d.find(rec, 9000)->i, 5);
    EXPECT_EQ(d.str(d.find(rec, -7)->s), "minus");
    EXPECT_FALSE(d.find(rec, 13));
    EXPECT_EQ(d.intOf(rec, 90), -5000000000LL);

    // A change packs the record anew; the record keeps its handle and owner.
    uint64_t handle = d.handleOf(rec);
    std::vector<Group> two = {strGroup(d, 0, "LINE"), pointGroup(10, 9, 9, 9)};
    d.replaceGroups(rec, two.data(), two.size());
    EXPECT_EQ(d.groupCount(rec), 2u);
    EXPECT_EQ(d.find(rec, 10)->v[2], 9);
    EXPECT_EQ(d.handleOf(rec), handle);
    EXPECT_EQ(d.ownerOf(rec), 3);
}

TEST(DrawingRecords, HandlesGivenOrCountedAndRenumbered) {
    Drawing d;
    Group line = strGroup(d, 0, "LINE");
    d.nextHandle = 0x40;
    uint32_t a = d.addRecord(&line, 1, Space::Model, -1);          // 0x40
    uint32_t b = d.addRecord(&line, 1, Space::Model, -1);          // 0x41
    uint32_t c = d.addRecord(&line, 1, Space::Model, -1, 0x10);    // given, below
    uint32_t e = d.addRecord(&line, 1, Space::Model, -1, 0x500);   // given, above
    uint32_t f = d.addRecord(&line, 1, Space::Model, -1);          // counts on from 0x501
    EXPECT_EQ(d.handleOf(a), 0x40u);
    EXPECT_EQ(d.handleOf(b), 0x41u);
    EXPECT_EQ(d.handleOf(c), 0x10u);
    EXPECT_EQ(d.handleOf(e), 0x500u);
    EXPECT_EQ(d.handleOf(f), 0x501u);
    // Handles from 0x500 on get new ones from 0x42, in record order.
    EXPECT_EQ(d.renumberHandles(0x500, 0x42), 0x44u);
    EXPECT_EQ(d.handleOf(b), 0x41u);
    EXPECT_EQ(d.handleOf(c), 0x10u);
    EXPECT_EQ(d.handleOf(e), 0x42u);
    EXPECT_EQ(d.handleOf(f), 0x43u);
}

// Extents measured once are answered again while the drawing is the same,
// and walked anew after any change: an erase, a changed record, a new one.
TEST(DrawingRecords, RememberedExtentsLastUntilTheDrawingChanges) {
    Drawing d;
    auto line = [&](double x0, double x1) {
        Group g[] = {strGroup(d, 0, "LINE"), pointGroup(10, x0, 0, 0), pointGroup(11, x1, 1, 0)};
        d.modelSpace.push_back(d.addRecord(g, 3, Space::Model, -1));
        return d.modelSpace.back();
    };
    line(0, 1);
    uint32_t far = line(5, 10);
    EXPECT_EQ(modelSpaceExtents(d).hi[0], 10);
    Extents told;
    told.add(-3, -3, 0);
    told.add(3, 3, 0);
    rememberModelSpaceExtents(d, told);
    EXPECT_EQ(modelSpaceExtents(d).hi[0], 3);   // the walk was not repeated
    d.records[far].erased = true;
    EXPECT_EQ(modelSpaceExtents(d).hi[0], 1);
    d.records[far].erased = false;
    std::vector<Group> g = d.groupsOf(far);
    g[2].v[0] = 20;
    d.replaceGroups(far, g.data(), g.size());
    EXPECT_EQ(modelSpaceExtents(d).hi[0], 20);
    line(-7, 0);
    EXPECT_EQ(modelSpaceExtents(d).lo[0], -7);
}

// Interning gives one id per text, across the growth of its table:
// texts that differ in one byte anywhere, or only in length, stay apart.
TEST(DrawingRecords, InternedStringsKeepOneIdEach) {
    Drawing d;
    std::vector<std::string> texts = {"", "A", "a", "PEN_1", "PEN_10", std::string("x\0y", 3), std::string(8, 'q'),
                                      std::string(9, 'q'), std::string(16, 'q')};
    for (int i = 0; i < 5000; i++) texts.push_back("label " + std::to_string(i) + std::string((size_t)(i % 13), '.'));
    std::vector<uint32_t> ids;
    for (const std::string &t : texts) ids.push_back(d.intern(t));
    for (size_t i = 0; i < texts.size(); i++) {
        EXPECT_EQ(d.intern(texts[i]), ids[i]) << i;
        EXPECT_EQ(d.str(ids[i]), texts[i]) << i;
    }
    std::vector<uint32_t> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());   // no two texts share an id
}

// The digest that the remembered extents hang on sees every change to
// what the drawing holds, wherever in its arrays it is.
TEST(DrawingRecords, DigestSeesEveryChange) {
    Drawing d;
    for (int i = 0; i < 11; i++) {
        Group g[] = {strGroup(d, 0, "LINE"), pointGroup(10, i, 0, 0), pointGroup(11, i, 1, 0)};
        d.modelSpace.push_back(d.addRecord(g, 3, Space::Model, -1));
    }
    const uint64_t before = d.digest();
    EXPECT_EQ(d.digest(), before);
    const std::vector<std::pair<const char *, std::function<void(Drawing &)>>> changes = {
        {"erased", [](Drawing &x) { x.records[9].erased = true; }},
        {"sub-entity mark", [](Drawing &x) { x.records[2].subEntity = true; }},
        {"packed anew", [](Drawing &x) {
             std::vector<Group> g = x.groupsOf(6);
             x.replaceGroups(6, g.data(), g.size());
         }},
        {"model space order", [](Drawing &x) { std::swap(x.modelSpace[3], x.modelSpace[4]); }},
        {"model space last", [](Drawing &x) { x.modelSpace.pop_back(); }},
        {"next handle", [](Drawing &x) { x.nextHandle++; }},
        {"a block", [](Drawing &x) { x.blocks.emplace_back(); }},
    };
    for (const auto &c : changes) {
        Drawing &x = d;
        std::vector<Record> records = x.records;
        std::vector<uint32_t> ms = x.modelSpace;
        uint64_t next = x.nextHandle;
        size_t blocks = x.blocks.size();
        c.second(x);
        EXPECT_NE(x.digest(), before) << c.first;
        x.records = records;
        x.modelSpace = ms;
        x.nextHandle = next;
        x.blocks.resize(blocks);
        EXPECT_EQ(x.digest(), before) << c.first;   // the same drawing again
    }
}

// Enough LINEs for several chunks of the arena.
void makeLines(Drawing &d, int n) {
    for (int i = 0; i < n; i++) {
        Group g[] = {strGroup(d, 0, "LINE"), strGroup(d, 8, i % 2 ? "PEN_1" : "PEN_2"),
                     pointGroup(10, i / 1016.0, -i / 7.0, 0), pointGroup(11, i, i + 0.5, i % 3)};
        d.modelSpace.push_back(d.addRecord(g, 4, Space::Model, -1));
    }
}

TEST(DrawingSpill, SpilledDrawingReadsChangesAndSavesAsOneInMemory) {
    const int n = 120000;   // about 5 MB of packed records
    Drawing kept, spilled;
    kept.setSpillLimit(SIZE_MAX);
    spilled.setSpillLimit(0);
    for (Drawing *d : {&kept, &spilled}) {
        ensureDefaultTables(*d);
        makeLines(*d, n);
    }
    EXPECT_EQ(kept.spilledBytes(), 0u);
    EXPECT_GT(spilled.spilledBytes(), size_t(3) << 20);
    // Old records read back, in any order (the read-back cache holds few chunks).
    for (int i : {5, n - 1, 17, n / 2, 3, n / 3, 0, n - 2, n / 4, n / 5, 1}) {
        uint32_t r = spilled.modelSpace[(size_t)i];
        EXPECT_EQ(spilled.find(r, 11)->v[1], i + 0.5) << i;
        EXPECT_EQ(spilled.stringOf(r, 8), i % 2 ? "PEN_1" : "PEN_2");
    }
    // A change to an early record, and one erased.
    for (Drawing *d : {&kept, &spilled}) {
        uint32_t r = d->modelSpace[10];
        std::vector<Group> g = d->groupsOf(r);
        g[2].v[0] = 42;
        d->replaceGroups(r, g.data(), g.size());
        d->records[d->modelSpace[20]].erased = true;
    }
    std::string a, b, error;
    ASSERT_TRUE(writeDxf(kept, 12, HeaderValues(), a, error)) << error;
    ASSERT_TRUE(writeDxf(spilled, 12, HeaderValues(), b, error)) << error;
    EXPECT_NE(a.find("\n 10\n42.0\n"), std::string::npos);
    EXPECT_TRUE(a == b) << "the DXF of the spilled drawing differs";
}

// Through the host's operations on the session's drawing: entget, entmod,
// entdel and undo reach records that live in the spill file.
TEST(DrawingSpill, EntityOperationsReachSpilledRecords) {
    SessionOptions o;
    o.quiet = true;
    ASSERT_TRUE(startSession(o));
    drawing().setSpillLimit(0);
    ads_name first;
    for (int i = 0; i < 60000; i++) {
        ads_point p = {(double)i, 0, 0}, q = {(double)i, 1, 0};
        struct resbuf *rb = ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 10, p, 11, q, RTNONE);
        ASSERT_EQ(ads_entmake(rb), RTNORM);
        ads_relrb(rb);
        if (i == 0) {
            ASSERT_EQ(ads_entlast(first), RTNORM);
        }
    }
    ASSERT_GT(drawing().spilledBytes(), 0u);
    struct resbuf *rb = ads_entget(first);
    ASSERT_NE(rb, nullptr);
    for (struct resbuf *x = rb; x; x = x->rbnext)
        if (x->restype == 11) x->resval.rpoint[1] = 5;
    EXPECT_EQ(ads_entmod(rb), RTNORM);
    ads_relrb(rb);
    rb = ads_entget(first);
    ASSERT_NE(rb, nullptr);
    double y = 0;
    for (struct resbuf *x = rb; x; x = x->rbnext)
        if (x->restype == 11) y = x->resval.rpoint[1];
    ads_relrb(rb);
    EXPECT_EQ(y, 5);
    EXPECT_EQ(ads_entdel(first), RTNORM);
    EXPECT_EQ(ads_entget(first), nullptr);
    EXPECT_EQ(ads_entdel(first), RTNORM);   // erasing again brings it back
    EXPECT_NE((rb = ads_entget(first)), nullptr);
    ads_relrb(rb);
}

} // namespace
