// End-to-end runs of the meravi executable over every real file of the
// shared corpus (../shared/corpus beside the source tree, or the
// folder the build was configured with as MERAVI_CORPUS_DIR): each converts
// with exit status 0, or is refused with status 1 and no drawing written,
// within a time limit, and every DXF written passes the audit of an
// independent reader (Debian's ezdxf).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "tests/harness/corpus_files.h"
#include "tests/harness/files.h"

namespace fs = std::filesystem;

namespace {

using harness::CorpusFile;
using harness::corpusDir;
using harness::corpusFiles;

using harness::readBytes;
using harness::shellQuote;

class Corpus : public ::testing::TestWithParam<CorpusFile> {};

TEST_P(Corpus, ConvertsOrIsRefusedCleanly) {
    const CorpusFile &f = GetParam();
    if (f.name.empty()) GTEST_SKIP() << "no shared corpus beside the source tree";
    fs::path in = corpusDir() / f.kind / f.name;
    // Its own folder: runs of the suite at the same time (other builds,
    // ctest -j) must not share one.
    fs::path dir = fs::temp_directory_path() /
                   ("meravi-corpus-" + std::to_string(getpid()) + "-" + f.kind + "-" + f.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Kept when the case fails (its log is named in the message).
    struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            if (!::testing::Test::HasFailure()) fs::remove_all(dir);
        }
    } cleanup{dir};
    fs::path out = dir / "out.dxf";
    std::string cmd = "timeout 120 " + shellQuote(MERAVI_BINARY) + " " + shellQuote(in.string()) +
                      " -o " + shellQuote(out.string()) + " -q > " + shellQuote((dir / "log").string()) +
                      " 2>&1";
    int status = harness::exitStatus(cmd);
    ASSERT_TRUE(status == 0 || status == 1) << f.name << ": exit status " << status;
    if (f.kind == "pclxl") {
        EXPECT_EQ(status, 1) << "PCL XL is not a format meravi reads";
        EXPECT_FALSE(fs::exists(out));
        return;
    }
    EXPECT_EQ(status, 0) << f.name << " was not converted:\n" << readBytes(dir / "log");
    if (!fs::exists(out)) return;
    std::string audit = "/usr/bin/python3 -c " +
                        shellQuote("import sys, ezdxf\n"
                                   "doc = ezdxf.readfile(sys.argv[1])\n"
                                   "a = doc.audit()\n"
                                   "[print(e.message) for e in a.errors]\n"
                                   "sys.exit(1 if a.has_errors else 0)\n") +
                        " " + shellQuote(out.string()) + " >> " + shellQuote((dir / "log").string()) + " 2>&1";
    EXPECT_EQ(harness::exitStatus(audit), 0) << f.name << ": the audit rejects the drawing, see " << (dir / "log");
}

std::string caseName(const ::testing::TestParamInfo<CorpusFile> &info) {
    std::string n = info.param.kind + "_" + info.param.name;
    for (char &c : n)
        if (!isalnum((unsigned char)c)) c = '_';
    return n.empty() || n == "_" ? "none" : n;
}

INSTANTIATE_TEST_SUITE_P(RealFiles, Corpus, ::testing::ValuesIn(corpusFiles()), caseName);

} // namespace
