// The entity emitter: each record's groups in the order its comment
// gives, the POLYLINE flags, and the kept LINE and VERTEX lists following
// a change of layer, linetype or colour.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "dialogf/emit.h"
#include "host/ads.h"
#include "platform/drawing/database.h"
#include "tests/harness/session.h"

using platform::drawing;

namespace {

// The records made by fn, one line each: "TYPE code=value ...", tables
// left out (a new layer's entry).
std::string made(const std::function<void()> &fn) {
    // Whatever fn emits is found by its place: the records from this index on are its own, so
    // earlier cases in the same session don't show up in the result.
    size_t from = drawing().records.size();
    fn();
    const platform::Drawing &d = drawing();
    std::string out;
    char buf[96];
    for (size_t rec = from; rec < d.records.size(); ++rec) {
        if (d.records[rec].space == platform::Space::Table) continue;
        std::vector<platform::Group> gs = d.groupsOf((uint32_t)rec);
        // The first group holds the record's type as a string and is printed bare, so the loop
        // over code=value pairs starts at 1.
        out += d.str(gs[0].s);
        for (size_t i = 1; i < gs.size(); ++i) {
            const platform::Group &g = gs[i];
            switch (g.kind) {
            // A string too long for buf is cut, not overrun, so a very long name would show up
            // shortened in the text compared.
            case platform::GKind::Str: std::snprintf(buf, sizeof buf, " %d=%s", g.code, d.str(g.s).c_str()); break;
            // %g keeps six significant digits and drops trailing zeros: 0.5 prints as 0.5 and 2.0
            // as 2. Expected strings have to be written that way.
            case platform::GKind::Real: std::snprintf(buf, sizeof buf, " %d=%g", g.code, g.v[0]); break;
            case platform::GKind::Point:
                std::snprintf(buf, sizeof buf, " %d=%g,%g,%g", g.code, g.v[0], g.v[1], g.v[2]);
                break;
            default: std::snprintf(buf, sizeof buf, " %d=%lld", g.code, (long long)g.i); break;
            }
            out += buf;
        }
        out += "\n";
    }
    return out;
}

// No two points share an x or y, so swapped points change the text. P4 alone has a z other than 0,
// which shows that the third coordinate is carried through.
const ads_point P1 = {1, 2, 0}, P2 = {3, 4, 0}, P3 = {5, 6, 0}, P4 = {7, 8, 1};

}  // namespace

TEST(Emitter, RecordsHoldTheirGroupsInTheirCommentsOrder) {
    sessiontest::start({});
    // The wanted text also pins down which optional groups are left out. An empty linetype gives
    // no 6 and NO_COLOUR no 62, while colour 256 is written. Text with both alignment numbers 0
    // has neither 72 nor 73, but 0 and 2 write both.
    struct Case {
        const char *what;
        std::function<void()> emit;
        const char *want;
    } cases[] = {
        {"line", [] { emitLine(P1, P2, "A"); }, "LINE 8=A 10=1,2,0 11=3,4,0\n"},
        {"typed coloured line", [] { emitLine(P1, P2, "A", "CONTINUOUS", 3); },
         "LINE 8=A 6=CONTINUOUS 10=1,2,0 11=3,4,0 62=3\n"},
        {"polyline",
         [] {
             // Closed gives 1 and the linetype running on gives 128, hence 70=129. The one width
             // goes into both 40 and 41.
             emitPolylineHeader("A", "CONTINUOUS", true, true, 0.5);
             emitVertex(P1, "A");
             emitBulgeVertex(P2, 0.25, "A");
             emitSeqend("A");
         },
         "POLYLINE 40=0.5 41=0.5 66=1 70=129 8=A 6=CONTINUOUS\nVERTEX 10=1,2,0 8=A\n"
         "VERTEX 10=3,4,0 42=0.25 8=A\nSEQEND 8=A\n"},
        {"solid", [] { emitSolid(P1, P2, P3, P4, "A"); }, "SOLID 8=A 10=1,2,0 11=3,4,0 12=5,6,0 13=7,8,1\n"},
        {"solid, coloured", [] { emitSolid(P1, P2, P3, P4, "A", 256); },
         "SOLID 8=A 10=1,2,0 11=3,4,0 12=5,6,0 13=7,8,1 62=256\n"},
        {"arc", [] { emitArc(P1, 2, 0.5, 1.5, "A", "CONTINUOUS"); },
         "ARC 8=A 6=CONTINUOUS 10=1,2,0 40=2 50=0.5 51=1.5\n"},
        {"circle", [] { emitCircle(P1, 2, "A", ""); }, "CIRCLE 8=A 10=1,2,0 40=2\n"},
        {"text on its baseline",
         [] { emitText({"Hi", "STANDARD", "A", P1, P1, 2, 0.5, 0.25, 0.75, 0, 0, NO_COLOUR}); },
         "TEXT 1=Hi 7=STANDARD 8=A 10=1,2,0 11=1,2,0 40=2 50=0.5 51=0.25 41=0.75\n"},
        {"text aligned, coloured", [] { emitText({"Hi", "STANDARD", "A", P1, P2, 2, 0, 0, 1, 0, 2, 6}); },
         "TEXT 1=Hi 7=STANDARD 8=A 10=1,2,0 11=3,4,0 40=2 50=0 51=0 41=1 72=0 73=2 62=6\n"},
        {"block, inserted",
         [] {
             ASSERT_EQ(emitAnonymousBlock(P1), RTNORM);
             // The last line emitted before this had a linetype and colour 3, so neither 6 nor 62
             // may be left over from it.
             emitLine(P1, P2, "A");
             // RTKWORD says that the finished block's name is waiting. It has to be fetched with
             // ads_getinput before the insert can refer to it.
             ASSERT_EQ(emitEndblk(), RTKWORD);
             char name[134] = "";
             ads_getinput(name);
             ASSERT_STREQ(name, "*U1");
             emitInsert(name, "A", P3);
         },
         // (the host puts the definition's own records on layer 0)
         "BLOCK 8=0 2=*U1 10=1,2,0 70=1\nLINE 8=A 10=1,2,0 11=3,4,0\nENDBLK 8=0\nINSERT 2=*U1 8=A 10=5,6,0\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(made(c.emit), c.want) << c.what;
    // What ads_entmake answers comes back: a style that does not exist.
    EXPECT_EQ(emitText({"Hi", "NO_SUCH", "A", P1, P1, 2, 0, 0, 1, 0, 0, NO_COLOUR}), RTREJ);
    releaseEmitLists();
}

// The flag is 1 for closed plus 128 when a linetype is named and runs on, so closed DASHED gives 1
// + 128 = 129. Null and empty both count as no linetype.
TEST(Emitter, PolylineFlagsOf128OnlyWithANamedLinetype) {
    struct Case {
        bool closed;
        const char *linetype;
        bool runsOn;
        int want;
    } cases[] = {
        {false, nullptr, true, 0}, {false, "", true, 0},         {true, nullptr, true, 1},
        {false, "DASHED", false, 0}, {false, "DASHED", true, 128}, {true, "DASHED", true, 129},
    };
    for (const Case &c : cases)
        EXPECT_EQ(polylineFlags(c.closed, c.linetype, c.runsOn), c.want)
            << c.closed << " " << (c.linetype ? c.linetype : "null") << " " << c.runsOn;
}

TEST(Emitter, KeptListsFollowTheirLayerLinetypeAndColour) {
    sessiontest::start({});
    std::string lines = made([] {
        emitLine(P1, P2, "A");
        emitLine(P3, P4, "A");
        emitLine(P1, P2, "B");
        emitLine(P3, P4, "B", "CONTINUOUS");
        emitLine(P1, P2, "B", "CONTINUOUS");
        emitLine(P3, P4, "B", "CONTINUOUS", 3);
        emitLine(P1, P2, "B", "CONTINUOUS", 3);
        // Two changes in one call: the linetype goes away and the colour turns from 3 to 4.
        emitLine(P3, P4, "B", nullptr, 4);
        // Back to the plain form of the first line, so 6 and 62 must both be gone.
        emitLine(P1, P2, "A");
    });
    EXPECT_EQ(lines,
              "LINE 8=A 10=1,2,0 11=3,4,0\nLINE 8=A 10=5,6,0 11=7,8,1\nLINE 8=B 10=1,2,0 11=3,4,0\n"
              "LINE 8=B 6=CONTINUOUS 10=5,6,0 11=7,8,1\nLINE 8=B 6=CONTINUOUS 10=1,2,0 11=3,4,0\n"
              "LINE 8=B 6=CONTINUOUS 10=5,6,0 11=7,8,1 62=3\nLINE 8=B 6=CONTINUOUS 10=1,2,0 11=3,4,0 62=3\n"
              "LINE 8=B 10=5,6,0 11=7,8,1 62=4\nLINE 8=A 10=1,2,0 11=3,4,0\n");
    std::string vertices = made([] {
        // A width of 0 is still written as 40 and 41, whereas a null linetype leaves out group 6.
        emitPolylineHeader("A", nullptr, false, false, 0);
        emitVertex(P1, "A");
        emitVertex(P2, "A");
        // The layer changes for one vertex in the middle of the polyline and then returns, so the
        // kept list must follow it both ways.
        emitVertex(P3, "B");
        emitVertex(P4, "A");
        emitSeqend("A");
    });
    EXPECT_EQ(vertices,
              "POLYLINE 40=0 41=0 66=1 70=0 8=A\nVERTEX 10=1,2,0 8=A\nVERTEX 10=3,4,0 8=A\n"
              "VERTEX 10=5,6,0 8=B\nVERTEX 10=7,8,1 8=A\nSEQEND 8=A\n");
    releaseEmitLists();
}
