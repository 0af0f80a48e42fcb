/*
 * pcl_test.cpp - printer files converted end to end through the
 * stand-in host: PCL text with cursor moves, fonts and pages; escape
 * sequence syntax; values that would divide by zero; plain text; PCL
 * inside an HPGL file.
 */
#include <gtest/gtest.h>

#include <string>

#include "driver/run.h"
#include "platform/session/session.h"
#include "tests/harness/printer_harness.h"

using namespace printertest;

namespace {

// Restores the settings that live from load to unload after a test.
struct PrinterPcl : ::testing::Test {
    ConversionSettings saved = settings;
    void TearDown() override { settings = saved; }
};

} // namespace

TEST_F(PrinterPcl, TextWithCursorMovesFontsAndPages) {
    EXPECT_EQ(convertFile(fixture("text_cursor.pcl")),
              "TEXT 0 COURIER 1,0 h=0.1111 'Column ten '\n"
              "TEXT 0 COURIER 0,-0.1667 h=0.1111 'Next line'\n"
              "TEXT 0 COURIER 2,-0.8333 h=0.1111 'Row five'\n"
              "TEXT 0 COURIER 1,-3 h=0.1111 'Dots'\n"
              // ESC&a+2R moves two rows down from where the cursor stands.
              "TEXT 0 COURIER_BOLD 0,-3.333 h=0.1111 'Bold'\n"
              "TEXT 0 COURIER_ITALIC 0.4,-3.333 h=0.1111 obl=15 'Italic'\n"
              "TEXT 0 HELVETIA 0,-3.5 h=0.2222 'Helv 24'\n"
              "TEXT 0 TIMES_ROMAN 1.167,-3.5 h=0.1111 rot=90 'Up'\n"
              "LINE 0 0,-3.689 0.4167,-3.689\n"
              "TEXT 0 TIMES_ROMAN 0,-3.667 h=0.1111 'Under'\n"
              // Page 2 lies one page width (letter: 8.5 inches) to the right.
              "TEXT 0 TIMES_ROMAN 8.5,0 h=0.1111 'Page two'\n");
}

TEST_F(PrinterPcl, EscapeSequenceSyntax) {
    struct Case {
        const char *name;
        std::string input;   // "~" is ESC
        const char *expected;
    } cases[] = {
        {"groups of one family", "~&a2r3CX", "TEXT 0 COURIER 0.3,-0.3333 h=0.1111 'X'\n"},
        {"8 lines per inch", "~&l8D~&a2RX", "TEXT 0 COURIER 0,-0.25 h=0.1111 'X'\n"},
        {"vertical motion index", "~&l8C~&a1RX", "TEXT 0 COURIER 0,-0.1667 h=0.1111 'X'\n"},
        {"dots", "~*p300x600YX", "TEXT 0 COURIER 1,-2 h=0.1111 'X'\n"},
        {"signed values move relative to the cursor", "~&a5C~&a+10CX~&a-3CY",
         "TEXT 0 COURIER 1.5,0 h=0.1111 'X'\nTEXT 0 COURIER 1.3,0 h=0.1111 'Y'\n"},
        {"units of measure", "~&u1200D~*p1200x2400YX", "TEXT 0 COURIER 1,-2 h=0.1111 'X'\n"},
        {"a sequence runs to its first capital letter", "~9abcDef",
         "TEXT 0 COURIER 0,0 h=0.1111 'ef'\n"},
        {"the text after a sequence on its line is printed", "~(s3BHello\n",
         "TEXT 0 COURIER_BOLD 0,0 h=0.1111 'Hello'\n"},
        // The text goes on where it stood: the pieces are one TEXT.
        {"underline off ends at its @", "~&d0DAB~&d@CD",
         "LINE 0 0,-0.02222 0.2,-0.02222\nTEXT 0 COURIER 0,0 h=0.1111 'ABCD'\n"},
        {"half line feed moves once per sequence", "~=abcDX",
         "TEXT 0 COURIER 0,-0.08333 h=0.1111 'X'\n"},
        {"any print direction turns the text", "~&a45PX",
         "TEXT 0 COURIER 0,0 h=0.1111 rot=45 'X'\n"},
        {"transparency off gives the opaque colour", "~*v1NX",
         "TEXT 0 COURIER 0,0 h=0.1111 c=8 'X'\n"},
        {"downloads longer than 64 KB are skipped whole",
         "~(s70000W" + std::string(70000, 'Q') + "X", "TEXT 0 COURIER 0,0 h=0.1111 'X'\n"},
        {"colour planes and configuration data are not text",
         "~*v6W\x01\x02\x03\x04\x05\x06X~*b3V\x01\x02\x03Y~*g2W\x01\x02Z",
         "TEXT 0 COURIER 0,0 h=0.1111 'XYZ'\n"},
        {"job control lines are not printed",
         "~%-12345X@PJL JOB\r\n@PJL ENTER LANGUAGE=PCL\n~EText\n~%-12345X@PJL EOJ\n",
         "TEXT 0 COURIER 0,0 h=0.1111 'Text'\n"},
        {"downloads are skipped", "~(s5W\x01\x02\x03\x04\x05X~)s2W\x01\x02Y~*c1W\x01Z",
         "TEXT 0 COURIER 0,0 h=0.1111 'XYZ'\n"},
    };
    for (const Case &c : cases) EXPECT_EQ(convert(esc(c.input)), c.expected) << c.name;
}

TEST_F(PrinterPcl, ValuesThatWouldDivideByZeroLeaveTheOldValue) {
    // Pitch 0, 0 lines per inch, a vertical motion index of 0, a line
    // count of 0, a number too long to be finite: nothing becomes
    // infinite, the old values hold.
    std::string big(400, '9');
    std::string input = "~(s0H~&l0D~&l0C~&l0E~&l-2D~(s" + big + "H~*p" + big +
                        "X~&a" + big + "RA\nB~&a2CC\n";
    EXPECT_EQ(convert(esc(input)),
              "TEXT 0 COURIER 0,0 h=0.1111 'A'\n"
              "TEXT 0 COURIER 0,-0.1667 h=0.1111 'B'\n"
              "TEXT 0 COURIER 0.2,-0.1667 h=0.1111 'C'\n");
}

TEST_F(PrinterPcl, PagesOutsideTheSelectionMakeNothing) {
    settings.startingPage = 2;
    settings.endingPage = 2;
    // The selected page's top-left corner lands on the insertion point.
    EXPECT_EQ(convert("one\n\fTwo\n\fthree\n"), "TEXT 0 COURIER 0,0 h=0.1111 'Two'\n");
    settings.startingPage = 1;
    settings.endingPage = 99;
    settings.pageVert = 1;
    EXPECT_EQ(convert("A\fB"),
              "TEXT 0 COURIER 0,0 h=0.1111 'A'\nTEXT 0 COURIER 0,-11 h=0.1111 'B'\n");
}

TEST_F(PrinterPcl, PlainTextFile) {
    Options o;
    o.insertion = "10,20";
    o.scale = "2";
    EXPECT_EQ(convertFile(fixture("plain.txt"), o),
              "TEXT 0 COURIER 10,20 h=0.2222 'Hello world'\n"
              "TEXT 0 COURIER 11.6,19.67 h=0.2222 'Tabbed'\n"
              "TEXT 0 COURIER 10,19.33 h=0.2222 'Windows line '\n"
              "TEXT 0 COURIER 10,19 h=0.2222 'End of page 1'\n"
              "TEXT 0 COURIER 27,20 h=0.2222 'Top of page 2'\n");
}

TEST_F(PrinterPcl, LongLinesKeepAllTheirText) {
    std::string line;
    for (int i = 0; i < 3000; ++i) line.push_back((char)('A' + i % 26));
    std::string t = convert(line + "\n");
    EXPECT_EQ(count("TEXT"), 3);
    std::string joined;
    const platform::Drawing &d = platform::drawing();
    for (uint32_t rec : d.modelSpace)
        if (d.typeOf(rec) == "TEXT") joined += d.stringOf(rec, 1);
    EXPECT_EQ(joined, line);
}

TEST_F(PrinterPcl, HpglFileWithEmbeddedPcl) {
    // PCL between ESC%0A and ESC%0B: text on the page, whose top-left
    // corner is the plot's insertion point; then HPGL goes on with its own
    // pen and layer.
    EXPECT_EQ(convertFile(fixture("hpgl_embedded.plt")),
              "LINE PEN_1 0,-1 1,-1\n"
              "TEXT 0 COURIER 1,-1 h=0.1111 'PCL text'\n"
              "LINE PEN_1 0,0 1,0\n");
}

TEST_F(PrinterPcl, TextOfTheFileIsNeverAFormat) {
    std::string t = convert("%s%n%x %d\n");
    EXPECT_EQ(t, "TEXT 0 COURIER 0,0 h=0.1111 '%s%n%x %d'\n");
}

TEST_F(PrinterPcl, Hpgl2EnteredAtTheCursorDrawsFromIt) {
    // ESC%1B puts the HPGL pen at the printer's cursor: a relative move
    // then starts there (as typesetters draw their rules).
    EXPECT_EQ(convert(esc("~*p300x300Y~%1BPR;PD1016,0;~%1A~*p300x600YAfter\n")),
              "LINE PEN_1 1,-1 2,-1\n"
              "TEXT 0 COURIER 1,-2 h=0.1111 'After'\n");
}
