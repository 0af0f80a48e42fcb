// The stand-in host's core: sessions driven in-process, the script
// language, entity lists, system variables, the command line.  The host
// commands (LAYER, STYLE, COLOR, ZOOM, UNDO) are tested in
// tests/platform/commands/commands_test.cpp.
//
// The pattern for end-to-end tests of any part: start a session with the
// input as script lines, register the functions the program would register
// at load, play the input, then look at the drawing and the transcript.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/ads.h"
#include "platform/session/command_line.h"
#include "platform/drawing/database.h"
#include "platform/session/session.h"
#include "tests/harness/files.h"
#include "tests/harness/session.h"

using platform::drawing;
using platform::transcript;

using sessiontest::lineCommand;
using sessiontest::make;
using sessiontest::registerTest;
using sessiontest::start;
using sessiontest::trace;

// The command is registered after start and before playInput, because playInput runs the script
// line TEST and the function has to be known by then.
TEST(CoreSession, RegisteredCommandRunsFromTheCommandPrompt) {
    start({"TEST"});
    registerTest("C:TEST", lineCommand);
    EXPECT_EQ(platform::playInput(), 0);
    EXPECT_EQ(trace(), "LINE PEN_1 0,0 1,1\n");
    // The layer was made as the host makes a new layer.
    uint32_t layer = drawing().tableEntry("LAYER", "PEN_1");
    // UINT32_MAX is the answer for a name that is not in the table. The test stops here, as the
    // calls below would use that value as an entry.
    ASSERT_NE(layer, UINT32_MAX);
    // These are DXF group codes: 62 is the colour, where 7 is white, and 6 is the linetype name.
    EXPECT_EQ(drawing().intOf(layer, 62), 7);
    EXPECT_EQ(drawing().stringOf(layer, 6), "CONTINUOUS");
    EXPECT_NE(transcript().find("Command: TEST\n"), std::string::npos) << transcript();
}

TEST(CoreSession, UnknownCommandFailsTheSession) {
    start({"NOSUCH"});
    // playInput returns the session's exit status, so a script that names a command nobody
    // registered ends with 1 and not 0.
    EXPECT_EQ(platform::playInput(), 1);
    EXPECT_NE(transcript().find("Unknown command \"NOSUCH\""), std::string::npos);
}

TEST(CoreSession, NewDrawingHasTheDefaultTables) {
    start({});
    const platform::Drawing &d = drawing();
    EXPECT_NE(d.tableEntry("LTYPE", "CONTINUOUS"), UINT32_MAX);
    EXPECT_NE(d.tableEntry("STYLE", "STANDARD"), UINT32_MAX);
    // The entry is found by its name in lower case as well, so table names are compared without
    // regard to case. Group 3 of a STYLE entry is its font file.
    EXPECT_EQ(d.stringOf(d.tableEntry("STYLE", "standard"), 3), "txt");
    EXPECT_NE(d.tableEntry("VPORT", "*ACTIVE"), UINT32_MAX);
    EXPECT_NE(d.tableEntry("APPID", "ACAD"), UINT32_MAX);
    EXPECT_EQ(d.intOf(d.tableEntry("LAYER", "0"), 62), 7);
}

// ---- input -----------------------------------------------------------------

static std::vector<std::string> answers;
// Asks six times and keeps each answer. With cronly 0 a blank ends the answer; with 1, the third
// call, blanks belong to it. A status other than RTNORM is kept in angle brackets, so that it
// can't be mistaken for a typed text. The buffer has room for 132 characters and the closing null.
static int askStrings() {
    char buf[133];
    answers.clear();
    for (int cronly : {0, 0, 1, 0, 0, 0}) {
        int st = ads_getstring(cronly, "\nText: ", buf);
        answers.push_back(st == RTNORM ? std::string(buf) : "<" + std::to_string(st) + ">");
    }
    return RSRSLT;
}

TEST(CoreInput, ScriptTokensFollowTheHostConvention) {
    // ASK starts the command and the comment line is skipped. The third line serves three calls:
    // "one" ends at the blank, the quotes hold "two words" together although cronly is 0, and the
    // third call takes what is left. The empty line is an empty answer, "last" is the fifth, and
    // the sixth call finds the script used up and gets RTCAN, which is -5002.
    start({"ASK", "; a comment gives nothing", "one \"two words\" rest of the line", "", "last"});
    registerTest("C:ASK", askStrings);
    platform::playInput();
    std::vector<std::string> want = {"one", "two words", "rest of the line", "", "last", "<-5002>"};
    EXPECT_EQ(answers, want);
    // Prompts and answers are echoed as a person sees them.
    EXPECT_NE(transcript().find("Text: one\nText: two words\nText: rest of the line\n"), std::string::npos)
        << transcript();
}

static std::vector<int> statuses;
static double realAnswer;
static ads_point pointAnswer;
// Collects the status of four prompts, one for each way a prompt can end in the test below. The
// last call writes to realAnswer again, so the value checked afterwards also shows that a
// cancelled prompt leaves the caller's variable as it was.
static int askNumbers() {
    statuses.clear();
    statuses.push_back(ads_getreal("\nScale: ", &realAnswer));
    statuses.push_back(ads_getpoint(nullptr, "\nPoint: ", pointAnswer));
    ads_point p;
    statuses.push_back(ads_getpoint(nullptr, "\nPoint: ", p));   // empty answer
    statuses.push_back(ads_getreal("\nScale: ", &realAnswer)); // cancelled
    return RSRSLT;
}

TEST(CoreInput, NumbersPointsEnterAndCancel) {
    // The first ads_getreal uses both words of "abc 2.5": it refuses the first and takes the
    // second without returning in between. The pick answers the first point, the empty line gives
    // RTNONE for the second, and the cancel directive gives RTCAN.
    start({"ASK", "abc 2.5", "> pick 3,4", "", "> cancel"});
    registerTest("C:ASK", askNumbers);
    platform::playInput();
    std::vector<int> want = {RTNORM, RTNORM, RTNONE, RTCAN};
    EXPECT_EQ(statuses, want);
    EXPECT_EQ(realAnswer, 2.5);   // "abc" was refused and asked again
    EXPECT_EQ(pointAnswer[0], 3);
    EXPECT_EQ(pointAnswer[1], 4);
    EXPECT_NE(transcript().find("Requires numeric value."), std::string::npos);
}

static int breakAt;
// Polls for a user break at most ten times and notes the number of the first poll that reports
// one. breakAt stays 0 if none does, so a break that never fires can't pass for an early one.
static int pollBreaks() {
    breakAt = 0;
    for (int i = 1; i <= 10; i++)
        if (ads_usrbrk()) {
            breakAt = i;
            break;
        }
    return RSRSLT;
}

TEST(CoreInput, BreakFiresAtTheNthPollAndSessionDirectivesApply) {
    // The directives stand after POLL, yet the break has to be armed before the command's first
    // poll, or the count would not come out as 4. The ucs directive takes an origin and a rotation
    // in degrees, so 90 is read back as pi/2 radians.
    start({"POLL", "> break 4", "> set CMDDIA 0", "> ucs 10,20 90"});
    registerTest("C:POLL", pollBreaks);
    platform::playInput();
    EXPECT_EQ(breakAt, 4);
    EXPECT_EQ(platform::sysShort("CMDDIA"), 0);
    EXPECT_EQ(platform::currentUcs().origin[0], 10);
    EXPECT_NEAR(platform::currentUcs().angle, M_PI / 2, 1e-12);
}

TEST(CoreInput, BadDirectiveIsReported) {
    // Both lines are wrong on purpose: the second is reported too, so a bad directive fails the
    // session without stopping the play. Script lines are counted from 1.
    start({"> pick nowhere", "> set NOSUCHVAR 1"});
    EXPECT_EQ(platform::playInput(), 1);
    EXPECT_NE(transcript().find("Script line 1"), std::string::npos);
    EXPECT_NE(transcript().find("Script line 2"), std::string::npos);
}

// ---- entities ----------------------------------------------------------------

TEST(CoreEntities, EntmakeRefusesWhatTheHostRefuses) {
    start({});
    ads_point p = {0, 0, 0}, q = {1, 0, 0};
    ads_point bad = {NAN, 0, 0};
    // Each case pairs an entity list with the status entmake must give for it. The accepted cases
    // show up in the trace in this order, and the SOLID has to stay last, because ads_entlast
    // below reads it back.
    struct Case {
        const char *what;
        struct resbuf *list;
        int want;
    } cases[] = {
        {"line", ads_buildlist(RTDXF0, "line", 8, "A", 10, p, 11, q, RTNONE), RTNORM},
        {"line without end", ads_buildlist(RTDXF0, "LINE", 10, p, RTNONE), RTREJ},
        {"not finite", ads_buildlist(RTDXF0, "LINE", 10, p, 11, bad, RTNONE), RTREJ},
        {"unknown type", ads_buildlist(RTDXF0, "WIDGET", 10, p, RTNONE), RTREJ},
        {"circle", ads_buildlist(RTDXF0, "CIRCLE", 10, p, 40, 2.0, RTNONE), RTNORM},
        {"circle radius 0", ads_buildlist(RTDXF0, "CIRCLE", 10, p, 40, 0.0, RTNONE), RTREJ},
        {"arc without angles", ads_buildlist(RTDXF0, "ARC", 10, p, 40, 1.0, RTNONE), RTREJ},
        {"text", ads_buildlist(RTDXF0, "TEXT", 10, p, 40, 1.0, 1, "hi", RTNONE), RTNORM},
        {"text, missing style", ads_buildlist(RTDXF0, "TEXT", 7, "NOPE", 10, p, 40, 1.0, 1, "hi", RTNONE), RTREJ},
        {"vertex alone", ads_buildlist(RTDXF0, "VERTEX", 10, p, RTNONE), RTREJ},
        {"seqend alone", ads_buildlist(RTDXF0, "SEQEND", RTNONE), RTREJ},
        {"insert of no block", ads_buildlist(RTDXF0, "INSERT", 2, "NOBLOCK", 10, p, RTNONE), RTREJ},
        {"bad layer name", ads_buildlist(RTDXF0, "POINT", 8, "A<B", 10, p, RTNONE), RTREJ},
        {"colour 300", ads_buildlist(RTDXF0, "POINT", 62, 300, 10, p, RTNONE), RTREJ},
        {"solid with 3 corners", ads_buildlist(RTDXF0, "SOLID", 10, p, 11, q, 12, q, RTNONE), RTNORM},
    };
    for (Case &c : cases) {
        // A null list means that ads_buildlist did not know one of the codes. Checking it first
        // keeps such a slip in the table from looking like a refusal by entmake.
        ASSERT_NE(c.list, nullptr) << c.what;
        EXPECT_EQ(make(c.list), c.want) << c.what;
    }
    // SOLID's fourth corner is its third, as the host keeps it.
    ads_name last;
    ASSERT_EQ(ads_entlast(last), RTNORM);
    struct resbuf *got = ads_entget(last);
    // Stays false if the list has no group 13 at all, so a missing corner fails the test just as a
    // wrong one does. The third corner is q, hence the x of 1.
    bool have13 = false;
    for (struct resbuf *rb = got; rb; rb = rb->rbnext)
        if (rb->restype == 13) have13 = rb->resval.rpoint[0] == 1;
    EXPECT_TRUE(have13);
    // The list from ads_entget belongs to the caller, who has to release it with ads_relrb.
    ads_relrb(got);
    // A text with no layer is on the current one.
    EXPECT_EQ(trace(), "LINE A 0,0 1,0\nCIRCLE 0 0,0\nTEXT 0 0,0\nSOLID 0 0,0 1,0\n");
}

TEST(CoreEntities, EntgetGivesBackWhatWasMadeWithNameAndHandleFirst) {
    start({});
    ads_point p = {1, 2, 3}, q = {4, 5, 6};
    ASSERT_EQ(make(ads_buildlist(RTDXF0, "LINE", 8, "L1", 62, 3, 10, p, 11, q, RTNONE)), RTNORM);
    ads_name e;
    ASSERT_EQ(ads_entlast(e), RTNORM);
    struct resbuf *rb = ads_entget(e);
    ASSERT_NE(rb, nullptr);
    std::vector<int> codes;
    for (struct resbuf *x = rb; x; x = x->rbnext) codes.push_back(x->restype);
    // Group -1 is the entity name and 5 the handle, both added by the host. The other groups keep
    // the order in which they were given.
    std::vector<int> want = {-1, 0, 5, 8, 62, 10, 11};
    EXPECT_EQ(codes, want);
    EXPECT_EQ(rb->resval.rlname[0], e[0]);
    EXPECT_STREQ(rb->rbnext->resval.rstring, "LINE");
    // Four links from the name lead past the type, the handle and the layer to group 62.
    EXPECT_EQ(rb->rbnext->rbnext->rbnext->rbnext->resval.rint, 3);
    ads_relrb(rb);
}

TEST(CoreEntities, PolylineIsOneComplexEntity) {
    start({});
    ads_point p = {0, 0, 0}, q = {1, 0, 0}, r = {1, 1, 0};
    // Group 66 set to 1 says that vertices follow. The header and the vertices are then held back
    // until a SEQEND completes the entity.
    ASSERT_EQ(make(ads_buildlist(RTDXF0, "POLYLINE", 8, "P", 66, 1, 70, 0, RTNONE)), RTNORM);
    // The braces list the three arrays as pointers to their first elements, which is how
    // ads_buildlist takes a point.
    for (ads_real *v : {p, q, r}) ASSERT_EQ(make(ads_buildlist(RTDXF0, "VERTEX", 10, v, 8, "P", RTNONE)), RTNORM);
    ads_name none;
    EXPECT_NE(ads_entlast(none), RTNORM);   // nothing is in the drawing before the SEQEND
    ASSERT_EQ(make(ads_buildlist(RTDXF0, "SEQEND", RTNONE)), RTNORM);
    // The SEQEND was given without a layer and is still listed on P, the layer of its polyline.
    EXPECT_EQ(trace(), "POLYLINE P\nVERTEX P 0,0\nVERTEX P 1,0\nVERTEX P 1,1\nSEQEND P\n");

    // entlast is the header; closing it through entmod of group 70 works.
    ads_name pl;
    ASSERT_EQ(ads_entlast(pl), RTNORM);
    // The list is changed in place and handed back. Its group -1 tells ads_entmod which entity to
    // change, so that group must stay in the list.
    struct resbuf *list = ads_entget(pl);
    for (struct resbuf *x = list; x; x = x->rbnext)
        if (x->restype == 70) x->resval.rint = 1;
    EXPECT_EQ(ads_entmod(list), RTNORM);
    ads_relrb(list);
    // The first word of an entity name is the entity's index in the drawing plus one, so one is
    // taken off before asking the drawing directly. In group 70 of a polyline the value 1 means
    // closed.
    EXPECT_EQ(drawing().intOf((uint32_t)pl[0] - 1, 70), 1);

    // entdel takes the vertices along.
    EXPECT_EQ(ads_entdel(pl), RTNORM);
    EXPECT_EQ(trace(), "");
    EXPECT_NE(ads_entlast(none), RTNORM);
}

TEST(CoreEntities, AnonymousBlockIsNamedAtItsEnd) {
    start({});
    ads_point base = {0, 0, 0}, p = {1, 1, 0};
    // A name starting with *U together with the value 1 in group 70 asks for an anonymous block.
    // The number is not chosen until the block ends.
    ASSERT_EQ(make(ads_buildlist(RTDXF0, "BLOCK", 2, "*U", 10, base, 70, 1, RTNONE)), RTNORM);
    ASSERT_EQ(make(ads_buildlist(RTDXF0, "POINT", 10, p, RTNONE)), RTNORM);
    // RTKWORD in place of RTNORM says that a name is waiting to be fetched with ads_getinput. The
    // INSERT further down needs that name, since the caller could not know the number.
    ASSERT_EQ(make(ads_buildlist(RTDXF0, "ENDBLK", RTNONE)), RTKWORD);
    char name[133];
    ASSERT_EQ(ads_getinput(name), RTNORM);
    EXPECT_STREQ(name, "*U1");
    EXPECT_EQ(trace(), "");   // the point is inside the block
    ASSERT_EQ(make(ads_buildlist(RTDXF0, "INSERT", 2, name, 10, p, RTNONE)), RTNORM);
    EXPECT_EQ(trace(), "INSERT 0 1,1\n");
    struct resbuf *tb = ads_tblsearch("BLOCK", "*u1", 0);
    EXPECT_NE(tb, nullptr);
    ads_relrb(tb);
    // One block was made, so number 2 must not exist.
    EXPECT_EQ(ads_tblsearch("BLOCK", "*U2", 0), nullptr);
    // No block is open any more, and an ENDBLK without its BLOCK is refused.
    EXPECT_EQ(make(ads_buildlist(RTDXF0, "ENDBLK", RTNONE)), RTREJ);
}

TEST(CoreEntities, TblsearchAndBuildlistTypes) {
    start({});
    struct resbuf *l = ads_tblsearch("LAYER", "0", 0);
    ASSERT_NE(l, nullptr);
    ads_relrb(l);
    EXPECT_EQ(ads_tblsearch("LAYER", "NOPE", 0), nullptr);
    EXPECT_EQ(ads_tblsearch("STYLE", "nope", 0), nullptr);
    ads_point p = {1, 2, 3};
    // The arguments are variadic, so each value must have the C type that its code calls for:
    // RTLONG and group 1071 take a long, hence the L suffixes, while RTSHORT and group 62 take an
    // int. A value of another type would be misread, and so might all that follow it.
    struct resbuf *rb = ads_buildlist(RTSTR, "x", RTREAL, 1.5, RTSHORT, 7, RTPOINT, p, RT3DPOINT, p,
                                      RTLONG, 70000L, 1071, 5L, 62, 3, RTNONE);
    ASSERT_NE(rb, nullptr);
    std::vector<int> types;
    for (struct resbuf *x = rb; x; x = x->rbnext) types.push_back(x->restype);
    EXPECT_EQ(types, (std::vector<int>{RTSTR, RTREAL, RTSHORT, RTPOINT, RT3DPOINT, RTLONG, 1071, 62}));
    EXPECT_EQ(rb->rbnext->rbnext->resval.rint, 7);
    // Five links from the start lead to the RTLONG entry. Its value 70000 does not fit in 16 bits,
    // so it shows that the long member is filled.
    EXPECT_EQ(rb->rbnext->rbnext->rbnext->rbnext->rbnext->resval.rlong, 70000L);
    ads_relrb(rb);
    // A long string is copied whole; relrb frees it.
    std::string longText(300, 'x');
    rb = ads_buildlist(RTDXF0, "TEXT", 1, longText.c_str(), RTNONE);
    EXPECT_EQ(std::string(rb->rbnext->resval.rstring), longText);
    ads_relrb(rb);
    // One code that is neither a type nor a group makes the whole call fail with null; no partial
    // list is returned.
    EXPECT_EQ(ads_buildlist(9999, 1, RTNONE), nullptr);
}

// ---- system variables --------------------------------------------------------

TEST(CoreSysvars, DefaultsTypesAndRefusals) {
    // The second argument sets variables as the --set option does, so LUPREC is 2 from the start
    // of the session.
    start({}, {{"LUPREC", "2"}});
    struct resbuf rb;
    ASSERT_EQ(ads_getvar("acadver", &rb), RTNORM);
    EXPECT_EQ(rb.restype, RTSTR);
    EXPECT_STREQ(rb.resval.rstring, "12");
    // The string from ads_getvar was allocated for the caller, who has to free it. The buffer is
    // used again right below, and the pointer would be lost.
    std::free(rb.resval.rstring);
    ASSERT_EQ(ads_getvar("SCREENSIZE", &rb), RTNORM);
    EXPECT_EQ(rb.resval.rpoint[0], 800);
    EXPECT_EQ(platform::sysShort("UNDOCTL"), 5);
    EXPECT_EQ(platform::sysShort("LUPREC"), 2);   // from --set
    EXPECT_EQ(ads_getvar("NOSUCH", &rb), RTERROR);

    // The type has to be set along with the value, because restype tells ads_setvar which member
    // of resval to read.
    rb.restype = RTSHORT;
    rb.resval.rint = 0;
    EXPECT_EQ(ads_setvar("CMDECHO", &rb), RTNORM);
    EXPECT_EQ(platform::sysShort("CMDECHO"), 0);
    // Only the value changes here; the type is still RTSHORT from the accepted call, so the
    // refusal comes from the 7 alone.
    rb.resval.rint = 7;
    EXPECT_EQ(ads_setvar("CMDECHO", &rb), RTERROR);        // out of range
    EXPECT_EQ(ads_setvar("VIEWSIZE", &rb), RTERROR);       // read-only
    rb.restype = RTSTR;
    rb.resval.rstring = (char *)"NOLAYER";
    EXPECT_EQ(ads_setvar("CLAYER", &rb), RTERROR);         // no such layer

    platform::SessionOptions o;
    o.setVars = {{"NOSUCH", "1"}};
    o.quiet = true;
    // An unknown variable keeps the session from starting. The status is 2, as for other errors in
    // usage, and can be read although no session runs.
    EXPECT_FALSE(platform::startSession(o));
    EXPECT_EQ(platform::exitStatus(), 2);
}


// ---- geometry and files ------------------------------------------------------------

TEST(CoreGeometry, TransHonoursTheUcs) {
    // The UCS has its origin at 10,0 and is turned by 90 degrees, so its X axis runs along the
    // world's Y axis.
    start({"> ucs 10,0 90"});
    platform::playInput();
    struct resbuf ucs, wcs;
    // A coordinate system is named by a short: 0 is the world and 1 the current UCS.
    ucs.restype = wcs.restype = RTSHORT;
    ucs.resval.rint = 1;
    wcs.resval.rint = 0;
    ads_point p = {1, 0, 0}, out;
    // The point 1,0 turned by 90 degrees is 0,1, and adding the origin 10,0 gives 10,1.
    ASSERT_EQ(ads_trans(p, &ucs, &wcs, 0, out), RTNORM);
    EXPECT_NEAR(out[0], 10, 1e-12);
    EXPECT_NEAR(out[1], 1, 1e-12);
    ASSERT_EQ(ads_trans(p, &ucs, &wcs, 1, out), RTNORM);   // a displacement turns only
    EXPECT_NEAR(out[0], 0, 1e-12);
    EXPECT_NEAR(out[1], 1, 1e-12);
    ads_point back;
    // Takes the 0,1 left in out by the call before and turns it back to 1,0, so the two calls must
    // stay in this order.
    ASSERT_EQ(ads_trans(out, &wcs, &ucs, 1, back), RTNORM);
    EXPECT_NEAR(back[0], 1, 1e-12);
    ads_point a = {0, 0, 0}, b = {-1, -1, 0};
    // The direction to -1,-1 is 225 degrees. It is expected as a positive angle, 5/4 pi, where
    // atan2 would give -3/4 pi.
    EXPECT_NEAR(ads_angle(a, b), 5 * M_PI / 4, 1e-12);
    ads_point c = {0, 0, 2};
    // The step of 3 at 90 degrees moves the point in the XY plane only; the Z of 2 is carried over
    // from the start point.
    ads_polar(c, M_PI / 2, 3, out);
    EXPECT_NEAR(out[1], 3, 1e-12);
    EXPECT_EQ(out[2], 2);
    // The two points differ in Z alone, so the distance is measured in three dimensions.
    EXPECT_EQ(ads_distance(a, c), 2);
}

TEST(CoreFiles, StandardFontsAreFound) {
    start({});
    for (const char *f : {"monotxt.shx", "ROMANS.SHX", "romand.shx", "romanc.shx", "romant.shx", "italicc.shx",
                          "gothice.shx", "scripts.shx", "scriptc.shx", "txt.shx"}) {
        char path[512];
        EXPECT_EQ(ads_findfile(f, path), RTNORM) << f;
    }
    char path[512];
    EXPECT_EQ(ads_findfile("nosuchfont.shx", path), RTERROR);
}

// ---- the command line ------------------------------------------------------------

TEST(CoreCmdline, ConversionInputAnswersDialogsOrPrompts) {
    platform::ConversionRequest r;
    r.plotFile = "my plot.plt";
    r.scale = "2";
    r.insertionPoint = "1,2";
    r.settings = {{"slop", "0.1"}, {"starting_page", "2"}, {"page_vert", "1"}};
    // The lines come in the order in which the command will ask. Settings are grouped by the
    // sub-dialog that holds them: slop is set under hpgl_settings, the two page settings under
    // pcl_settings, and each sub-dialog is closed by its own accept. The last accept closes the
    // main dialog, and the insertion point follows as a plain line because it is asked at the
    // prompt.
    std::vector<std::string> want = {
        "MERAVI", "> tile filename \"my plot.plt\"", "> tile scale 2", "> press hpgl_settings",
        "> tile slop 0.1", "> press accept", "> press pcl_settings", "> tile starting_page 2",
        "> tile page_vert 1", "> press accept", "> press accept", "1,2"};
    EXPECT_EQ(platform::conversionInput(r), want);
    // Without dialogs the same request becomes answers to prompts. The settings are cleared
    // because they can be given only in a dialog. The file name goes in an answer directive, which
    // takes its blanks without quotes.
    r.dialogs = false;
    r.settings.clear();
    want = {"MERAVI", "> answer my plot.plt", "2", "1,2"};
    EXPECT_EQ(platform::conversionInput(r), want);
}

TEST(CoreCmdline, UsageErrors) {
    std::string plot = std::string(MERAVI_SOURCE_DIR) + "/samples/sample.plt";
    // The wanted value is the exit status: 0 for a line that can be run, 2 for a mistake in usage,
    // 1 for an input file that can't be opened.
    struct Case {
        std::vector<std::string> args;
        int want;
    } cases[] = {
        {{plot}, 0},
        {{plot, "--scale", "0"}, 2},
        {{plot, "--bogus"}, 2},
        {{plot, "-o", plot}, 2},                               // never overwrite the input
        {{plot, "--set", "CMDDIA=0", "--slop", "1"}, 2},       // no dialog to set it in
        {{plot, "--set", "ACADVER=11", "--pages", "2-3"}, 2},
        {{plot, "--dxf", "14"}, 2},
        {{plot, "--linetype-names", "iso"}, 2},
        {{plot, "--linetype-names", "hpgl"}, 0},
        {{"--slop", "1"}, 2},                                  // settings need a file
        {{"/no/such/file.plt"}, 1},
        {{plot, "--pages", "2-5", "--raster-area", "--default-font", "romans.shx"}, 0},
    };
    for (Case &c : cases) {
        std::vector<char *> argv{(char *)"meravi"};
        // The pointers lead into the strings of the case itself, so those must outlive the call.
        // The reference is not const because argv holds plain char pointers.
        for (std::string &a : c.args) argv.push_back(&a[0]);
        // A fresh result for each case, so that options read from one command line can't show up
        // in the next.
        platform::CommandLine cl;
        std::string error;
        EXPECT_EQ(platform::parseCommandLine((int)argv.size(), argv.data(), cl, error), c.want)
            << c.args.back() << ": " << error;
    }
    std::vector<char *> argv{(char *)"meravi", &plot[0]};
    platform::CommandLine cl;
    std::string error;
    ASSERT_EQ(platform::parseCommandLine(2, argv.data(), cl, error), 0);
    // Without -o the output takes the input's folder and name, with the extension replaced by dxf.
    EXPECT_EQ(cl.options.drawingOut, std::string(MERAVI_SOURCE_DIR) + "/samples/sample.dxf");
    EXPECT_TRUE(cl.options.generated);
}

// ---- the end of a session ------------------------------------------------------

namespace {

// A folder of the test's own, removed when the test program ends (by the
// process that made it: the request loop tests end forked children).
std::string tempDir() {
    // If the folder can't be made, the tests fall back to /tmp.
    std::string d = harness::tempFolder("core");
    return d.empty() ? std::string("/tmp") : d;
}

using harness::exists;

// Starts a session marked as generated, that is, one made from a conversion request, which the
// tests below hold to stricter rules for saving and for alerts. ASSERT_TRUE needs a void function
// and leaves only this one, so a failed start does not stop the test that called it.
void startGenerated(const std::vector<std::string> &lines, const std::string &out) {
    platform::SessionOptions o;
    o.scriptLines = lines;
    o.quiet = true;
    o.generated = true;
    o.drawingOut = out;
    ASSERT_TRUE(platform::startSession(o));
}

// Raises an alert between the two notes that mark a dialog as open, so the host takes it as a
// refusal by that dialog. The prompt afterwards has to be cancelled even though the script still
// holds lines; any other status is turned into RSERR.
int alertInDialog() {
    platform::noteDialogShown(true);
    ads_alert("Value out of range\n\nMinimum: 1, Maximum: 99");
    platform::noteDialogShown(false);
    // The session is over: the prompts that follow find no answers.
    char buf[133];
    return ads_getstring(0, "\nMore: ", buf) == RTCAN ? RSRSLT : RSERR;
}

int doNothing() { return RSRSLT; }

} // namespace

TEST(CoreSessionEnd, GeneratedConversionSavesOnlyWhatItConverted) {
    std::string dir = tempDir();
    startGenerated({"MERAVI"}, dir + "/made.dxf");
    registerTest("C:MERAVI", lineCommand);
    platform::playInput();
    EXPECT_EQ(platform::finishSession(), 0);
    EXPECT_TRUE(exists(dir + "/made.dxf"));

    // The second start begins with an empty drawing. If the line of the first session were still
    // there, this one would seem to have converted something and would be saved.
    startGenerated({"MERAVI"}, dir + "/empty.dxf");
    registerTest("C:MERAVI", doNothing);
    platform::playInput();
    EXPECT_EQ(platform::finishSession(), 1);
    EXPECT_FALSE(exists(dir + "/empty.dxf"));
}

TEST(CoreSessionEnd, AlertInADialogOfAGeneratedSessionIsAUsageError) {
    std::string dir = tempDir();
    // The lines after the first MERAVI are there to be left unread: the alert ends the session, so
    // "answer" must not reach the prompt and the command must not run again.
    startGenerated({"MERAVI", "answer", "MERAVI"}, dir + "/out.dxf");
    registerTest("C:MERAVI", alertInDialog);
    platform::playInput();
    EXPECT_TRUE(platform::sessionAborted());
    EXPECT_EQ(platform::finishSession(), 2);
    EXPECT_FALSE(exists(dir + "/out.dxf"));
    // An alert outside a dialog (a file of no known kind) fails with 1.
    startGenerated({"ALERT"}, dir + "/out.dxf");
    // The comma expression raises the alert first and then returns RSRSLT, so the command itself
    // reports success and the status 1 comes from the alert.
    registerTest("C:ALERT", [] { return ads_alert("Not HPGL or ASCII format"), RSRSLT; });
    platform::playInput();
    EXPECT_FALSE(platform::sessionAborted());
    EXPECT_EQ(platform::exitStatus(), 1);
}

TEST(CoreSessionEnd, ErrorLinesFailTheSession) {
    start({"ERR"});
    // The command returns success; it is the printed line beginning with ERROR: that makes the
    // status 1.
    registerTest("C:ERR", [] { return ads_printf("ERROR: %s\n", "opening file \"x\""), RSRSLT; });
    EXPECT_EQ(platform::playInput(), 1);
}

TEST(CoreSessionEnd, SaveAddsTheDxfExtensionAndQuitDiscards) {
    std::string dir = tempDir();
    platform::SessionOptions o;
    o.quiet = true;
    o.drawingOut = dir + "/final.dxf";
    // SAVE adds .dxf to the whole name and does not replace .plt, so a drawing is never written
    // under the name of a plot file. QUIT with Y discards the drawing and ends the play, which
    // leaves the fifth line unread.
    o.scriptLines = {"TEST", "SAVE " + dir + "/plot.plt", "TEST", "QUIT Y", "TEST"};
    ASSERT_TRUE(platform::startSession(o));
    registerTest("C:TEST", lineCommand);
    platform::playInput();
    EXPECT_TRUE(exists(dir + "/plot.plt.dxf"));
    EXPECT_FALSE(exists(dir + "/plot.plt"));
    EXPECT_EQ(platform::finishSession(), 0);
    EXPECT_FALSE(exists(dir + "/final.dxf"));   // QUIT: nothing more is saved
    EXPECT_EQ(trace(), "LINE PEN_1 0,0 1,1\nLINE PEN_1 0,0 1,1\n");   // the last TEST never ran
}

// ---- the request loop ----------------------------------------------------------

namespace {

// The program's entry as the host expects it: ads_init, then ads_link until
// the host ends the process.
[[noreturn]] void programMain(std::vector<std::string> args) {
    // The pointers lead into args, which was passed by value and lives as long as this function,
    // that is, to the end of the process.
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    ads_init((int)args.size(), argv.data());
    int reply = RSRSLT;
    for (;;) {
        // Each call hands over the reply to the last request and waits for the next one. The reply
        // is set back right after, so that an answer meant for one request is not sent again for
        // another.
        int st = ads_link(reply);
        reply = RSRSLT;
        if (st == RQXLOAD) {
            // The function is tied to the command by the shared code 0, and only if the host has
            // accepted the definition.
            if (ads_defun("C:TEST", 0) == RTNORM) ads_regfunc(lineCommand, 0);
            ads_printf("\nTest loaded\nCommand: ");
            reply = -RSRSLT;
        } else if (st == RQXUNLD) {
            ads_printf("\nUnloading Test");
            reply = -RSRSLT;
        }
    }
}

} // namespace

TEST(CoreLink, TheRequestLoopPlaysTheScriptSavesAndEnds) {
    std::string dir = tempDir();
    {
        // The inner block closes the stream, so the script is complete on disk before the child
        // process reads it.
        std::ofstream scr(dir + "/run.scr");
        scr << "TEST\n> set CMDECHO 0\n";
    }
    // EXPECT_EXIT runs the call in a child process, which is why a function that never returns can
    // be tested here. The session in the child is lost with it: what can be checked is the exit
    // status, the text on stderr and the files left behind.
    EXPECT_EXIT(programMain({"meravi", "--script", dir + "/run.scr", "-o", dir + "/out.dxf"}),
                testing::ExitedWithCode(0), "");
    EXPECT_TRUE(exists(dir + "/out.dxf"));
    EXPECT_EXIT(programMain({"meravi", "--bogus"}), testing::ExitedWithCode(2), "unknown option --bogus");
    EXPECT_EXIT(programMain({"meravi", "--script", dir + "/run.scr", "--set", "NOSUCH=1"}),
                testing::ExitedWithCode(2), "unknown system variable");
    EXPECT_EXIT(programMain({"meravi", dir + "/none.plt"}), testing::ExitedWithCode(1), "none.plt: cannot open it");
}

TEST(CoreSessionEnd, AnExistingDrawingIsOpenedAndKept) {
    std::string dir = tempDir();
    platform::SessionOptions o;
    o.quiet = true;
    o.drawingOut = dir + "/first.dxf";
    // The LAYER line makes KEEP, gives it colour 3, and ends the command with the quoted empty
    // answer.
    o.scriptLines = {"TEST", "LAYER N KEEP C 3 KEEP \"\""};
    ASSERT_TRUE(platform::startSession(o));
    registerTest("C:TEST", lineCommand);
    platform::playInput();
    ASSERT_EQ(platform::finishSession(), 0);

    // The options are reused, so the second session reads what the first one saved. One line in
    // the trace then comes from the file and the other from the new TEST.
    o.drawingIn = dir + "/first.dxf";
    o.drawingOut = dir + "/second.dxf";
    o.scriptLines = {"TEST"};
    ASSERT_TRUE(platform::startSession(o));
    registerTest("C:TEST", lineCommand);
    platform::playInput();
    EXPECT_EQ(trace(), "LINE PEN_1 0,0 1,1\nLINE PEN_1 0,0 1,1\n");
    EXPECT_EQ(drawing().intOf(drawing().tableEntry("LAYER", "KEEP"), 62), 3);
    EXPECT_EQ(drawing().table("LAYER")->entries.size(), 3u);   // 0, PEN_1, KEEP: no second "0"
    // The drawing's name is that of the opened file, without its folder and extension.
    EXPECT_EQ(platform::sysString("DWGNAME"), "first");

    o.drawingIn = dir + "/missing.dxf";
    // A drawing that can't be opened gives status 1, unlike an unknown variable, which gives 2.
    EXPECT_FALSE(platform::startSession(o));
    EXPECT_EQ(platform::exitStatus(), 1);
}

TEST(CoreSession, ControlCharactersReachTheCommandLineInCaretForm) {
    start({"SHOW"});
    // The caret form shows a control character as ^ and the character whose code differs by 64:
    // 0x1b becomes ^[, 0x7f becomes ^? and 0x01 becomes ^A. Without it, the sequence in this text
    // would clear a terminal's screen.
    registerTest("C:SHOW", [] { return ads_printf("\nbytes: %s|", "a\x1b[2Jb\x7f\x01"), RSRSLT; });
    platform::playInput();
    EXPECT_NE(transcript().find("bytes: a^[[2Jb^?^A|"), std::string::npos) << transcript();
}

TEST(CoreSessionEnd, AnswersLeftByAConversionThatStoppedEarlyAreDropped) {
    platform::SessionOptions o;
    o.quiet = true;
    o.generated = true;
    // The command asks nothing, so its three answers are left over. Played on, they would be taken
    // for commands and fail the session. They are among the first four lines and are dropped,
    // while TEST, the fifth, still runs.
    o.scriptLines = {"MERAVI", "\"x.plt\"", "1", "0,0", "TEST"};
    o.generatedLines = 4;   // the last line came from --script
    ASSERT_TRUE(platform::startSession(o));
    // Two commands are needed at once, so each gets a code of its own, 0 and 1, which pairs the
    // definition with its function.
    ASSERT_EQ(ads_defun("C:MERAVI", 0), RTNORM);
    ASSERT_EQ(ads_regfunc(doNothing, 0), RTNORM);
    ASSERT_EQ(ads_defun("C:TEST", 1), RTNORM);
    ASSERT_EQ(ads_regfunc(lineCommand, 1), RTNORM);
    EXPECT_EQ(platform::playInput(), 0);
    EXPECT_EQ(transcript().find("Unknown command"), std::string::npos) << transcript();
    EXPECT_EQ(trace(), "LINE PEN_1 0,0 1,1\n");
}

// ---- the executable ------------------------------------------------------------

namespace {

using RunResult = harness::Outcome;

// Runs the built meravi with these arguments in a folder of its own.
RunResult runMeravi(const std::string &args) { return harness::runIn(tempDir(), "$M " + args); }

} // namespace

TEST(CoreExecutable, ConvertsWithDialogsOrPromptsAndFailsAsDocumented) {
    std::string dir = tempDir();
    std::string plot = dir + "/sample.plt";
    {
        // The sample is copied into the test's folder because the first run writes its drawing
        // beside the input, which must not be the source tree. Binary mode keeps the bytes as they
        // are.
        std::ifstream in(std::string(MERAVI_SOURCE_DIR) + "/samples/sample.plt", std::ios::binary);
        std::ofstream out(plot, std::ios::binary);
        out << in.rdbuf();
    }
    RunResult r = runMeravi(plot + " --transcript");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(exists(dir + "/sample.dxf"));   // beside the file, by default
    EXPECT_NE(r.out.find("Command: MERAVI"), std::string::npos);

    // With CMDDIA at 0 the scale and the insertion point are given to prompts and not to a dialog.
    // The -q option has to leave stdout empty.
    r = runMeravi(plot + " -q --set CMDDIA=0 --scale 2 --at 1,1 -o " + dir + "/prompts.dxf");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(exists(dir + "/prompts.dxf"));

    // Page 0 is below the allowed range. The program refuses it itself, and the run ends with 2,
    // the message on stderr and no drawing.
    r = runMeravi(plot + " -q --pages 0-3 -o " + dir + "/refused.dxf");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Value out of range"), std::string::npos) << r.err;
    EXPECT_FALSE(exists(dir + "/refused.dxf"));

    {
        std::ofstream bin(dir + "/binary.plt", std::ios::binary);
        // As 37 is odd, i * 37 % 256 runs through all 256 byte values before it repeats, so the
        // file has null and control bytes in it and is neither plot nor text.
        for (int i = 0; i < 2000; i++) bin.put((char)(i * 37 % 256));
    }
    r = runMeravi(dir + "/binary.plt -q");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(exists(dir + "/binary.dxf"));

    r = runMeravi("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("--pages FIRST-LAST"), std::string::npos);
}

TEST(CoreFiles, SupportFolderOfAnInstallationIsFound) {
    std::string dir = tempDir();
    // Lays out an installation: the program in bin and its support files in share/meravi beside
    // it. The support folder has to be found from appPath alone.
    std::string cmd = "mkdir -p " + dir + "/bin " + dir + "/share/meravi/support/fonts && touch " + dir +
                      "/bin/meravi " + dir + "/share/meravi/support/fonts/Installed.SHX";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    platform::SessionOptions o;
    o.quiet = true;
    o.appPath = dir + "/bin/meravi";
    ASSERT_TRUE(platform::startSession(o));
    char path[512];
    ASSERT_EQ(ads_findfile("installed.shx", path), RTNORM);   // letter case does not matter
    EXPECT_NE(std::string(path).find("/share/meravi/support/fonts/Installed.SHX"), std::string::npos) << path;
    EXPECT_STREQ(ads_apppath(), (dir + "/bin/meravi").c_str());
}

// A folder's names are read once and kept while it is unchanged: a file added
// later, in any letter case, in a folder or below a folder matched loosely,
// is still found.
TEST(CoreFiles, LooseNamesFollowChangesOfAnOldFolder) {
    start({});
    std::string dir = tempDir();
    ASSERT_EQ(std::system(("mkdir -p " + dir + "/Fonts").c_str()), 0);
    // Folders last changed long ago: their listings are kept.
    auto age = [](const std::string &d) {
        struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, d.c_str(), old, 0), 0) << d;
    };
    age(dir + "/Fonts");
    age(dir);
    char path[512];
    // The two failing searches come before the file exists, so that the folders have been read and
    // a kept listing without the file is there to go out of date.
    EXPECT_EQ(ads_findfile((dir + "/fonts/late.shx").c_str(), path), RTERROR);
    EXPECT_EQ(ads_findfile((dir + "/FONTS/late.shx").c_str(), path), RTERROR);
    // Creating the file renews the time of Fonts but not of its parent, which stays old. The
    // temporary stream closes at the end of the statement, so the file is complete before the
    // search.
    std::ofstream(dir + "/Fonts/Late.SHX") << "x";
    ASSERT_EQ(ads_findfile((dir + "/fonts/late.shx").c_str(), path), RTNORM);
    EXPECT_NE(std::string(path).find("/Fonts/Late.SHX"), std::string::npos) << path;
    // A name taken away is no longer found.
    age(dir + "/Fonts");
    // This search reads the aged folder while the file is in it, so the removal below has a kept
    // listing to make invalid.
    ASSERT_EQ(ads_findfile((dir + "/fonts/LATE.shx").c_str(), path), RTNORM);
    ASSERT_EQ(std::remove((dir + "/Fonts/Late.SHX").c_str()), 0);
    EXPECT_EQ(ads_findfile((dir + "/fonts/LATE.shx").c_str(), path), RTERROR);
}

TEST(CoreCmdline, NamesLongerThanTheHostsPromptsAreHandedOverOpen) {
    // Two folder names of 70 characters make the path longer than the 132 characters that an
    // answer to a prompt can hold.
    std::string dir = tempDir() + "/" + std::string(70, 'x') + "/" + std::string(70, 'y');
    ASSERT_EQ(std::system(("mkdir -p " + dir + " && touch " + dir + "/p.plt").c_str()), 0);
    std::string plot = dir + "/p.plt";
    std::vector<char *> argv{(char *)"meravi", &plot[0]};
    platform::CommandLine cl;
    std::string error;
    ASSERT_EQ(platform::parseCommandLine(2, argv.data(), cl, error), 0) << error;
    // The program gets a short name of the same file, and the output goes beside it.
    EXPECT_EQ(cl.options.scriptLines.at(1).find("> tile filename \"/proc/self/fd/"), 0u) << cl.options.scriptLines[1];
    // The output is worked out from the path the user gave and not from the short name, which
    // would put it in /proc.
    EXPECT_EQ(cl.options.drawingOut, dir + "/p.dxf");
}
