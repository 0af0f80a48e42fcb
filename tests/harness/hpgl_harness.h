// Shared helpers of the HPGL interpreter's tests: run a conversion through
// the stand-in host in-process and describe what it made as a compact text
// trace, one entity per line:
//   LINE PEN_1 0,-3 1,-3
//   ARC PEN_1 c=0,0 r=10 a=0,1.5708
//   CIRCLE PEN_2 c=1,1 r=0.5
//   POLYLINE PEN_1 closed=1 w=0 [0,0 1,0 1,1]
//   SOLID PEN_1 0,0 0,1 1,1 1,0          (corners 10 11 13 12)
//   HATCH PEN_1 U angle=45 spacing=0.1 double=0
//   TEXT PEN_1 "ABC" 0,0
#ifndef MERAVI_TESTS_HPGL_HARNESS_H
#define MERAVI_TESTS_HPGL_HARNESS_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "host/ads.h"
#include "driver/run.h"
#include "host/command.h"
#include "hpgl/parse.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"
#include "platform/drawing/database.h"
#include "platform/session/session.h"

namespace hpgltest {

inline std::string num(double v) {
    if (std::fabs(v) < 5e-10) v = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

inline std::string pt(const double *v) { return num(v[0]) + "," + num(v[1]); }

inline std::string trace() {
    const platform::Drawing &d = platform::drawing();
    std::ostringstream out;
    bool inPolyline = false;
    for (uint32_t rec : d.modelSpace) {
        if (d.records[rec].erased) continue;
        std::string type = d.typeOf(rec);
        std::string layer = d.stringOf(rec, 8);
        auto p = [&](int code) {
            auto g = d.find(rec, code);
            return g ? pt(g->v) : std::string("?");
        };
        if (type == "VERTEX") {
            out << (inPolyline ? " " : "") << p(10);
            inPolyline = true;
            continue;
        }
        if (type == "SEQEND") {
            out << "]\n";
            inPolyline = false;
            continue;
        }
        if (type == "LINE") {
            out << "LINE " << layer << " " << p(10) << " " << p(11) << "\n";
        } else if (type == "ARC") {
            out << "ARC " << layer << " c=" << p(10) << " r=" << num(d.realOf(rec, 40))
                << " a=" << num(d.realOf(rec, 50)) << "," << num(d.realOf(rec, 51)) << "\n";
        } else if (type == "CIRCLE") {
            out << "CIRCLE " << layer << " c=" << p(10) << " r=" << num(d.realOf(rec, 40)) << "\n";
        } else if (type == "POLYLINE") {
            out << "POLYLINE " << layer << " closed=" << d.intOf(rec, 70)
                << " w=" << num(d.realOf(rec, 40)) << " [";
            inPolyline = false;
        } else if (type == "SOLID") {
            out << "SOLID " << layer << " " << p(10) << " " << p(11) << " " << p(13) << " " << p(12)
                << "\n";
        } else if (type == "TEXT") {
            out << "TEXT " << layer << " \"" << d.stringOf(rec, 1) << "\" " << p(10) << "\n";
        } else if (type == "INSERT") {
            bool found = false;
            for (const platform::HatchInfo &h : d.hatches) {
                if (h.insert != rec) continue;
                found = true;
                out << "HATCH " << layer << " " << h.pattern << " angle="
                    << num(h.angle * 180.0 / M_PI) << " spacing=" << num(h.spacing)
                    << " double=" << (h.doubleHatch ? 1 : 0) << "\n";
            }
            if (!found) out << "INSERT " << layer << "\n";
        } else {
            out << type << " " << layer << "\n";
        }
    }
    return out.str();
}

// Counts the model-space entities of one type.
inline int count(const std::string &type) {
    const platform::Drawing &d = platform::drawing();
    int n = 0;
    for (uint32_t rec : d.modelSpace)
        if (!d.records[rec].erased && d.typeOf(rec) == type) ++n;
    return n;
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

inline std::string readBytes(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

struct Options {
    std::string scale = "1";
    std::string insertion = "0,0";   // answer to "Insertion point: "
    std::vector<std::pair<std::string, std::string>> vars;
    std::vector<std::string> extraInput;   // lines before MERAVI
    double slop = 0.0, jiggle = 0.0;       // HPGL settings for the run
};

// The values that live from load to unload, as loading leaves them.
inline void resetLoadValues() {
    settings = settingsAtLoad;
    userScale = 1.0;
    plotFileName.clear();
    baseLayer.clear();
    defaultStyleFont = "monotxt.shx";
}

// Starts a session whose input runs MERAVI on the file: the command-line
// prompts (a release 11 host, so no dialogs and a plain point prompt).
inline void startConversion(const std::string &path, const Options &o = Options()) {
    platform::SessionOptions s;
    s.scriptLines = o.extraInput;
    s.scriptLines.push_back("MERAVI");
    s.scriptLines.push_back(path);
    s.scriptLines.push_back(o.scale);
    s.scriptLines.push_back(o.insertion);
    s.quiet = true;
    s.setVars = {{"ACADVER", "11"}, {"CMDDIA", "0"}};
    for (const auto &v : o.vars) s.setVars.push_back(v);
    resetLoadValues();
    settings.slop = o.slop;
    settings.jiggle = o.jiggle;
    ASSERT_TRUE(platform::startSession(s));
    ASSERT_EQ(ads_defun("C:MERAVI", 0), RTNORM);
    ASSERT_EQ(ads_regfunc(conversionCommand, 0), RTNORM);
}

// An empty session (no input) for tests that call the interpreter directly.
inline void startEmpty(std::vector<std::pair<std::string, std::string>> vars = {}) {
    platform::SessionOptions s;
    s.quiet = true;
    s.setVars = {{"ACADVER", "11"}, {"CMDDIA", "0"}};
    for (const auto &v : vars) s.setVars.push_back(v);
    resetLoadValues();
    ASSERT_TRUE(platform::startSession(s));
}

// The encoded form of an integer in polyline-encoded data: the sign in bit
// 0, digits least significant first, the last from the terminal range.
inline std::string peEncode(long long v, int base = 64) {
    unsigned long long n = ((unsigned long long)(v < 0 ? -v : v) << 1) | (v < 0 ? 1 : 0);
    const unsigned terminal = base == 32 ? 95 : 191;
    std::string out;
    while (n >= (unsigned long long)base) {
        out.push_back((char)(63 + n % base));
        n /= base;
    }
    out.push_back((char)(terminal + n));
    return out;
}

// Executes the statement's instructions directly, with the sinks that are
// installed (no file; a statement of one pass).
inline void executeText(const std::string &statement) {
    if (stmtCap < statement.size() + 1) {
        stmtBuf = static_cast<char *>(std::realloc(stmtBuf, statement.size() + 1));
        stmtCap = statement.size() + 1;
    }
    std::copy(statement.begin(), statement.end(), stmtBuf);
    stmtBuf[statement.size()] = '\0';
    parsePtr = stmtBuf;
    while (!isBlank(parsePtr)) executeInstruction(parsePtr);
}

// Converts the HPGL text and returns the trace.
inline std::string convert(const std::string &content, const Options &o = Options()) {
    std::string path = writeTemp(content);
    startConversion(path, o);
    platform::playInput();
    std::remove(path.c_str());
    return trace();
}

inline std::string convertFile(const std::string &path, const Options &o = Options()) {
    startConversion(path, o);
    platform::playInput();
    return trace();
}

}  // namespace hpgltest

#endif
