// Plot file input: statements, stray numbers, the pass loop's ends, and
// the format tests (HPGL, printer / plain text, neither).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "driver/run.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"
#include "platform/session/session.h"
#include "tests/harness/hpgl_harness.h"

using hpgltest::convert;
using hpgltest::plotterUnits;

TEST(HpglStatements, SyntaxVariantsDrawTheSameLines) {
    struct Case {
        const char *input;
        const char *want;
    } cases[] = {
        {"IN;SP1;PU0,0;PD100,0,100,100;", "LINE PEN_1 0,0 100,0\nLINE PEN_1 100,0 100,100\n"},
        // Continuation pairs that begin with a sign or a point are pairs too.
        // (the extents start at x = -100, which goes to x = 0)
        {"IN;SP1;PU0,0;PD100,0,-100,100;", "LINE PEN_1 100,0 200,0\nLINE PEN_1 200,0 0,100\n"},
        {"IN;PU0,0;PD100,0,+100,100,.5,0;", "LINE PEN_1 0,0 100,0\nLINE PEN_1 100,0 100,100\nLINE PEN_1 100,100 0.5,0\n"},
        {"IN;PU0,0PD100,100", "LINE PEN_1 0,0 100,100\n"},
        {"in;pu0,0;pd100,100;", "LINE PEN_1 0,0 100,100\n"},
        {"IN\r\nPU0,0\r\n\r\n;;PD100,100\r\n", "LINE PEN_1 0,0 100,100\n"},
        {"IN;PU0,0;12:PD100,100;", "LINE PEN_1 0,0 100,100\n"},
        {"IN;PU 0 , 0;PD 100\t100;", "LINE PEN_1 0,0 100,100\n"},
        // A final statement that the file ends without a terminator runs.
        {"IN;PU0,0;PD100,100", "LINE PEN_1 0,0 100,100\n"},
        // Unknown mnemonics cost their parameters only.
        {"IN;PU0,0;ZZ5,5PD100,100;", "LINE PEN_1 0,0 100,100\n"},
        // Bytes of 128 and above are blank.
        {"IN;PU0,0;\x80\xff;PD100,100;", "LINE PEN_1 0,0 100,100\n"},
    };
    for (const Case &c : cases) {
        std::string got = convert(c.input, plotterUnits("0,100"));
        EXPECT_EQ(got, c.want) << c.input;
    }
}

TEST(HpglStatements, RelativeContinuationPairsKeepTheirSigns) {
    // PR10,0,-10,5 moves right, then back left and up.
    std::string got = convert("IN;PA0,0;PD;PR10,0,-10,5;", plotterUnits("0,5"));
    EXPECT_EQ(got, "LINE PEN_1 0,0 10,0\nLINE PEN_1 10,0 0,5\n");
}

TEST(HpglStatements, ACommentsTextIsNotRead) {
    // "1ST" would split before "ST", and "PD" inside it would draw.
    std::string got = convert("IN;PA0,0;CO\"1ST PD10,10 QUADRANT\";PD10,0;CO;PD10,5;", plotterUnits("0,0"));
    EXPECT_EQ(got, "LINE PEN_1 0,-5 10,-5\nLINE PEN_1 10,-5 10,0\n");
    EXPECT_EQ(platform::transcript().find("Unsupported Opcode"), std::string::npos) << platform::transcript();
}

TEST(HpglStatements, LongStatementsSplitAtALetterAfterADigit) {
    // 20000 characters without a terminator: a run of pen-up moves, then a
    // PD that follows a digit after the 16384th character.
    std::string s = "IN";
    while (s.size() < 17000) s += "PU0,0";
    s += "PD100,0";
    std::string got = convert(s, plotterUnits("0,0"));
    EXPECT_EQ(got, "LINE PEN_1 0,0 100,0\n");
    EXPECT_GT(stmtCap, 16384u);
}

TEST(HpglStatements, StatementsBeyondSixtyFourKilobytesKeepAllTheirPairs) {
    std::string s = "IN;PA0,0;PD";
    for (int i = 1; i <= 10000; ++i) s += std::to_string(1000 + i % 2) + "," + std::to_string(1000 + i) + ",";
    s += "0,0;";
    ASSERT_GT(s.size(), 70000u);
    convert(s, plotterUnits("0,11000"));
    EXPECT_EQ(hpgltest::count("LINE"), 10001);
    EXPECT_GT(stmtCap, 70000u);
}

TEST(HpglStatements, PeDataRunsOverLineFeedsUpToItsSemicolon) {
    using hpgltest::peEncode;
    // Real HP-GL/2 writers put a line feed after every encoded pair.
    std::string pe = "IN;SP1;LO8PE<=" + peEncode(0) + peEncode(0) + "\n" + peEncode(100) + peEncode(0) +
                     "\r\n" + peEncode(0) + peEncode(100) + "\n;PU;";
    std::string got = convert(pe, plotterUnits("0,100"));
    EXPECT_EQ(got, "POLYLINE PEN_1 closed=0 w=0 [0,0 100,0 100,100]\n");
}

TEST(HpglStatements, EncodedPointsInPolygonModeAreThePolygons) {
    using hpgltest::peEncode;
    // gnuplot fills its curves so: the polygon's points encoded, then FP.
    std::string pe = "IN;SP1;PA0,0;PM0;PE<" + peEncode(0) + peEncode(0) + peEncode(100) + peEncode(0) + peEncode(0) +
                     peEncode(100) + peEncode(-100) + peEncode(0) + ";PM2;FT1;FP;PU;";
    std::string got = convert(pe, plotterUnits("0,100"));
    EXPECT_EQ(hpgltest::count("POLYLINE"), 0) << got;
    EXPECT_EQ(hpgltest::count("SOLID"), 1) << got;
}

TEST(HpglStatements, EncodedRunsBecomeOnePolylineEach) {
    using hpgltest::peEncode;
    // Three runs: three points, a lone point (nothing), two points; the
    // same with an input window in force, where a run is drawn whole.
    std::string pe = "PE<=" + peEncode(0) + peEncode(0) + peEncode(100) + peEncode(0) + peEncode(0) + peEncode(100) +
                     "<" + peEncode(100) + peEncode(-100) + "<" + peEncode(100) + peEncode(0) + peEncode(0) +
                     peEncode(100) + ";PU;";
    const char *want = "POLYLINE PEN_1 closed=0 w=0 [0,0 100,0 100,100]\n"
                       "POLYLINE PEN_1 closed=0 w=0 [300,0 300,100]\n";
    EXPECT_EQ(convert("IN;SP1;" + pe, plotterUnits("0,100")), want);
    EXPECT_EQ(convert("IN;SP1;IW-1000,-1000,5000,5000;" + pe, plotterUnits("0,100")), want);
}

TEST(HpglStatements, LongEncodedRunsAreReadInChunks) {
    using hpgltest::peEncode;
    // 40000 pairs of five bytes, a line each: the run is read 64 KB at a
    // time, and the chunks end inside the numbers.  Every point arrives.
    // Carriage returns are dropped as line feeds are.
    for (const char *lineEnd : {"\n", "\r\n", "\n\r\r"}) {
        std::string pe = "IN;SP1;PE<=" + peEncode(0) + peEncode(0) + lineEnd;
        const std::string pair = peEncode(100) + peEncode(2100);
        ASSERT_EQ(pair.size(), 5u);
        for (int i = 0; i < 40000; ++i) pe += pair + lineEnd;
        pe += ";PU;";
        std::string got = convert(pe, plotterUnits("0,84000000"));
        EXPECT_EQ(hpgltest::count("VERTEX"), 40001);
        const std::string end = " 4e+06,8.4e+07]\n";
        ASSERT_GT(got.size(), end.size());
        EXPECT_EQ(got.substr(got.size() - end.size()), end);
        EXPECT_LT(stmtCap, 1u << 18);   // the statement holds a chunk, not the run
    }
}

TEST(HpglStatements, LongEncodedDataIsNeverSplit) {
    using hpgltest::peEncode;
    // One line of PE data past the split length, then the 7-bit flag "7"
    // (a digit) and a pair whose first byte is a letter: the long-statement
    // split would cut the data there and lose the last point.
    std::string pe = "IN;SP1;PE<=" + peEncode(0) + peEncode(0);
    for (int i = 0; i < 9000; ++i) pe += peEncode(1) + peEncode(0);
    pe += "7" + peEncode(1, 32) + peEncode(0, 32) + ";PU;";
    ASSERT_EQ(peEncode(1, 32), "a");
    std::string got = convert(pe, plotterUnits("0,0"));
    const std::string end = " 9000,0 9001,0]\n";
    ASSERT_GT(got.size(), end.size());
    EXPECT_EQ(got.substr(got.size() - end.size()), end);
}

TEST(HpglStatements, EscapeHandsOverToThePrinterReader) {
    // Device-control sequences between statements, with and without their
    // parameters: the HPGL around them is executed, and none of their
    // bytes is taken for an instruction.
    const char *heads[] = {
        "\x1b.Y\x1b.I81;;17:",
        // gnuplot's HP-GL head and AutoCAD's
        "\x1b.Y\n\x1b.I81;;17:\x1b.N;19:\x1b.M500:\n",
        "\x1b.(;\x1b.I81;;17:\x1b.N;19:",
        "\x1b.(;\n",
        "\x1b.@;1:\x1b.Z",
        // instructions real drivers write that draw nothing here: pstoedit's
        // OE query, gnuplot's CF
        "OE;CF;CF1,2;",
    };
    for (const char *head : heads) {
        std::string got = convert(std::string(head) + "SP2;PU0,0;PD100,100;\x1b.Z", plotterUnits("0,100"));
        EXPECT_EQ(got, "LINE PEN_2 0,0 100,100\n") << head;
        EXPECT_EQ(platform::transcript().find("Unsupported Opcode"), std::string::npos)
            << head << platform::transcript();
    }
}

TEST(HpglStatements, BlockBoundariesDoNotShowInTheStatements) {
    // The reader takes the file in blocks of 256 KB: a label that runs over
    // a line end across a block's end, then a switch to PCL text and back
    // further on, read as they do anywhere else.
    std::string s = "IN;SP1;";
    while (s.size() < (1u << 18) - 11) s += "PU0,0;";
    s.resize((1u << 18) - 5, ';');   // empty statements
    s += "LBab\ncd\x03;";           // the block ends after the line feed
    while (s.size() < (1u << 18) + 10000) s += "PU0,0;";
    s += "\x1b%0AHello\x1b%0BPU0,0;PD100,100;";
    std::string got = convert(s, plotterUnits("0,100"));
    EXPECT_NE(got.find("TEXT PEN_1 \"ab\""), std::string::npos) << got;
    EXPECT_NE(got.find("TEXT PEN_1 \"cd\""), std::string::npos) << got;
    EXPECT_NE(got.find("\"Hello\""), std::string::npos) << got;
    EXPECT_EQ(hpgltest::count("LINE"), 1) << got;
    EXPECT_EQ(hpgltest::count("TEXT"), 3) << got;
}

TEST(HpglStatements, ReadErrorStopsTheRunCleanly) {
    // A directory opens but cannot be read: the error is reported, the run
    // stops, and command echo is as it was.
    std::string dir = ::testing::TempDir() + "/meravi_dir_" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    hpgltest::startConversion(dir);
    platform::playInput();
    EXPECT_NE(platform::transcript().find("ERROR: reading file\n"), std::string::npos)
        << platform::transcript();
    EXPECT_EQ(plotFile, nullptr);
    EXPECT_EQ(platform::sysShort("CMDECHO"), 1);
    EXPECT_EQ(platform::transcript().find("Finding plot limits"), std::string::npos);
    rmdir(dir.c_str());
}

TEST(HpglDetection, CountsRecognisedAgainstUnrecognisedStatements) {
    struct Case {
        const char *what;
        std::string content;
        short hpgl;
    } cases[] = {
        {"6 known, 4 unknown", "IN;SP1;PU;PD;PA;PR;XX;YY;ZZ;QQ;", 1},
        {"5 known, 5 unknown", "IN;SP1;PU;PD;PA;XX;YY;ZZ;QQ;WW;", 0},
        {"escapes and two text lines",
         "\x1b" "E\x1b&l0O\x1b(s3T\x1b*p0x0Y\x1b%0B" "IN;SP1;\nsome text\nmore text\n", 1},
        {"only escape sequences and text", "\x1b" "E\x1b&l0O\x1b(s3THello\x1b*p0x0YWorld\n", 0},
        {"empty", "", 0},
        {"blank lines only", "\n\n  \n", 0},
        {"text lines that begin like mnemonics",
         "First line\nPage two\nCR and LF\nPAGE 3\nSP1 is a pen\nIn the end\n", 0},
        {"instructions run together", "INSP1PU0,0PD100,100;PA5,5PD-1.5,+2;\nLT;SC0,100,0,100;\n", 1},
        {"a label over several lines", "SP1;LB !\"#$%&'()*+,-./\r\n0123456789:;<=>?\r\n@ABC\x03;PU;", 1},
        // A file of valid HPGL that uses one instruction the program does
        // not know, many times: the mnemonic counts against it once.
        {"one unknown mnemonic, six times", "IN;SP1;QQ1,2;QQ3;QQ4;QQ5;QQ6;QQ7;PU0,0;PD10,10;", 1},
        {"text whose lines begin with one known and one unknown mnemonic",
         "PAGE 1\nPAGE 2\nPAGE 3\nPAGE 4\nPAGE 5\nPAGE 6\nPAGE 7\n", 0},
        // The head of gnuplot's HP-GL/2 without its PCL wrapper.
        {"gnuplot HP-GL/2 with line types", ";\nINNP8SP1SD1,277,2,1,4,12.0,5,0,6,0,7,4148;SS;\n"
         "UL2,8,8,9,8,8,9,8,8,9,8,8,9;\nUL3,6,6,6,7,6,6,6,7,6,6,6,7;\nUL4,5,5,5,10,5,5,5,10;\n"
         "UL5,5,5,5,5,5,8,5,5,5,5,5,8;\nUL6,8,8,0,9,8,8,0,9;\nUL7,4,4,4,4,0,4,4,4,4,4,0,4;\n"
         "DI0,1DI1,0PU;\nSP1;PC1;\nPW0.25;\n", 1},
        {"wrapped in PJL", "\x1b%-12345X@PJL JOB\n@PJL ENTER LANGUAGE=HPGL2\n@PJL SET X\n\x1b" "E\x1b%0BIN;SP1;PU0,0;PD10,10;", 1},
    };
    for (const Case &c : cases) {
        hpgltest::startEmpty();
        std::string path = hpgltest::writeTemp(c.content);
        openPlotFile(path.c_str());
        ASSERT_NE(plotFile, nullptr);
        EXPECT_EQ(isHpglFile(), c.hpgl) << c.what;
        // The words of a file that is not HPGL are no unsupported instructions.
        if (!c.hpgl) {
            EXPECT_EQ(platform::transcript().find("Unsupported Opcode"), std::string::npos) << c.what;
        }
        closePlotFile();
        std::remove(path.c_str());
    }
    // Blanks between statements (pstoedit writes "PU; " before its line
    // ends) separate them: they are no instruction to report.
    for (const char *content : {"IN;SP1;PU0,0;PD1000,0;PU; \nPD1000,1000;\n", "IN;SP1;\t;PU;\r\n \t\r\nPD;"}) {
        hpgltest::startEmpty();
        std::string path = hpgltest::writeTemp(content);
        openPlotFile(path.c_str());
        ASSERT_NE(plotFile, nullptr);
        EXPECT_EQ(isHpglFile(), 1) << content;
        EXPECT_EQ(platform::transcript().find("Unsupported Opcode"), std::string::npos) << content;
        closePlotFile();
        std::remove(path.c_str());
    }
    hpgltest::startEmpty();
    std::string path = hpgltest::writeTemp("IN;SP1;PU;PD;PA;PR;xxxxxxxxxxxxxxx;");
    openPlotFile(path.c_str());
    isHpglFile();
    closePlotFile();
    // The passes that meet an unknown instruction say so, not the test of the kind.
    EXPECT_EQ(platform::transcript().find("Unsupported Opcode"), std::string::npos);
}

TEST(HpglDetection, TextTestLooksAtControlBytesAndPrinterFiles) {
    std::string binaryAt100(100, 'a');
    binaryAt100 += '\0';
    struct Case {
        const char *what;
        std::string content;
        short text;
    } cases[] = {
        {"empty", "", 1},
        {"plain", "Hello\tworld\r\n\f", 1},
        {"zero byte early", std::string("ab\0cd", 5), 0},
        {"zero byte at 101", binaryAt100, 1},
        {"PCL raster from the start", std::string("\x1b" "E\x1b*r1A\x1b*b4W\0\0\xff\x01", 14), 1},
        {"PCL XL", std::string("\x1b%-12345X@PJL ENTER LANGUAGE = PCLXL\n) HP-PCL XL;1;1\0\xd1", 51), 0},
    };
    for (const Case &c : cases) {
        hpgltest::startEmpty();
        std::string path = hpgltest::writeTemp(c.content);
        openPlotFile(path.c_str());
        ASSERT_NE(plotFile, nullptr);
        EXPECT_EQ(isTextFile(), c.text) << c.what;
        closePlotFile();
        std::remove(path.c_str());
    }
}

TEST(HpglDetection, ReadsABoundedPrefix) {
    // An endless file of zero bytes is neither HPGL nor text, and is told
    // so without reading it all.
    hpgltest::startConversion("/dev/zero");
    platform::playInput();
    EXPECT_NE(platform::transcript().find("Not HPGL or ASCII format"), std::string::npos)
        << platform::transcript();
    EXPECT_EQ(plotFile, nullptr);
    EXPECT_EQ(hpgltest::count("LINE"), 0);
}

TEST(HpglDetection, PclXlIsRefusedByName) {
    struct Case {
        const char *what;
        std::string content;
        bool pclXl;
    } cases[] = {
        {"job header", std::string("\x1b%-12345X@PJL SET RESOLUTION=150\n@PJL ENTER LANGUAGE = PCLXL\n"
                                   ") HP-PCL XL;1;1\0\xd1", 78), true},
        {"bare stream", std::string("( HP-PCL XL;2;0\n\xc0\x00\xf8", 19), true},
        {"job header in lower case", "\x1b%-12345X@pjl enter language=pclxl\r\n", true},
        {"HP-GL/2 job", "\x1b%-12345X@PJL ENTER LANGUAGE=HPGL2\nIN;SP1;PD10,10;", false},
        {"PCL 5", "\x1b" "E\x1b&l0O text\n", false},
    };
    for (const Case &c : cases) {
        hpgltest::startEmpty();
        std::string path = hpgltest::writeTemp(c.content);
        openPlotFile(path.c_str());
        ASSERT_NE(plotFile, nullptr);
        EXPECT_EQ(isPclXlFile(), c.pclXl) << c.what;
        closePlotFile();
        std::remove(path.c_str());
    }
    std::string got = convert(cases[0].content);
    EXPECT_EQ(got, "");
    const std::string &said = platform::transcript();
    EXPECT_NE(said.find("PCL XL is not supported"), std::string::npos) << said;
    EXPECT_EQ(said.find("Unsupported Opcode"), std::string::npos) << said;
    EXPECT_EQ(said.find("Not HPGL"), std::string::npos) << said;
}

TEST(HpglDetection, NeitherFormatRaisesTheAlert) {
    std::string got = convert(std::string("\x01\x02\x03\x04", 4));
    EXPECT_EQ(got, "");
    EXPECT_NE(platform::transcript().find("Not HPGL or ASCII format"), std::string::npos);
    EXPECT_EQ(plotFile, nullptr);
}

// Every file of the shared corpus takes its path: HPGL files (also those
// wrapped in PCL) the HPGL interpreter, printer files and text the printer
// reader, PCL XL neither.
TEST(HpglDetection, CorpusFilesTakeTheirPath) {
    const std::string corpus = std::string(MERAVI_CORPUS_DIR) + "/";
    struct stat st;
    if (stat(corpus.c_str(), &st) != 0) GTEST_SKIP() << "no corpus";
    const char *printer[] = {"pcl/ghostscript-laserjet-150dpi-page.pcl",
                             "pcl/ghostscript-ljet4-300dpi-page.pcl",
                             "pcl/groff-grolj4-ms-table-doc.pcl",
                             "pcl/handwritten-pcl-raster-modes012.pcl",
                             "pcl/handwritten-pcl-text-rects.pcl",
                             "pcl/netpbm-pbmtolj-150dpi-nocomp-page.pcl",
                             "pcl/netpbm-pbmtolj-150dpi-packbits-page.pcl",
                             "text/gnuplot-dumb-functions.txt",
                             "text/handwritten-ascii-sample.txt"};
    const char *hpgl[] = {"pcl/gnuplot-pcl5-filled.pcl", "pcl/gnuplot-pcl5-functions.pcl",
                          "hpgl/fig2dev-ibmgl-flowchart.hpgl", "hpgl/gnuplot-hpgl-filled.hpgl",
                          "hpgl/gnuplot-hpgl-functions.hpgl", "hpgl/plotutils-graph-hpgl2-datasets.hpgl",
                          "hpgl/plotutils-pic2plot-hpgl1-shapes.hpgl",
                          "hpgl/pstoedit-hpgl-gnuplot-filled.hpgl"};
    auto kind = [&](const std::string &path) {
        hpgltest::startEmpty();
        openPlotFile(path.c_str());
        if (!plotFile) return std::string("missing");
        std::string k = isHpglFile() ? "hpgl" : isTextFile() ? "printer" : "neither";
        closePlotFile();
        return k;
    };
    for (const char *f : printer) EXPECT_EQ(kind(corpus + f), "printer") << f;
    for (const char *f : hpgl) EXPECT_EQ(kind(corpus + f), "hpgl") << f;
    EXPECT_EQ(kind(corpus + "pclxl/ghostscript-lj5gray-150dpi-page.pxl"), "neither");
    // All 36 sample files of hp2xx are HPGL.
    const char *samples[] = {"286x192.5_lh.hpg", "286x192.5_lq.hpg", "286x192.5_qh.hpg", "286x192.5_qh2.hpg",
                             "286x192.5_qq.hpg", "acad.hp", "arcs.hp", "ascii.hp", "at.hpg", "bz.hp",
                             "char7.hp", "charsets.hp", "charsize.hp", "ci.hp", "colors.hp", "cp.hp",
                             "di.hp", "dt.plt", "dv.hpg", "ew.hpg", "fill.plt", "fwedges.plt", "inter.hp",
                             "iw.hp", "la.hp", "lo.hp", "lt.hp", "miter.hp", "mycolors.hp", "pages.hp",
                             "pw.hpg", "nmr-plot.plt", "symbols.hp", "thick.hp", "ul.hp", "win_1.hp"};
    for (const char *f : samples) EXPECT_EQ(kind(corpus + "hp2xx-tests/" + f), "hpgl") << f;
}

namespace {

// The same plot with 16 zeros before every number ("10" as
// "000000000000000010"): statements the reader reads the ordinary way.
std::string readTheLongWay(const std::string &s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        bool digit = s[i] >= '0' && s[i] <= '9';
        bool after = i > 0 && ((s[i - 1] >= '0' && s[i - 1] <= '9') || s[i - 1] == '.');
        if (digit && !after) out += "0000000000000000";
        out += s[i];
    }
    return out;
}

}  // namespace

TEST(HpglStatements, PlainMotionStatementsReadAsAnyOther) {
    // Pen motion with plain numbers is read straight from the file's
    // blocks; each case draws what its statements draw when read the
    // ordinary way (the same plot with long numbers), and what is shown.
    struct Case {
        const char *input;
        const char *want;
        bool compareLongWay;
    } cases[] = {
        {"IN;PU0,0;PD10,20,30,40;", "LINE PEN_1 0,-40 10,-20\nLINE PEN_1 10,-20 30,0\n", true},
        {"in;pu0,0;pd10,0;pr5,5,-5,5;pa0,0;",
         "LINE PEN_1 0,-10 10,-10\nLINE PEN_1 10,-10 15,-5\nLINE PEN_1 15,-5 10,0\nLINE PEN_1 10,0 0,-10\n", true},
        {"IN;PU 0 ,\t0;PD,10,,20 ;PD30 40\r\nPD50,60\nPU;PD;",
         "LINE PEN_1 0,-60 10,-40\nLINE PEN_1 10,-40 30,-20\nLINE PEN_1 30,-20 50,0\n", true},
        // A lone number after the pairs is no position.
        {"IN;PU0,0;PD10,10,20;PD30,30;", "LINE PEN_1 0,-30 10,-20\nLINE PEN_1 10,-20 30,0\n", true},
        {"IN;PA0,0;PD-0,+10,-20,-30;PR;PD10,0,0,10;PU-5,-5;PD1,1;",
         "LINE PEN_1 20,-10 20,0\nLINE PEN_1 20,0 0,-40\nLINE PEN_1 0,-40 10,-40\nLINE PEN_1 10,-40 10,-30\nLINE PEN_1 5,-35 6,-34\n",
         true},
        {"IN;PU0,0;PD1234567890123456,0;", "LINE PEN_1 0,0 1.23457e+15,0\n", true},
        // A carriage return inside a statement is dropped: 1 and 2 make 12.
        {"IN;PU0,0;PD1\r2,5;", "LINE PEN_1 0,-5 12,0\n", false},
        // The numbers run on into the next instruction's letter.
        {"IN;PU0,0;PD1-2,5;", "LINE PEN_1 0,-5 1,0\n", true},
        // A label terminator that such a statement holds is skipped where a
        // statement begins: "PU0,0" reads as "U0,0".
        {"IN;DTP;PA10,10;PD20,20;", "", false},
        {"IN;SM*;PU0,0;PD10,10;",
         "TEXT PEN_1 \"*\" -56.25,-64\nLINE PEN_1 0,-10 10,0\nTEXT PEN_1 \"*\" -46.25,-54\n", true},
        {"IN;PA0,0;PM0;PD10,0,10,10;PM2;FP;EP;",
         "SOLID PEN_1 0,-10 10,-10 10,0 10,0\nPOLYLINE PEN_1 closed=1 w=0 [0,-10 10,-10 10,0]\n", true},
    };
    for (const Case &c : cases) {
        std::string got = convert(c.input, plotterUnits("0,0"));
        EXPECT_EQ(got, c.want) << c.input;
        if (c.compareLongWay) {
            EXPECT_EQ(convert(readTheLongWay(c.input), plotterUnits("0,0")), got) << c.input;
        }
    }
    // Numbers of every length up to past what a double holds exactly, and
    // bytes next to the digits' range.
    const char *numbers[] = {"0",         "7",          "00000001",        "12345678",         "99999999",
                             "100000000", "0000000000", "123456789012345", "9999999999999999", "-00012",
                             "12/3",      "12:3",       "12\xb0",          "1\x80" "2",
                             "12.5",      "-0.25",      ".5",              "5.",               "-.0",
                             "0.000000000000001", "123456789.123456", "1.2.3", "99999999999999.9",
                             "0.1",       "2.675",      "1e5",             "."};
    // The pen's last position and the extents are compared to the bit.
    auto bits = []() {
        const HpglState &s = hpglState;
        double v[6] = {s.penPos[X], s.penPos[Y], s.extMin[X], s.extMin[Y], s.extMax[X], s.extMax[Y]};
        return std::string(reinterpret_cast<const char *>(v), sizeof v);
    };
    for (const char *n : numbers) {
        std::string plot = std::string("IN;SP1;PU0,0;PD0,0;PU0,0;PD0,0;PA0,0;PD") + n + ",1;PD" + n + "," + n + ";";
        std::string got = convert(plot, plotterUnits("0,0"));
        std::string gotBits = bits();
        EXPECT_EQ(got, convert(readTheLongWay(plot), plotterUnits("0,0"))) << n;
        EXPECT_EQ(gotBits, bits()) << n;
    }
    // A statement of many pairs, and a long run of
    // them across the reader's blocks.
    std::string many = "IN;PA0,0;PD";
    for (int i = 1; i <= 40; ++i) many += std::to_string(i) + "," + std::to_string(i % 3) + (i < 40 ? "," : ";\n");
    for (int i = 0; i < 30000; ++i) many += "PU" + std::to_string(i % 97) + ",0;PD" + std::to_string(i % 89) + ",7;\n";
    std::string got = convert(many, plotterUnits("0,0"));
    EXPECT_EQ(got, convert(readTheLongWay(many), plotterUnits("0,0")));
    EXPECT_EQ(hpgltest::count("LINE"), 40 + 30000);
}

TEST(HpglStatements, ABreakIsAnsweredAmongPlainMotionStatements) {
    // The break, armed at the drawing pass's first poll, fires at its
    // third: among short statements after some thousand of them, among
    // long ones after some tens of kilobytes.
    struct Case {
        int statements, pairs;
    } cases[] = {{6000, 1}, {2000, 32}};
    for (const Case &c : cases) {
        std::string s = "IN;PA0,0;";
        for (int i = 0; i < c.statements; ++i) {
            s += "PD";
            for (int k = 0; k < c.pairs; ++k) s += (k ? "," : "") + std::to_string(1000 + i % 50 + k) + ",0";
            s += ";\n";
        }
        hpgltest::Options o = plotterUnits("0,0");
        o.after = {"> break 3"};
        convert(s, o);
        EXPECT_NE(platform::transcript().find("\nCancelled\n"), std::string::npos) << c.pairs;
        int lines = hpgltest::count("LINE");
        EXPECT_GT(lines, 0) << c.pairs;
        EXPECT_LT(lines, c.statements * c.pairs / 2) << c.pairs;
    }
}
