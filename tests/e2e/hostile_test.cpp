// Hostile and unlucky inputs run end to end through the built executable:
// each ends with its status and message, writes no drawing when it fails
// (an existing one stays as it was), and no drawing it writes is larger
// than the work budget allows.  The time and memory each takes are
// recorded by bench/hostile.sh, not here.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/drawing/budget.h"
#include "tests/harness/files.h"

namespace fs = std::filesystem;

namespace {

using harness::readBytes;
using harness::writeBytes;

std::string repeat(const std::string &s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; i++) out += s;
    return out;
}

const std::string ESC = "\x1b";

// One PCL raster row of 65,536 bytes of 0xAA in run-length mode, then
// delta-row mode 3 with rows that repeat the seed row unchanged.
std::string deltaRows(size_t rows) {
    std::string s = ESC + "*r1A" + ESC + "*b1M" + ESC + "*b512W";
    for (int i = 0; i < 256; i++) s += std::string("\xFF\xAA", 2);
    return s + ESC + "*b3M" + repeat(ESC + "*b0W", rows);
}

using harness::Outcome;

class Hostile : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = harness::tempFolder("hostile");
        ASSERT_FALSE(dir.empty());
        fs::copy_file(fs::path(MERAVI_SOURCE_DIR) / "samples/sample.plt", dir / "sample.plt");
        fs::path regress = fs::path(MERAVI_SOURCE_DIR) / "tests/fixtures/regress";
        fs::copy_file(regress / "hpgl-hatch-spacing-hair-thin.plt", dir / "thin.plt");
        fs::copy_file(regress / "pcl-hatched-rectangle-repeated.pcl", dir / "rects.pcl");
        fs::copy_file(fs::path(MERAVI_SOURCE_DIR) / "tests/fixtures/dxf/hp2xx_sample.dxf", dir / "hp2xx.dxf");
        writeBytes(dir / "delta.pcl", deltaRows(119));
        writeBytes(dir / "empty.plt", "");
        writeBytes(dir / "kept.plt", "IN;SP1;PU0,0;BL" + std::string(100000, 'X') + "\x03" + repeat("PB;", 200));
        writeBytes(dir / "half.plt", "IN;SP1;PU0,0;FT3,0.02,0;PU0,0;RA10000,10000;");
        writeBytes(dir / "many.pcl", ESC + "*c10000a10000b" + repeat(ESC + "*c3P", 8000));
        writeBytes(dir / "label.plt", "IN;SP1;PU0,0;LB" + std::string(200000, 'X'));
        writeBytes(dir / "circles.plt", "IN;SP1;PU0,0;" + repeat("CI10000,0.0001;", 500));
        writeBytes(dir / "q\" 1000 5,5 \".plt", readBytes(dir / "sample.plt"));
        // A NUL byte past what is read ahead of a script: found as it is played.
        writeBytes(dir / "late.scr", repeat("ZOOM\nE\n", 12000) + std::string("ZOOM\n\0\n", 7));
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs a shell command line in the test's folder; $M is the built meravi.
    Outcome sh(const std::string &line, const std::string &in = "/dev/null") {
        return harness::runIn(dir.string(), line, in);
    }
    // Starts meravi with these arguments in the test's folder, its output
    // silenced; the process id (-1: not started).
    pid_t startMeravi(const std::vector<std::string> &args) {
        std::vector<std::string> words{"meravi"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &w : words) argv.push_back(&w[0]);
        argv.push_back(nullptr);
        const std::string folder = dir.string();
        pid_t pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            if (chdir(folder.c_str()) != 0) _exit(127);
            execv(MERAVI_BINARY, argv.data());
            _exit(127);
        }
        return pid;
    }
    // Waits up to 20 seconds for the temporary file (".NAME.") of the save
    // of one of the drawings named.
    bool saveSeen(const std::vector<std::string> &names) {
        for (int i = 0; i < 20000; i++) {
            for (const auto &e : fs::directory_iterator(dir)) {
                std::string n = e.path().filename().string();
                for (const std::string &name : names)
                    if (n.rfind("." + name + ".", 0) == 0) return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Hidden temporary files a save left in the folder.
    std::vector<std::string> leftovers() {
        std::vector<std::string> out;
        for (const auto &e : fs::directory_iterator(dir)) {
            std::string n = e.path().filename().string();
            if (n.size() > 1 && n[0] == '.' && n.find(".dxf.") != std::string::npos) out.push_back(n);
            if (n.find(".tmp") != std::string::npos) out.push_back(n);
        }
        return out;
    }
};

} // namespace

TEST_F(Hostile, EachEndsCleanlyWithItsStatusAndMessage) {
    struct Case {
        const char *what;
        std::string args;        // after $M -q, before -o out.dxf
        int status;
        const char *message;     // in standard error ("" : any)
        bool written;            // a drawing is saved
        const char *input = "/dev/null";
    } cases[] = {
        {"a hatch of hair-thin spacing (49 bytes): too dense for one hatch", "thin.plt", 1, "", false},
        {"a hatch of half a million lines (46 bytes)", "half.plt", 1, "--max-entities", false},
        {"a large rectangle hatched 2,000 times (10 KB)", "rects.pcl", 1, "--max-entities", false},
        {"a lower limit than the plot needs", "sample.plt --max-entities 10", 1, "more than 10 entities", false},
        {"a limit that is no number", "sample.plt --max-entities -3", 2, "--max-entities", false},
        {"a jiggle too small for any line", "sample.plt --jiggle 1e-300", 1, "--max-entities", false},
        {"a scale past what a drawing holds", "sample.plt --scale 1e308", 2, "--scale must lie between", false},
        {"a tab in a file name", "$'b\\tc.plt'", 2, "meravi: b\\tc.plt: the file name holds control", false},
        {"a drawing past --max-output", "sample.plt --max-output 2K", 1, "--max-output SIZE sets it", false},
        {"--max-output that is no size", "sample.plt --max-output 12X", 2, "--max-output needs a size", false},
        {"no limit for a plain plot", "sample.plt --max-entities 0", 0, "", true},
        {"delta rows repeating a 65,536-byte seed row", "delta.pcl", -1, "", false},
        {"an endless file", "/dev/zero", 1, "", false},
        {"an endless script on standard input", "", 1, "not a host script", false, "/dev/zero"},
        {"an endless script file", "--script /dev/zero", 1, "script file /dev/zero is not a host script", false},
        {"random bytes as a script", "--script /dev/urandom", 1, "is not a host script", false},
        {"random bytes as a script on standard input", "", 1, "is not a host script", false, "/dev/urandom"},
        {"a NUL byte far into a script", "--script late.scr", 1, "late.scr is not a host script", false},
        {"an endless plot on standard input", "-", 1, "", false, "/dev/zero"},
        {"an empty file", "empty.plt", 1, "Nothing was converted", false},
        {"a label of 100,000 characters kept once and drawn 200 times", "kept.plt --max-entities 100000", 1,
         "more than 100000 entities", false},
        {"  ... within a limit that holds its text", "kept.plt --max-entities 200000", 0, "", true},
        {"a label of 200,000 characters without its end", "label.plt", -1, "", false},
        {"500 circles of the finest chord angle", "circles.plt", -1, "", false},
        {"hp2xx's own DXF as the drawing", "sample.plt --drawing hp2xx.dxf", 0, "", true},
        {"an endless drawing", "sample.plt --drawing /dev/zero", 1, "not a DXF drawing", false},
        {"random bytes as the drawing", "sample.plt --drawing /dev/urandom", 1, "not a DXF drawing", false},
        {"a plot as the drawing", "sample.plt --drawing sample.plt", 1, "not a DXF drawing", false},
        {"an endless drawing on standard input", "sample.plt --drawing /dev/stdin", 1, "not a DXF drawing", false,
         "/dev/zero"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string out = "out.dxf";
        writeBytes(dir / out, "the drawing before");
        std::string line = "$M -q " + c.args + (c.args.empty() ? "" : " ") + "-o " + out;
        Outcome r = sh(line, c.input);
        if (c.status >= 0) {
            EXPECT_EQ(r.status, c.status) << r.err;
        } else {
            EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status << r.err;
        }
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        std::string saved = readBytes(dir / out);
        bool written = saved != "the drawing before";
        if (c.status == 1 || c.status == 2) {
            EXPECT_FALSE(written);
        }
        if (c.status == 0) {
            EXPECT_EQ(written, c.written);
        }
        if (r.status == 1 && c.status < 0) {
            EXPECT_FALSE(written);
            EXPECT_NE(r.err.find("--max-entities"), std::string::npos) << r.err;
        }
        // What is written stays within the budget: no entity of ours takes
        // 400 bytes of DXF.
        std::error_code ec;
        uintmax_t in = 0;
        std::string first = c.args.substr(0, c.args.find(' '));
        if (!first.empty() && fs::is_regular_file(dir / first)) in = fs::file_size(dir / first, ec);
        if (written) {
            EXPECT_LE(saved.size(), platform::defaultBudget(in) * 400) << saved.size();
        }
        EXPECT_TRUE(leftovers().empty());
    }
}

TEST_F(Hostile, AFileNameWithQuotesReachesThePromptWhole) {
    Outcome r = sh("$M 'q\" 1000 5,5 \".plt' --set CMDDIA=0 -o quoted.dxf --transcript");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Enter HPGL filename: q\" 1000 5,5 \".plt\n"), std::string::npos) << r.out;
    // The scale prompt gets the scale of the command line (1), not a piece of the name.
    size_t scale = r.out.find("Enter Plot Scale: ");
    ASSERT_NE(scale, std::string::npos) << r.out;
    std::string line = r.out.substr(scale, r.out.find('\n', scale) - scale);
    EXPECT_EQ(line.substr(line.size() - 2), " 1") << line;
    EXPECT_NE(r.out.find("Insertion point <0.0000,0.0000>: 0,0"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir / "quoted.dxf"));
}

// A signal during the save (or the conversion before it) ends the session
// with 128 + the signal's number and leaves neither the temporary file nor
// a drawing behind; the drawing there before stays as it was.
TEST_F(Hostile, SignalsDuringTheSaveLeaveNothingBehind) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        writeBytes(dir / "big.dxf", "the drawing before");
        pid_t pid = startMeravi({"-q", "rects.pcl", "-o", "big.dxf", "--max-entities", "0"});
        ASSERT_GE(pid, 0);
        // Wait for the temporary file of the save, then send the signal.
        bool seen = saveSeen({"big.dxf"});
        EXPECT_TRUE(seen) << "the save was not seen";
        kill(pid, sig);
        int ws = 0;
        ASSERT_EQ(waitpid(pid, &ws, 0), pid);
        ASSERT_TRUE(WIFEXITED(ws));
        if (seen) {
            EXPECT_EQ(WEXITSTATUS(ws), 128 + sig);
        }
        EXPECT_EQ(readBytes(dir / "big.dxf"), "the drawing before");
        EXPECT_TRUE(leftovers().empty());
    }
}

// With several files, a signal to the waiting process is passed on to the
// conversions it started: each removes its temporary file and ends with
// the same status, none goes on to write its drawing.
TEST_F(Hostile, ASignalToABatchReachesEachConversion) {
    // Conversions whose parent is gone come back to this process, which
    // can then wait for every one of them.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    fs::copy_file(dir / "rects.pcl", dir / "a.pcl");
    fs::copy_file(dir / "rects.pcl", dir / "b.pcl");
    pid_t pid = startMeravi({"-q", "-j", "2", "--max-entities", "0", "a.pcl", "b.pcl"});
    ASSERT_GE(pid, 0);
    bool seen = saveSeen({"a.dxf", "b.dxf"});
    EXPECT_TRUE(seen) << "no save was seen";
    kill(pid, SIGTERM);
    int ws = 0, ended = 0;
    pid_t p;
    while ((p = waitpid(-1, &ws, 0)) > 0) {
        ended++;
        EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 128 + SIGTERM) << "process " << p << " status " << ws;
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    // The batch itself waits for the conversions it ended.
    EXPECT_GE(ended, 1);
    EXPECT_FALSE(fs::exists(dir / "a.dxf") || fs::exists(dir / "b.dxf"));
    EXPECT_TRUE(leftovers().empty());
}

// Under a memory limit the conversion ends as an error: "out of memory",
// status 1, no drawing, no temporary file.  (Not with the sanitizers, whose
// shadow memory a limit on the address space forbids.)
TEST_F(Hostile, OutOfMemoryIsAnErrorNotAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address space limits and AddressSanitizer do not mix";
#else
    Outcome r = sh("ulimit -v 120000; $M -q many.pcl --max-entities 0 -o oom.dxf");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("out of memory"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "oom.dxf"));
    EXPECT_TRUE(leftovers().empty());
#endif
}

// A drawing of another program may insert a block millions of times over
// (a MINSERT array, blocks inserting each other): its picture is bounded
// by the work budget as the conversion is, refused with a message naming
// the option, and drawn when the limit is lifted.
TEST_F(Hostile, APictureOfInsertsBeyondTheBudgetIsRefused) {
    writeBytes(dir / "array.dxf",
              "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nM\n70\n0\n10\n0\n20\n0\n30\n0\n"
              "0\nLINE\n8\n0\n10\n0\n20\n0\n30\n0\n11\n1\n21\n1\n31\n0\n0\nENDBLK\n8\n0\n0\nENDSEC\n"
              "0\nSECTION\n2\nENTITIES\n0\nINSERT\n8\n0\n2\nM\n10\n0\n20\n0\n30\n0\n"
              "70\n2000\n71\n2000\n44\n1\n45\n1\n0\nENDSEC\n0\nEOF\n");
    for (const char *kind : {"png", "svg"}) {
        SCOPED_TRACE(kind);
        std::string picture = std::string("array.") + kind;
        Outcome r = sh("$M -q sample.plt --drawing array.dxf -o out.dxf --preview " + picture);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("too complex"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--max-entities"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(dir / picture));
        EXPECT_TRUE(leftovers().empty());
    }
    Outcome r = sh("$M -q sample.plt --drawing array.dxf -o out.dxf --preview array.png --max-entities 0");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "array.png"));
}

// A text of many megabytes in a drawing of another program is drawn in
// its picture without a stroke for every character of it: the picture is
// written within a memory limit the text's strokes would pass many times.
TEST_F(Hostile, APictureOfAHugeTextStaysWithinMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address space limits and AddressSanitizer do not mix";
#else
    writeBytes(dir / "text.dxf", "0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n0\n10\n0\n20\n0\n40\n1\n1\n" +
                                    std::string(20000000, 'x') + "\n0\nENDSEC\n0\nEOF\n");
    Outcome r = sh("ulimit -v 400000; $M -q sample.plt --drawing text.dxf -o out.dxf --preview text.png");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir / "text.png"));
    EXPECT_TRUE(leftovers().empty());
#endif
}

// A script names the files it converts: each adds to the session's budget
// as a file of the command line does, once however often it is named, so
// a real plot converts through a script as it does alone while a hostile
// one is still stopped.
TEST_F(Hostile, AScriptHasTheBudgetOfTheFilesItNames) {
    // 222,222 hatch lines: past the floor, within the budget of its 2 KB.
    writeBytes(dir / "pad.plt", "IN;SP1;PU0,0;FT3,0.045,0;PU0,0;RA10000,10000;" + std::string(2000, ';'));
    struct Case {
        const char *what, *script;
        int status;
    } cases[] = {
        {"a plot of its size", "MERAVI\npad.plt\n1\n0,0\nSAVE\nout.dxf\n", 0},
        {"through the dialog", "MERAVI\n> tile filename \"pad.plt\"\n> press accept\n0,0\nSAVE\nout.dxf\n", 0},
        {"a small hatch of half a million lines", "MERAVI\nhalf.plt\n1\n0,0\nSAVE\nout.dxf\n", 1},
        {"named again, a file grants nothing more",
         "MERAVI\npad.plt\n1\n0,0\nMERAVI\npad.plt\n1\n0,0\nSAVE\nout.dxf\n", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "out.dxf");
        writeBytes(dir / "s.scr", c.script);
        bool dialog = std::string(c.script).find("> tile") != std::string::npos;
        Outcome r = sh(std::string("$M -q ") + (dialog ? "" : "--set CMDDIA=0 ") + "--script s.scr");
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(fs::exists(dir / "out.dxf"), c.status == 0);
        if (c.status == 1) {
            EXPECT_NE(r.err.find("--max-entities"), std::string::npos) << r.err;
        }
    }
}

TEST_F(Hostile, AScriptIsPlayedAsItArrives) {
    // The writer of the pipe stays open long after QUIT: a script read whole
    // before it is played would wait for it.
    Outcome r = sh("timeout 20 $M -q < <(printf 'ZOOM\\nE\\nQUIT\\n'; sleep 60); echo \"status $?\"");
    EXPECT_NE(r.out.find("status 0"), std::string::npos) << r.out << r.err;
}

TEST_F(Hostile, TheUndoLogOfAnEndlessScriptIsBounded) {
    // Each ZOOM keeps the view it changed; past the log's limit the oldest
    // steps go, the user is told once, and the newest can still be undone.
    writeBytes(dir / "z.scr", "MERAVI\nsample.plt\n1\n0,0\n" + repeat("ZOOM\nE\n", 60000) +
                                  "ZOOM\n2\nU\nSAVE\nz.dxf\n");
    Outcome r = sh("$M --set CMDDIA=0 --script z.scr --transcript");
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string said = "The undo log is full: its oldest steps can no longer be undone.";
    size_t at = r.out.find(said);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(r.out.find(said, at + 1), std::string::npos);
    EXPECT_NE(r.out.find("ZOOM", r.out.rfind("Command: U")), std::string::npos) << r.out.substr(r.out.size() - 300);
    EXPECT_TRUE(fs::exists(dir / "z.dxf"));
}

TEST_F(Hostile, AStopInsideARasterBlockIsSaidOnce) {
    // A checker of 3,000 rows: the budget stops the page inside its block;
    // what the stop refuses after that (the block's end) says nothing.
    std::string page = ESC + "E" + ESC + "*t600R" + ESC + "*r1A";
    for (int row = 0; row < 3000; row++) page += ESC + "*b200W" + std::string(200, row % 2 ? '\x55' : '\xAA');
    writeBytes(dir / "grey.pcl", page + ESC + "*rB");
    Outcome r = sh("$M -q grey.pcl --max-entities 1000 -o grey.dxf");
    EXPECT_EQ(r.status, 1);
    std::string all = r.out + r.err;
    EXPECT_NE(all.find("more than 1000 entities"), std::string::npos) << all;
    EXPECT_EQ(all.find("ENDBLK"), std::string::npos) << all;
    EXPECT_LE(std::count(all.begin(), all.end(), '\n'), 4) << all;
}

TEST_F(Hostile, TheDrawingOpenedIsSavedOverOnlyByItsOwnName) {
    ASSERT_EQ(sh("$M -q sample.plt -o d.dxf").status, 0);
    const std::string before = readBytes(dir / "d.dxf");
    fs::create_symlink("d.dxf", dir / "alias.dxf");
    for (const char *out : {"alias.dxf", "./d.dxf"}) {
        SCOPED_TRACE(out);
        Outcome r = sh(std::string("$M -q sample.plt --drawing d.dxf -o ") + out);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("would be saved over through"), std::string::npos) << r.err;
        EXPECT_EQ(readBytes(dir / "d.dxf"), before);
    }
    EXPECT_EQ(sh("$M -q sample.plt --drawing d.dxf -o d.dxf").status, 0);
    EXPECT_NE(readBytes(dir / "d.dxf"), before);
}

TEST_F(Hostile, AReadOnlyDrawingIsReplacedOnlyWithForce) {
    writeBytes(dir / "ro.dxf", "PROTECTED");
    fs::permissions(dir / "ro.dxf", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Outcome r = sh("$M -q sample.plt -o ro.dxf");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("read-only (--force replaces it)"), std::string::npos) << r.err;
    EXPECT_EQ(readBytes(dir / "ro.dxf"), "PROTECTED");
    r = sh("$M -q sample.plt --force -o ro.dxf");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readBytes(dir / "ro.dxf"), "PROTECTED");
}

TEST_F(Hostile, SaveAsksBeforeItReplacesAnotherFile) {
    fs::create_directory(dir / "other");
    struct Case {
        const char *what, *answer;
        bool replaced;
    } cases[] = {
        {"a script without the answer", "", false},
        {"answered no", "N\n", false},
        {"answered yes", "Y\n", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(dir / "other/victim.dxf", "precious");
        writeBytes(dir / "s.scr", std::string("MERAVI\nsample.plt\n1\n0,0\nSAVE\nother/victim\n") + c.answer);
        Outcome r = sh("$M --set CMDDIA=0 --script s.scr --transcript");
        EXPECT_NE(r.out.find("already exists. Replace it? <N>"), std::string::npos) << r.out;
        EXPECT_EQ(readBytes(dir / "other/victim.dxf") != "precious", c.replaced);
    }
    // Its own file, saved again, is not asked about.
    writeBytes(dir / "s.scr", "MERAVI\nsample.plt\n1\n0,0\nSAVE\nmine\nSAVE\nmine\n");
    Outcome r = sh("$M --set CMDDIA=0 --script s.scr --transcript");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.find("already exists"), std::string::npos) << r.out;
}

TEST_F(Hostile, ATemporaryFileOfAKilledSaveIsRemovedByTheNext) {
    // A process id that is surely gone: a child that has ended.
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    const std::string stale = ".out.dxf.meravi-" + std::to_string(gone) + ".AbC123";
    const std::string live = ".out.dxf.meravi-" + std::to_string(getpid()) + ".XyZ789";   // a save still going on
    writeBytes(dir / stale, "0\nSECTION\n");
    writeBytes(dir / live, "0\nSECTION\n");
    Outcome r = sh("$M -q sample.plt -o out.dxf");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fs::exists(dir / stale));
    EXPECT_NE(r.err.find("left by a save that did not end"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::exists(dir / live));
    fs::remove(dir / live);
}

TEST_F(Hostile, AFailedSaveInAReadOnlyFolderKeepsTheOldDrawing) {
    // No temporary file can stand beside ro/old.dxf: the drawing is written
    // elsewhere first, and a write that fails there (a file size limit here,
    // a full disk for users) never reaches the old drawing.
    std::string as = geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups " : "";
    if (!as.empty() && std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "no setpriv";
    writeBytes(dir / "many.plt", "IN;SP1;PU0,0;" + repeat("PD1,1,2,2,3,3;PU;", 20000));
    fs::create_directory(dir / "ro");
    fs::create_directory(dir / "tmp");
    writeBytes(dir / "ro/old.dxf", "OLD DRAWING");
    fs::permissions(dir / "ro/old.dxf", fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec &
                                            ~fs::perms::others_exec);
    fs::permissions(dir / "tmp", fs::perms::all);
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    Outcome r = sh("trap '' XFSZ; TMPDIR=\"$PWD/tmp\" " + as + "prlimit --fsize=100000 $M -q many.plt -o ro/old.dxf");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Cannot save"), std::string::npos) << r.err;
    EXPECT_EQ(readBytes(dir / "ro/old.dxf"), "OLD DRAWING");
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    // Without the limit the same save goes through.
    r = sh("TMPDIR=\"$PWD/tmp\" " + as + "$M -q many.plt -o ro/old.dxf");
    fs::permissions(dir / "ro", fs::perms::owner_all);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readBytes(dir / "ro/old.dxf"), "OLD DRAWING");
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}
