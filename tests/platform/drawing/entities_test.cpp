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

struct Played {
    std::vector<int> answers;   // of every entmake
    std::string text;           // the answers, then the drawing (dump)
};

// Plays the steps in a new session, the short way on or off.
Played play(const Steps &steps, bool shortcut, uint64_t budget = 0) {
    SessionOptions o;
    o.quiet = true;
    EXPECT_TRUE(startSession(o));
    if (budget) budgetStart(budget, true);
    setEntmakeShortcut(shortcut);
    Played p;
    steps(p.answers);
    setEntmakeShortcut(true);
    p.text = "answers:";
    for (int a : p.answers) p.text += " " + std::to_string(a);
    p.text += "\n" + dump(drawing());
    return p;
}

void make(std::vector<int> &answers, struct resbuf *list) {
    ASSERT_NE(list, nullptr);
    answers.push_back(ads_entmake(list));
    ads_relrb(list);
}

ads_point p0 = {0, 0, 0}, p1 = {1.5, -2.25, 0}, p2 = {3, 4, 0.5};

// One list given to ads_entmake, and what the host answers.
struct Step {
    const char *what;
    std::function<struct resbuf *()> list;
    int answer;
};

TEST(EntmakeShortWay, MakesAndRefusesAsTheGeneralWay) {
    ads_point bad = {0, NAN, 0}, inf = {INFINITY, 0, 0};
    std::string longName(200, 'L');   // a budget unit more for its bytes
    long name[2] = {1, 1};
    const Step table[] = {
        // Lines: a layer made, named again in other letters, the current
        // one, a linetype that exists, one that does not (its layer is
        // made all the same), a colour, numbers beside the points.
        {"a line on a new layer", [] { return ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 10, p0, 11, p1, RTNONE); },
         RTNORM},
        {"a line in small letters",
         [] { return ads_buildlist(RTDXF0, "line", 8, "pen_1", 10, p1, 11, p2, RTNONE); }, RTNORM},
        {"a line on the current layer", [] { return ads_buildlist(RTDXF0, "LINE", 10, p2, 11, p0, RTNONE); },
         RTNORM},
        {"a line with a linetype that exists",
         [] { return ads_buildlist(RTDXF0, "LINE", 6, "continuous", 8, "PEN_2", 10, p0, 11, p2, RTNONE); },
         RTNORM},
        {"a line with a linetype that does not exist",
         [] { return ads_buildlist(RTDXF0, "LINE", 8, "PEN_3", 6, "DASHED", 10, p0, 11, p2, RTNONE); }, RTREJ},
        {"a line with BYLAYER, a colour and a thickness",
         [] {
             return ads_buildlist(RTDXF0, "LINE", 8, "PEN_3", 6, "ByLayer", 62, 5, 39, 2.0, 10, p0, 11, p2, RTNONE);
         },
         RTNORM},
        {"a line on a long layer name",
         [&] { return ads_buildlist(RTDXF0, "LINE", 8, longName.c_str(), 10, p0, 11, p1, RTNONE); }, RTNORM},
        // Refusals: of the list, of the layer, of the colour.
        {"a line without its end", [] { return ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 10, p0, RTNONE); },
         RTREJ},
        {"a line with a point not a number",
         [&] { return ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 10, p0, 11, bad, RTNONE); }, RTREJ},
        {"a line with an infinite thickness",
         [] {
             return ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 39, (double)INFINITY, 10, p0, 11, p1, RTNONE);
         },
         RTREJ},
        {"a line on a layer name with <",
         [] { return ads_buildlist(RTDXF0, "LINE", 8, "A<B", 10, p0, 11, p1, RTNONE); }, RTREJ},
        {"a line of colour 257",
         [] { return ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 62, 257, 10, p0, 11, p1, RTNONE); }, RTREJ},
        {"a line naming two layers",
         [] { return ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 8, "PEN_2", 10, p0, 11, p1, RTNONE); }, RTNORM},
        {"a list of two types",
         [] { return ads_buildlist(RTDXF0, "LINE", 0, "LINE", 10, p0, 11, p1, RTNONE); }, RTREJ},
        // A line with a text group and one beginning with a name: the
        // general way's.
        {"a line with a text group",
         [] { return ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 1, "note", 10, p0, 11, p1, RTNONE); }, RTNORM},
        {"a line beginning with a name",
         [&] { return ads_buildlist(-1, name, RTDXF0, "LINE", 10, p0, 11, p1, RTNONE); }, RTNORM},
        // Vertices and ends without a polyline.
        {"a vertex without a polyline",
         [] { return ads_buildlist(RTDXF0, "VERTEX", 8, "PEN_1", 10, p0, RTNONE); }, RTREJ},
        {"an end without a polyline", [] { return ads_buildlist(RTDXF0, "SEQEND", RTNONE); }, RTREJ},
        // A polyline: 66 added, vertices on its layer or their own, one
        // refused, the end on the polyline's layer.
        {"a polyline without its 66",
         [] { return ads_buildlist(RTDXF0, "POLYLINE", 40, 0.5, 41, 0.5, 70, 0, 8, "PEN_4", RTNONE); }, RTNORM},
        {"a vertex without a layer", [] { return ads_buildlist(RTDXF0, "VERTEX", 10, p0, RTNONE); }, RTNORM},
        {"a vertex with a bulge",
         [] { return ads_buildlist(RTDXF0, "VERTEX", 10, p1, 8, "pen_4", 42, 0.25, RTNONE); }, RTNORM},
        {"a vertex at infinity",
         [&] { return ads_buildlist(RTDXF0, "VERTEX", 10, inf, 8, "PEN_4", RTNONE); }, RTREJ},
        {"a vertex without its point", [] { return ads_buildlist(RTDXF0, "VERTEX", 8, "PEN_4", RTNONE); }, RTREJ},
        {"a vertex on a layer of its own",
         [] { return ads_buildlist(RTDXF0, "VERTEX", 10, p2, 8, "PEN_5", RTNONE); }, RTNORM},
        {"the polyline's end", [] { return ads_buildlist(RTDXF0, "SEQEND", RTNONE); }, RTNORM},
        // A polyline given up by a line, then one with a linetype first.
        {"a polyline to be given up",
         [] { return ads_buildlist(RTDXF0, "POLYLINE", 66, 1, 8, "PEN_1", RTNONE); }, RTNORM},
        {"its vertex", [] { return ads_buildlist(RTDXF0, "VERTEX", 10, p0, 8, "PEN_1", RTNONE); }, RTNORM},
        {"a line that gives it up",
         [] { return ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 10, p0, 11, p1, RTNONE); }, RTNORM},
        {"a vertex after the line",
         [] { return ads_buildlist(RTDXF0, "VERTEX", 10, p0, 8, "PEN_1", RTNONE); }, RTREJ},
        {"a polyline with a linetype first",
         [] {
             return ads_buildlist(RTDXF0, "POLYLINE", 6, "CONTINUOUS", 8, "PEN_6", 66, 1, 70, 128, RTNONE);
         },
         RTNORM},
        {"its vertex on its layer",
         [] { return ads_buildlist(RTDXF0, "VERTEX", 10, p1, 8, "PEN_6", RTNONE); }, RTNORM},
        {"its end on another layer", [] { return ads_buildlist(RTDXF0, "SEQEND", 8, "PEN_7", RTNONE); }, RTNORM},
        // Inside an anonymous block: lines and a polyline go into it.
        {"an anonymous block",
         [] { return ads_buildlist(RTDXF0, "BLOCK", 2, "*U", 10, p0, 70, 1, RTNONE); }, RTNORM},
        {"a line in the block",
         [] { return ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 10, p0, 11, p1, RTNONE); }, RTNORM},
        {"a polyline in the block",
         [] { return ads_buildlist(RTDXF0, "POLYLINE", 8, "PEN_2", 66, 1, RTNONE); }, RTNORM},
        {"its first vertex", [] { return ads_buildlist(RTDXF0, "VERTEX", 10, p0, RTNONE); }, RTNORM},
        {"its second vertex", [] { return ads_buildlist(RTDXF0, "VERTEX", 10, p2, RTNONE); }, RTNORM},
        {"its end", [] { return ads_buildlist(RTDXF0, "SEQEND", RTNONE); }, RTNORM},
        {"the block's end, naming it", [] { return ads_buildlist(RTDXF0, "ENDBLK", RTNONE); }, RTKWORD},
        {"a line after the block",
         [] { return ads_buildlist(RTDXF0, "LINE", 8, "PEN_2", 10, p2, 11, p1, RTNONE); }, RTNORM},
        // Solids and faces (the fourth corner is the third when not
        // given), traces, points; one of them gives up an open polyline.
        {"a solid of three corners",
         [] {
             return ads_buildlist(RTDXF0, "SOLID", 8, "RASTER", 10, p0, 11, p1, 12, p2, 62, 3, RTNONE);
         },
         RTNORM},
        {"a solid of four corners",
         [] {
             return ads_buildlist(RTDXF0, "SOLID", 8, "RASTER", 10, p0, 11, p1, 12, p2, 13, p0, RTNONE);
         },
         RTNORM},
        {"a solid without its third corner",
         [] { return ads_buildlist(RTDXF0, "SOLID", 8, "RASTER", 10, p0, 11, p1, 13, p2, RTNONE); }, RTREJ},
        {"a face with its third corner twice",
         [] { return ads_buildlist(RTDXF0, "3DFACE", 12, p2, 10, p0, 11, p1, 12, p1, RTNONE); }, RTNORM},
        {"a trace without its fourth corner",
         [] { return ads_buildlist(RTDXF0, "TRACE", 10, p0, 11, p1, 12, p2, RTNONE); }, RTREJ},
        {"a trace of four corners",
         [] { return ads_buildlist(RTDXF0, "TRACE", 10, p0, 11, p1, 12, p2, 13, p0, 8, "T", RTNONE); }, RTNORM},
        {"a polyline a point gives up", [] { return ads_buildlist(RTDXF0, "POLYLINE", 8, "PEN_1", RTNONE); },
         RTNORM},
        {"its vertex", [] { return ads_buildlist(RTDXF0, "VERTEX", 10, p0, RTNONE); }, RTNORM},
        {"a point of colour 0", [] { return ads_buildlist(RTDXF0, "POINT", 62, 0, 10, p1, RTNONE); }, RTNORM},
        {"an end after the point", [] { return ads_buildlist(RTDXF0, "SEQEND", RTNONE); }, RTREJ},
        {"a point without its place", [] { return ads_buildlist(RTDXF0, "POINT", 8, "PEN_1", RTNONE); }, RTREJ},
        // The longest lists the short way holds (no layer, so one is put
        // in; a POLYLINE's 66 and a SOLID's fourth corner added), and one
        // group more.
        {"the longest polyline the short way holds",
         [] {
             return ads_buildlist(RTDXF0, "POLYLINE", 40, 1.0, 41, 1.0, 70, 1, 71, 0, 72, 0, 73, 0, 74, 0, 75, 0,
                                  39, 0.5, 62, 4, 10, p0, RTNONE);
         },
         RTNORM},
        {"its end", [] { return ads_buildlist(RTDXF0, "SEQEND", RTNONE); }, RTNORM},
        {"the longest solid the short way holds",
         [] {
             return ads_buildlist(RTDXF0, "SOLID", 10, p0, 11, p1, 12, p2, 39, 1.0, 62, 1, 38, 0.0, 48, 2.0, 60,
                                  0, 210, p2, 40, 1.0, 41, 1.0, RTNONE);
         },
         RTNORM},
        {"a solid of one group more",
         [] {
             return ads_buildlist(RTDXF0, "SOLID", 10, p0, 11, p1, 12, p2, 39, 1.0, 62, 1, 38, 0.0, 48, 2.0, 60,
                                  0, 210, p2, 40, 1.0, 41, 1.0, 42, 1.0, RTNONE);
         },
         RTNORM},
    };
    const Steps steps = [&](std::vector<int> &a) {
        for (const Step &s : table) make(a, s.list());
    };
    Played general = play(steps, false);
    Played shortWay = play(steps, true);
    // What both ways must say, as the host does.
    ASSERT_EQ(general.answers.size(), std::size(table));
    ASSERT_EQ(shortWay.answers.size(), std::size(table));
    for (size_t i = 0; i < std::size(table); i++) {
        EXPECT_EQ(general.answers[i], table[i].answer) << "the general way, step " << i + 1 << ": " << table[i].what;
        EXPECT_EQ(shortWay.answers[i], table[i].answer) << "the short way, step " << i + 1 << ": " << table[i].what;
    }
    EXPECT_EQ(shortWay.text, general.text);
    EXPECT_NE(general.text.find(" 8='PEN_1'@"), std::string::npos);
    EXPECT_EQ(general.text.find("pen_1'"), std::string::npos);   // kept as the layer spells it
    EXPECT_NE(general.text.find("table LAYER:"), std::string::npos);
}

// The budget refuses the same list on both ways, and long names cost the
// same units.
TEST(EntmakeShortWay, SpendsTheBudgetAsTheGeneralWay) {
    std::string longName(255, 'N');
    const Steps steps = [&](std::vector<int> &a) {
        for (int i = 0; i < 3; i++) make(a, ads_buildlist(RTDXF0, "LINE", 8, longName.c_str(), 10, p0, 11, p1, RTNONE));
        make(a, ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 10, p0, 11, p1, RTNONE));
    };
    Played general = play(steps, false, 5);
    Played shortWay = play(steps, true, 5);
    EXPECT_EQ(shortWay.text, general.text);
    EXPECT_EQ(general.answers, (std::vector<int>{RTNORM, RTNORM, RTREJ, RTREJ}));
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
