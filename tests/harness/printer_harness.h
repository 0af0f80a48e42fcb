// The printer interpreter's tests' names for the one harness
// (tests/harness/conversion.h and trace.h): conversions through the
// stand-in host with the trace at page detail.  Conversions keep the
// conversion settings as the test set them (`settings`).
#ifndef MERAVI_TESTS_PRINTER_HARNESS_H
#define MERAVI_TESTS_PRINTER_HARNESS_H

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/harness/conversion.h"
#include "tests/harness/trace.h"

namespace printertest {

using harness::count;
using harness::countInBlocks;
using harness::startEmpty;

struct Options : harness::Options {
    Options() { resetSettings = false; }
};

inline std::string num(double v) { return harness::num(v, harness::Detail::Page); }
inline std::string pt(const double *v) { return harness::pt(v, harness::Detail::Page); }
inline std::string entityLine(const platform::Drawing &d, uint32_t rec) {
    return harness::entityLine(d, rec, harness::Detail::Page);
}
inline std::string trace() { return harness::trace(harness::Detail::Page); }

inline std::string writeTemp(const std::string &content, const std::string &name = "print.prn") {
    return harness::writeTemp(content, name);
}

inline std::string fixture(const std::string &name) { return harness::fixture("printer", name); }

inline void startConversion(const std::string &path, const Options &o = Options()) {
    harness::startConversion(path, o);
}

// Converts a file and returns the trace.
inline std::string convertFile(const std::string &path, const Options &o = Options()) {
    harness::run(path, o);
    return trace();
}

// Converts the bytes given (written to a temporary file).
inline std::string convert(const std::string &content, const Options &o = Options()) {
    std::string path = writeTemp(content);
    std::string t = convertFile(path, o);
    std::remove(path.c_str());
    return t;
}

// "\x1b" spelled as "~" keeps escape sequences readable in tests.
inline std::string esc(std::string s) {
    for (char &c : s)
        if (c == '~') c = 27;
    return s;
}

} // namespace printertest

#endif
