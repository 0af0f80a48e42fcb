/*
 * labels_test.cpp - HPGL labels end to end through the stand-in host:
 * text, terminators, size, direction, slant, typeface and weight, CP
 * moves, and the extents that labels give a plot in the limits pass.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "hpgl/labels.h"
#include "hpgl/state.h"
#include "platform/session/session.h"
#include "printer/state.h"
#include "tests/harness/printer_harness.h"

using namespace printertest;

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
              "TEXT PEN_1 COURIER 0,-2 h=0.1597 'Plain'\n"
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
        {"default label", "IN;PA0,0;LBABC\x03;", "TEXT PEN_1 COURIER 0,0 h=0.1597 'ABC' w=0.75"},
        {"SD height in points", "IN;SD4,11.5;LBA\x03;", "TEXT PEN_1 COURIER 0,0 h=0.1065 'A' w=0.75"},
        {"italic takes the typeface's slant", "IN;SD5,1;LBA\x03;",
         "TEXT PEN_1 COURIER_ITALIC 0,0 h=0.1597 obl=15 'A' w=0.75"},
        {"italic wins over bold", "IN;SD5,1,6,3;LBA\x03;",
         "TEXT PEN_1 COURIER_ITALIC 0,0 h=0.1597 obl=15 'A' w=0.75"},
        {"a chosen typeface gives its width", "IN;SD7,4148;LBA\x03;",
         "TEXT PEN_1 HELVETIA 0,0 h=0.1597 'A' w=0.75"},
        {"DI 45 degrees", "IN;DI0.5,0.5;LBA\x03;", "TEXT PEN_1 COURIER 0,0 h=0.1597 rot=45 'A' w=0.75"},
        {"DR follows the P1-P2 rectangle", "IN;IP0,0,1000,2000;DR1,1;LBA\x03;",
         "TEXT PEN_1 COURIER 0,0 h=0.1597 rot=63.43 'A' w=0.75"},
        {"DR without parameters goes back to 0", "IN;DI0,1;DR;LBA\x03;",
         "TEXT PEN_1 COURIER 0,0 h=0.1597 'A' w=0.75"},
        {"DI run without rise changes nothing", "IN;DI0,1;DI1;LBA\x03;",
         "TEXT PEN_1 COURIER 0,0 h=0.1597 rot=90 'A' w=0.75"},
        {"label up to the end of the statement", "IN;LBNo terminator\nPA0,0;",
         "TEXT PEN_1 COURIER 0,0 h=0.1597 'No terminator' w=0.75"},
        {"CA and BP change nothing", "IN;CA5;BP1,2;LBA\x03;",
         "TEXT PEN_1 COURIER 0,0 h=0.1597 'A' w=0.75"},
        {"the bytes of a label are kept", "IN;LB%s \xe9\x01\x03;",
         "TEXT PEN_1 COURIER 0,0 h=0.1597 '%s \xe9\x01' w=0.75"},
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
    EXPECT_EQ(convert("IN;LB.\x03;"), "TEXT PEN_1 COURIER 0,0 h=0.1597 '.'\n");
}

TEST(Labels, CharacterPlotMovesThePen) {
    // SI 0.254 cm = 0.1 inch cells: after A the pen stands one cell on,
    // CP2,0 moves two widths along the text, CP0,-1 two heights down.
    EXPECT_EQ(convert("IN;SP1;SI0.254,0.254;PA0,0;LBA\x03;CP2,0;LBB\x03;CP0,-1;LBC\x03;"),
              "TEXT PEN_1 COURIER 0,0 h=0.1 'A'\n"
              "TEXT PEN_1 COURIER 0.3,0 h=0.1 'B'\n"
              "TEXT PEN_1 COURIER 0.4,-0.2 h=0.1 'C'\n");
}

TEST(Labels, APlotOfLabelsAloneIsPlacedByItsLabels) {
    // The labels' extents are measured in plotter units from the pen:
    // the plot's upper-left corner is the first label's start, and the
    // plot is as wide as the longest label runs.
    Options o;
    o.insertion = "5,5";
    // The same plot in absolute coordinates, after moving P1, and in
    // relative coordinates.
    for (const char *hpgl : {"IN;PA1016,2032;LBABC\x03;PA2032,1016;LBDEFGH\x03;",
                             "IN;IP1016,1016;PA2032,3048;LBABC\x03;PA3048,2032;LBDEFGH\x03;",
                             "IN;PA1016,2032;PR;LBABC\x03;CP-3,0;PR1016,-1016;LBDEFGH\x03;"}) {
        EXPECT_EQ(convert(hpgl, o),
                  "TEXT PEN_1 COURIER 5,5 h=0.1597 'ABC'\n"
                  "TEXT PEN_1 COURIER 6,4 h=0.1597 'DEFGH'\n")
            << hpgl;
        EXPECT_NEAR(hpglState.plotWidth, 1 + 5 * 11.5 / 72, 1e-9) << hpgl;
        EXPECT_NEAR(hpglState.plotHeight, 1, 1e-9) << hpgl;
    }
    // The pen stands at the end of the last label.
    EXPECT_NEAR(hpglState.penPos[X], 2032 + 5 * 11.5 / 72 * 1016, 1e-9);
}

TEST(Labels, CharacterPlotMovesCountInThePlotsExtents) {
    // Lines of a label block written with CP: the last line's start is
    // part of the plot, so the plot is placed and measured with it.
    EXPECT_EQ(convert("IN;PA0,1016;LBFirst\x03;CP-5,-5;LBSixth line\x03;"),
              "TEXT PEN_1 COURIER 0,0 h=0.1597 'First'\n"
              "TEXT PEN_1 COURIER 0,-1.597 h=0.1597 'Sixth line'\n");
    EXPECT_NEAR(hpglState.plotHeight, 10 * 11.5 / 72, 1e-9);
    EXPECT_NEAR(hpglState.plotWidth, 10 * 11.5 / 72, 1e-9);
}

TEST(Labels, LabelsOverLineEndsAreWrittenLineBelowLine) {
    // Given a label whose text holds CR LF (as plotters take it), each line
    // becomes a TEXT two character heights below the one before, in the
    // label's direction, and each counts in the extents.
    convert("IN;SI0.254,0.254;PA0,0;");
    hpglState.drawPos[X] = 1;
    hpglState.drawPos[Y] = 1;
    hpglState.drawPos[Z] = 0;
    hpglState.labelAngle = M_PI / 2;
    labelDraw("ONE\r\nTWO\r\n\r\nFOUR");
    EXPECT_EQ(trace(),
              "TEXT PEN_1 COURIER 1,1 h=0.1 rot=90 'ONE'\n"
              "TEXT PEN_1 COURIER 1.2,1 h=0.1 rot=90 'TWO'\n"
              "TEXT PEN_1 COURIER 1.6,1 h=0.1 rot=90 'FOUR'\n");
    // In the limits pass: 0.1 inch characters, 1016 plotter units an inch.
    hpglState.drawingScale = 1.0 / 1016;
    hpglState.penPos[X] = hpglState.penPos[Y] = 0;
    hpglState.extMin[X] = hpglState.extMin[Y] = 1e37;
    hpglState.extMax[X] = hpglState.extMax[Y] = -1e37;
    labelLimits("AB\r\nCDEF");
    EXPECT_NEAR(hpglState.extMin[X], 0, 1e-9);
    EXPECT_NEAR(hpglState.extMin[Y], -203.2, 1e-9);
    EXPECT_NEAR(hpglState.extMax[X], 406.4, 1e-9);
    EXPECT_NEAR(hpglState.extMax[Y], 0, 1e-9);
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
    // SC makes one user unit one plotted inch: the label width is
    // converted into user units (charWidth inches = charWidth units).
    convert("IN;SC0,10,0,10;PA1,1;LBABCD\x03;");
    EXPECT_NEAR(hpglState.plotWidth, 4 * 11.5 / 72, 1e-9);
}

TEST(Labels, ALabelRunsToItsTerminatorAndThePenStopsAtItsEnd) {
    // 0.1 inch cells, the first label at the plot's upper-left corner.  A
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
        {"DT@;LBA;B@PA1016,0;LBC@", "TEXT PEN_1 COURIER 0,0 h=0.1 'A;B'\nTEXT PEN_1 COURIER 1,0 h=0.1 'C'\n"},
        {"LBAB\x03LBC\x03", "TEXT PEN_1 COURIER 0,0 h=0.1 'AB'\nTEXT PEN_1 COURIER 0.2,0 h=0.1 'C'\n"},
        {"LBAB\r\nC\x03LBD\x03",
         "TEXT PEN_1 COURIER 0,0 h=0.1 'AB'\nTEXT PEN_1 COURIER 0,-0.2 h=0.1 'C'\n"
         "TEXT PEN_1 COURIER 0.1,-0.2 h=0.1 'D'\n"},
        {"LBAB\x03LBC\x03" "CP;LBD\x03",
         "TEXT PEN_1 COURIER 0,0 h=0.1 'AB'\nTEXT PEN_1 COURIER 0.2,0 h=0.1 'C'\n"
         "TEXT PEN_1 COURIER 0,-0.2 h=0.1 'D'\n"},
        {"BLAB;C\x03PD0,0;PU1016,0;PB;", "LINE PEN_1 0,0 0,0\nTEXT PEN_1 COURIER 1,0 h=0.1 'AB;C'\n"},
        {"LBAB\x03PR0,0;PD100,0;", "TEXT PEN_1 COURIER 0,0 h=0.1 'AB'\nLINE PEN_1 0.2,0 0.2984,0\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(convert(std::string("IN;SP1;SI0.254,0.254;PA0,0;") + c.labels), c.want) << c.labels;
    // A centred label is placed around the pen, which stays.
    convert("IN;SP1;SI0.254,0.254;PA0,0;LO5;LBABC\x03");
    EXPECT_NEAR(hpglState.penPos[X], 0, 1e-9);
    convert("IN;SP1;SI0.254,0.254;PA0,0;LO1;LBABC\x03");
    EXPECT_NEAR(hpglState.penPos[X], 0.3 * 1016, 1e-9);
}
