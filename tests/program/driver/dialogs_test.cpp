// The main dialog, the HPGL and PCL settings dialogs and the tile helpers,
// played through the stand-in host: dialog actions come from the input
// ("> tile KEY VALUE", "> press KEY", "> cancel"), and each dialog is
// looked at as it opened, after each action and as it closed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "dialogf/tiles.h"
#include "driver/dialogs.h"
#include "host/command.h"
#include "driver/run.h"
#include "platform/dialog/runner.h"
#include "platform/session/session.h"
#include "tests/harness/files.h"

using platform::DialogSnapshot;

namespace {

const std::string kApp = MERAVI_SOURCE_DIR "/resources/meravi";
const std::string kFixtures = MERAVI_SOURCE_DIR "/tests/fixtures/dialogs/";
const std::string kPlot = kFixtures + "square.plt";

void startWith(const std::vector<std::string> &lines, const std::string &app = kApp,
               const std::vector<std::pair<std::string, std::string>> &vars = {}) {
    platform::SessionOptions o;
    o.scriptLines = lines;
    o.appPath = app;
    o.setVars = vars;
    ASSERT_TRUE(platform::startSession(o));
    platform::resetDialogHistory();
    // The program's values as they are at load.
    plotFileName.clear();
    userScale = 1.0;
    settings = settingsAtLoad;
    defaultStyleFont = "monotxt.shx";
    helpTopic = "OVERVIEW";
}

// The n-th snapshot of a dialog after an action on key.
const DialogSnapshot *after(const std::string &dialog, const std::string &key, int nth = 0) {
    for (const DialogSnapshot &s : platform::dialogHistory())
        if (s.name == dialog && s.action == key && nth-- == 0)
            return &s;
    return nullptr;
}

const DialogSnapshot *opened(const std::string &dialog, int nth = 0) {
    for (const DialogSnapshot &s : platform::dialogHistory())
        if (s.name == dialog && s.action.empty() && !s.closing && nth-- == 0)
            return &s;
    return nullptr;
}

const DialogSnapshot *closed(const std::string &dialog, int nth = 0) {
    for (const DialogSnapshot &s : platform::dialogHistory())
        if (s.name == dialog && s.closing && nth-- == 0)
            return &s;
    return nullptr;
}

std::string errorAfter(const std::string &dialog, const std::string &key, int nth = 0) {
    const DialogSnapshot *s = after(dialog, key, nth);
    return s && s->value("error") ? *s->value("error") : "<no snapshot>";
}

bool said(const std::string &text) {
    return platform::transcript().find(text) != std::string::npos;
}

} // namespace

TEST(MainDialog, FileAndScaleChecks) {
    startWith({
        "> tile filename /no/such/file.plt",
        "> press accept",
        "> tile filename " + kPlot,
        "> tile scale 0",
        "> press accept",
        "> tile scale -2",
        "> tile scale 2.5",
        "> press cancel",
    });
    EXPECT_EQ(mainDialog(), RTNORM);
    // A name that is no file: refused, the old name stays.
    EXPECT_EQ(errorAfter("meravi", "filename"), "Invalid or nonexistant file");
    EXPECT_EQ(errorAfter("meravi", "accept"), "Invalid or nonexistant filename");
    EXPECT_EQ(after("meravi", "accept")->focus, "filename");
    // A scale of 0 is stored but OK refuses it.
    EXPECT_EQ(errorAfter("meravi", "scale"), "Scale must be greater than 0.0");
    EXPECT_EQ(errorAfter("meravi", "accept", 1), "Scale must be greater than 0.0");
    EXPECT_EQ(after("meravi", "accept", 1)->focus, "scale");
    // Each action clears the message of the one before.
    EXPECT_EQ(errorAfter("meravi", "scale", 2), "");
    EXPECT_EQ(*after("meravi", "scale", 2)->value("scale"), "2.5000");
    // Cancel closes with status 0 and keeps what was typed.
    EXPECT_EQ(closed("meravi")->status, 0);
    EXPECT_EQ(plotFileName, kPlot);
    EXPECT_EQ(userScale, 2.5);
    // The focus went to the tile with its text selected.
    const auto &log = platform::modeTileLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "meravi filename 2");
    EXPECT_EQ(log[1], "meravi filename 3");
}

TEST(MainDialog, OpensWithThePreviousAnswersInCurrentUnits) {
    startWith({"> tile scale 18", "> press cancel", "> cancel"}, kApp,
              {{"LUNITS", "4"}, {"LUPREC", "4"}});
    plotFileName = kPlot;
    userScale = 12;
    EXPECT_EQ(mainDialog(), RTNORM);
    const DialogSnapshot *s = opened("meravi");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(*s->value("filename"), kPlot);
    EXPECT_EQ(*s->value("scale"), "1'-0\"");
    EXPECT_EQ(*s->value("error"), "");
    EXPECT_EQ(*after("meravi", "scale")->value("scale"), "1'-6\"");
    EXPECT_EQ(userScale, 18);
    // The next command starts from these answers; the tile's own text reads
    // back as the same value.
    startWith({"> tile scale 1'-6\"", "> press cancel"}, kApp, {{"LUNITS", "4"}});
    userScale = 18;
    mainDialog();
    EXPECT_EQ(userScale, 18);
}

TEST(MainDialog, FileButtonAndRunningOutOfActions) {
    startWith({"> press filebutton", kPlot, "> press filebutton", "> cancel"});
    EXPECT_EQ(mainDialog(), RTNORM);
    EXPECT_EQ(plotFileName, kPlot);
    EXPECT_EQ(*after("meravi", "filebutton")->value("filename"), kPlot);
    // A cancelled file dialog changes nothing; the input then runs dry,
    // which cancels the main dialog.
    EXPECT_EQ(closed("meravi")->status, 0);
}

TEST(MainDialog, HelpFollowsTheLastTile) {
    startWith({"> press help", "> tile scale 2", "> press help", "> press cancel"});
    mainDialog();
    EXPECT_TRUE(said("MERAVI imports a plot or print file"));   // OVERVIEW
    EXPECT_TRUE(said("Scale: drawing units per plotted inch"));   // topic "scale"
    EXPECT_EQ(errorAfter("meravi", "help", 1), "");
    EXPECT_EQ(helpTopic, "scale");

    // Without a help file beside the program: "Help not available" and the
    // topic goes back to OVERVIEW.
    startWith({"> tile scale 2", "> press help", "> press cancel"}, kFixtures + "only_main");
    mainDialog();
    EXPECT_EQ(errorAfter("meravi", "help"), "Help not available");
    EXPECT_EQ(helpTopic, "OVERVIEW");
}

TEST(MainDialog, DclProblemsOnTheCommandLine) {
    startWith({"> press hpgl_settings", "> press cancel"}, kFixtures + "only_main");
    EXPECT_EQ(mainDialog(), RTNORM);
    EXPECT_TRUE(said("\nUnable to create dialog"));
    EXPECT_EQ(closed("meravi")->status, 0);   // the main dialog stayed open for Cancel

    startWith({}, kFixtures + "no_such_program");
    EXPECT_EQ(mainDialog(), 0);
    std::string dcl = kFixtures + "NO_SUCH_PROGRAM";
    for (auto &c : dcl)
        c = char(std::toupper((unsigned char)c));
    EXPECT_TRUE(said("\nUnable to load dcl file " + dcl)) << platform::transcript();

    startWith({}, kFixtures + "broken");
    EXPECT_EQ(mainDialog(), 0);
    EXPECT_TRUE(said("line 3: expected \";\"")) << platform::transcript();
    EXPECT_TRUE(said("\nUnable to load dcl file "));
}

TEST(HpglSettings, SlopAndJiggle) {
    startWith({
        "> press hpgl_settings",
        "> tile slop -0.1",
        "> tile jiggle -0.1",
        "> tile slop 0",
        "> tile jiggle 0.5",
        "> press help",
        "> press cancel",
        "> press hpgl_settings",
        "> press accept",
        "> press cancel",
    });
    settings.slop = 0.2;
    mainDialog();
    EXPECT_EQ(*opened("hpgl")->value("slop"), "0.2000");
    EXPECT_EQ(errorAfter("hpgl", "slop"), "Slop must be greater than 0.0");
    EXPECT_EQ(after("hpgl", "slop")->focus, "slop");
    EXPECT_EQ(errorAfter("hpgl", "jiggle"), "Jiggle must be greater than 0.0");
    EXPECT_EQ(errorAfter("hpgl", "slop", 1), "");   // 0 is taken: it switches slop off
    EXPECT_TRUE(said("Jiggle: the length"));         // help on the tile acted on last
    // Cancel keeps the changes, and the dialog shows them when opened again.
    EXPECT_EQ(closed("hpgl", 0)->status, 0);
    EXPECT_EQ(closed("hpgl", 1)->status, 1);
    EXPECT_EQ(settings.slop, 0.0);
    EXPECT_EQ(settings.jiggle, 0.5);
    EXPECT_EQ(*opened("hpgl", 1)->value("jiggle"), "0.5000");
    // The settings dialog's topic stays after it closed.
    EXPECT_EQ(helpTopic, "HPGL_SETTINGS");
}

TEST(HpglSettings, UserUnitsToggle) {
    startWith({"> press hpgl_settings", "> tile user_units 1", "> press accept", "> press hpgl_settings",
               "> press cancel", "> press cancel"});
    mainDialog();
    EXPECT_EQ(*opened("hpgl")->value("user_units"), "0");
    EXPECT_EQ(settings.userUnits, 1);
    EXPECT_EQ(*opened("hpgl", 1)->value("user_units"), "1");
}

TEST(PclSettings, RangesAndAlerts) {
    startWith({
        "> press pcl_settings",
        "> tile starting_page 0",
        "> tile starting_page 100",
        "> tile starting_page 99",
        "> tile ending_page 65537",   // must not wrap round to 1
        "> tile ending_page 12abc",
        "> tile trans_color 257",
        "> tile trans_color 256",
        "> tile solid_threshold 101",
        "> tile solid_threshold 0",
        "> tile line_width abc",
        "> tile line_width 2",
        "> tile line_width 0.5",
        "> press cancel",
        "> press cancel",
    });
    mainDialog();
    EXPECT_TRUE(said("Value out of range\n\nMinimum: 1, Maximum: 99"));
    EXPECT_TRUE(said("Value out of range\n\nMinimum: 1, Maximum: 256"));
    EXPECT_TRUE(said("Value out of range\n\nMinimum: 0, Maximum: 100"));
    EXPECT_TRUE(said("Value out of range\n\nMinimum: 0.0001, Maximum: 1"));
    EXPECT_EQ(settings.startingPage, 99);
    EXPECT_EQ(settings.endingPage, 12);
    EXPECT_EQ(*after("pcl", "ending_page", 1)->value("ending_page"), "12");
    EXPECT_EQ(after("pcl", "ending_page", 0)->focus, "ending_page");
    EXPECT_EQ(settings.transColor, 256);
    EXPECT_EQ(settings.solidThreshold, 0);
    EXPECT_EQ(settings.lineWidth, 0.5);
    EXPECT_EQ(*after("pcl", "line_width", 2)->value("line_width"), "0.5000");
    // An unreadable distance is refused without an alert, with the focus.
    EXPECT_EQ(after("pcl", "line_width", 0)->focus, "line_width");
    std::string t = platform::transcript();
    size_t alerts = 0;
    for (size_t at = t.find("Value out of range"); at != std::string::npos;
         at = t.find("Value out of range", at + 1))
        ++alerts;
    EXPECT_EQ(alerts, 6u);   // 0, 100, 65537, 257, 101, 2 - not "abc"
}

TEST(PclSettings, PagesRasterAndFont) {
    startWith({
        "> press pcl_settings",
        "> tile page_vert 1",
        "> tile raster_mode 0",
        "> tile replace_styles 0",
        "> tile default_style nosuchfont.shx",
        "> press accept",
        "> press pcl_settings",
        "> tile raster_mode 1",
        "> tile page_horiz 1",
        "> press cancel",
        "> press cancel",
    });
    const DialogSnapshot *first = nullptr;
    mainDialog();
    first = opened("pcl", 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first->value("page_horiz"), "1");
    EXPECT_EQ(*first->value("page_vert"), "0");
    EXPECT_EQ(*first->value("raster_mode"), "1");
    EXPECT_EQ(*first->value("default_style"), "monotxt.shx");
    EXPECT_EQ(*first->value("trans_color"), "8");
    EXPECT_EQ(*first->value("line_width"), "0.0250");
    // Choosing page_vert turns page_horiz off on screen too.
    EXPECT_EQ(*after("pcl", "page_vert")->value("page_horiz"), "0");
    const DialogSnapshot *second = opened("pcl", 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*second->value("page_vert"), "1");
    EXPECT_EQ(*second->value("page_horiz"), "0");
    EXPECT_EQ(*second->value("raster_mode"), "0");
    EXPECT_EQ(*second->value("replace_styles"), "0");
    // A font the host cannot find is passed over silently.
    EXPECT_EQ(defaultStyleFont, "monotxt.shx");
    EXPECT_EQ(errorAfter("pcl", "default_style"), "");
    // Changes before Cancel stay in force.
    EXPECT_EQ(settings.rasterMode, 2);
    EXPECT_EQ(settings.pageVert, 0);
}

TEST(PclSettings, RasterTracing) {
    startWith({
        "> press pcl_settings",
        "> tile trace_centreline 1",
        "> tile trace_despeckle 4",
        "> tile trace_despeckle -1",
        "> tile trace_width 8.5",
        "> press accept",
        "> press pcl_settings",
        "> tile trace_auto 1",
        "> press accept",
        "> press cancel",
    });
    mainDialog();
    const DialogSnapshot *first = opened("pcl", 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(*first->value("trace_off"), "1");
    EXPECT_EQ(*first->value("trace_outline"), "0");
    EXPECT_EQ(*first->value("trace_despeckle"), "0");
    // The second opening shows what the first chose, and turns it off on screen.
    const DialogSnapshot *second = opened("pcl", 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(*second->value("trace_centreline"), "1");
    EXPECT_EQ(*second->value("trace_off"), "0");
    EXPECT_EQ(*second->value("trace_despeckle"), "4");
    EXPECT_EQ(*after("pcl", "trace_auto")->value("trace_centreline"), "0");
    EXPECT_TRUE(said("Value out of range\n\nMinimum: 0, Maximum: 10000"));
    EXPECT_EQ(settings.traceMode, 3);
    EXPECT_EQ(settings.traceDespeckle, 4);
    EXPECT_EQ(settings.traceWidth, 8.5);
}

TEST(TileHelpers, KeysAndRanges) {
    const char *const mainKeys[] = {"accept", "cancel", "filebutton", "filename", "help",
                                    "hpgl_settings", "pcl_settings", "scale", nullptr};
    EXPECT_EQ(findKey("Accept", mainKeys), 0);
    EXPECT_EQ(findKey("SCALE", mainKeys), 7);
    EXPECT_EQ(findKey("hpgl_settings", mainKeys), 5);
    EXPECT_EQ(findKey("zoom", mainKeys), -1);
    const char *const one[] = {"only", nullptr};
    EXPECT_EQ(findKey("only", one), 0);
    const char *const none[] = {nullptr};
    EXPECT_EQ(findKey("only", none), -1);
    EXPECT_LT(compareKeys("A_b", "a_c"), 0);

    startWith({});
    EXPECT_EQ(checkIntRange(99, 1, 99, RangeBoth), 1);
    EXPECT_EQ(checkIntRange(0, 1, 99, RangeBoth), 0);
    EXPECT_TRUE(said("Value out of range\n\nMinimum: 1, Maximum: 99"));
    EXPECT_EQ(checkIntRange(-5, 1, 2, RangeMax), 1);
    EXPECT_EQ(checkIntRange(3, 1, 2, RangeMax), 0);
    EXPECT_TRUE(said("Value out of range\n\nMaximum: 2"));
    EXPECT_EQ(checkRealRange(-1.0, 0.0, 0.0, RangeMin), 0);
    EXPECT_TRUE(said("Value out of range\n\nMinimum: 0"));
    EXPECT_EQ(checkRealRange(5.0, 0.0, 0.0, RangeMin), 1);
}

// The actions that "meravi FILE --slop ... --pages ..." generates, in their
// order, down to the insertion point typed after the main dialog closed.
TEST(MainDialog, GeneratedSettingsThenConversion) {
    startWith({
        "> tile filename " + kPlot,
        "> tile scale 2",
        "> press hpgl_settings",
        "> tile slop 0.1",
        "> press accept",
        "> press pcl_settings",
        "> tile starting_page 2",
        "> tile ending_page 3",
        "> tile page_vert 1",
        "> tile raster_mode 0",
        "> press accept",
        "> press accept",
        "0,0",
    });
    short result = mainDialog();
    EXPECT_EQ(closed("meravi")->status, 1);
    EXPECT_EQ(closed("hpgl")->status, 1);
    EXPECT_EQ(closed("pcl")->status, 1);
    EXPECT_EQ(plotFileName, kPlot);
    EXPECT_EQ(userScale, 2);
    EXPECT_EQ(settings.slop, 0.1);
    EXPECT_EQ(settings.startingPage, 2);
    EXPECT_EQ(settings.endingPage, 3);
    EXPECT_EQ(settings.pageVert, 1);
    EXPECT_EQ(settings.rasterMode, 1);
    // The run got as far as the drawing pass.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(platform::exitStatus(), 0) << platform::transcript();
}

// The executable: settings options go through the dialogs; a value the
// dialog refuses is a usage error and nothing is written.
TEST(MainDialog, ExecutableSettingsThroughTheDialogs) {
    const std::string dir = harness::tempFolder("dialogs");
    ASSERT_FALSE(dir.empty());
    struct Case {
        const char *options;
        int status;
        const char *stderrHas;
    } cases[] = {
        {"--slop 0.05 --jiggle 0.2 --user-units --pages 1-3 --pages-stacked --line-width 0.5", 0, ""},
        {"--pages 0-3", 2, "square.plt: --pages 0: Value out of range; Minimum: 1, Maximum: 99\n"},
        {"--line-width 2", 2, "square.plt: --line-width 2: Value out of range; Minimum: 0.0001, Maximum: 1\n"},
        {"--trans-color 257", 2, "Minimum: 1, Maximum: 256"},
    };
    int n = 0;
    for (const Case &c : cases) {
        std::string out = dir + "/out" + std::to_string(n++) + ".dxf";
        std::string err = out + ".err";
        std::string cmd = std::string(MERAVI_BINARY) + " '" + kPlot + "' -o '" + out + "' " +
                          c.options + " >/dev/null 2>'" + err + "'";
        int rc = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(rc)) << cmd;
        EXPECT_EQ(WEXITSTATUS(rc), c.status) << c.options;
        std::string text = harness::readBytes(err);
        EXPECT_NE(text.find(c.stderrHas), std::string::npos) << c.options << ": " << text;
        std::FILE *dxf = std::fopen(out.c_str(), "rb");
        EXPECT_EQ(dxf != nullptr, c.status == 0) << c.options;
        if (dxf)
            std::fclose(dxf);
        std::remove(out.c_str());
        std::remove(err.c_str());
    }
    std::remove(dir.c_str());
}

// Settings live from load to unload: a later MERAVI command's dialog shows
// what an earlier one set, Cancel or not.
TEST(HpglSettings, SurviveLaterCommands) {
    startWith({
        "MERAVI", "> press hpgl_settings", "> tile slop 0.3", "> press cancel", "> press cancel",
        "MERAVI", "> press hpgl_settings", "> press cancel", "> press cancel",
    });
    ASSERT_EQ(ads_defun("C:MERAVI", 0), RTNORM);
    ASSERT_EQ(ads_regfunc(conversionCommand, 0), RTNORM);
    platform::playInput();
    const DialogSnapshot *second = opened("hpgl", 1);
    ASSERT_NE(second, nullptr) << platform::transcript();
    EXPECT_EQ(*second->value("slop"), "0.3000");
    EXPECT_EQ(settings.slop, 0.3);
}

// Distances in the settings read and show in the drawing's units.
TEST(PclSettings, LineWidthInArchitecturalUnits) {
    startWith({"> press pcl_settings", "> tile line_width 1/2\"", "> press accept",
               "> press cancel"},
              kApp, {{"LUNITS", "4"}});
    mainDialog();
    EXPECT_EQ(settings.lineWidth, 0.5);
    EXPECT_EQ(*after("pcl", "line_width")->value("line_width"), "0'-0 1/2\"");
}

// A number that is not finite is no number: it reads as 0 and is refused.
TEST(MainDialog, NoInfiniteOrNanValues) {
    startWith({"> tile scale inf", "> press hpgl_settings", "> tile slop nan",
               "> tile jiggle -inf", "> press cancel", "> press cancel"});
    settings.slop = 0.2;
    mainDialog();
    EXPECT_EQ(errorAfter("meravi", "scale"), "Scale must be greater than 0.0");
    EXPECT_EQ(userScale, 0.0);
    EXPECT_EQ(settings.slop, 0.0);
    EXPECT_EQ(settings.jiggle, 0.0);
}
