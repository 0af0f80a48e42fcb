// The HPGL interpreter's tests' names for the one harness
// (tests/harness/conversion.h and trace.h): conversions through the
// stand-in host with the trace at plot detail, and the interpreter's own
// helpers (encoded numbers, executing a statement directly).
#ifndef MERAVI_TESTS_HPGL_HARNESS_H
#define MERAVI_TESTS_HPGL_HARNESS_H

#include <algorithm>
#include <cstdlib>
#include <string>

#include "hpgl/parse.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"
#include "tests/harness/conversion.h"
#include "tests/harness/trace.h"

namespace hpgltest {

using harness::count;
using harness::entities;
using harness::Options;
using harness::readBytes;
using harness::resetLoadValues;
using harness::startConversion;
using harness::startEmpty;
using harness::writeTemp;

// Lines in plotter units: a scale of 1016 makes one plotter unit one
// drawing unit, placed at the insertion point given.
inline Options plotterUnits(const std::string &insertion = "0,0") {
    Options o;
    o.scale = "1016";
    o.insertion = insertion;
    return o;
}

inline std::string num(double v) { return harness::num(v, harness::Detail::Plot); }
inline std::string pt(const double *v) { return harness::pt(v, harness::Detail::Plot); }
inline std::string trace() { return harness::trace(harness::Detail::Plot); }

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
    harness::run(path, o);
    std::remove(path.c_str());
    return trace();
}

inline std::string convertFile(const std::string &path, const Options &o = Options()) {
    harness::run(path, o);
    return trace();
}

}  // namespace hpgltest

#endif
