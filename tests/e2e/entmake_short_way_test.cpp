// Every real file of the corpus converted in-process (fuzz/harness.h) with
// ads_entmake's short way for the common entities on, then off: the two
// drawings save to the same DXF bytes, release 12 and 2000, a pen's lines
// as LINEs and joined into POLYLINEs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "platform/drawing/entities.h"
#include "tests/harness/corpus_files.h"
#include "tests/harness/files.h"

namespace fs = std::filesystem;

namespace {

using harness::CorpusFile;
using harness::corpusDir;
using harness::corpusFiles;

// What one conversion leaves to compare: the entity count and release 12 bytes come from the run's
// outcome, while the release 2000 bytes are written afterwards from the drawing in memory.
struct Saved {
    size_t entities = 0;
    std::string r12, r2000;
};

// The run of fuzzrun::convertBytes, lines joined or not.
Saved convert(const std::string &data, bool shortWay, bool joinLines) {
    static fuzzrun::ScratchFile file;
    file.write(data.data(), data.size());
    fuzzrun::resetProgramState();
    // Set after the reset, so that the reset cannot undo the choice.
    settings.joinLines = joinLines ? 1 : 0;
    platform::SessionOptions options;
    options.quiet = true;
    options.generated = true;
    options.setVars = {{"CMDDIA", "0"}};
    // With CMDDIA at 0 the prompts take these lines in turn: file name, plot scale 1, insertion
    // point 0,0.
    options.scriptLines = {"MERAVI", file.path(), "1", "0,0"};
    options.inputBytes = data.size();
    platform::setEntmakeShortcut(shortWay);
    fuzzrun::Outcome out = fuzzrun::judged(fuzzrun::runSession(options), data.size());
    // The switch outlives the call, so it goes back on for whatever runs next in this process.
    platform::setEntmakeShortcut(true);
    fuzzrun::resetProgramState();
    // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_EQ(out.problem, "");
    Saved s;
    s.entities = out.entities;
    s.r12 = out.dxf;
    std::string error;
    const platform::Drawing &d = platform::drawing();
    EXPECT_TRUE(platform::writeDxf(d, 2000, platform::headerValuesOf(d), s.r2000, error)) << error;
    return s;
}

class ShortWay : public ::testing::TestWithParam<CorpusFile> {};

TEST_P(ShortWay, SavesTheSameBytesAsTheGeneralWay) {
    const CorpusFile &f = GetParam();
    ASSERT_NE(f.name, "") << "no corpus in " << MERAVI_CORPUS_DIR;
    std::string data = harness::readBytes((fs::path(MERAVI_CORPUS_DIR) / f.kind / f.name).string());
    ASSERT_FALSE(data.empty());
    for (bool join : {false, true}) {
        SCOPED_TRACE(join ? "lines joined" : "a LINE each");
        // The first conversion ends before the second starts, which matters as both work on the
        // same global settings and drawing.
        Saved on = convert(data, true, join), off = convert(data, false, join);
        EXPECT_EQ(on.entities, off.entities);
        // Compared as a bool so that a mismatch does not print two whole drawings.
        EXPECT_TRUE(on.r12 == off.r12) << "release 12 differs";
        EXPECT_TRUE(on.r2000 == off.r2000) << "release 2000 differs";
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, ShortWay, ::testing::ValuesIn(corpusFiles()),
                         [](const ::testing::TestParamInfo<CorpusFile> &info) {
                             std::string n = info.param.kind + "_" + info.param.name;
                             // gtest takes only letters, digits and underscores here, and no
                             // duplicates: "a-b.plt" of kind "hpgl" becomes "hpgl_a_b_plt".
                             for (char &c : n)
                                 if (!std::isalnum((unsigned char)c)) c = '_';
                             return n == "_" ? std::string("none") : n;
                         });

} // namespace
