/*
 * labels_test.cpp - HPGL labels end to end through the stand-in host:
 * text, terminators, size, direction, slant, typeface and weight, CP
 * moves, and the extents that labels give a plot in the limits pass.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "hpgl/labels.h"
#include "hpgl/state.h"
#include "platform/preview/hershey.h"
#include "platform/session/session.h"
#include "printer/state.h"
#include "tests/harness/printer_harness.h"

using namespace printertest;
using harness::entities;

namespace {

// The one TEXT entity a conversion made, with its width factor.
std::string onlyText() {
    const platform::Drawing &d = platform::drawing();
    for (uint32_t rec : d.modelSpace)
        if (!d.records[rec].erased && d.typeOf(rec) == "TEXT")
            return entityLine(d, rec) + " w=" + num(d.realOf(rec, 41));
    return "";
}

} // namespace

TEST(Labels, SizeDirectionSlantTypefaceAndTerminator) {
    // Each label lands at the pen position; the plot's upper-left extent
    // corner (0, 2032 plotter units) is the insertion point.
    EXPECT_EQ(convertFile(fixture("labels.plt")),
              "TEXT PEN_1 COURIER 0,-2 h=0.1063 'Plain'\n"
              "TEXT PEN_1 COURIER 1,-2 h=0.1181 'Sized'\n"
              "TEXT PEN_1 COURIER 2,-2 h=0.1181 rot=90 'Up'\n"
              "TEXT PEN_1 COURIER 0,-1 h=0.1181 obl=45 'Slant'\n"
              "TEXT PEN_1 TIMES_ROMAN_ITALIC 1,-1 h=0.1181 'Times'\n"
              "TEXT PEN_1 TIMES_ROMAN_BOLD 2,-1 h=0.1181 'Bold'\n"
              "TEXT PEN_1 TIMES_ROMAN_BOLD 0,0 h=0.1181 'Star'\n");
}

TEST(Labels, TextStylesAndWidths) {
    struct Case {
        const char *name;
        const char *hpgl;
        const char *expected;
    } cases[] = {
        // SR's default size, 75 x 108 plotter units: a cell of 112.5, and
        // the width factor that makes one of monotxt's characters (one
        // height wide) that wide.
        {"default label", "IN;PA0,0;LBABC\x03;", "TEXT PEN_1 COURIER 0,0 h=0.1063 'ABC' w=1.042"},
        {"SD height in points", "IN;SD4,11.5;LBA\x03;", "TEXT PEN_1 COURIER 0,0 h=0.1065 'A' w=1.043"},
        {"italic takes the typeface's slant", "IN;SD5,1;LBA\x03;",
         "TEXT PEN_1 COURIER_ITALIC 0,0 h=0.1063 obl=15 'A' w=1.042"},
        {"italic wins over bold", "IN;SD5,1,6,3;LBA\x03;",
         "TEXT PEN_1 COURIER_ITALIC 0,0 h=0.1063 obl=15 'A' w=1.042"},
        // romans: 0.8612 heights a character.
        {"a chosen typeface gives its width", "IN;SD7,4148;LBA\x03;",
         "TEXT PEN_1 HELVETIA 0,0 h=0.1063 'A' w=1.21"},
        {"bold takes the bold font's", "IN;SD7,4148,6,3;LBA\x03;",
         "TEXT PEN_1 HELVETIA_BOLD 0,0 h=0.1063 'A' w=1.187"},
        {"DI 45 degrees", "IN;DI0.5,0.5;LBA\x03;", "TEXT PEN_1 COURIER 0,0 h=0.1063 rot=45 'A' w=1.042"},
        // The size follows the P1-P2 rectangle too: 7.5 x 30 plotter units.
        {"DR follows the P1-P2 rectangle", "IN;IP0,0,1000,2000;DR1,1;LBA\x03;",
         "TEXT PEN_1 COURIER 0,0 h=0.02953 rot=63.43 'A' w=0.375"},
        {"DR without parameters goes back to 0", "IN;DI0,1;DR;LBA\x03;",
         "TEXT PEN_1 COURIER 0,0 h=0.1063 'A' w=1.042"},
        {"DI run without rise changes nothing", "IN;DI0,1;DI1;LBA\x03;",
         "TEXT PEN_1 COURIER 0,0 h=0.1063 rot=90 'A' w=1.042"},
        {"label up to the end of the statement", "IN;LBNo terminator\nPA0,0;",
         "TEXT PEN_1 COURIER 0,0 h=0.1063 'No terminator' w=1.042"},
        {"BP changes nothing", "IN;BP1,2;LBA\x03;", "TEXT PEN_1 COURIER 0,0 h=0.1063 'A' w=1.042"},
        // Format characters stay text; control characters plot nothing.
        {"the characters of a label are kept", "IN;LB%s \x01%d\x03;",
         "TEXT PEN_1 COURIER 0,0 h=0.1063 '%s %d' w=1.042"},
    };
    for (const Case &c : cases) {
        convert(c.hpgl);
        EXPECT_EQ(onlyText(), c.expected) << c.name;
    }
}

TEST(Labels, ItalicStylesAreSlantedByTheirTypefacesAngle) {
    convert("IN;SD5,1;PA0,0;LBA\x03;");
    const platform::Drawing &d = platform::drawing();
    uint32_t style = d.tableEntry("STYLE", "COURIER_ITALIC");
    ASSERT_NE(style, UINT32_MAX);
    // The database keeps angles in radians, as entity lists do.
    EXPECT_NEAR(d.realOf(style, 50), 15 * M_PI / 180, 1e-12);
}

TEST(Labels, PlaceholdersAndEmptyLabels) {
    // With the terminator "~" a lone "." is no label; with ETX it is one.
    EXPECT_EQ(convert("IN;DT~;LB.~LB~;PA0,0;"), "");
    EXPECT_EQ(convert("IN;LB.\x03;"), "TEXT PEN_1 COURIER 0,0 h=0.1063 '.'\n");
}

TEST(Labels, CharacterPlotMovesThePen) {
    // SI 0.254 cm = 0.1 inch characters in cells of 0.15 inch, lines of
    // 0.2: after A the pen stands one cell on, CP2,0 moves two cells along
    // the text, CP0,-1 one line down.
    EXPECT_EQ(convert("IN;SP1;SI0.254,0.254;PA0,0;LBA\x03;CP2,0;LBB\x03;CP0,-1;LBC\x03;"),
              "TEXT PEN_1 COURIER 0,0 h=0.1 'A'\n"
              "TEXT PEN_1 COURIER 0.45,0 h=0.1 'B'\n"
              "TEXT PEN_1 COURIER 0.6,-0.2 h=0.1 'C'\n");
}

TEST(Labels, APlotOfLabelsAloneIsPlacedByItsLabels) {
    // The labels' extents are measured in plotter units from the pen:
    // the plot's upper-left corner is the first label's start, and the
    // plot is as wide as the longest label runs.
    Options o;
    o.insertion = "5,5";
    const double cell = 1.5 * 0.0075 * 10000;   // plotter units: SR's default
    // The same plot in absolute coordinates, after moving P1, and in
    // relative coordinates.
    for (const char *hpgl : {"IN;PA1016,2032;LBABC\x03;PA2032,1016;LBDEFGH\x03;",
                             "IN;IP1016,1016;PA2032,3048;LBABC\x03;PA3048,2032;LBDEFGH\x03;",
                             "IN;PA1016,2032;PR;LBABC\x03;CP-3,0;PR1016,-1016;LBDEFGH\x03;"}) {
        EXPECT_EQ(convert(hpgl, o),
                  "TEXT PEN_1 COURIER 5,5 h=0.1063 'ABC'\n"
                  "TEXT PEN_1 COURIER 6,4 h=0.1063 'DEFGH'\n")
            << hpgl;
        EXPECT_NEAR(hpglState.plotWidth, 1 + 5 * cell / 1016, 1e-9) << hpgl;
        EXPECT_NEAR(hpglState.plotHeight, 1, 1e-9) << hpgl;
    }
    // The pen stands at the end of the last label.
    EXPECT_NEAR(hpglState.penPos[X], 2032 + 5 * cell, 1e-9);
}

TEST(Labels, CharacterPlotMovesCountInThePlotsExtents) {
    // Lines of a label block written with CP: the last line's start is
    // part of the plot, so the plot is placed and measured with it.
    EXPECT_EQ(convert("IN;PA0,1016;LBFirst\x03;CP-5,-5;LBSixth line\x03;"),
              "TEXT PEN_1 COURIER 0,0 h=0.1063 'First'\n"
              "TEXT PEN_1 COURIER 0,-1.063 h=0.1063 'Sixth line'\n");
    // Five lines of 216 plotter units down; the second label's ten cells
    // of 112.5 from where five cells back left the pen.
    EXPECT_NEAR(hpglState.plotHeight, 5 * 216.0 / 1016, 1e-9);
    EXPECT_NEAR(hpglState.plotWidth, 10 * 112.5 / 1016, 1e-9);
}

TEST(Labels, LabelsOverLineEndsAreWrittenLineBelowLine) {
    // A label whose text holds CR LF (as plotters take it): each line is a
    // TEXT one line (two character heights) below the one before, across
    // the label's direction, and each counts in the extents: here 0.1 inch
    // characters upwards from (1, 1) inch, the plot's upper-left corner at
    // the insertion point.
    EXPECT_EQ(convert("IN;SI0.254,0.254;DI0,1;PA1016,1016;LBONE\r\nTWO\r\n\r\nFOUR\x03"),
              "TEXT PEN_1 COURIER 0,-0.6 h=0.1 rot=90 'ONE'\n"
              "TEXT PEN_1 COURIER 0.2,-0.6 h=0.1 rot=90 'TWO'\n"
              "TEXT PEN_1 COURIER 0.6,-0.6 h=0.1 rot=90 'FOUR'\n");
    EXPECT_NEAR(hpglState.extMin[X], 1016, 1e-9);
    EXPECT_NEAR(hpglState.extMax[X], 1016 + 3 * 0.2 * 1016, 1e-9);
    EXPECT_NEAR(hpglState.extMin[Y], 1016, 1e-9);
    EXPECT_NEAR(hpglState.extMax[Y], 1016 + 4 * 0.15 * 1016, 1e-9);
}

TEST(Labels, LabelsInTheFileRunOverLineEndsToTheirTerminator) {
    // cp.hp of the hp2xx samples writes labels with embedded CR LF: the
    // label runs to its terminator, and the rest of that line is read as
    // instructions.  A label without a terminator in the next lines still
    // ends at its line feed.
    EXPECT_EQ(convert("IN;SI0.254,0.254;PA0,0;\r\nLBONE\r\nTWO\x03PA0,-1016;\nLBTHREE\nPA1016,0;LBFOUR\x03;\n"),
              "TEXT PEN_1 COURIER 0,0 h=0.1 'ONE'\n"
              "TEXT PEN_1 COURIER 0,-0.2 h=0.1 'TWO'\n"
              "TEXT PEN_1 COURIER 0,-1 h=0.1 'THREE'\n"
              "TEXT PEN_1 COURIER 1,0 h=0.1 'FOUR'\n");
}

TEST(Labels, UserUnitsAfterScaling) {
    // Scaling does not change the plotted size of labels: four cells of
    // 112.5 plotter units.
    convert("IN;SC0,10,0,10;PA1,1;LBABCD\x03;");
    EXPECT_NEAR(hpglState.plotWidth, 4 * 112.5 / 1016, 1e-9);
}

TEST(Labels, ALabelRunsToItsTerminatorAndThePenStopsAtItsEnd) {
    // 0.1 inch characters in 0.15 inch cells, the first label at the
    // plot's upper-left corner.  A
    // label's text runs over ";" and line ends to its terminator; without
    // one before another LB (or an ESC, or the end of the file) it ends
    // where its statement does.  The pen then stands after the label's
    // last cell (origin 1), and CP without parameters goes back to where
    // the labels began, one line down; a centred label leaves the pen.
    struct Case {
        const char *labels;
        const char *want;
    } cases[] = {
        {"LBA;PR;B\x03;", "TEXT PEN_1 COURIER 0,0 h=0.1 'A;PR;B'\n"},
        {"LBYu.A.; Prep:\r\nX\x03PA1016,0;LBY\x03",
         "TEXT PEN_1 COURIER 0,0 h=0.1 'Yu.A.; Prep:'\nTEXT PEN_1 COURIER 0,-0.2 h=0.1 'X'\n"
         "TEXT PEN_1 COURIER 1,0 h=0.1 'Y'\n"},
        {"LBA;PA1016,0;LBB\x03", "TEXT PEN_1 COURIER 0,0 h=0.1 'A'\nTEXT PEN_1 COURIER 1,0 h=0.1 'B'\n"},
        {"LBA;PA1016,0;LBB", "TEXT PEN_1 COURIER 0,0 h=0.1 'A'\nTEXT PEN_1 COURIER 1,0 h=0.1 'B'\n"},
        // A label its line end closes keeps the pen after it.
        {"LBAB\r\nLBC\r\n", "TEXT PEN_1 COURIER 0,0 h=0.1 'AB'\nTEXT PEN_1 COURIER 0.3,0 h=0.1 'C'\n"},
        {"DT@;LBA;B@PA1016,0;LBC@", "TEXT PEN_1 COURIER 0,0 h=0.1 'A;B'\nTEXT PEN_1 COURIER 1,0 h=0.1 'C'\n"},
        // DT mode 0 prints the terminator; mode 1 does not.
        {"DT#,0;LBA#DT#,1;LBB#", "TEXT PEN_1 COURIER 0,0 h=0.1 'A#'\nTEXT PEN_1 COURIER 0.3,0 h=0.1 'B'\n"},
        // DT without parameters goes back to the default terminator, unprinted.
        {"DT#,0;LBA#DT;LBB#C\x03LBD\x03",
         "TEXT PEN_1 COURIER 0,0 h=0.1 'A#'\nTEXT PEN_1 COURIER 0.3,0 h=0.1 'B#C'\nTEXT PEN_1 COURIER 0.75,0 h=0.1 'D'\n"},
        {"LBAB\x03LBC\x03", "TEXT PEN_1 COURIER 0,0 h=0.1 'AB'\nTEXT PEN_1 COURIER 0.3,0 h=0.1 'C'\n"},
        {"LBAB\r\nC\x03LBD\x03",
         "TEXT PEN_1 COURIER 0,0 h=0.1 'AB'\nTEXT PEN_1 COURIER 0,-0.2 h=0.1 'C'\n"
         "TEXT PEN_1 COURIER 0.15,-0.2 h=0.1 'D'\n"},
        {"LBAB\x03LBC\x03" "CP;LBD\x03",
         "TEXT PEN_1 COURIER 0,0 h=0.1 'AB'\nTEXT PEN_1 COURIER 0.3,0 h=0.1 'C'\n"
         "TEXT PEN_1 COURIER 0,-0.2 h=0.1 'D'\n"},
        {"BLAB;C\x03PD0,0;PU1016,0;PB;", "LINE PEN_1 0,0 0,0\nTEXT PEN_1 COURIER 1,0 h=0.1 'AB;C'\n"},
        {"LBAB\x03PR0,0;PD100,0;", "TEXT PEN_1 COURIER 0,0 h=0.1 'AB'\nLINE PEN_1 0.3,0 0.3984,0\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(convert(std::string("IN;SP1;SI0.254,0.254;PA0,0;") + c.labels), c.want) << c.labels;
    // A centred label is placed around the pen, which stays.
    convert("IN;SP1;SI0.254,0.254;PA0,0;LO5;LBABC\x03");
    EXPECT_NEAR(hpglState.penPos[X], 0, 1e-9);
    convert("IN;SP1;SI0.254,0.254;PA0,0;LO1;LBABC\x03");
    EXPECT_NEAR(hpglState.penPos[X], 0.45 * 1016, 1e-9);
}

namespace {

// The printer job a plot is part of: HP-GL/2 entered from PCL.
std::string inPrinterJob(const std::string &hpgl) { return "\x1b" "E\x1b%0B" + hpgl + "\x1b%0A\x1b" "E"; }

double onlyTextHeight() {
    std::vector<uint32_t> t = entities("TEXT");
    return t.size() == 1 ? platform::drawing().realOf(t[0], 40) : -1;
}

}  // namespace

TEST(Labels, CharacterSizesOfSiSrSdAndTheirDefaults) {
    // Each case labels "AB" from (0, 0) after IN and its setup, in a plot
    // file or in a printer job: the TEXT's height (inches at a scale of 1)
    // and the pen's advance, two cells of 1.5 character widths (plotter
    // units).  The default P1-P2 is 10000 x 7200 plotter units.
    const double in = 1016, cm = 1016 / 2.54;
    const double stick = 11.5 * 2 / 216 * 9 * 1.5;   // the stick font's height per width
    struct Case {
        const char *what;
        bool job;
        const char *setup;
        double height;   // plotter units
        double cell;     // plotter units
    } cases[] = {
        {"SR's default after IN: 0.75 % x 1.5 % of P1-P2", false, "", 108, 112.5},
        {"SR width, height", false, "SR0.2,0.4;", 28.8, 30},
        {"SR follows a later IP", false, "SR0.2,0.4;IP0,0,2000,1000;", 4, 6},
        {"SR without parameters", false, "IP0,0,2000,1000;SR0.2,0.4;SR;", 15, 22.5},
        {"SR width alone changes nothing", false, "SR0.2,0.4;SR1;", 28.8, 30},
        {"SI centimetres", false, "SR0.2,0.4;SI0.3,0.5;IP0,0,2000,1000;", 0.5 * cm, 1.5 * 0.3 * cm},
        {"SI without parameters", false, "SR0.2,0.4;SI;", 0.269 * cm, 1.5 * 0.187 * cm},
        {"DF restores the default", false, "SI0.3,0.5;DF;", 108, 112.5},
        {"IN restores the default", false, "SI0.3,0.5;IN;", 108, 112.5},
        {"SI stays over SD", false, "SI0.3,0.5;SD2,0,3,10;", 0.5 * cm, 1.5 * 0.3 * cm},
        {"SD fixed spacing by pitch", false, "SD2,0,3,10,4,30;", stick / 15 * in, in / 10},
        {"SD proportional by points", false, "SD2,1,3,10,4,12;", 12.0 * 2 / 216 * in,
         1.5 * 12.0 * 2 / 216 / stick * in},
        {"SD without parameters", false, "SD2,1,4,12;SD;", 11.5 * 2 / 216 * in, in / 9},
        {"a printer job's default: the font's", true, "", 11.5 * 2 / 216 * in, in / 9},
        {"gnuplot's courier,8", true, "SD1,277,2,0,3,13.5;SS;", stick / 20.25 * in, in / 13.5},
        {"pitch 10 is larger", true, "SD1,277,2,0,3,10;SS;", stick / 15 * in, in / 10},
        {"SR in a printer job", true, "IP0,0,2000,1000;SR1,2;", 20, 30},
        {"SI without parameters in a printer job", true, "SI0.3,0.5;SI;", 11.5 * 2 / 216 * in, in / 9},
    };
    for (const Case &c : cases) {
        std::string hpgl = std::string("IN;") + c.setup + "SP1;PA0,0;LBAB\x03";
        convert(c.job ? inPrinterJob(hpgl) : hpgl);
        EXPECT_NEAR(onlyTextHeight(), c.height / in, 1e-9) << c.what;
        EXPECT_NEAR(hpglState.penPos[X], 2 * c.cell, 1e-6) << c.what;
    }
    // IR and PS move P1-P2: the relative size follows.
    for (const char *setup : {"IN;SR1,2;IR10,10,60,35;", "IN;SR1,2;PS4000,3000;"}) {
        convert(std::string(setup) + "SP1;PA0,0;LBAB\x03");
        double dy = hpglState.p2[Y] - hpglState.p1[Y], dx = hpglState.p2[X] - hpglState.p1[X];
        EXPECT_NE(dy, 7200) << setup;
        EXPECT_NEAR(onlyTextHeight(), 0.02 * dy / in, 1e-9) << setup;
        EXPECT_NEAR(hpglState.penPos[X], 2 * 1.5 * 0.01 * dx, 1e-6) << setup;
    }
}

TEST(Labels, CellsLinesAndTheCarriageReturnPoint) {
    // 0.1 inch characters: cells of 0.15 inch, lines of 0.2.  The
    // carriage-return point is where the pen stood at LO or at the first
    // label or CP after any other move.
    struct Case {
        const char *labels;
        const char *want;
    } cases[] = {
        // A carriage return at the end of a label gives the pen back.
        {"LBAB\r\x03LBC\x03", "TEXT PEN_1 COURIER 0,0 h=0.1 'AB'\nTEXT PEN_1 COURIER 0,0 h=0.1 'C'\n"},
        // di.hp: labels in four directions from one point.
        {"DI1,1;LBAB\r\x03" "DI1,-1;LBAB\r\x03",
         "TEXT PEN_1 COURIER 0,-0.2121 h=0.1 rot=45 'AB'\nTEXT PEN_1 COURIER 0,-0.2121 h=0.1 rot=-45 'AB'\n"},
        // A carriage return goes back to the start line, past a CP that
        // moved off it: cp.hp's lines below one margin.
        {"CP0,-0.5;LBAB\r\nCD\x03" "CP;LBE\x03",
         "TEXT PEN_1 COURIER 0,0 h=0.1 'AB'\nTEXT PEN_1 COURIER 0,-0.1 h=0.1 'CD'\n"
         "TEXT PEN_1 COURIER 0,-0.3 h=0.1 'E'\n"},
        // A line feed alone keeps the pen's place along the line.
        {"LBAB\nCD\x03", "TEXT PEN_1 COURIER 0,0 h=0.1 'AB'\nTEXT PEN_1 COURIER 0.3,-0.2 h=0.1 'CD'\n"},
        // A backspace: one cell back.
        {"LBAB\bC\x03", "TEXT PEN_1 COURIER 0,0 h=0.1 'AB'\nTEXT PEN_1 COURIER 0.15,0 h=0.1 'C'\n"},
        // CP spaces, lines; CP alone: back to the carriage-return point, a
        // line down.
        {"CP2,1;LBA\x03" "CP;LBB\x03",
         "TEXT PEN_1 COURIER 0.3,0 h=0.1 'A'\nTEXT PEN_1 COURIER 0,-0.4 h=0.1 'B'\n"},
        // LO sets the carriage-return point; without it CP took it.
        {"CP3,0;LO1;LBAB\r\nC\x03", "TEXT PEN_1 COURIER 0,0 h=0.1 'AB'\nTEXT PEN_1 COURIER 0,-0.2 h=0.1 'C'\n"},
        {"CP3,0;LBAB\r\nC\x03", "TEXT PEN_1 COURIER 0.45,0 h=0.1 'AB'\nTEXT PEN_1 COURIER 0,-0.2 h=0.1 'C'\n"},
        // A label's leading blanks take their cells.
        {"LB  AB\x03LBC\x03", "TEXT PEN_1 COURIER 0,0 h=0.1 '  AB'\nTEXT PEN_1 COURIER 0.6,0 h=0.1 'C'\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(convert(std::string("IN;SP1;SI0.254,0.254;PA0,0;") + c.labels), c.want) << c.labels;
    // A centred label: each line centred under the one before, and the pen
    // where it stood before the label.
    convert("IN;SP1;SI0.254,0.254;PA1016,1016;LO14;LBAB\r\nCDEF\x03");
    std::vector<uint32_t> t = entities("TEXT");
    ASSERT_EQ(t.size(), 2u);
    const platform::Drawing &d = platform::drawing();
    EXPECT_NEAR(d.find(t[0], 11)->v[0], d.find(t[1], 11)->v[0], 1e-9);
    EXPECT_NEAR(d.find(t[0], 11)->v[1] - d.find(t[1], 11)->v[1], 0.2, 1e-9);
    EXPECT_NEAR(hpglState.penPos[X], 1016, 1e-9);
    EXPECT_NEAR(hpglState.penPos[Y], 1016, 1e-9);
}

TEST(Labels, SymbolSetsTurnBytesIntoCharacters) {
    // The drawing's code page is ANSI_1252; what it lacks is \U+XXXX.
    struct Case {
        const char *what;
        std::string hpgl;
        const char *text;
    } cases[] = {
        {"a plot file that names no set keeps its bytes", "IN;LBx\xb3y\xe9\x92\x03", "x\xb3y\xe9\x92"},
        {"a printer job's default is Roman-8: degree, long dash", inPrinterJob("IN;SP1;LBx\xb3y\xf6\x03"),
         "x\xb0y\x97"},
        {"SD names Roman-8", "IN;SD1,277;LBx\xb3y\x03", "x\xb0y"},
        {"ISO 8859-1", "IN;SD1,14;LBx\xb3y\x03", "x\xb3y"},
        {"Symbol: Greek at the letters", "IN;SD1,621;LBap=\xb4\x03", "\\U+03B1\\U+03C0=\xd7"},
        {"Symbol as the alternate font, SA and SS", "IN;AD1,621;SA;LBa\x03SS;LBa\x03", "\\U+03B1a"},
        {"CS7: the Roman-8 extension at 7-bit codes", "IN;CS7;LBv3\x03", "\x97\xb0"},
        {"CA7 with shift out and shift in", "IN;CA7;LB\x0ev\x0fv\x03", "\x97v"},
        {"CS0 reads ASCII, Roman-8 above", "IN;CS7;CS;LBv\xb3\x03", "v\xb0"},
        {"in a printer job too", inPrinterJob("IN;SD1,621;SS;SP1;LBp\x03"), "\\U+03C0"},
    };
    for (const Case &c : cases) {
        convert(c.hpgl);
        std::string got;
        for (uint32_t rec : entities("TEXT")) got += platform::drawing().stringOf(rec, 1);
        EXPECT_EQ(got, c.text) << c.what;
    }
}

TEST(Labels, PenZeroLabelsInAPrinterJobAreNotDrawn) {
    // White on paper: neither drawn nor measured.  A plotter's pen 0 label
    // is drawn, on its layer.
    convert(inPrinterJob("IN;SP0;PA1000,1000;LBhidden\x03SP1;PA1000,2000;LBshown\x03"));
    std::vector<uint32_t> t = entities("TEXT");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(platform::drawing().stringOf(t[0], 1), "shown");
    convert(inPrinterJob("IN;SP0;PA5000,1000;LBhidden\x03SP1;PA1000,2000;LBshown\x03"));
    EXPECT_LT(hpglState.printExtMax[X] - hpglState.printExtMin[X], 1.0);
    convert("IN;SP0;PA1000,1000;LBplotted\x03");
    t = entities("TEXT");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(platform::drawing().stringOf(t[0], 8), "PEN_0");
}

TEST(Labels, ALabelOfNCharactersSpansNCellsInItsStylesFont) {
    // The TEXT as the host draws it with its style's font: every typeface,
    // plain, bold and italic, over the printable ASCII characters.
    std::string printable;
    for (int c = 32; c < 127; ++c) printable.push_back((char)c);
    const double cell = 1.5 * 0.3 / 2.54;   // inches
    for (const char *face : {"", "SD7,4148;", "SD7,5;", "SD7,6;", "SD7,7;"})
        for (const char *weight : {"", "SD6,3;", "SD5,1;"}) {
            std::string hpgl = std::string("IN;SI0.3,0.5;") + face + weight + "SP1;PA0,0;LB" + printable + "\x03";
            convert(hpgl);
            std::vector<uint32_t> t = entities("TEXT");
            ASSERT_EQ(t.size(), 1u) << hpgl;
            const platform::Drawing &d = platform::drawing();
            uint32_t style = d.tableEntry("STYLE", d.stringOf(t[0], 7));
            ASSERT_NE(style, UINT32_MAX) << hpgl;
            platform::TextShape shape;
            platform::layoutText(platform::textFace(d.stringOf(style, 3)), d.stringOf(t[0], 1), shape);
            double drawn = shape.advance * d.realOf(t[0], 40) * d.realOf(t[0], 41);
            EXPECT_NEAR(drawn / (95 * cell), 1.0, 1e-3) << hpgl << " " << d.stringOf(style, 3);
        }
}
