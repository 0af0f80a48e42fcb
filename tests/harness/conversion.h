// The one way the tests run a conversion: a session of the stand-in host,
// in-process, whose input runs MERAVI on a file with the command-line
// prompts of a release 11 host (no dialogs, a plain point prompt), and the
// small file helpers around it.  What the conversion made is read with
// tests/harness/trace.h.  hpgl_harness.h (namespace hpgltest) and
// printer_harness.h (namespace printertest) give the interpreters' tests
// these under the names they use.
#ifndef MERAVI_TESTS_HARNESS_CONVERSION_H
#define MERAVI_TESTS_HARNESS_CONVERSION_H

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "driver/run.h"
#include "host/ads.h"
#include "host/command.h"
#include "platform/drawing/database.h"
#include "platform/session/session.h"
#include "tests/harness/files.h"

namespace harness {

struct Options {
    std::string scale = "1";         // answer to the scale prompt
    std::string insertion = "0,0";   // answer to "Insertion point: "
    std::vector<std::pair<std::string, std::string>> vars;   // system variables
    std::vector<std::string> extraInput;   // input lines before MERAVI
    std::vector<std::string> after;        // input lines after the insertion point
    // true: the conversion settings start as loading leaves them, with
    // slop and jiggle below; false: as the test set them (`settings`).
    bool resetSettings = true;
    double slop = 0.0, jiggle = 0.0;       // HPGL settings, with resetSettings
};

// The values that live from load to unload, as loading leaves them.
inline void resetLoadValues() {
    settings = settingsAtLoad;
    userScale = 1.0;
    plotFileName.clear();
    baseLayer.clear();
    defaultStyleFont = "monotxt.shx";
}

// Starts a session whose input runs MERAVI on the file at path.  The
// values of the last load (scale, file name, base layer, style font) are
// reset first, so that no test inherits another's.
inline void startConversion(const std::string &path, const Options &o = Options()) {
    platform::SessionOptions s;
    s.scriptLines = o.extraInput;
    s.scriptLines.insert(s.scriptLines.end(), {"MERAVI", path, o.scale, o.insertion});
    s.scriptLines.insert(s.scriptLines.end(), o.after.begin(), o.after.end());
    s.quiet = true;
    // The work budget grows with the input, as on the command line.
    std::error_code sizeError;
    uintmax_t bytes = std::filesystem::file_size(path, sizeError);
    if (!sizeError) s.inputBytes = bytes;
    s.setVars = {{"ACADVER", "11"}, {"CMDDIA", "0"}};
    for (const auto &v : o.vars) s.setVars.push_back(v);
    ConversionSettings kept = settings;
    resetLoadValues();
    if (o.resetSettings) {
        settings.slop = o.slop;
        settings.jiggle = o.jiggle;
    } else {
        settings = kept;
    }
    ASSERT_TRUE(platform::startSession(s));
    ASSERT_EQ(ads_defun("C:MERAVI", 0), RTNORM);
    ASSERT_EQ(ads_regfunc(conversionCommand, 0), RTNORM);
}

// An empty session (no input) for tests that call the interpreters directly.
inline void startEmpty(std::vector<std::pair<std::string, std::string>> vars = {}) {
    platform::SessionOptions s;
    s.quiet = true;
    s.setVars = {{"ACADVER", "11"}, {"CMDDIA", "0"}};
    for (const auto &v : vars) s.setVars.push_back(v);
    resetLoadValues();
    ASSERT_TRUE(platform::startSession(s));
}

// Runs the conversion of the file to its end.
inline void run(const std::string &path, const Options &o = Options()) {
    startConversion(path, o);
    platform::playInput();
}

// A file in the test's temporary folder holding the bytes given.
inline std::string writeTemp(const std::string &content, const std::string &name = "plot.plt") {
    static int serial = 0;
    std::string dir = ::testing::TempDir();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::string path = dir + "meravi_" + std::to_string(getpid()) + "_" + std::to_string(++serial) +
                       "_" + name;
    std::ofstream f(path, std::ios::binary);
    f << content;
    return path;
}

// A fixture file: tests/fixtures/<area>/<name>.
inline std::string fixture(const std::string &area, const std::string &name) {
    return std::string(MERAVI_SOURCE_DIR) + "/tests/fixtures/" + area + "/" + name;
}

// Model-space entities of one type (block contents not counted).
inline int count(const std::string &type) {
    const platform::Drawing &d = platform::drawing();
    int n = 0;
    for (uint32_t rec : d.modelSpace)
        if (!d.records[rec].erased && d.typeOf(rec) == type) ++n;
    return n;
}

// The model-space entities of one type, in drawing order.
inline std::vector<uint32_t> entities(const std::string &type) {
    const platform::Drawing &d = platform::drawing();
    std::vector<uint32_t> out;
    for (uint32_t rec : d.modelSpace)
        if (!d.records[rec].erased && d.typeOf(rec) == type) out.push_back(rec);
    return out;
}

// Entities of one type inside all blocks that are not hatches.
inline int countInBlocks(const std::string &type) {
    const platform::Drawing &d = platform::drawing();
    int n = 0;
    for (size_t b = 0; b < d.blocks.size(); ++b) {
        bool hatch = false;
        for (const platform::HatchInfo &h : d.hatches)
            if (h.block == (int32_t)b) hatch = true;
        if (hatch) continue;
        for (uint32_t e : d.blocks[b].entities)
            if (!d.records[e].erased && d.typeOf(e) == type) ++n;
    }
    return n;
}

} // namespace harness

#endif
