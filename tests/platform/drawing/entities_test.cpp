/*
 * entities_test.cpp - ads_entmake's short way for the common entities
 * (LINE, VERTEX, POLYLINE, SEQEND, SOLID, TRACE, 3DFACE, POINT) against
 * its general way: the same
 * lists, made in two sessions, leave the same drawing behind (every
 * record's groups, string ids, handles, places and marks, model space,
 * blocks, tables) and get the same answers, refusals included.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "host/ads.h"
#include "platform/drawing/budget.h"
#include "platform/drawing/database.h"
#include "platform/drawing/entities.h"
#include "platform/session/session.h"

using namespace platform;

namespace {

// Everything the drawing holds, as text: string ids as well as their
// text, reals by their bits.
std::string dump(const Drawing &d) {
    std::string out;
    char buf[160];
    for (uint32_t rec = 0; rec < d.records.size(); rec++) {
        const Record &r = d.records[rec];
        std::snprintf(buf, sizeof buf, "#%u %s%s space %d owner %d handle %llx:", rec, r.erased ? "erased " : "",
                      r.subEntity ? "sub " : "", (int)r.space, d.ownerOf(rec), (unsigned long long)d.handleOf(rec));
        out += buf;
        for (const Group &g : d.groupsOf(rec)) {
            switch (g.kind) {
            case GKind::Str:
                std::snprintf(buf, sizeof buf, " %d='%s'@%u", g.code, d.str(g.s).c_str(), g.s);
                break;
            case GKind::Real: std::snprintf(buf, sizeof buf, " %d=%a", g.code, g.v[0]); break;
            case GKind::Point: std::snprintf(buf, sizeof buf, " %d=(%a,%a,%a)", g.code, g.v[0], g.v[1], g.v[2]); break;
            case GKind::Short: std::snprintf(buf, sizeof buf, " %d=s%lld", g.code, (long long)g.i); break;
            case GKind::Long: std::snprintf(buf, sizeof buf, " %d=l%lld", g.code, (long long)g.i); break;
            }
            out += buf;
        }
        out += "\n";
    }
    out += "model:";
    for (uint32_t rec : d.modelSpace) out += " " + std::to_string(rec);
    for (const BlockDef &b : d.blocks) {
        out += "\nblock " + b.name + " " + std::to_string(b.header) + " " + std::to_string(b.endblk) + ":";
        for (uint32_t rec : b.entities) out += " " + std::to_string(rec);
    }
    for (const Table &t : d.tables) {
        out += "\ntable " + t.name + ":";
        for (uint32_t rec : t.entries) out += " " + std::to_string(rec);
    }
    out += "\nnext handle " + std::to_string(d.nextHandle) + ", budget left " + std::to_string(budgetLeft()) +
           (drawingModified() ? ", modified" : "") + "\n";
    return out;
}

using Steps = std::function<void(std::vector<int> &answers)>;

// Plays the steps in a new session, the short way on or off; the answers
// of every entmake, then the drawing.
std::string play(const Steps &steps, bool shortcut, uint64_t budget = 0) {
    SessionOptions o;
    o.quiet = true;
    EXPECT_TRUE(startSession(o));
    if (budget) budgetStart(budget, true);
    setEntmakeShortcut(shortcut);
    std::vector<int> answers;
    steps(answers);
    setEntmakeShortcut(true);
    std::string out = "answers:";
    for (int a : answers) out += " " + std::to_string(a);
    return out + "\n" + dump(drawing());
}

void make(std::vector<int> &answers, struct resbuf *list) {
    ASSERT_NE(list, nullptr);
    answers.push_back(ads_entmake(list));
    ads_relrb(list);
}

ads_point p0 = {0, 0, 0}, p1 = {1.5, -2.25, 0}, p2 = {3, 4, 0.5};

TEST(EntmakeShortWay, MakesAndRefusesAsTheGeneralWay) {
    ads_point bad = {0, NAN, 0}, inf = {INFINITY, 0, 0};
    std::string longName(200, 'L');   // a budget unit more for its bytes
    const Steps steps = [&](std::vector<int> &a) {
        // Lines: a layer made, named again in other letters, the current
        // one, a linetype that exists, one that does not (its layer is
        // made all the same), a colour, numbers beside the points.
        make(a, ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 10, p0, 11, p1, RTNONE));
        make(a, ads_buildlist(RTDXF0, "line", 8, "pen_1", 10, p1, 11, p2, RTNONE));
        make(a, ads_buildlist(RTDXF0, "LINE", 10, p2, 11, p0, RTNONE));
        make(a, ads_buildlist(RTDXF0, "LINE", 6, "continuous", 8, "PEN_2", 10, p0, 11, p2, RTNONE));
        make(a, ads_buildlist(RTDXF0, "LINE", 8, "PEN_3", 6, "DASHED", 10, p0, 11, p2, RTNONE));
        make(a, ads_buildlist(RTDXF0, "LINE", 8, "PEN_3", 6, "ByLayer", 62, 5, 39, 2.0, 10, p0, 11, p2, RTNONE));
        make(a, ads_buildlist(RTDXF0, "LINE", 8, longName.c_str(), 10, p0, 11, p1, RTNONE));
        // Refusals: of the list, of the layer, of the colour.
        make(a, ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 10, p0, RTNONE));
        make(a, ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 10, p0, 11, bad, RTNONE));
        make(a, ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 39, (double)INFINITY, 10, p0, 11, p1, RTNONE));
        make(a, ads_buildlist(RTDXF0, "LINE", 8, "A<B", 10, p0, 11, p1, RTNONE));
        make(a, ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 62, 257, 10, p0, 11, p1, RTNONE));
        make(a, ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 8, "PEN_2", 10, p0, 11, p1, RTNONE));
        make(a, ads_buildlist(RTDXF0, "LINE", 0, "LINE", 10, p0, 11, p1, RTNONE));
        // A line with a text group and one beginning with a name: the
        // general way's.
        make(a, ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 1, "note", 10, p0, 11, p1, RTNONE));
        long name[2] = {1, 1};
        make(a, ads_buildlist(-1, name, RTDXF0, "LINE", 10, p0, 11, p1, RTNONE));
        // Vertices and ends without a polyline.
        make(a, ads_buildlist(RTDXF0, "VERTEX", 8, "PEN_1", 10, p0, RTNONE));
        make(a, ads_buildlist(RTDXF0, "SEQEND", RTNONE));
        // A polyline: 66 added, vertices on its layer or their own, one
        // refused, the end on the polyline's layer.
        make(a, ads_buildlist(RTDXF0, "POLYLINE", 40, 0.5, 41, 0.5, 70, 0, 8, "PEN_4", RTNONE));
        make(a, ads_buildlist(RTDXF0, "VERTEX", 10, p0, RTNONE));
        make(a, ads_buildlist(RTDXF0, "VERTEX", 10, p1, 8, "pen_4", 42, 0.25, RTNONE));
        make(a, ads_buildlist(RTDXF0, "VERTEX", 10, inf, 8, "PEN_4", RTNONE));
        make(a, ads_buildlist(RTDXF0, "VERTEX", 8, "PEN_4", RTNONE));
        make(a, ads_buildlist(RTDXF0, "VERTEX", 10, p2, 8, "PEN_5", RTNONE));
        make(a, ads_buildlist(RTDXF0, "SEQEND", RTNONE));
        // A polyline given up by a line, then one with a linetype first.
        make(a, ads_buildlist(RTDXF0, "POLYLINE", 66, 1, 8, "PEN_1", RTNONE));
        make(a, ads_buildlist(RTDXF0, "VERTEX", 10, p0, 8, "PEN_1", RTNONE));
        make(a, ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 10, p0, 11, p1, RTNONE));
        make(a, ads_buildlist(RTDXF0, "VERTEX", 10, p0, 8, "PEN_1", RTNONE));
        make(a, ads_buildlist(RTDXF0, "POLYLINE", 6, "CONTINUOUS", 8, "PEN_6", 66, 1, 70, 128, RTNONE));
        make(a, ads_buildlist(RTDXF0, "VERTEX", 10, p1, 8, "PEN_6", RTNONE));
        make(a, ads_buildlist(RTDXF0, "SEQEND", 8, "PEN_7", RTNONE));
        // Inside an anonymous block: lines and a polyline go into it.
        make(a, ads_buildlist(RTDXF0, "BLOCK", 2, "*U", 10, p0, 70, 1, RTNONE));
        make(a, ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 10, p0, 11, p1, RTNONE));
        make(a, ads_buildlist(RTDXF0, "POLYLINE", 8, "PEN_2", 66, 1, RTNONE));
        make(a, ads_buildlist(RTDXF0, "VERTEX", 10, p0, RTNONE));
        make(a, ads_buildlist(RTDXF0, "VERTEX", 10, p2, RTNONE));
        make(a, ads_buildlist(RTDXF0, "SEQEND", RTNONE));
        make(a, ads_buildlist(RTDXF0, "ENDBLK", RTNONE));
        make(a, ads_buildlist(RTDXF0, "LINE", 8, "PEN_2", 10, p2, 11, p1, RTNONE));
        // Solids and faces (the fourth corner is the third when not
        // given), traces, points; one of them gives up an open polyline.
        make(a, ads_buildlist(RTDXF0, "SOLID", 8, "RASTER", 10, p0, 11, p1, 12, p2, 62, 3, RTNONE));
        make(a, ads_buildlist(RTDXF0, "SOLID", 8, "RASTER", 10, p0, 11, p1, 12, p2, 13, p0, RTNONE));
        make(a, ads_buildlist(RTDXF0, "SOLID", 8, "RASTER", 10, p0, 11, p1, 13, p2, RTNONE));
        make(a, ads_buildlist(RTDXF0, "3DFACE", 12, p2, 10, p0, 11, p1, 12, p1, RTNONE));
        make(a, ads_buildlist(RTDXF0, "TRACE", 10, p0, 11, p1, 12, p2, RTNONE));
        make(a, ads_buildlist(RTDXF0, "TRACE", 10, p0, 11, p1, 12, p2, 13, p0, 8, "T", RTNONE));
        make(a, ads_buildlist(RTDXF0, "POLYLINE", 8, "PEN_1", RTNONE));
        make(a, ads_buildlist(RTDXF0, "VERTEX", 10, p0, RTNONE));
        make(a, ads_buildlist(RTDXF0, "POINT", 62, 0, 10, p1, RTNONE));
        make(a, ads_buildlist(RTDXF0, "SEQEND", RTNONE));
        make(a, ads_buildlist(RTDXF0, "POINT", 8, "PEN_1", RTNONE));
        // The longest lists the short way holds (no layer, so one is put
        // in; a POLYLINE's 66 and a SOLID's fourth corner added), and one
        // group more.
        make(a, ads_buildlist(RTDXF0, "POLYLINE", 40, 1.0, 41, 1.0, 70, 1, 71, 0, 72, 0, 73, 0, 74, 0, 75, 0,
                              39, 0.5, 62, 4, 10, p0, RTNONE));
        make(a, ads_buildlist(RTDXF0, "SEQEND", RTNONE));
        make(a, ads_buildlist(RTDXF0, "SOLID", 10, p0, 11, p1, 12, p2, 39, 1.0, 62, 1, 38, 0.0, 48, 2.0, 60, 0,
                              210, p2, 40, 1.0, 41, 1.0, RTNONE));
        make(a, ads_buildlist(RTDXF0, "SOLID", 10, p0, 11, p1, 12, p2, 39, 1.0, 62, 1, 38, 0.0, 48, 2.0, 60, 0,
                              210, p2, 40, 1.0, 41, 1.0, 42, 1.0, RTNONE));
    };
    std::string general = play(steps, false);
    std::string shortWay = play(steps, true);
    EXPECT_EQ(shortWay, general);
    // What both ways must say, as the host does.
    const std::string answers =
        "answers: 5100 5100 5100 5100 -5003 5100 5100 -5003 -5003 -5003 -5003 -5003 5100 -5003 5100 5100 "
        "-5003 -5003 5100 5100 5100 -5003 -5003 5100 5100 5100 5100 5100 -5003 5100 5100 5100 5100 5100 5100 "
        "5100 5100 5100 -5005 5100 5100 5100 -5003 5100 -5003 5100 5100 5100 5100 -5003 -5003 5100 5100 5100 5100\n";
    EXPECT_EQ(general.compare(0, answers.size(), answers), 0)
        << general;
    EXPECT_NE(general.find(" 8='PEN_1'@"), std::string::npos);
    EXPECT_EQ(general.find("pen_1'"), std::string::npos);   // kept as the layer spells it
    EXPECT_NE(general.find("table LAYER:"), std::string::npos);
}

// The budget refuses the same list on both ways, and long names cost the
// same units.
TEST(EntmakeShortWay, SpendsTheBudgetAsTheGeneralWay) {
    std::string longName(255, 'N');
    const Steps steps = [&](std::vector<int> &a) {
        for (int i = 0; i < 3; i++) make(a, ads_buildlist(RTDXF0, "LINE", 8, longName.c_str(), 10, p0, 11, p1, RTNONE));
        make(a, ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 10, p0, 11, p1, RTNONE));
    };
    std::string general = play(steps, false, 5);
    std::string shortWay = play(steps, true, 5);
    EXPECT_EQ(shortWay, general);
    EXPECT_NE(general.find("answers: 5100 5100 -5003 -5003"), std::string::npos) << general;
}

} // namespace

namespace {

int styleAndText() {
    char path[512];
    EXPECT_EQ(ads_findfile("ROMANS.SHX", path), RTNORM);
    EXPECT_EQ(ads_command(RTSTR, "._STYLE", RTSTR, "LABELS", RTSTR, path, RTREAL, 0.0, RTREAL, 1.0, RTREAL, 0.0,
                          RTSTR, "N", RTSTR, "N", RTSTR, "N", RTSTR, "N", RTNONE),
              RTNORM);
    std::vector<int> answers;
    make(answers, ads_buildlist(RTDXF0, "TEXT", 1, "a", 7, "labels", 10, p0, 40, 1.0, RTNONE));
    make(answers, ads_buildlist(RTDXF0, "TEXT", 1, "b", 7, "NOSUCH", 10, p0, 40, 1.0, RTNONE));
    EXPECT_EQ(answers, (std::vector<int>{RTNORM, RTREJ}));
    return RSRSLT;
}

// A text style once found is remembered; undoing the command that made
// it forgets it, and a text on it is refused again.
TEST(EntmakeStyles, TextOnAStyleTakenBackByUndoIsRefused) {
    SessionOptions o;
    o.quiet = true;
    o.scriptLines = {"LABELS", "U"};
    ASSERT_TRUE(startSession(o));
    ASSERT_EQ(ads_defun("C:LABELS", 0), RTNORM);
    ASSERT_EQ(ads_regfunc(styleAndText, 0), RTNORM);
    playInput();
    const Drawing &d = drawing();
    EXPECT_EQ(d.tableEntry("STYLE", "LABELS"), UINT32_MAX);
    std::vector<int> answers;
    make(answers, ads_buildlist(RTDXF0, "TEXT", 1, "c", 7, "labels", 10, p0, 40, 1.0, RTNONE));
    make(answers, ads_buildlist(RTDXF0, "TEXT", 1, "d", 7, "standard", 10, p0, 40, 1.0, RTNONE));
    EXPECT_EQ(answers, (std::vector<int>{RTREJ, RTNORM}));
    ASSERT_FALSE(d.modelSpace.empty());
    EXPECT_EQ(d.stringOf(d.modelSpace.back(), 7), "STANDARD");   // as the table spells it
}

} // namespace
