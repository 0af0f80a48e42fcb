// DCL reading: definitions, prototypes, the host's standard tiles, and
// errors reported with their line numbers.  Also reads the program's own
// resources/meravi.dcl and checks the keys and kinds its dialogs need.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "platform/dialog/dcl.h"

using platform::DclFile;
using platform::DclTile;
using platform::parseDcl;

namespace {

// key -> kind over a whole tile tree.
std::map<std::string, std::string> keyedKinds(const DclTile &t) {
    // Tiles without a key are left out, but their children are still visited, so keys inside
    // unnamed rows and columns are found. If a key occurs twice, the later tile in reading order
    // replaces the earlier one.
    std::map<std::string, std::string> out;
    // The lambda calls itself, so it needs a named std::function that it can capture by reference.
    std::function<void(const DclTile &)> walk = [&](const DclTile &x) {
        if (const std::string *k = x.attr("key"))
            out[*k] = x.kind;
        for (const DclTile &c : x.children)
            walk(c);
    };
    walk(t);
    return out;
}

// Expects the text to be refused and joins the messages, one to a line, so a test can search for
// its own among several.
std::string errorsOf(const std::string &text) {
    DclFile f;
    std::vector<std::string> errors;
    EXPECT_FALSE(parseDcl(text, "t.dcl", f, errors)) << text;
    std::string all;
    for (const auto &e : errors)
        all += e + "\n";
    return all;
}

} // namespace

TEST(Dcl, ResolvesPrototypesAndStandardTiles) {
    const char *text = R"(
// a prototype with a default width
num : edit_box { edit_width = 6; fixed_width = true; }
/* a dialog built of it */
d : dialog {
    label = "Test \"quoted\"";
    : num { key = "a"; edit_width = 8; }
    : num { key = "b"; }
    : radio_column { : radio_button { key = "r1"; value = "1"; } : radio_button { key = "r2"; } }
    : toggle { key = "t"; }
    spacer;
    ok_cancel_help_errtile;
}
)";
    DclFile f;
    std::vector<std::string> errors;
    ASSERT_TRUE(parseDcl(text, "t.dcl", f, errors)) << (errors.empty() ? "" : errors[0]);
    const DclTile *d = f.dialog("d");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(*d->attr("label"), "Test \"quoted\"");
    EXPECT_EQ(f.dialog("num"), nullptr);   // a prototype is no dialog
    // The prototype's name is gone after reading: the tile has the built-in kind at the end of the
    // chain, edit_box and not num.
    EXPECT_EQ(d->children[0].kind, "edit_box");
    EXPECT_EQ(*d->children[0].attr("edit_width"), "8");   // own attribute wins
    EXPECT_EQ(*d->children[1].attr("edit_width"), "6");   // inherited
    EXPECT_TRUE(d->children[1].flag("fixed_width"));
    // A map that can be changed is wanted here: [] on a key that is missing gives an empty string,
    // so an absent tile fails its comparison instead of stopping the test.
    auto kinds = keyedKinds(*d);
    // The single name ok_cancel_help_errtile must have been expanded into its tiles, with the keys
    // accept, cancel, help and error.
    EXPECT_EQ(kinds["accept"], "button");
    EXPECT_EQ(kinds["cancel"], "button");
    EXPECT_EQ(kinds["help"], "button");
    EXPECT_EQ(kinds["error"], "text");
    EXPECT_EQ(kinds["r1"], "radio_button");
    EXPECT_EQ(kinds["t"], "toggle");
}

TEST(Dcl, ErrorsNameTheirLine) {
    struct Case {
        const char *text;
        const char *expect;
    } cases[] = {
        {"d : dialog {\n  key = \"a\"\n}\n", "t.dcl, line 3: expected \";\""},
        {"d : dialog {\n : button { key = \"a\"; }\n", "t.dcl, line 3: \"{\" of line 1 not closed"},
        {"d : dialog {\n\n  : buton { key = \"a\"; }\n}\n", "t.dcl, line 3: unknown tile \"buton\""},
        {"d : dialog {\n  label = \"open\n}\n", "t.dcl, line 2: string not closed"},
        {"d : dialog { }\n/* never closed\n", "t.dcl, line 2: comment not closed"},
        {"d dialog { }\n", "t.dcl, line 1: expected \":\""},
        {"a : a { }\n", "t.dcl, line 1: \"a\" is built on itself"},
        {"d : dialog { }\n\nd : dialog { }\n", "t.dcl, line 3: \"d\" defined twice"},
        {"d : dialog {\n  key = ;\n}\n", "t.dcl, line 2: expected a value for \"key\""},
        {"d : dialog {\n  : row { ok_cancel_hlp; }\n}\n", "t.dcl, line 2: unknown tile \"ok_cancel_hlp\""},
    };
    for (const Case &c : cases)
        EXPECT_NE(errorsOf(c.text).find(c.expect), std::string::npos)
            << c.text << "\ngave: " << errorsOf(c.text);
    // Nesting and prototype chains far beyond any dialog are refused, not
    // followed until the stack runs out.
    std::string deep = "d : dialog {\n";
    for (int i = 0; i < 100000; ++i)
        deep += ": row {";
    EXPECT_NE(errorsOf(deep).find("line 2: tiles nested too deep"), std::string::npos);
    // p0 is used before it is defined, so names can be resolved only after the whole text is read.
    // The chain ends in a real tile, which leaves its length as the one thing to refuse.
    std::string chain = "d : dialog { : p0 { } }\n";
    for (int i = 0; i < 5000; ++i)
        chain += "p" + std::to_string(i) + " : p" + std::to_string(i + 1) + " { }\n";
    chain += "p5000 : button { }\n";
    EXPECT_NE(errorsOf(chain).find("built on too many prototypes"), std::string::npos);
}

TEST(Dcl, ProgramDialogsHaveTheirTiles) {
    std::ifstream in(MERAVI_SOURCE_DIR "/resources/meravi.dcl");
    ASSERT_TRUE(in);
    std::stringstream ss;
    ss << in.rdbuf();
    DclFile f;
    std::vector<std::string> errors;
    ASSERT_TRUE(parseDcl(ss.str(), "meravi.dcl", f, errors)) << (errors.empty() ? "" : errors[0]);
    // The table gives a lower bound: a key that is missing or of another kind fails, while further
    // tiles in the dialogs are accepted.
    const std::map<std::string, std::map<std::string, std::string>> want = {
        {"meravi",
         {{"filename", "edit_box"}, {"filebutton", "button"}, {"scale", "edit_box"},
          {"hpgl_settings", "button"}, {"pcl_settings", "button"}, {"help", "button"},
          {"accept", "button"}, {"cancel", "button"}, {"error", "text"}}},
        {"hpgl",
         {{"slop", "edit_box"}, {"jiggle", "edit_box"}, {"help", "button"}, {"accept", "button"},
          {"cancel", "button"}, {"error", "text"}}},
        {"pcl",
         {{"default_style", "edit_box"}, {"starting_page", "edit_box"},
          {"ending_page", "edit_box"}, {"solid_threshold", "edit_box"},
          {"page_horiz", "radio_button"}, {"page_vert", "radio_button"},
          {"raster_mode", "toggle"}, {"replace_styles", "toggle"}, {"line_width", "edit_box"},
          {"trans_color", "edit_box"}, {"help", "button"}, {"accept", "button"},
          {"cancel", "button"}, {"error", "text"}}},
    };
    // Help has a topic for every tile the user can act on, and for each dialog.
    std::ifstream hin(MERAVI_SOURCE_DIR "/resources/meravi.hlp");
    ASSERT_TRUE(hin);
    std::set<std::string> topics;
    // "#topic " is seven characters long, so substr(7) leaves the bare name, as in "#topic scale"
    // giving "scale". Names are compared exactly here, with letter case.
    for (std::string line; std::getline(hin, line);)
        if (line.rfind("#topic ", 0) == 0)
            topics.insert(line.substr(7));
    for (const char *t : {"OVERVIEW", "HPGL_SETTINGS", "PCL_SETTINGS"})
        EXPECT_TRUE(topics.count(t)) << t;
    for (const auto &dlg : want) {
        const DclTile *d = f.dialog(dlg.first);
        ASSERT_NE(d, nullptr) << dlg.first;
        auto kinds = keyedKinds(*d);
        for (const auto &k : dlg.second) {
            EXPECT_EQ(kinds[k.first], k.second) << dlg.first << " " << k.first;
            // The error tile is a line for messages and can't be acted on, so it needs no help
            // topic.
            if (k.first != "error") {
                EXPECT_TRUE(topics.count(k.first)) << "no help topic " << k.first;
            }
        }
    }
}

// ---- The dialog runner: DCL files found by any letter case, tile actions
// from the input, radio buttons, nesting, Esc and running out of actions.

#include "host/ads.h"
#include "platform/dialog/runner.h"
#include "platform/session/input.h"
#include "platform/session/session.h"

namespace {

// Given in capitals and without an extension, so each test that loads it also relies on the
// loader's search for the real file.
const std::string kRunnerDcl = MERAVI_SOURCE_DIR "/tests/fixtures/dialogs/RUNNER";
// Shared because outerCallback opens the inner dialog from the same file. It must be set by
// ads_load_dialog before a dialog that uses the callback is started.
int dclId = -1;
std::vector<std::string> calls;   // "dialog key value" per callback

// Empties the dialog history and the list of calls after the session has started, so a test sees
// only what its own dialogs did.
void startWith(const std::vector<std::string> &lines) {
    platform::SessionOptions o;
    o.scriptLines = lines;
    ASSERT_TRUE(platform::startSession(o));
    platform::resetDialogHistory();
    calls.clear();
}

void innerCallback(ads_callback_packet *p) {
    char key[64];
    ads_get_attr_string(p->tile, "key", key, sizeof key);
    calls.push_back(std::string("inner ") + key + " " + p->value);
    // 7 differs from the usual 1 and 0, so a test can tell that this status came through from the
    // inner dialog.
    if (std::string(key) == "accept")
        ads_done_dialog(p->dialog, 7);
}

void outerCallback(ads_callback_packet *p) {
    char key[64];
    ads_get_attr_string(p->tile, "key", key, sizeof key);
    // The call is noted before it is acted on, so the press that opens the inner dialog stands
    // ahead of the inner dialog's own entries.
    calls.push_back(std::string("outer ") + key + " " + p->value);
    std::string k = key;
    if (k == "accept")
        ads_done_dialog(p->dialog, 1);
    else if (k == "cancel")
        ads_done_dialog(p->dialog, 0);
    else if (k == "inner") {
        ads_hdlg h;
        ASSERT_EQ(ads_new_dialog("inner", dclId, innerCallback, &h), RTNORM);
        int status = -1;
        // The inner dialog runs to its end within this call. The outer callback is suspended
        // meanwhile, and the closing entry follows what the inner dialog recorded.
        ads_start_dialog(h, &status);
        calls.push_back("inner closed " + std::to_string(status));
    }
}

// One whole life of the outer dialog: load, create, run, unload, returning the status it closed
// with. The status starts at -1 so that a run that sets none is noticed.
int runOuter(CLIENTFUNC cb = outerCallback) {
    EXPECT_EQ(ads_load_dialog(kRunnerDcl.c_str(), &dclId), RTNORM);
    ads_hdlg h = nullptr;
    EXPECT_EQ(ads_new_dialog("outer", dclId, cb, &h), RTNORM);
    int status = -1;
    EXPECT_EQ(ads_start_dialog(h, &status), RTNORM);
    ads_unload_dialog(dclId);
    return status;
}

const platform::DialogSnapshot &last(const std::string &name) {
    const auto &h = platform::dialogHistory();
    // Searches from the newest snapshot back. The index is unsigned, so it is tested before it is
    // lowered and the loop ends cleanly at 0, also for an empty history.
    for (size_t i = h.size(); i-- > 0;)
        if (h[i].name == name)
            return h[i];
    // Static, so that the reference stays valid after the return when no dialog of that name was
    // recorded.
    static platform::DialogSnapshot none;
    return none;
}

} // namespace

TEST(DialogRunner, LoadsByAnyLetterCaseAndRefusesWhatIsNotThere) {
    startWith({});
    int id = 99;
    EXPECT_EQ(ads_load_dialog(MERAVI_SOURCE_DIR "/RESOURCES/MERAVI", &id), RTNORM);
    ASSERT_GE(id, 0);
    ads_hdlg h = nullptr;
    EXPECT_EQ(ads_new_dialog("meravi", id, nullptr, &h), RTNORM);
    EXPECT_NE(ads_new_dialog("nosuch", id, nullptr, &h), RTNORM);
    // h still held the handle of the dialog created before, so the failed call must have cleared
    // it.
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(ads_unload_dialog(id), RTNORM);
    EXPECT_NE(ads_new_dialog("meravi", id, nullptr, &h), RTNORM);   // unloaded

    EXPECT_NE(ads_load_dialog(MERAVI_SOURCE_DIR "/tests/fixtures/dialogs/NOSUCH", &id), RTNORM);
    // A failed load overwrites the id with a negative number, so the valid one from the first load
    // can't be used by mistake.
    EXPECT_LT(id, 0);
    // This file is found, unlike the one before, but has an error in it. The message names the
    // file as it is spelled on disk.
    EXPECT_NE(ads_load_dialog(MERAVI_SOURCE_DIR "/tests/fixtures/dialogs/Broken", &id), RTNORM);
    EXPECT_LT(id, 0);
    EXPECT_NE(platform::transcript().find("broken.dcl, line 3: expected \";\""), std::string::npos)
        << platform::transcript();
}

TEST(DialogRunner, TileActionsRadioButtonsAndNesting) {
    // Each line is one action, used up in order by whichever dialog is open at that moment. That
    // is why the two last lines, though the same, close different dialogs.
    startWith({
        "> tile name abcdefgh",       // edit_limit 5
        "> tile right 1",
        "> tile down 1",
        "> tile flag 1",
        "> tile nosuch 1",
        "> tile locked x",
        "> press inner",
        "> tile deep 42",
        "> press accept",             // the inner dialog's OK
        "> press accept",             // the outer one's
    });
    EXPECT_EQ(runOuter(), 1);
    // Actions that are refused, on an unknown or a disabled tile, cause no callback and so leave
    // no entry. The name arrives cut to five characters, as its edit_limit demands.
    const std::vector<std::string> want = {
        "outer name abcde", "outer right 1", "outer down 1", "outer flag 1", "outer inner ",
        "inner deep 42", "inner accept ", "inner closed 7", "outer accept ",
    };
    EXPECT_EQ(calls, want);
    const platform::DialogSnapshot &s = last("outer");
    EXPECT_TRUE(s.closing);
    EXPECT_EQ(*s.value("left"), "0");   // the other button of its column
    EXPECT_EQ(*s.value("right"), "1");
    // The column of radio buttons has a value of its own: the key of the button that is on.
    EXPECT_EQ(*s.value("side"), "right");
    EXPECT_EQ(*s.value("up"), "0");
    EXPECT_EQ(*s.value("down"), "1");
    EXPECT_EQ(*s.value("locked"), "");   // disabled: not changed
    const std::string &t = platform::transcript();
    EXPECT_NE(t.find("has no tile \"nosuch\""), std::string::npos);
    EXPECT_NE(t.find("\"locked\" is disabled"), std::string::npos);
}

TEST(DialogRunner, EscAndRunningOutOfActions) {
    // Esc acts as the Cancel button: its callback runs and closes the dialog.
    startWith({"> tile flag 1", "> cancel"});
    EXPECT_EQ(runOuter(), 0);
    // The first snapshot shows the state before any action, so the focus in it is the one the DCL
    // file asks for.
    EXPECT_EQ(platform::dialogHistory().front().focus, "flag");   // initial_focus
    EXPECT_EQ(calls.back(), "outer cancel ");
    // Out of actions inside a nested dialog: both are cancelled.  The inner
    // dialog's only button (ok_only) is its cancel button too.
    startWith({"> press inner"});
    EXPECT_EQ(runOuter(), 0);
    // Cancelling works through the button's callback, so the inner dialog ends with the callback's
    // 7 and not with 0. The outer one is cancelled after it.
    EXPECT_EQ(last("inner").status, 7);
    EXPECT_EQ(last("outer").status, 0);
    // An answer for a later prompt ends the dialog and stays in the input.
    startWith({"> tile flag 1", "3,4"});
    EXPECT_EQ(runOuter(), 0);
    // Peeking does not take the line, which shows that the dialog left it for the prompt it was
    // meant for.
    EXPECT_EQ(platform::peekInput().text, "3,4");
    // A person at the keyboard who types something else keeps the dialog.
    {
        platform::SessionOptions o;
        o.interactive = true;
        // The first line is no dialog action. In an interactive session it brings a message and
        // the dialog stays open, so the accept that follows can still close it with 1.
        o.scriptLines = {"oops", "> press accept"};
        ASSERT_TRUE(platform::startSession(o));
        calls.clear();
        EXPECT_EQ(runOuter(), 1);
        EXPECT_NE(platform::transcript().find("The dialog outer is open"), std::string::npos);
    }
    // Without a callback OK and Cancel still close the dialog.
    startWith({"> tile flag 1", "> press accept"});
    EXPECT_EQ(runOuter(nullptr), 1);
}

TEST(DialogRunner, TileOperations) {
    startWith({});
    ASSERT_EQ(ads_load_dialog(kRunnerDcl.c_str(), &dclId), RTNORM);
    ads_hdlg h = nullptr;
    ASSERT_EQ(ads_new_dialog("outer", dclId, nullptr, &h), RTNORM);
    // Creating a dialog takes no snapshot; the history starts to fill when the dialog is run.
    EXPECT_EQ(platform::dialogHistory().size(), 0u);
    // Room for seven characters and the terminator, on purpose less than the value set below,
    // which must come back cut and still terminated.
    char buf[8];
    EXPECT_EQ(ads_get_tile(h, "name", buf, sizeof buf), RTNORM);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(ads_set_tile(h, "name", "a long value"), RTNORM);   // set_tile is not limited
    EXPECT_EQ(ads_get_tile(h, "name", buf, sizeof buf), RTNORM);
    EXPECT_STREQ(buf, "a long ");                                   // the caller's buffer is
    EXPECT_EQ(ads_set_tile(h, "side", "right"), RTNORM);
    EXPECT_EQ(ads_get_tile(h, "left", buf, sizeof buf), RTNORM);
    // Setting the column's value works like pressing the button: the other one goes off.
    EXPECT_STREQ(buf, "0");
    EXPECT_NE(ads_set_tile(h, "nosuch", "1"), RTNORM);
    EXPECT_EQ(ads_mode_tile(h, "name", MODE_SETFOCUS), RTNORM);
    EXPECT_EQ(ads_mode_tile(h, "name", MODE_SETSEL), RTNORM);
    EXPECT_NE(ads_mode_tile(h, "nosuch", MODE_SETFOCUS), RTNORM);
    // The log notes the mode as a number, 2 for the focus and 3 for the selection. The call on the
    // unknown tile failed and is not in it.
    const std::vector<std::string> want = {"outer name 2", "outer name 3"};
    EXPECT_EQ(platform::modeTileLog(), want);
    int status = -1;
    ads_start_dialog(h, &status);   // no input: cancelled at once
    EXPECT_EQ(status, 0);
    // The focus set before the start is kept when the dialog runs.
    EXPECT_EQ(last("outer").focus, "name");
    // A handle ends with its dialog, so it can't be used again after ads_start_dialog has
    // returned.
    EXPECT_NE(ads_set_tile(h, "name", "x"), RTNORM);   // the dialog is gone
    ads_unload_dialog(dclId);
}

TEST(Help, TopicsFromTheHelpFile) {
    startWith({});
    // Calls the help function by name through ads_invoke, with the file and the topic as its
    // arguments. The arguments belong to the caller and are released here; the function hands back
    // no result list.
    auto help = [](const char *file, const char *topic) {
        struct resbuf *args = ads_buildlist(RTSTR, "acad_helpdlg", RTSTR, file, RTSTR, topic, RTNONE);
        struct resbuf *result = nullptr;
        int status = ads_invoke(args, &result);
        ads_relrb(args);
        EXPECT_EQ(result, nullptr);
        return status;
    };
    // The program names its help file in capitals.
    EXPECT_EQ(help(MERAVI_SOURCE_DIR "/RESOURCES/MERAVI.HLP", "PCL_SETTINGS"), RTNORM);
    EXPECT_NE(platform::transcript().find("PCL Settings control how printer files"),
              std::string::npos);
    // The file has topics for both spellings, one for the dialog and one for its button, so an
    // exact match must win here over one that ignores letter case. The next call, with mixed case,
    // can rely on the looser match.
    EXPECT_EQ(help(MERAVI_SOURCE_DIR "/RESOURCES/MERAVI.HLP", "pcl_settings"), RTNORM);
    EXPECT_NE(platform::transcript().find("PCL Settings...: pages"), std::string::npos);
    EXPECT_EQ(help(MERAVI_SOURCE_DIR "/RESOURCES/MERAVI.HLP", "Trans_Color"), RTNORM);
    EXPECT_NE(platform::transcript().find("Transparent colour: the colour number"),
              std::string::npos);
    // A topic the file does not hold opens the file at its start.
    EXPECT_EQ(help(MERAVI_SOURCE_DIR "/RESOURCES/MERAVI.HLP", "zoom"), RTNORM);
    EXPECT_NE(platform::transcript().find("Help: OVERVIEW"), std::string::npos);
    // A topic that is not found is no failure, but a file that is not found is.
    EXPECT_EQ(help(MERAVI_SOURCE_DIR "/RESOURCES/NOSUCH.HLP", "OVERVIEW"), RTERROR);
    // ads_invoke refuses a function it does not know, also when the caller passes no place for a
    // result. The argument list is still the caller's to release.
    struct resbuf *other = ads_buildlist(RTSTR, "acad_strlsort", RTNONE);
    EXPECT_EQ(ads_invoke(other, nullptr), RTERROR);
    ads_relrb(other);
}
