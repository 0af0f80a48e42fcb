// The meravi command line through the built executable: several files,
// pipes, where drawings are written, the guards that keep inputs whole,
// messages and status.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/harness/files.h"

namespace fs = std::filesystem;

namespace {

using harness::Outcome;
using harness::readBytes;
using harness::writeBytes;

class CommandLine : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = harness::tempFolder("cli");
        ASSERT_FALSE(dir.empty());
        fs::copy_file(fs::path(MERAVI_SOURCE_DIR) / "samples/sample.plt", dir / "a.plt");
        fs::copy_file(dir / "a.plt", dir / "b.plt");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs a shell command line in the test's folder; $M is the built meravi.
    Outcome sh(const std::string &line) { return harness::runIn(dir.string(), line); }
    bool has(const std::string &name) { return fs::exists(dir / name); }
};

// The number of entities the summary line gives for a file.
long entitiesSaid(const std::string &err, const std::string &output) {
    size_t at = err.find(": wrote " + output + ": ");
    if (at == std::string::npos) return -1;
    return std::atol(err.c_str() + at + output.size() + 10);
}

} // namespace

TEST_F(CommandLine, SeveralFilesEachTheirOwnDrawingWorstStatusWins) {
    writeBytes(dir / "empty.plt", "");
    for (const char *jobs : {"", "-j 3"}) {
        Outcome r = sh(std::string("$M ") + jobs + " a.plt empty.plt missing.plt b.plt");
        EXPECT_EQ(r.status, 1) << jobs << r.err;
        EXPECT_TRUE(has("a.dxf") && has("b.dxf")) << jobs;
        EXPECT_FALSE(has("empty.dxf"));
        EXPECT_GT(entitiesSaid(r.err, "a.dxf"), 0) << r.err;
        EXPECT_EQ(entitiesSaid(r.err, "a.dxf"), entitiesSaid(r.err, "b.dxf"));
        EXPECT_NE(r.err.find("missing.plt"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("meravi: empty.plt: Nothing was converted (it is empty); empty.dxf was not written"),
                  std::string::npos) << r.err;
        fs::remove(dir / "a.dxf");
        fs::remove(dir / "b.dxf");
    }
    fs::create_directory(dir / "out");
    Outcome r = sh("$M -q --output-dir out a.plt b.plt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has("out/a.dxf") && has("out/b.dxf") && !has("a.dxf"));
    // Two files whose drawings would share a name: the first keeps it.
    fs::copy_file(dir / "a.plt", dir / "a.pcl");
    r = sh("$M --output-dir out a.plt a.pcl");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("meravi: a.pcl: not converted: its drawing out/a.dxf is the drawing of a.plt"),
              std::string::npos) << r.err;
    EXPECT_GT(entitiesSaid(r.err, "out/a.dxf"), 0) << r.err;
    EXPECT_EQ(sh("$M -q a.plt b.plt -o one.dxf").status, 2);
    EXPECT_FALSE(has("one.dxf"));
    EXPECT_EQ(sh("$M -q a.plt -j 0").status, 2);
    r = sh("$M -q a.plt --pages 3-2");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("the first page comes after the last (3-2)"), std::string::npos) << r.err;
    r = sh("$M -q a.plt --output-dir missing/");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("missing/ does not exist"), std::string::npos) << r.err;
}

TEST_F(CommandLine, PipesFifosAndStandardStreamsConvertLikeTheFile) {
    Outcome file = sh("$M a.plt -o file.dxf");
    ASSERT_EQ(file.status, 0) << file.err;
    long want = entitiesSaid(file.err, "file.dxf");
    ASSERT_GT(want, 0);
    struct Case {
        const char *line;
        const char *output;
    } cases[] = {
        {"cat a.plt | $M - -o pipe.dxf", "pipe.dxf"},
        {"cat a.plt | $M /dev/stdin -o devstdin.dxf", "devstdin.dxf"},
        {"$M <(cat a.plt) -o subst.dxf", "subst.dxf"},
        {"mkfifo f.plt && { cat a.plt > f.plt & } && $M f.plt -o fifo.dxf", "fifo.dxf"},
    };
    for (const Case &c : cases) {
        Outcome r = sh(c.line);
        EXPECT_EQ(r.status, 0) << c.line << r.err;
        EXPECT_EQ(entitiesSaid(r.err, c.output), want) << c.line << r.err;
        EXPECT_EQ(readBytes(dir / c.output), readBytes(dir / "file.dxf")) << c.line;
    }
    // An endless stream of zeros is not kept to the end.
    Outcome zeros = sh("cat /dev/zero | $M -q - -o zeros.dxf");
    EXPECT_EQ(zeros.status, 1);
    EXPECT_NE(zeros.err.find("zero bytes"), std::string::npos) << zeros.err;
    EXPECT_FALSE(has("zeros.dxf"));
    // The drawing on standard output, the host's command line on standard error.
    Outcome r = sh("cat a.plt | $M - --transcript");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, readBytes(dir / "file.dxf"));
    EXPECT_NE(r.err.find("Command: MERAVI"), std::string::npos);
}

TEST_F(CommandLine, OutputsThatAreNotRegularFilesAreWrittenInPlace) {
    ASSERT_EQ(sh("$M -q a.plt -o file.dxf").status, 0);
    Outcome r = sh("$M -q a.plt -o /dev/null");
    EXPECT_EQ(r.status, 0) << r.err;
    struct stat sb;
    ASSERT_EQ(stat("/dev/null", &sb), 0);
    EXPECT_TRUE(S_ISCHR(sb.st_mode)) << "/dev/null was replaced";

    r = sh("mkfifo out.fifo && { cat out.fifo > got.dxf & } && $M -q a.plt -o out.fifo; s=$?; wait; exit $s");
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(lstat((dir / "out.fifo").c_str(), &sb), 0);
    EXPECT_TRUE(S_ISFIFO(sb.st_mode));
    EXPECT_EQ(readBytes(dir / "got.dxf"), readBytes(dir / "file.dxf"));

    // A link to a regular file stays a link; its target gets the drawing.
    fs::create_directory(dir / "real");
    writeBytes(dir / "real/target.dxf", "old");
    fs::create_symlink("real/target.dxf", dir / "link.dxf");
    r = sh("$M -q a.plt -o link.dxf");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "link.dxf"));
    EXPECT_EQ(readBytes(dir / "real/target.dxf"), readBytes(dir / "file.dxf"));

    // A link to a drawing not made yet: made where the link points.
    fs::create_symlink("real/new.dxf", dir / "ahead.dxf");
    r = sh("$M -q a.plt -o ahead.dxf");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "ahead.dxf"));
    EXPECT_EQ(readBytes(dir / "real/new.dxf"), readBytes(dir / "file.dxf"));

    EXPECT_EQ(sh("mkdir d.dxf && $M -q a.plt -o d.dxf").status, 1);
}

// A drawing opened from a newer release is saved in that release to
// whatever the output is: a file, standard output, a device.
TEST_F(CommandLine, ANewerReleaseIsSavedInItsOwnReleaseToEveryKindOfOutput) {
    fs::copy_file(fs::path(MERAVI_SOURCE_DIR) / "tests/fixtures/dxf/ezdxf_r2018_unicode.dxf", dir / "r2018.dxf");
    Outcome file = sh("$M -q a.plt --drawing r2018.dxf -o file.dxf");
    ASSERT_EQ(file.status, 0) << file.err;
    std::string saved = readBytes(dir / "file.dxf");
    EXPECT_NE(saved.find("$ACADVER\n  1\nAC1032\n"), std::string::npos);
    Outcome out = sh("$M -q a.plt --drawing r2018.dxf -o -");
    EXPECT_EQ(out.status, 0) << out.err;
    EXPECT_TRUE(out.out == saved) << out.out.size() << " bytes on standard output, " << saved.size() << " in the file";
    Outcome device = sh("$M -q a.plt --drawing r2018.dxf -o /dev/null");
    EXPECT_EQ(device.status, 0) << device.err;
    EXPECT_EQ(device.err.find("Cannot save"), std::string::npos) << device.err;
}

TEST_F(CommandLine, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
    // Root writes into any folder: the conversion then runs as nobody.
    std::string as = geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
    if (!as.empty() && std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv";
    ASSERT_EQ(sh("$M -q a.plt -o file.dxf").status, 0);
    fs::create_directory(dir / "ro");
    writeBytes(dir / "ro/out.dxf", "old");
    fs::permissions(dir / "ro/out.dxf", fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                            ~fs::perms::others_exec);
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    Outcome r = sh(as + "$M -q a.plt -o ro/out.dxf");
    fs::permissions(dir / "ro", fs::perms::owner_all);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readBytes(dir / "ro/out.dxf"), readBytes(dir / "file.dxf"));
}

// A script or piped session that ends with its work unsaved fails, and
// says so; saved, it succeeds.
TEST_F(CommandLine, APipedSessionEndingUnsavedFails) {
    Outcome r = sh("printf 'LAYER N KEPT \\n' | $M -q");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("not saved"), std::string::npos) << r.err;
    r = sh("printf 'LAYER N KEPT \\nSAVE s.dxf\\n' | $M --transcript");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Saved s.dxf"), std::string::npos) << r.out;
    EXPECT_TRUE(has("s.dxf"));
}

TEST_F(CommandLine, InputsAreNeverWrittenOver) {
    ASSERT_EQ(sh("$M -q b.plt -o a.dxf").status, 0);
    std::string drawing = readBytes(dir / "a.dxf");
    // The default output of a.plt is the drawing it opens.
    Outcome r = sh("$M -q a.plt --drawing a.dxf");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("-o a.dxf"), std::string::npos) << r.err;
    EXPECT_EQ(readBytes(dir / "a.dxf"), drawing);
    EXPECT_EQ(sh("$M -q a.plt --drawing a.dxf -o a.dxf").status, 0);
    EXPECT_NE(readBytes(dir / "a.dxf"), drawing);

    // A preview never takes the place of a plot or a drawing, and a name
    // it cannot write is refused before anything is converted.
    fs::copy_file(dir / "a.plt", dir / "plot.png");
    std::string plot = readBytes(dir / "plot.png");
    for (const char *line : {"$M -q plot.png --preview plot.png", "$M -q a.plt -o c.dxf --preview c.dxf",
                             "$M -q a.plt -o c.dxf --preview c.txt"}) {
        r = sh(line);
        EXPECT_EQ(r.status, 2) << line;
        EXPECT_FALSE(has("c.dxf")) << line;
    }
    EXPECT_EQ(readBytes(dir / "plot.png"), plot);
}

TEST_F(CommandLine, DeepPathsConvert) {
    fs::path deep = dir;
    for (int i = 0; i < 6; i++) deep /= std::string(60, char('a' + i));
    fs::create_directories(deep);
    fs::copy_file(dir / "a.plt", deep / "p.plt");
    ASSERT_GT((deep / "p.plt").string().size(), 300u);
    Outcome r = sh("$M -q '" + (deep / "p.plt").string() + "'");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(deep / "p.dxf"));
}

TEST_F(CommandLine, WarningsGoToStandardErrorCountedAndEscaped) {
    // A plot followed by six hundred unsupported escape sequences, some
    // with a control byte for their code.
    std::string plot = readBytes(dir / "a.plt");
    for (int i = 0; i < 600; i++)
        plot += i % 3 == 0 ? std::string("\x1b\x01") : i % 3 == 1 ? std::string("\x1b\x9b") : "\x1b" + std::to_string(i % 2);
    writeBytes(dir / "odd.plt", plot);
    Outcome r = sh("$M -q odd.plt");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find('\x01'), std::string::npos) << "a raw control byte reached the terminal";
    EXPECT_EQ(r.err.find('\x9b'), std::string::npos) << "a raw C1 control (CSI) reached the terminal";
    EXPECT_NE(r.err.find("^A"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\\x9B"), std::string::npos) << r.err;
    size_t lines = 0;
    for (char c : r.err) lines += c == '\n';
    EXPECT_LT(lines, 20u) << r.err;
    // Each pass meets them all: the count is that of one pass.
    EXPECT_NE(r.err.find("and its like: 600 times in all"), std::string::npos) << r.err;

    writeBytes(dir / "nothing.plt", "IN;SP1;PU;PU0,0;");
    r = sh("$M -q nothing.plt");
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(has("nothing.dxf"));
    EXPECT_NE(r.err.find("meravi: nothing.plt: Nothing was converted;"), std::string::npos) << r.err;
}

// A printer page of which nothing can be drawn converts nothing, with the
// rows it lost named by their sequence: no drawing of one empty raster
// block with status 0.  What can be drawn still is, with the warning.
TEST_F(CommandLine, PagesThatDecodeToNothingConvertNothing) {
    struct Case {
        const char *what;
        std::string bytes;
        int status;
        const char *said;
    } cases[] = {
        {"rows skipped past the last", "\x1b" "E\x1b*r1A\x1b*b999999999Y\x1b*b2W\xff\xff\x1b*rB",
         1, "Nothing was converted"},
        {"a mode without a decoder", "\x1b" "E\x1b*r1A\x1b*b4M\x1b*b2W\xff\xff\x1b*b2W\xff\xff\x1b*rB", 1,
         "warning: Unsupported raster compression mode 4 (ESC*b4M): 2 rows lost"},
        {"lost rows beside text", "\x1b" "E\x1b*r1A\x1b*b4M\x1b*b1W\xff\x1b*rBText\x0c", 0,
         "warning: Unsupported raster compression mode 4 (ESC*b4M): 1 rows lost"},
        {"a configuration of another format", std::string("\x1b" "E\x1b*g4W\x07\x01\x00\x00\x1b*r1A\x1b*b0W\x1b*rB", 25), 1,
         "warning: Unsupported raster configuration (ESC*g4W, format 7)"},
    };
    for (const Case &c : cases) {
        writeBytes(dir / "page.pcl", c.bytes);
        Outcome r = sh("$M -q page.pcl");
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
        EXPECT_EQ(has("page.dxf"), c.status == 0) << c.what;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.what << ": " << r.err;
        fs::remove(dir / "page.dxf");
    }
}

// Files of another kind say what they are when they are refused.
TEST_F(CommandLine, RefusedFormatsAreNamed) {
    struct Case {
        std::string bytes, said;
    } cases[] = {
        {std::string("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n\x01\x02\x03", 18), "PDF is not supported"},
        {std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0", 18), "PNG pictures are not supported"},
        {std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03\xff\xfe\0\x01", 14), "gzip-compressed files"},
        {std::string("\x01\x02\x03\xfe\xff\0\0\x10", 8), "Not HPGL or ASCII format"},
        // hpcups' DeskJet 3600 job speaks LIDIL, not PCL: its first packet.
        {std::string("$\x01\0\0\x07\0\0\0\x08", 9) + std::string(200, '\0'), "Not HPGL or ASCII format"},
        // Kinds that read as text, which would become a page of their source.
        {"%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\n", "PDF is not supported"},
        {"%!PS-Adobe-3.0\n%%Pages: 1\n/Times-Roman findfont 12 scalefont setfont\nshowpage\n",
         "PostScript is not supported"},
        {"999\nmade by hand\n  0\r\nSECTION\r\n  2\r\nHEADER\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n",
         "DXF drawings are not supported"},
    };
    for (const Case &c : cases) {
        writeBytes(dir / "f.plt", c.bytes);
        Outcome r = sh("$M -q f.plt");
        EXPECT_EQ(r.status, 1) << c.said;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        EXPECT_FALSE(has("f.dxf"));
    }
}

TEST_F(CommandLine, VersionHelpUnitsAndDetails) {
    Outcome r = sh("$M --version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("meravi ", 0), 0u) << r.out;
    r = sh("$M --help");
    EXPECT_EQ(r.status, 0);
    for (const char *opt : {"--output-dir DIR", "--jobs N", "--units in|mm", "--scale S", "--verbose", "--version"})
        EXPECT_NE(r.out.find(opt), std::string::npos) << opt;
    EXPECT_NE(r.out.find("(default: 1)"), std::string::npos);

    r = sh("$M a.plt -o in.dxf && $M a.plt --units mm -o mm.dxf -v");
    EXPECT_EQ(r.status, 0) << r.err;
    auto width = [&](const std::string &out) {
        size_t at = r.err.find("wrote " + out + ": ");
        at = r.err.find("; ", at);
        return std::atof(r.err.c_str() + at + 2);
    };
    EXPECT_NEAR(width("mm.dxf"), width("in.dxf") * 25.4, 1e-6) << r.err;
    EXPECT_NE(r.err.find("layers: PEN_1"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("pens used: 1, 2, 3, 4\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("plotter units"), std::string::npos) << r.err;
}

// Release 2000 says what a drawing unit is, and gives user-defined hatches
// in a form that readers drawing from a library of named patterns draw:
// parallel lines as their block of lines, a square grid as SQUARE.
TEST_F(CommandLine, Release2000UnitsAndUserHatchesOtherReadersDraw) {
    // The second grid is turned half a turn: the same grid, which LibreCAD
    // draws askew when the HATCH says 180 degrees.
    writeBytes(dir / "h.plt", "IN;SP1;PA0,0;FT3;RA4000,4000;PA5000,0;FT4;RA9000,4000;PA0,5000;FT4,100,180;RA4000,9000;PU;");
    Outcome r = sh("$M -q h.plt --dxf 2000 --units mm -o h.dxf && /usr/bin/python3 -c '"
                   "import ezdxf, sys\n"
                   "d = ezdxf.readfile(\"h.dxf\")\n"
                   "print(\"units\", d.header[\"$INSUNITS\"], d.header[\"$MEASUREMENT\"])\n"
                   "for e in d.modelspace():\n"
                   "    if e.dxftype() == \"HATCH\": print(\"hatch\", e.dxf.pattern_name, e.dxf.pattern_scale, e.dxf.pattern_angle,"
                   " sorted(round(l.angle) for l in e.pattern.lines))\n"
                   "    if e.dxftype() == \"INSERT\": print(\"insert\", len(d.blocks[e.dxf.name].query(\"LINE\")) > 10)\n"
                   "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("units 4 1"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("insert True"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("hatch SQUARE"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("180"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" 0.0 [0, 90]"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("_USER"), std::string::npos) << r.out;
}

// Every drawing of release 2000 says its unit, --units or not, so that
// readers open it at its size; release 12 has no such variable.  Its text
// is ASCII in both releases.
TEST_F(CommandLine, DrawingUnitsSaidInEveryReleaseThatHasThem) {
    writeBytes(dir / "t.plt", "IN;SP1;PA100,100;LBcaf\xE9 \x92quoted\x92\x03;PU;");
    struct Case {
        const char *args;
        const char *said;   // $INSUNITS and $MEASUREMENT, or "none"
    } cases[] = {{"--dxf 2000", "1 0"},           {"--dxf 2000 --units in", "1 0"},
                 {"--dxf 2000 --units mm", "4 1"}, {"--dxf 2000 --scale 25.4", "4 1"},
                 {"--dxf 2000 --scale 2", "none"},  {"--dxf 12", "none"},
                 {"--dxf 12 --units mm", "none"}};
    for (const Case &c : cases) {
        Outcome r = sh(std::string("$M -q t.plt ") + c.args + " -o u.dxf && /usr/bin/python3 -c '"
                       "import ezdxf\n"
                       "raw = open(\"u.dxf\", \"rb\").read()\n"
                       "print(\"ascii\", all(b < 128 for b in raw))\n"
                       "d = ezdxf.readfile(\"u.dxf\")\n"
                       "print(\"said\", *(d.header.get(\"$INSUNITS\", \"none\"), d.header.get(\"$MEASUREMENT\", \"\")))\n"
                       "for t in d.modelspace().query(\"TEXT\"): print(\"text\", ascii(ezdxf.decode_dxf_unicode(t.dxf.text)))\n"
                       "'");
        ASSERT_EQ(r.status, 0) << c.args << "\n" << r.err;
        std::string said = std::string("said ") + c.said;
        EXPECT_NE(r.out.find(said + (std::string(c.said) == "none" ? " \n" : "\n")), std::string::npos)
            << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find("ascii True"), std::string::npos) << c.args;
        EXPECT_NE(r.out.find("text 'caf\\xe9 \\u2019quoted\\u2019'"), std::string::npos) << c.args << r.out;
    }
}

// The interactive session played by keys on a terminal (a pty): an unknown
// word, ?, Ctrl-C at a prompt, history kept in the home folder, and Ctrl-D
// with unsaved work asking before it discards.
namespace {

// Plays keys to meravi on a pty.  The steps (a Python list in a file) are
// pairs of a key and the prompt the session then waits at (None for the
// last key: the session ends).  The next key goes when the terminal shows
// that prompt as readline shows one it reads at: the prompt, then a
// carriage return and the prompt again, at the end of the output since
// the key.  A prompt that does not come (in 20 seconds, or at all) leaves
// "TIMEOUT" in the output (and a session still running then is killed).
// Prints what the terminal showed, then the status.
const char *const kPlayKeys =
    "import os, pty, sys, time, select, ast\n"
    "steps = ast.literal_eval(open(sys.argv[3]).read())\n"
    "pid, fd = pty.fork()\n"
    "if pid == 0:\n"
    "    os.environ['HOME'] = sys.argv[2]\n"
    "    os.execv(sys.argv[1], [sys.argv[1]])\n"
    "out = b''\n"
    "ended = False\n"
    "def shown(mark):\n"
    "    return out[mark:].replace(b'\\x1b[?2004h', b'').replace(b'\\x1b[?2004l', b'')\n"
    "def wait(mark, prompt, key):\n"
    "    global out, ended\n"
    "    end = time.time() + 20\n"
    "    while time.time() < end:\n"
    "        if prompt is not None and shown(mark).endswith(prompt + b'\\r' + prompt): return\n"
    "        if ended: break\n"
    "        r, _, _ = select.select([fd], [], [], 0.05)\n"
    "        if r:\n"
    "            try: b = os.read(fd, 4096)\n"
    "            except OSError: b = b''\n"
    "            ended = not b\n"
    "            out += b\n"
    "    if prompt is not None or not ended:\n"
    "        out += b'\\nTIMEOUT after ' + repr(key).encode() + b' waiting for ' + repr(prompt).encode() + b'\\n'\n"
    "wait(0, b'Command: ', None)\n"
    "for key, prompt in steps:\n"
    "    mark = len(out)\n"
    "    os.write(fd, key)\n"
    "    wait(mark, prompt, key)\n"
    "if not ended: os.kill(pid, 9)\n"
    "_, st = os.waitpid(pid, 0)\n"
    "sys.stdout.write(out.decode('latin-1').replace('\\x1b[?2004h', '').replace('\\x1b[?2004l', ''))\n"
    "print('STATUS', os.WEXITSTATUS(st))\n";

} // namespace

TEST_F(CommandLine, InteractiveSessionOnATerminal) {
    writeBytes(dir / "keys.py", kPlayKeys);
    fs::create_directory(dir / "home");
    writeBytes(dir / "steps.py", R"([(b'FOO\r', b'Command: '), (b'?\r', b'Command: '),
        (b'LAYER\r', b'?/Make/Set/New/ON/OFF/Color/Ltype/Freeze/Thaw/LOck/Unlock: '), (b'\x03', b'Command: '),
        (b'LAYER N ZZ\r\r', b'Command: '), (b'\x04', b'Really want to discard all changes to drawing? <N> '),
        (b'N\r', b'Command: '), (b'\x04', b'Really want to discard all changes to drawing? <N> '),
        (b'\x04', None)])");
    Outcome r = sh("/usr/bin/python3 keys.py \"$M\" \"$PWD/home\" steps.py");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string &o = r.out;
    size_t unknown = o.find("Unknown command \"FOO\"");
    EXPECT_NE(unknown, std::string::npos) << o;
    EXPECT_EQ(o.find("Unknown command \"FOO\"", unknown + 1), std::string::npos) << "reported twice:\n" << o;
    EXPECT_NE(o.find("HELP      this list"), std::string::npos) << o;
    EXPECT_NE(o.find("MERAVI    convert"), std::string::npos) << o;
    // Ctrl-C ended the LAYER prompt, which says so: the next line was a new command.
    EXPECT_NE(o.find("*Cancel*"), std::string::npos) << o;
    EXPECT_NE(o.find("Really want to discard all changes to drawing? <N> N"), std::string::npos) << o;
    EXPECT_NE(o.find("STATUS 0"), std::string::npos) << o;
    EXPECT_EQ(o.find("TIMEOUT"), std::string::npos) << o;
    std::string history = readBytes(dir / "home/.meravi_history");
    EXPECT_NE(history.find("FOO\n"), std::string::npos) << history;
    EXPECT_EQ(history.find("\x03"), std::string::npos);
}

// A mistake seen and mended does not fail the session once the work is
// saved: a file that cannot be opened, then work saved; Enter takes the
// scale prompt's default.
TEST_F(CommandLine, InteractiveMistakesMendedThenSaved) {
    writeBytes(dir / "keys.py", kPlayKeys);
    fs::create_directory(dir / "home");
    writeBytes(dir / "steps.py", R"([(b'MERAVI\r', b'Enter HPGL filename: '), (b'nosuch.plt\r', b'Command: '),
        (b'MERAVI\r', b'Enter HPGL filename <nosuch.plt>: '), (b'a.plt\r', b'Enter Plot Scale: 1 = <1.0000>: '),
        (b'\r', b'Insertion point <0.0000,0.0000>: '), (b'0,0\r', b'Command: '),
        (b'SAVE\r', b'File name <a.dxf>: '), (b'saved\r', b'Command: '), (b'\x04', None)])");
    Outcome r = sh("/usr/bin/python3 keys.py \"$M\" \"$PWD/home\" steps.py");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Enter Plot Scale: 1 = <1.0000>"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("opening file"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Saved saved.dxf"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("STATUS 0"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("TIMEOUT"), std::string::npos) << r.out;
    EXPECT_TRUE(has("saved.dxf"));
}

// Enter at every prompt of a terminal session takes the default shown: the
// scale, the insertion point (no object snap waits for a pick), the name
// SAVE offers, which is the plot's.  A name is the whole line, blanks and
// "~/" included, and one that cannot be opened is said before the scale.
TEST_F(CommandLine, EnterAtEveryPromptOfATerminalSession) {
    writeBytes(dir / "keys.py", kPlayKeys);
    fs::create_directory(dir / "home");
    fs::copy_file(dir / "a.plt", dir / "home/Floor Plan #2.plt");
    writeBytes(dir / "steps.py", R"([(b'MERAVI\r', b'Enter HPGL filename: '), (b'nosuch.plt\r', b'Command: '),
        (b'MERAVI\r', b'Enter HPGL filename <nosuch.plt>: '),
        (b'~/Floor Plan #2.plt\r', b'Enter Plot Scale: 1 = <1.0000>: '),
        (b'\r', b'Insertion point <0.0000,0.0000>: '), (b'\r', b'Command: '),
        (b'SAVE\r', b'File name <Floor Plan #2.dxf>: '), (b'\r', b'Command: '), (b'\x04', None)])");
    Outcome r = sh("/usr/bin/python3 keys.py \"$M\" \"$PWD/home\" steps.py");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string &o = r.out;
    size_t missing = o.find("opening file \"nosuch.plt\"");
    ASSERT_NE(missing, std::string::npos) << o;
    EXPECT_LT(missing, o.find("Enter Plot Scale")) << "the missing file was named after the scale prompt:\n" << o;
    EXPECT_NE(o.find("Insertion point <0.0000,0.0000>: "), std::string::npos) << o;
    EXPECT_EQ(o.find("of/to"), std::string::npos) << o;
    EXPECT_NE(o.find("File name <Floor Plan #2.dxf>"), std::string::npos) << o;
    EXPECT_NE(o.find("STATUS 0"), std::string::npos) << o;
    EXPECT_EQ(o.find("TIMEOUT"), std::string::npos) << o;
    EXPECT_TRUE(has("Floor Plan #2.dxf"));
}
