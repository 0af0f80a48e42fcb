/*
 * threads_test.cpp - a drawing saved with its walks shared among threads
 * is the file saved in one go, byte for byte, wherever the ranges fall:
 * inside a polyline whose bulges (into a vertex, or closing it) reach
 * furthest, among inserts, paper-space and erased entities, hatches, and
 * numbers that compare equal but are written differently (0 and -0).
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/drawing/database.h"
#include "platform/dxf/dxf.h"
#include "platform/session/save_target.h"
#include "platform/dxf/groups.h"
#include "tests/harness/files.h"
#include "tests/harness/records.h"

using namespace platform;
using harness::Rec;

namespace {

// The DXF text with the walks in one go, and with `threads` ranges (and
// ENTITIES of release 12 formatted in chunks of `chunk` records).
std::string saved(const Drawing &d, int release, unsigned threads, size_t chunk = 5) {
    WriterThreads keep = writerThreads;
    writerThreads.threads = threads;
    writerThreads.minRecords = threads > 1 ? 1 : SIZE_MAX;
    writerThreads.chunkRecords = chunk;
    std::string text, err;
    EXPECT_TRUE(writeDxf(d, release, headerValuesOf(d), text, err)) << err;
    writerThreads = keep;
    return text;
}

// pad small LINEs, then a polyline of ten vertices (closed or not) where
// only the vertex `bulgeAt` has a bulge, which reaches out of everything
// else, then some LINEs more.
void polylineDrawing(Drawing &d, int pad, bool closed, int bulgeAt) {
    ensureDefaultTables(d);
    for (int k = 0; k < pad; k++) Rec(d, "LINE").s(8, "0").p(10, k % 3, 1).p(11, 2, k % 2).model();
    Rec(d, "POLYLINE").s(8, "0").i(66, 1).p(10, 0, 0).i(70, closed ? 1 : 0).model();
    for (int v = 0; v < 10; v++) {
        Rec vx(d, "VERTEX");
        vx.s(8, "0").p(10, v, v % 2 ? 3 : 2);
        if (v == bulgeAt) vx.r(42, v == 9 ? -3.0 : 2.5);
        vx.model();
    }
    Rec(d, "SEQEND").s(8, "0").model();
    for (int k = 0; k < 7; k++) Rec(d, "LINE").s(8, "0").p(10, 1, 1).p(11, 2, 2).model();
}

} // namespace

TEST(DxfThreads, RangesInsideABulgingPolylineGiveTheSameFile) {
    struct Case {
        const char *what;
        bool closed;
        int bulgeAt;
    } cases[] = {
        {"an arc into a vertex", false, 4},
        {"an arc from the first vertex", false, 0},
        {"the arc that closes the polyline", true, 9},
        {"an arc of a closed polyline", true, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The pads move the range boundaries over every record of the polyline.
        for (int pad = 0; pad < 40; pad++) {
            SCOPED_TRACE(pad);
            Drawing d;
            polylineDrawing(d, pad, c.closed, c.bulgeAt);
            std::string one = saved(d, 12, 1);
            for (unsigned threads : {2u, 3u, 4u}) EXPECT_TRUE(saved(d, 12, threads) == one) << threads;
        }
    }
}

TEST(DxfThreads, EveryKindOfEntityGivesTheSameFile) {
    Drawing d;
    ensureDefaultTables(d);
    // A block of lines and its inserts, scaled and turned.
    {
        std::vector<Group> head = {strGroup(d, 0, "BLOCK"), strGroup(d, 8, "0"), strGroup(d, 2, "PART"),
                                   intGroup(70, 0), pointGroup(10, 0, 0, 0)};
        uint32_t h = d.addRecord(head.data(), head.size(), Space::Block, 0);
        BlockDef b;
        b.header = h;
        b.name = "PART";
        std::vector<Group> line = {strGroup(d, 0, "LINE"), strGroup(d, 8, "0"), pointGroup(10, 0, 0, 0),
                                   pointGroup(11, 4, 1, 0)};
        b.entities.push_back(d.addRecord(line.data(), line.size(), Space::Block, 0));
        std::vector<Group> end = {strGroup(d, 0, "ENDBLK"), strGroup(d, 8, "0")};
        b.endblk = d.addRecord(end.data(), end.size(), Space::Block, 0);
        d.blocks.push_back(b);
        d.blockByName["PART"] = 0;
    }
    // A solid hatch (a HATCH in release 2000, which covers its boundary)
    // first, at -0: the header's extents keep the first of equal numbers.
    {
        std::vector<Group> head = {strGroup(d, 0, "BLOCK"), strGroup(d, 8, "0"), strGroup(d, 2, "*X1"),
                                   intGroup(70, 1), pointGroup(10, 0, 0, 0)};
        BlockDef b;
        b.header = d.addRecord(head.data(), head.size(), Space::Block, 1);
        b.name = "*X1";
        std::vector<Group> line = {strGroup(d, 0, "LINE"), strGroup(d, 8, "0"), pointGroup(10, 0, 0, 0),
                                   pointGroup(11, 1, 1, 0)};
        b.entities.push_back(d.addRecord(line.data(), line.size(), Space::Block, 1));
        std::vector<Group> end = {strGroup(d, 0, "ENDBLK"), strGroup(d, 8, "0")};
        b.endblk = d.addRecord(end.data(), end.size(), Space::Block, 1);
        d.blocks.push_back(b);
        d.blockByName["*X1"] = 1;
        HatchInfo h;
        h.insert = Rec(d, "INSERT").s(8, "0").s(2, "*X1").p(10, 0, 0).model();
        h.block = 1;
        h.pattern = "SOLID";
        h.loops = {{{-0.0, -0.0}, {1, 0}, {1, 1}}};
        d.hatches.push_back(h);
    }
    for (int k = 0; k < 300; k++) {
        std::string layer = "L" + std::to_string(k % 11);
        switch (k % 10) {
        case 0: Rec(d, "LINE").s(8, layer).p(10, k * 0.01, 0.0).p(11, 1, 2).model(); break;
        case 1: Rec(d, "CIRCLE").s(8, layer).p(10, k, -k).r(40, 0.5).model(); break;
        case 2: Rec(d, "ARC").s(8, layer).p(10, k, 1).r(40, 2).r(50, 0.3).r(51, 2.5).model(); break;
        case 3:
            Rec(d, "TEXT").s(8, layer).p(10, 3, k).r(40, 0.2).s(1, "label").r(50, 0.7).model();
            break;
        case 4:
            Rec(d, "INSERT").s(8, layer).s(2, "PART").p(10, k, 5).r(41, 2).r(50, 1.1).model();
            break;
        case 5: {
            // Paper space and erased entities cover nothing of model space.
            Rec(d, "LINE").s(8, layer).i(67, 1).p(10, 1e6, 1e6).p(11, -1e6, 0).model();
            uint32_t gone = Rec(d, "LINE").s(8, "GONE").p(10, -1e7, 0).p(11, 0, 1e7).model();
            d.records[gone].erased = true;
            break;
        }
        case 6: {
            // Vertices and SEQEND without a layer: they inherit the polyline's.
            Rec(d, "POLYLINE").s(8, layer).i(66, 1).p(10, 0, 0).i(70, k % 4 == 0).model();
            for (int v = 0; v < 25; v++) {
                Rec vx(d, "VERTEX");
                if (v % 2) vx.s(8, layer);
                vx.p(10, v + k, v % 3);
                if (v % 4 == 1) vx.r(42, 0.3 + k * 0.001);
                vx.model();
            }
            Rec(d, "SEQEND").model();
            break;
        }
        case 9:
            if (k % 20 == 9) {
                // Numbered by release 12 from the handles after the file's own.
                Rec(d, "LWPOLYLINE").s(8, layer).i(90, 3).i(70, 1).p(10, k, 1).p(10, k + 1, 2).p(10, k, 3).model();
            } else {
                Rec(d, "INSERT").s(8, layer).s(2, "PART").i(66, 1).p(10, k, 2).model();
                Rec(d, "ATTRIB").p(10, k, 2).r(40, 0.3).s(1, "v").s(2, "TAG").i(70, 0).model();
                Rec(d, "ATTRIB").s(8, "OWN").p(10, k, 3).r(40, 0.3).s(1, "w").s(2, "TAG2").i(70, 0).model();
                Rec(d, "SEQEND").model();
            }
            break;
        case 7:
            Rec(d, "LINE").s(8, layer).p(10, 0.0, 0.0).p(11, 2, 2).s(1001, "APP" + std::to_string(k % 3))
                .s(1000, "x").model();
            break;
        case 8: Rec(d, "SOLID").s(8, layer).p(10, 0, 0).p(11, 1, 0).p(12, 0, 1).p(13, 1, 1).model(); break;
        default: break;
        }
    }
    for (int release : {12, 2000}) {
        SCOPED_TRACE(release);
        std::string one = saved(d, release, 1);
        EXPECT_NE(one.find(release == 12 ? "$EXTMIN\n 10\n0.0\n" : "$EXTMIN\n 10\n-0.0\n"), std::string::npos);
        for (unsigned threads = 2; threads <= 9; threads++)
            for (size_t chunk : {1u, 2u, 3u, 7u, 64u, 100000u})
                EXPECT_TRUE(saved(d, release, threads, chunk) == one) << threads << " " << chunk;
    }
}

// Without POLYLINE and INSERT records release 2000 is formatted in
// chunks too: owners, paper space, stray sequence records, LWPOLYLINEs.
TEST(DxfThreads, PlainEntitiesOfBothReleasesGiveTheSameFile) {
    Drawing d;
    ensureDefaultTables(d);
    for (int k = 0; k < 200; k++) {
        std::string layer = "P" + std::to_string(k % 5);
        switch (k % 8) {
        case 0: Rec(d, "LINE").s(8, layer).p(10, k, 0.5).p(11, -k, 2).model(); break;
        case 1: Rec(d, "LINE").s(8, layer).i(67, 1).p(10, k, 1).p(11, 0, k).model(); break;
        case 2: Rec(d, "CIRCLE").s(8, layer).p(10, k, k).r(40, 1.5).model(); break;
        case 3: Rec(d, "TEXT").s(8, layer).p(10, k, 1).r(40, 0.2).s(1, "t^x").model(); break;
        case 4:
            Rec(d, "LWPOLYLINE").s(8, layer).i(90, 2).i(70, 0).p(10, k, 1).p(10, k + 1, 2).model();
            break;
        case 5: Rec(d, "VERTEX").p(10, k, 3).model(); break;   // a stray one
        case 6: Rec(d, "SEQEND").s(8, layer).model(); break;
        default: Rec(d, "POINT").s(8, layer).p(10, k, -k).s(1001, "ACAD").s(1000, "x").model(); break;
        }
    }
    for (int release : {12, 2000}) {
        SCOPED_TRACE(release);
        std::string one = saved(d, release, 1);
        for (unsigned threads = 2; threads <= 5; threads++)
            for (size_t chunk : {1u, 3u, 64u})
                EXPECT_TRUE(saved(d, release, threads, chunk) == one) << threads << " " << chunk;
    }
}

TEST(DxfThreads, AFailedWriteEndsTheSaveAsAnError) {
    Drawing d;
    ensureDefaultTables(d);
    for (int k = 0; k < 40000; k++) Rec(d, "LINE").s(8, "0").p(10, k, k * 0.5).p(11, k + 0.25, -k).model();
    std::string dir = harness::tempFolder("threads");
    ASSERT_FALSE(dir.empty());
    // The disk runs full after a megabyte.
    static int64_t written;
    written = 0;
    dxf::OutSystem keep = dxf::outSystem;
    dxf::outSystem.write = [](int fd, const void *p, size_t n) -> ssize_t {
        if (written + (int64_t)n > (1 << 20)) {
            errno = ENOSPC;
            return -1;
        }
        written += (int64_t)n;
        return ::write(fd, p, n);
    };
    WriterThreads keepThreads = writerThreads;
    writerThreads.threads = 4;
    writerThreads.minRecords = 1;
    writerThreads.chunkRecords = 64;
    std::string err;
    bool saved = saveDxf(d, dir + "/full.dxf", 12, err);
    dxf::outSystem = keep;
    writerThreads = keepThreads;
    EXPECT_FALSE(saved);
    EXPECT_EQ(err, std::strerror(ENOSPC));
    EXPECT_TRUE(std::filesystem::is_empty(dir));   // no half file, no temporary one
}
