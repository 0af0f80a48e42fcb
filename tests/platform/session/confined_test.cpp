// A session confined to a folder writes files only there (the script fuzz
// target's sandbox), and "> answer" hands a prompt one whole answer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/ads.h"
#include "platform/session/session.h"
#include "tests/harness/files.h"

namespace fs = std::filesystem;

namespace {

// Shared by the callback and the test. askTwice only appends, so a test clears it before it starts
// a session.
std::vector<std::string> answers;

// Takes two answers for each ASK, first with cronly 0 and then with cronly 1. A prompt that gets
// no answer adds nothing, so the length of the list also tells how many prompts succeeded.
int askTwice() {
    char text[256];
    for (int cronly : {0, 1}) {
        text[0] = '\0';
        if (ads_getstring(cronly, "Name: ", text) == RTNORM) answers.push_back(text);
    }
    return RSRSLT;
}

} // namespace

TEST(ConfinedSession, WritesOnlyInsideItsFolder) {
    const std::string folder = harness::tempFolder("confined");
    ASSERT_FALSE(folder.empty());
    fs::path root = folder;
    fs::create_directory(root / "box");
    fs::create_directory(root / "box/sub");
    // The link has a name inside the box but points to a file outside that does not exist yet.
    // Saving through it would create outside.dxf, so looking at the name alone is not enough.
    fs::create_symlink(root / "outside.dxf", root / "box/link.dxf");
    platform::SessionOptions o;
    o.quiet = true;
    o.writeFolder = (root / "box").string();
    std::string box = o.writeFolder;
    o.scriptLines = {"SAVE " + box + "/in.dxf",
                     "SAVE sub/deeper.dxf",
                     "SAVE " + box + "/../escaped.dxf",
                     "SAVE " + (root / "elsewhere.dxf").string(),
                     "SAVE link.dxf",
                     "PREVIEW E D " + (root / "picture.png").string(),
                     "PREVIEW E D " + box + "/picture.png"};
    ASSERT_TRUE(platform::startSession(o));
    // The relative names in the script, sub/deeper.dxf and link.dxf, are meant from the box.
    ASSERT_EQ(chdir(box.c_str()), 0);
    platform::playInput();
    platform::finishSession();
    ASSERT_EQ(chdir("/"), 0);
    EXPECT_TRUE(fs::exists(root / "box/in.dxf"));
    EXPECT_TRUE(fs::exists(root / "box/sub/deeper.dxf"));
    EXPECT_TRUE(fs::exists(root / "box/picture.png"));
    for (const char *outside : {"escaped.dxf", "elsewhere.dxf", "outside.dxf", "picture.png"})
        EXPECT_FALSE(fs::exists(root / outside)) << outside;
    EXPECT_EQ(platform::exitStatus(), 1);   // the refused saves are reported
    EXPECT_NE(platform::transcript().find("may write files only in"), std::string::npos) << platform::transcript();
    fs::remove_all(root);
}

TEST(ScriptAnswer, TheRestOfTheLineIsOneAnswer) {
    answers.clear();
    platform::SessionOptions o;
    o.quiet = true;
    o.scriptLines = {"ASK", "> answer a \"b\" c 1,2 \"", "> answer  two  blanks ", "ASK", "> answer", "\"quoted\""};
    ASSERT_TRUE(platform::startSession(o));
    ASSERT_EQ(ads_defun("C:ASK", 0), RTNORM);
    ASSERT_EQ(ads_regfunc(askTwice, 0), RTNORM);
    platform::playInput();
    // One blank after "> answer" separates and the rest is kept, so the second answer still starts
    // with a blank. The last script line is no directive and loses its quotes.
    EXPECT_EQ(answers, (std::vector<std::string>{"a \"b\" c 1,2 \"", " two  blanks ", "", "quoted"}));
    EXPECT_EQ(platform::exitStatus(), 0) << platform::transcript();
}
