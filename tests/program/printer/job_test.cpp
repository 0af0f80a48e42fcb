/*
 * job_test.cpp - what a print job says about its text and its
 * pages: data groups inside combined sequences, the cursor stack, symbol
 * sets and UTF-8 written in the drawing's code page, white text, words
 * set in pieces, page size and orientation, and an HP RTL job's HP-GL/2
 * header; real files of gnuplot and groff among them.
 */
#include <gtest/gtest.h>

#include <string>

#include "driver/run.h"
#include "platform/session/session.h"
#include "tests/harness/printer_harness.h"

using namespace printertest;
using namespace std::string_literals;

namespace {

struct PrinterJob : ::testing::Test {
    ConversionSettings saved = settings;
    void TearDown() override { settings = saved; }
};

// The TEXT entities of a trace, one a line.
std::string texts(const std::string &trace) {
    std::string out;
    size_t at = 0;
    while (at < trace.size()) {
        size_t end = trace.find('\n', at);
        if (end == std::string::npos) end = trace.size();
        if (trace.compare(at, 5, "TEXT ") == 0) out += trace.substr(at, end - at) + "\n";
        at = end + 1;
    }
    return out;
}

} // namespace

TEST_F(PrinterJob, DataOfAGroupIsReadWhateverItsBytes) {
    // The row data holds capital letters and an ESC; the lower-case w
    // goes on with the same family after its data.
    std::string t = convert(esc("~*t10R~*r1A~*b0m2wA\x1b" "1WB~*rBend"s));
    EXPECT_EQ(t,
              // 41 1B: dots 1, 7, 11-12, 14-15; then 42: dots 1 and 6.
              "INSERT 0 at=0,0 base=0,0 {SOLID 0 0.1,-0.05 0.2,-0.15; SOLID 0 0.7,-0.05 0.8,-0.15; "
              "SOLID 0 1.1,-0.05 1.3,-0.15; SOLID 0 1.4,-0.05 1.6,-0.15; "
              "SOLID 0 0.1,-0.15 0.2,-0.25; SOLID 0 0.6,-0.15 0.7,-0.25}\n"
              "TEXT 0 COURIER 0,0 h=0.1111 'end'\n");
}

TEST_F(PrinterJob, CursorStack) {
    // Pushed at 1 inch, moved, popped: B stands where the push was; a pop
    // of the empty stack and pushes past its depth change nothing.
    std::string pushes;
    for (int i = 0; i < 25; ++i) pushes += "~&f0S";
    EXPECT_EQ(convert(esc("~*p300x300Y~&f0S~*p900XA~&f1SB~&f1S~&f1SC" + pushes + "~*p0XD~&f1SE")),
              "TEXT 0 COURIER 3,-1 h=0.1111 'A'\n"
              "TEXT 0 COURIER 1,-1 h=0.1111 'BC'\n"
              "TEXT 0 COURIER 0,-1 h=0.1111 'D'\n"
              "TEXT 0 COURIER 1.2,-1 h=0.1111 'E'\n");
}

TEST_F(PrinterJob, CharactersOfTheSymbolSetInForce) {
    struct Case {
        const char *name;
        std::string input;   // "~" is ESC
        const char *text;    // as the drawing stores it: ANSI_1252, \U+XXXX beyond
    } cases[] = {
        {"Roman-8 by default", "Gr\xCE\xDE" "e", "Gr\xF6\xDF" "e"},
        {"ISO 8859-1", "~(0NGr\xF6\xDF" "e", "Gr\xF6\xDF" "e"},
        {"Windows Latin 1", "~(19U\x80 \x93x\x94", "\x80 \x93x\x94"},
        {"UTF-8 text", "~&t83PGr\xC3\xB6\xC3\x9F" "e \xCE\xB1 \xE2\x82\xAC", "Gr\xF6\xDF" "e \\U+03B1 \x80"},
        {"bad UTF-8 is a replacement character", "~&t83Pa\xC3(b", "a\\U+FFFD(b"},
        {"ligatures are their letters", "gro~(6J\xAB~(19U", "groff"},
        {"Roman-8 characters outside the code page", "\xFC\xEB", "\\U+25A0\x8A"},
    };
    for (const Case &c : cases) {
        std::string t = texts(convert(esc(c.input)));
        EXPECT_EQ(t, "TEXT 0 COURIER 0,0 h=0.1111 '" + std::string(c.text) + "'\n") << c.name;
    }
}

TEST_F(PrinterJob, WhiteTextIsNotDrawnButMovesTheCursor) {
    EXPECT_EQ(convert(esc("~*v1TAB~*v0TC")), "TEXT 0 COURIER 0.2,0 h=0.1111 'C'\n");
}

TEST_F(PrinterJob, WordsSetInPiecesAreOneText) {
    // grolj4: units of 1/1200 inch, kerning moves of a few units inside a
    // word, 49 units (a word space) between words; another font, line or
    // an absolute jump starts a new TEXT.
    EXPECT_EQ(texts(convert(esc("~&u1200D~*p1200x1200YByt~*p-3Xes~*p+49Xand~(s3Bbold~*p3400x1200Yfar"))),
              "TEXT 0 COURIER 1,-1 h=0.1111 'Bytes'\n"
              "TEXT 0 COURIER 1.538,-1 h=0.1111 'and'\n"
              "TEXT 0 COURIER_BOLD 1.838,-1 h=0.1111 'bold'\n"
              "TEXT 0 COURIER_BOLD 2.833,-1 h=0.1111 'far'\n");
}

TEST_F(PrinterJob, PagesAreTheSizeTheJobAsks) {
    struct Case {
        const char *name;
        const char *input;
        const char *expected;   // where page 2 begins
    } cases[] = {
        {"letter by default", "A\fB", "8.5,0"},
        {"A4", "~&l26AA\fB", "8.268,0"},
        {"legal in landscape", "~&l3a1OA\fB", "14,0"},
        {"landscape then the size", "~&l1o6AA\fB", "17,0"},
        {"an unknown size keeps the page", "~&l999AA\fB", "8.5,0"},
    };
    for (const Case &c : cases) {
        std::string t = convert(esc(c.input));
        EXPECT_NE(t.find("TEXT 0 COURIER " + std::string(c.expected) + " h=0.1111 'B'"), std::string::npos)
            << c.name << "\n" << t;
    }
    settings.pageVert = 1;
    EXPECT_NE(convert(esc("~&l26AA\fB")).find("TEXT 0 COURIER 0,-11.69 h=0.1111 'B'"), std::string::npos);
}

TEST_F(PrinterJob, RtlJobHeaderIsHpgl) {
    // A DesignJet job: PJL, reset, HP-GL/2 header with a quoted title,
    // back to PCL for the raster.
    std::string t = convert(esc("~%-12345X@PJL ENTER LANGUAGE=HPGL2\n~E~%0BIN;MG\"title\";PS12000,8000;"
                                "SP1;PU0,0;PD1016,0;~%0A~*t10R~*r1A~*b1W\x80~*rB"s));
    EXPECT_EQ(texts(t), "");
    EXPECT_NE(t.find("LINE PEN_1 "), std::string::npos) << t;
    EXPECT_NE(t.find("INSERT 0"), std::string::npos) << t;
    // A job that PJL alone puts into HP-GL/2.
    t = convert(esc("~%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE = HPGL2\r\nIN;MG\"title\";SP1;PU0,0;PD1016,0;"
                    "~%0A~*t10R~*r1A~*b1W\x80~*rB"s));
    EXPECT_EQ(texts(t), "");
    EXPECT_NE(t.find("LINE PEN_1 "), std::string::npos) << t;
    EXPECT_NE(t.find("INSERT 0"), std::string::npos) << t;
}

TEST_F(PrinterJob, GnuplotUtf8LabelsAndWhiteHelperCopies) {
    std::string t = texts(convertFile(fixture("gnuplot-pcl5-enhanced-utf8-labels.pcl")));
    EXPECT_NE(t.find("'Gr\xF6\xDF" "e'"), std::string::npos) << t;
    EXPECT_NE(t.find("'sin(x) \\U+03B1'"), std::string::npos) << t;
    // The copies printed in white (PCL pattern 1, HP-GL/2 pen 0) to measure
    // centred labels leave nothing: each label once, none upside down.
    EXPECT_EQ(t.find("\xB5m"), t.rfind("\xB5m")) << t;
    EXPECT_EQ(t.find("rot=180"), std::string::npos) << t;
    EXPECT_EQ(t.find("(enhanced) and H"), t.rfind("(enhanced) and H")) << t;
}

TEST_F(PrinterJob, GnuplotTickLabelsFromThePushedCursor) {
    // Each label is placed relative to a pushed position: without the
    // stack they drifted inches per label, off the page.
    std::string t = texts(convertFile(fixture("gnuplot-hpljii-150-functions.pcl")));
    int labels = 0;
    size_t at = 0;
    while ((at = t.find("TEXT 0 ", at)) != std::string::npos) {
        double x = 0, y = 0;
        size_t p = t.find(' ', t.find(' ', t.find(' ', at) + 1) + 1) + 1;   // after "TEXT 0 STYLE "
        ASSERT_EQ(std::sscanf(t.c_str() + p, "%lf,%lf", &x, &y), 2) << t.substr(at, 60);
        EXPECT_TRUE(x >= 0 && x <= 8.5 && y <= 0 && y >= -11) << t.substr(at, 60);
        ++labels;
        ++at;
    }
    EXPECT_GE(labels, 20);
}

TEST_F(PrinterJob, GroffWordsAndLigatures) {
    std::string t = texts(convertFile(fixture("groff-grolj4-ms-table-doc.pcl")));
    for (const char *word : {"'Plotter'", "'Printer'", "'Bytes'", "'Drawing'", "'follow.'", "'groff'"})
        EXPECT_NE(t.find(word), std::string::npos) << word << "\n" << t;
    EXPECT_EQ(t.find("'Byt'"), std::string::npos) << t;
}
