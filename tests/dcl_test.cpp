// DCL reading: definitions, prototypes, the host's standard tiles, and
// errors reported with their line numbers.  Also reads the program's own
// resources/meravi.dcl and checks the keys and kinds its dialogs need.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "platform/dcl.h"

using platform::DclFile;
using platform::DclTile;
using platform::parseDcl;

namespace {

// key -> kind over a whole tile tree.
std::map<std::string, std::string> keyedKinds(const DclTile &t) {
    // Keys are assumed unique within a dialog: the walk visits a parent before its children, so a
    // later tile with the same key would replace the earlier kind.
    std::map<std::string, std::string> out;
    // A named std::function lets the lambda call itself; it captures itself and the map by
    // reference, so it must not outlive this call.
    std::function<void(const DclTile &)> walk = [&](const DclTile &x) {
        if (const std::string *k = x.attr("key"))
            out[*k] = x.kind;
        for (const DclTile &c : x.children)
            walk(c);
    };
    walk(t);
    return out;
}

// Parses text that must fail and joins its messages, one per line, so a caller can search for one
// without depending on how many there are. EXPECT is used because gtest's ASSERT macros need a
// function returning void.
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
    // The raw string keeps the backslashes before the inner quotes, so the DCL parser has to
    // resolve the escapes itself.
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
    // The tile is written as num, but its kind is the standard tile at the root of the prototype.
    EXPECT_EQ(d->children[0].kind, "edit_box");
    EXPECT_EQ(*d->children[0].attr("edit_width"), "8");   // own attribute wins
    EXPECT_EQ(*d->children[1].attr("edit_width"), "6");   // inherited
    EXPECT_TRUE(d->children[1].flag("fixed_width"));
    // The text never spells out accept, cancel, help or error; they come from expanding
    // ok_cancel_help_errtile. The key r1 sits inside a radio_column, so finding it needs the
    // recursive walk.
    auto kinds = keyedKinds(*d);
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
    // The streamed operands are evaluated only on failure, so the second parse costs nothing when
    // a case passes.
    for (const Case &c : cases)
        EXPECT_NE(errorsOf(c.text).find(c.expect), std::string::npos)
            << c.text << "\ngave: " << errorsOf(c.text);
}

TEST(Dcl, ProgramDialogsHaveTheirTiles) {
    // The macro must expand to a string literal, since it is joined to the path by literal
    // concatenation.
    std::ifstream in(MERAVI_SOURCE_DIR "/resources/meravi.dcl");
    ASSERT_TRUE(in);
    std::stringstream ss;
    ss << in.rdbuf();
    DclFile f;
    std::vector<std::string> errors;
    ASSERT_TRUE(parseDcl(ss.str(), "meravi.dcl", f, errors)) << (errors.empty() ? "" : errors[0]);
    // Dialog name to key to kind. Only the listed keys are checked, so extra tiles in the resource
    // file do not fail the test.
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
    for (const auto &dlg : want) {
        const DclTile *d = f.dialog(dlg.first);
        // A missing dialog ends the whole test, as d is dereferenced next; wrong kinds below are
        // only recorded, so one run lists them all.
        ASSERT_NE(d, nullptr) << dlg.first;
        // Not const, because operator[] inserts an empty kind for an absent key, which then fails
        // the comparison.
        auto kinds = keyedKinds(*d);
        for (const auto &k : dlg.second)
            EXPECT_EQ(kinds[k.first], k.second) << dlg.first << " " << k.first;
    }
}
