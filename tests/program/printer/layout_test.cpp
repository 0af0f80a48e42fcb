/*
 * layout_test.cpp - the layout of printer text runs: which pieces
 * reach textSink, where the cursor stands for each, and the page model
 * (tabs, line feeds, form feeds, page mapping).  These run without a host
 * session: the sink is a recorder.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "driver/run.h"
#include "hpgl/state.h"
#include "printer/pcl.h"
#include "printer/state.h"

namespace {

std::vector<std::string> pieces;

std::string fmt(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

// Records "text@x,y" (page inches) and advances like the limits pass.
short recordPiece(std::string &text) {
    const PrinterState &ps = printerState;
    if (!text.empty()) {
        pieces.push_back(text + "@" + fmt(ps.cursor[X]) + "," + fmt(ps.cursor[Y]) + "/p" +
                         std::to_string(ps.page));
        printerState.cursor[X] += (double)text.size() / ps.pitch;
    }
    text.clear();
    return 1;
}

std::string layout(const std::string &run) {
    pieces.clear();
    TextSinkFn saved = textSink;
    textSink = recordPiece;
    printTextRun(run);
    textSink = saved;
    std::string out;
    for (const std::string &p : pieces) out += (out.empty() ? "" : " | ") + p;
    return out;
}

struct PrinterLayout : ::testing::Test {
    void SetUp() override { printerState = printerDefaults; }
};

} // namespace

TEST_F(PrinterLayout, ControlCharactersMoveTheCursorAndEndPieces) {
    struct Case {
        const char *name;
        std::string run;
        const char *expected;
    } cases[] = {
        {"backspace overstrikes", "AB\bC", "AC@0,0/p1"},
        {"backspace at the end keeps the text", "AB\b", "AB@0,0/p1"},
        {"CR is a blank, LF returns the carriage",
         "Hello\r\nWorld", "Hello @0,0/p1 | World@0,0.1667/p1"},
        {"vertical tab keeps the column", "AB\vC", "AB@0,0/p1 | C@0.2,0.1667/p1"},
        {"form feed starts the next page", "A\fB", "A@0,0/p1 | B@0,0/p2"},
        // Bytes from 128 up are Roman-8, PCL's default set: E9 is O tilde.
        {"other control bytes and DEL become blanks, high bytes are Roman-8",
         std::string("a\0b\x7f" "c\xe9\x1b", 7), "a b c\xd5 @0,0/p1"},
        {"tab goes to the next stop of 8 columns", "Tab\there", "Tab@0,0/p1 | here@0.8,0/p1"},
        {"tab standing on a stop goes to the next one", "12345678\tX",
         "12345678@0,0/p1 | X@1.6,0/p1"},
    };
    for (const Case &c : cases) {
        printerState = printerDefaults;
        EXPECT_EQ(layout(c.run), c.expected) << c.name;
    }
}

TEST_F(PrinterLayout, TabStopsAreCountedFromTheLeftMargin) {
    printerState.leftMargin = 0.55;   // not on a multiple of 8 columns
    printerState.cursor[X] = 0.55;
    EXPECT_EQ(layout("ab\tc"), "ab@0.55,0/p1 | c@1.35,0/p1");
    printerState.pitch = 12;
    printerState.cursor[X] = 0.55 + 9 / 12.0;   // column 9
    EXPECT_EQ(layout("\tx"), "x@1.883,0/p1");   // column 16
}

TEST_F(PrinterLayout, ARunLongerThanTheBufferKeepsAllItsText) {
    std::string run;
    for (int i = 0; i < 2500; ++i) run.push_back((char)('a' + i % 26));
    pieces.clear();
    TextSinkFn saved = textSink;
    textSink = recordPiece;
    printTextRun(run);
    textSink = saved;
    ASSERT_EQ(pieces.size(), 3u);
    std::string joined;
    for (const std::string &p : pieces) joined += p.substr(0, p.find('@'));
    EXPECT_EQ(joined, run);
    // Each piece starts where the one before ended.
    EXPECT_EQ(pieces[1].substr(pieces[1].find('@')), "@102.3,0/p1");
    EXPECT_EQ(pieces[2].substr(pieces[2].find('@')), "@204.6,0/p1");
}

TEST_F(PrinterLayout, PagesMapSideBySideOrStacked) {
    ConversionSettings savedSettings = settings;
    double savedScale = userScale;
    HpglState savedHpgl = hpglState;
    userScale = 2.0;
    hpglState.insertionPoint[X] = 10;
    hpglState.insertionPoint[Y] = 20;
    elevation = 0;

    printerState.page = 2;
    ads_point p = {1, 3, 0};
    ASSERT_EQ(toDrawing(p), 1);
    // Page 2 starts one page width (letter, 8.5 inches) to the right.
    EXPECT_DOUBLE_EQ(p[X], (8.5 + 1) * 2.0 + 10);
    EXPECT_DOUBLE_EQ(p[Y], -3 * 2.0 + 20);
    ASSERT_EQ(toPage(p), 1);   // the page offset is not taken off
    EXPECT_DOUBLE_EQ(p[X], 9.5);
    EXPECT_DOUBLE_EQ(p[Y], 3);

    settings.pageVert = 1;
    ads_point q = {1, 3, 0};
    toDrawing(q);   // a letter page: 11 inches further down
    EXPECT_DOUBLE_EQ(q[X], 1 * 2.0 + 10);
    EXPECT_DOUBLE_EQ(q[Y], -(11 + 3) * 2.0 + 20);

    // An HPGL scale of 0 does not stop the page mapping; a user scale of 0
    // leaves points as they are instead of dividing by it.
    hpglState.drawingScale = 0;
    ads_point r = {1, 1, 0};
    EXPECT_EQ(toDrawing(r), 1);
    userScale = 0;
    ads_point s = {5, 6, 0};
    EXPECT_EQ(toPage(s), 0);
    EXPECT_EQ(s[X], 5);
    EXPECT_EQ(s[Y], 6);

    settings = savedSettings;
    userScale = savedScale;
    hpglState = savedHpgl;
}

TEST_F(PrinterLayout, PageSelectionAndPageCount) {
    ConversionSettings saved = settings;
    settings.startingPage = 2;
    settings.endingPage = 3;
    EXPECT_EQ(pageSelected(), 0);
    formFeed();
    EXPECT_EQ(pageSelected(), 1);
    formFeed();
    formFeed();
    EXPECT_EQ(printerState.page, 4);
    EXPECT_EQ(pageSelected(), 0);
    printerState.page = 32767;   // no wrap to negative page numbers
    formFeed();
    EXPECT_EQ(printerState.page, 32767);
    settings = saved;
}
