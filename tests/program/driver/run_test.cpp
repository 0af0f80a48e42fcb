// The conversion run: the request loop's answers, the command handler,
// placing and zooming, the undo group, restoring the host's state, the
// errors of a run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "driver/run.h"
#include "driver/run_internal.h"
#include "host/command.h"
#include "hpgl/state.h"
#include "platform/commands/undo_log.h"
#include "platform/drawing/database.h"
#include "platform/session/session.h"
#include "platform/drawing/sysvars.h"
#include "tests/harness/hpgl_harness.h"

using hpgltest::convert;

namespace {

// Tests match the host's transcript text, spaces and line breaks included, so a reworded message
// has to be changed in these checks too.
bool has(const std::string &text) { return platform::transcript().find(text) != std::string::npos; }

// Plays a session whose input is the lines given, MERAVI registered as
// loading registers it.
void playMeravi(const std::vector<std::string> &lines,
                std::vector<std::pair<std::string, std::string>> vars = {{"CMDDIA", "0"}}) {
    // CMDDIA is 0 unless a caller passes its own vars. Those replace the default list as a whole,
    // so a caller that still wants 0 has to name it again.
    platform::SessionOptions s;
    s.scriptLines = lines;
    s.quiet = true;
    s.setVars = std::move(vars);
    hpgltest::resetLoadValues();
    // ASSERT_TRUE returns from its function without a value, so this helper has to stay void. A
    // failure skips the registration and the play, but the calling test goes on to its own checks.
    ASSERT_TRUE(platform::startSession(s));
    ads_defun("C:MERAVI", 0);
    // The command is registered under the same number, 0, as its name above, and both must be in
    // place before the input plays, since the first line typed is the command's name.
    ads_regfunc(conversionCommand, 0);
    platform::playInput();
}

}  // namespace

// Loading and unloading are both answered with -1 and a message, a function request with 1. The
// table check holds the command's name to the one playMeravi registers.
TEST(RunEntry, LoadAndUnloadRequests) {
    hpgltest::startEmpty();
    EXPECT_EQ(answerRequest(RQXLOAD), -1);
    EXPECT_TRUE(has("\nMeravi 1.23 (Jul 30 1994) loaded, to run Enter \"Meravi\"\nCommand: "));
    EXPECT_EQ(answerRequest(RQSUBR), 1);
    EXPECT_EQ(answerRequest(RQXUNLD), -1);
    EXPECT_TRUE(has("\nUnloading Meravi"));
    EXPECT_EQ(commandCount, 1);
    EXPECT_STREQ(commandTable[0].name, "C:MERAVI");
}

TEST(RunEntry, TheProgramConvertsAFileEndToEnd) {
    // Three pen-down segments: two with pen 1, to (1016,0) and on to (1016,1016), and one with pen
    // 2 back to (0,0). Hence the three LINE entities and the PEN_2 layer below.
    std::string in = hpgltest::writeTemp("IN;SP1;PA0,0;PD1016,0,1016,1016;SP2;PD0,0;");
    std::string out = in + ".dxf";
    std::string cmd = std::string(MERAVI_BINARY) + " " + in + " -o " + out +
                      " -q --set CMDDIA=0 --set ACADVER=11 > /dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string dxf = hpgltest::readBytes(out);
    size_t lines = 0;
    // The line breaks in the search text keep POLYLINE from counting. The step of one at the end
    // of each round moves past the match, or the same one would be found for ever.
    for (size_t p = 0; (p = dxf.find("\nLINE\n", p)) != std::string::npos; ++p) ++lines;
    EXPECT_EQ(lines, 3u);
    EXPECT_NE(dxf.find("PEN_2"), std::string::npos);
    std::remove(in.c_str());
    std::remove(out.c_str());
}

TEST(RunCommand, PromptsEndTheCommandWithoutAConversion) {
    // The three ways out are a cancel at the file name, a name of blanks only, and a cancel at the
    // prompt after a valid name. Each case needs at least two lines, as the failure messages print
    // input[1].
    struct Case {
        std::vector<std::string> input;
    } cases[] = {{{"MERAVI", "> cancel"}},
                 {{"MERAVI", "\"   \""}},
                 {{"MERAVI", std::string(MERAVI_SOURCE_DIR) + "/samples/sample.plt", "> cancel"}}};
    for (const Case &c : cases) {
        playMeravi(c.input);
        EXPECT_FALSE(has("Finding plot limits")) << c.input[1];
        EXPECT_FALSE(has("ERROR")) << c.input[1];
    }
}

// Each prompt shows its default, and Enter takes it: the scale, and the
// file of the command before.
TEST(RunCommand, PromptsShowTheirDefaultsAndEnterTakesThem) {
    std::string path = hpgltest::writeTemp("IN;PA0,0;PD1016,0;", "defaults.plt");
    // The first command gets the file, Enter for the scale and 0,0 for the insertion point. The
    // second gets Enter for the file, Enter for the scale and 0,0 again.
    playMeravi({"MERAVI", "\"" + path + "\"", "", "0,0", "MERAVI", "", "", "0,0"});
    EXPECT_TRUE(has("Enter Plot Scale: 1 = <1.0000>: "));
    EXPECT_TRUE(has("Enter HPGL filename <" + path + ">: "));
    EXPECT_EQ(hpgltest::count("LINE"), 2);   // one line from each conversion, at scale 1
    std::remove(path.c_str());
}

TEST(RunCommand, LongFileNamesAreKept) {
    std::string name(70, 'n');   // beyond 80 characters with its folder
    std::string path = hpgltest::writeTemp("IN;PA0,0;PD10,10;", name + ".plt");
    hpgltest::startConversion(path);
    platform::playInput();
    // The whole path is compared, so a name cut short anywhere on the way would show here.
    EXPECT_EQ(plotFileName, path);
    EXPECT_EQ(hpgltest::count("LINE"), 1);
    std::remove(path.c_str());
}

TEST(RunConversion, RestoresEchoColourAndLayer) {
    hpgltest::Options o;
    // The plot selects pen 4 and fills a polygon, while the session starts with echo on, colour 3
    // and layer 0. The checks look for these same values after the run.
    o.vars = {{"CMDECHO", "1"}, {"CECOLOR", "3"}, {"CLAYER", "0"}};
    convert("IN;SP4;PA0,0;PM0;PD10,0,10,10,5,12,0,10;PM2;FP;PD0,0;", o);
    EXPECT_EQ(platform::sysShort("CMDECHO"), 1);
    EXPECT_EQ(platform::sysString("CECOLOR"), "3");
    EXPECT_EQ(platform::sysString("CLAYER"), "0");
    EXPECT_EQ(baseLayer, "0");
    EXPECT_TRUE(has("Done!"));
}

TEST(RunConversion, BaseLayerIsTakenOnceAfterLoading) {
    hpgltest::Options o;
    o.vars = {{"CLAYER", "0"}};
    std::string path = hpgltest::writeTemp("IN;PA0,0;PD10,10;");
    hpgltest::startConversion(path, o);
    // Set between queuing the input and playing it, so the command finds a base layer already
    // there and must not replace it with CLAYER's "0".
    baseLayer = "KEEP";   // an earlier command took it
    platform::playInput();
    EXPECT_EQ(baseLayer, "KEEP");
}

TEST(RunConversion, CancelAtTheInsertionPointLeavesNoFileOpen) {
    hpgltest::Options o;
    o.insertion = "> cancel";
    o.vars = {{"CMDECHO", "1"}};
    EXPECT_EQ(convert("IN;SP2;PA0,0;PD10,10;", o), "");
    EXPECT_EQ(plotFile, nullptr);
    EXPECT_EQ(platform::sysShort("CMDECHO"), 1);
    // The cancel comes after the limits pass and before the drawing pass, which this message
    // announces.
    EXPECT_FALSE(has("Creating Drawing..."));
    // The layer made in the limits pass stays.
    EXPECT_NE(platform::drawing().tableEntry("LAYER", "PEN_2"), UINT32_MAX);
}

TEST(RunConversion, ReleaseTwelvePlacesThePlotWithTheDrag) {
    hpgltest::Options o;
    o.vars = {{"ACADVER", "12"}};
    o.insertion = "> pick 5,5";
    o.scale = "1016";
    // At scale 1016 one plotter unit is one drawing unit. The picked point takes the plot's upper
    // left corner, so a plot 10 by 10 at (5,5) runs from x 5 to 15 and from y 5 down to -5.
    EXPECT_EQ(convert("IN;PA0,0;PD10,10;", o), "LINE PEN_1 5,-5 15,5\n");
}

TEST(RunConversion, EmptyAnswerPlacesThePlotAtTheOrigin) {
    hpgltest::Options o;
    o.insertion = "";
    o.scale = "1016";
    EXPECT_EQ(convert("IN;PA0,0;PD10,10;", o), "LINE PEN_1 0,-10 10,0\n");
}

TEST(RunConversion, ErrorsOfTheRun) {
    hpgltest::startConversion("/nonexistent/plot.plt");
    platform::playInput();
    EXPECT_TRUE(has("ERROR: opening file \"/nonexistent/plot.plt\"\n"));
    // The file is opened before the limits pass, so a failure ends the run ahead of this message.
    EXPECT_FALSE(has("Finding plot limits"));
    // An error in the drawing pass: no "Done!", the host's state is back.
    hpgltest::Options o;
    o.vars = {{"CMDECHO", "1"}};
    convert("IN;PA0,0;PD10,10;PE<=??", o);
    EXPECT_TRUE(has("ERROR: PE - decoding point\n"));
    EXPECT_FALSE(has("Done!"));
    EXPECT_EQ(platform::sysShort("CMDECHO"), 1);
    EXPECT_EQ(plotFile, nullptr);
}

TEST(RunConversion, ZoomOnlyWidensTheView) {
    hpgltest::startEmpty({{"SCREENSIZE", "800,600"}, {"VIEWCTR", "0,0,0"}, {"VIEWSIZE", "100"}});
    // The view runs from x -66.67 to 66.67 and y -50 to 50.
    ads_point a = {0, 0, 0}, b = {10, -10, 0};
    // The corners go in as upper left, then lower right. This box lies wholly within the view, so
    // the answer is 0 and nothing is announced.
    EXPECT_EQ(zoomToTakeIn(a, b), 0);
    EXPECT_FALSE(has("Zooming"));
    ads_point c = {0, 0, 0}, d = {100, -10, 0};
    EXPECT_EQ(zoomToTakeIn(c, d), 1);
    EXPECT_TRUE(has("\nZooming to extents of plot."));
    // The corners come back as the union of view and plot. Only the right edge moves, from 66.67
    // to 100, while left, top and bottom stay the view's own: -66.67, 50 and -50.
    EXPECT_NEAR(c[X], -200.0 / 3, 1e-9);
    EXPECT_EQ(c[Y], 50);
    EXPECT_EQ(d[X], 100);
    EXPECT_EQ(d[Y], -50);
    // A screen without height decides nothing (no division by zero).
    hpgltest::startEmpty({{"SCREENSIZE", "800,0"}, {"VIEWCTR", "0,0,0"}, {"VIEWSIZE", "100"}});
    ads_point e = {0, 0, 0}, f = {1000, -1000, 0};
    EXPECT_EQ(zoomToTakeIn(e, f), 0);
}

TEST(RunConversion, UndoGroupOnlyFromUndoctlThree) {
    // The group is wanted for values above 2, so 3 and 5 give 1 and the rest 0.
    for (int value : {0, 1, 2, 3, 5}) {
        hpgltest::startEmpty({{"UNDOCTL", std::to_string(value)}});
        EXPECT_EQ(wantUndoGroup(), value > 2 ? 1 : 0) << value;
    }
    // A run opens and closes its group.
    hpgltest::Options o;
    o.vars = {{"UNDOCTL", "5"}};
    convert("IN;PA0,0;PD10,10;", o);
    EXPECT_FALSE(platform::undoGroupOpen());
}

TEST(RunConversion, LimitsPassBreakKeepsWhatWasMeasured) {
    hpgltest::Options o;
    o.scale = "1016";
    o.insertion = "0,0";
    std::string path = hpgltest::writeTemp("IN;PA0,0;PD10,10;PD20,20;PD30,30;");
    o.extraInput = {};
    // The break stands between the scale and the insertion point, so it falls in the limits pass.
    // That ends the measuring but not the command, which still reads 0,0 and goes on to draw.
    playMeravi({"MERAVI", path, "1016", "> break 2", "0,0"}, {{"ACADVER", "11"}, {"CMDDIA", "0"}});
    EXPECT_TRUE(has("\nCancelled\n"));
    EXPECT_TRUE(has("Creating Drawing..."));
    std::remove(path.c_str());
}
