// The host commands through ads_command and typed at the Command: prompt:
// LAYER, STYLE, COLOR, ZOOM, UNDO and U (HATCH has hatch_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/ads.h"
#include "platform/drawing/database.h"
#include "platform/session/session.h"
#include "tests/harness/session.h"

using platform::drawing;
using platform::transcript;
using sessiontest::lineCommand;
using sessiontest::make;
using sessiontest::registerTest;
using sessiontest::start;
using sessiontest::trace;

TEST(CoreCommands, LayerOptionsInTheHostsOrder) {
    start({});
    // Each argument answers one prompt: C takes the colour and then the layer names, and the last
    // empty string leaves the option loop and ends the command.
    EXPECT_EQ(ads_command(RTSTR, "._LAYER", RTSTR, "N", RTSTR, "PEN_2", RTSTR, "C", RTSHORT, 5, RTSTR, "PEN_2",
                          RTSTR, "", RTNONE),
              RTNORM);
    uint32_t rec = drawing().tableEntry("LAYER", "PEN_2");
    // tableEntry reports a missing name as UINT32_MAX, which must not be used as a record index.
    ASSERT_NE(rec, UINT32_MAX);
    EXPECT_EQ(drawing().intOf(rec, 62), 5);
    EXPECT_EQ(ads_command(RTSTR, ".LAYER", RTSTR, "S", RTSTR, "pen_2", RTSTR, "", RTNONE), RTNORM);
    // CLAYER takes the spelling of the layer table, not the lower case that was passed in.
    EXPECT_EQ(platform::sysString("CLAYER"), "PEN_2");
    // A command split over two calls waits for the rest; nothing changes
    // before it is complete.
    EXPECT_EQ(ads_command(RTSTR, "_.LAYER", RTSTR, "M", RTNONE), RTNORM);
    EXPECT_EQ(drawing().tableEntry("LAYER", "NEW1"), UINT32_MAX);
    EXPECT_EQ(ads_command(RTSTR, "NEW1", RTSTR, "", RTNONE), RTNORM);
    // M both creates the layer and makes it current, so no S is needed.
    EXPECT_EQ(platform::sysString("CLAYER"), "NEW1");
    // ads_command(RTNONE) cancels a waiting command.
    EXPECT_EQ(ads_command(RTSTR, "._LAYER", RTSTR, "S", RTNONE), RTNORM);
    EXPECT_EQ(ads_command(RTNONE), RTNORM);
    // If the cancel had not worked, this call's strings would be taken as the layer name that S
    // was still waiting for, and CECOLOR would stay as it was.
    EXPECT_EQ(ads_command(RTSTR, "._COLOR", RTSTR, "2", RTNONE), RTNORM);
    EXPECT_EQ(platform::sysString("CECOLOR"), "2");
    EXPECT_EQ(ads_command(RTSTR, "._COLOR", RTSTR, "BYLAYER", RTNONE), RTNORM);
    EXPECT_EQ(platform::sysString("CECOLOR"), "BYLAYER");
}

TEST(CoreCommands, StyleTakesItsAnswersAndLeftoversDoNoHarm) {
    start({});
    char path[512];
    ASSERT_EQ(ads_findfile("ROMANS.SHX", path), RTNORM);
    // The answers come in prompt order: name, font file, height, width factor, obliquing angle,
    // then the yes/no questions.
    EXPECT_EQ(ads_command(RTSTR, "._STYLE", RTSTR, "MERAVI_TEXT", RTSTR, path, RTREAL, 0.0, RTREAL, 0.75,
                          RTREAL, 15.0, RTSTR, "N", RTSTR, "N", RTSTR, "N", RTSTR, "N", RTNONE),
              RTNORM);
    // Ends the command if it is still waiting, so that it cannot take the next call's arguments as
    // answers.
    EXPECT_EQ(ads_command(RTNONE), RTNORM);
    uint32_t rec = drawing().tableEntry("STYLE", "MERAVI_TEXT");
    ASSERT_NE(rec, UINT32_MAX);
    // The full path passed in is stored as the bare font name, without folder or extension and in
    // lower case.
    EXPECT_EQ(drawing().stringOf(rec, 3), "romans");   // found in the support folder
    EXPECT_EQ(drawing().realOf(rec, 41), 0.75);
    // The command takes the angle in degrees, but the record holds radians.
    EXPECT_NEAR(drawing().realOf(rec, 50), 15.0 * M_PI / 180, 1e-12);
    EXPECT_EQ(platform::sysString("TEXTSTYLE"), "MERAVI_TEXT");
    ads_point p = {0, 0, 0};
    // No layer of this name exists yet, so the entity creates it as "pen_9", and the POINT's
    // "PEN_9" then takes that spelling. The style already exists in upper case, so group 7 changes
    // the other way.
    EXPECT_EQ(make(ads_buildlist(RTDXF0, "TEXT", 7, "meravi_text", 8, "pen_9", 10, p, 40, 1.0, 1, "x", RTNONE)),
              RTNORM);
    EXPECT_EQ(make(ads_buildlist(RTDXF0, "POINT", 8, "PEN_9", 10, p, RTNONE)), RTNORM);
    // Entities name symbols as their tables spell them.
    EXPECT_EQ(trace(), "TEXT pen_9 0,0\nPOINT pen_9 0,0\n");
    EXPECT_EQ(drawing().stringOf(drawing().modelSpace.front(), 7), "MERAVI_TEXT");
}

TEST(CoreCommands, ZoomWindowAndExtentsChangeTheView) {
    start({});
    ads_point a = {-10, 20, 0}, b = {30, -10, 0};
    // The corners are the upper left and the lower right, so the command has to sort them itself.
    // The window runs from -10 to 30 and from -10 to 20, with its centre at 10,5.
    EXPECT_EQ(ads_command(RTSTR, "._ZOOM", RTSTR, "W", RTPOINT, a, RTPOINT, b, RTNONE), RTNORM);
    struct resbuf rb;
    ASSERT_EQ(ads_getvar("VIEWCTR", &rb), RTNORM);
    EXPECT_EQ(rb.resval.rpoint[0], 10);
    EXPECT_EQ(rb.resval.rpoint[1], 5);
    EXPECT_EQ(platform::sysReal("VIEWSIZE"), 30);   // 40 wide at 4:3 needs 30 high
    ads_point p = {100, 100, 0}, q = {110, 101, 0};
    make(ads_buildlist(RTDXF0, "LINE", 10, p, 11, q, RTNONE));
    EXPECT_EQ(ads_command(RTSTR, "ZOOM", RTSTR, "E", RTNONE), RTNORM);
    ASSERT_EQ(ads_getvar("VIEWCTR", &rb), RTNORM);
    // The line is the only entity, so the centre is halfway between x = 100 and x = 110.
    EXPECT_EQ(rb.resval.rpoint[0], 105);
}

// Makes two lines and a layer between UNDO G and UNDO E, so that one U has to take back all of it.
// The current layer returns to 0 inside the group as well. Results are not checked here; the test
// judges the drawing afterwards.
static int runWithUndoGroup() {
    ads_command(RTSTR, ".UNDO", RTSTR, "G", RTNONE);
    lineCommand();
    ads_command(RTSTR, "._LAYER", RTSTR, "M", RTSTR, "OTHER", RTSTR, "", RTNONE);
    lineCommand();
    ads_command(RTSTR, ".LAYER", RTSTR, "S", RTSTR, "0", RTSTR, "", RTNONE);
    ads_command(RTSTR, ".UNDO", RTSTR, "E", RTNONE);
    return RSRSLT;
}

TEST(CoreCommands, UAfterACommandTakesBackEverythingItMade) {
    // start only queues the lines. They run in playInput, which leaves time to register the
    // functions they name.
    start({"TEST", "GROUPED", "U"});
    // The "C:" prefix makes the function a command that can be typed at the prompt. The number
    // ties each ads_defun to its ads_regfunc, so the two commands need different ones.
    ASSERT_EQ(ads_defun("C:TEST", 0), RTNORM);
    ASSERT_EQ(ads_regfunc(lineCommand, 0), RTNORM);
    ASSERT_EQ(ads_defun("C:GROUPED", 1), RTNORM);
    ASSERT_EQ(ads_regfunc(runWithUndoGroup, 1), RTNORM);
    platform::playInput();
    // The first TEST's line stays; GROUPED's lines and layer are gone.
    EXPECT_EQ(trace(), "LINE PEN_1 0,0 1,1\n");
    EXPECT_EQ(drawing().tableEntry("LAYER", "OTHER"), UINT32_MAX);
    EXPECT_EQ(platform::sysString("CLAYER"), "0");
    EXPECT_NE(transcript().find("GROUPED"), std::string::npos);
    // The first U removes TEST's line. The second finds nothing left to undo and must say so.
    platform::addInput({"U", "U"});
    platform::playInput();
    EXPECT_EQ(trace(), "");
    EXPECT_NE(transcript().find("Everything has been undone"), std::string::npos);
}

TEST(CoreCommands, TypedLayerOptions) {
    // Spaces separate the answers, a comma list applies an option to several layers, and the typed
    // "" ends the command. The refused "S A" must not end it, because "S B" after it still has to
    // work.
    start({"LAYER N A,B C red A,B OFF B F A L CONTINUOUS B LO B S A S B \"\"",
           "LAYER T A U B ON B S NOSUCH X \"\""});
    platform::playInput();
    const platform::Drawing &d = drawing();
    uint32_t a = d.tableEntry("LAYER", "A"), b = d.tableEntry("LAYER", "B");
    ASSERT_NE(a, UINT32_MAX);
    ASSERT_NE(b, UINT32_MAX);
    // After the first command: A frozen (so "S A" was refused), B off, locked, current.
    // After the second: A thawed, B unlocked and on again.
    EXPECT_EQ(d.intOf(a, 62), 1);
    // Group 70 holds the frozen and locked flags, so 0 shows that T and U cleared them.
    EXPECT_EQ(d.intOf(a, 70), 0);
    // A layer that is off has a negative colour number, so a plain 1 shows that ON worked.
    EXPECT_EQ(d.intOf(b, 62), 1);
    EXPECT_EQ(d.intOf(b, 70), 0);
    EXPECT_EQ(platform::sysString("CLAYER"), "B");
    EXPECT_NE(transcript().find("Cannot set current layer to a frozen layer."), std::string::npos);
    EXPECT_NE(transcript().find("Cannot find layer NOSUCH."), std::string::npos);
    EXPECT_NE(transcript().find("Invalid option keyword."), std::string::npos);
}

TEST(CoreCommands, UndoMarkBackAndControl) {
    // The first TEST comes before the mark, so UNDO B leaves its line and UNDO 1 then takes it.
    // The line still there at the end is the fourth TEST's, and an empty trace would mean that the
    // last U had worked in spite of control None.
    start({"TEST", "UNDO M", "TEST", "TEST", "UNDO B", "UNDO 1", "TEST", "UNDO C N", "U"});
    registerTest("C:TEST", lineCommand);
    platform::playInput();
    // Back to the mark took two lines, "1" the first; control None turned undo off.
    EXPECT_EQ(trace(), "LINE PEN_1 0,0 1,1\n");
    EXPECT_EQ(platform::sysShort("UNDOCTL"), 0);
    EXPECT_NE(transcript().find("U command disabled"), std::string::npos);
}

TEST(CoreCommands, ZoomCenterScaleAndPrevious) {
    // C sets the centre and a view height of 3, 2X halves the height to 1.5, and P brings back the
    // view before that.
    start({"ZOOM C 1,2 3", "ZOOM 2X", "ZOOM P"});
    platform::playInput();
    struct resbuf rb;
    ASSERT_EQ(ads_getvar("VIEWCTR", &rb), RTNORM);
    EXPECT_EQ(rb.resval.rpoint[0], 1);
    EXPECT_EQ(rb.resval.rpoint[1], 2);
    EXPECT_EQ(platform::sysReal("VIEWSIZE"), 3);   // back from 1.5
    // The viewport entry follows the view.
    const platform::Drawing &d = drawing();
    // Group 40 of the active viewport is its view height, so it has to agree with VIEWSIZE.
    EXPECT_EQ(d.realOf(d.tableEntry("VPORT", "*ACTIVE"), 40), 3);
}
