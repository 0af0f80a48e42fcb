// Shared helpers of the printer interpreter's tests: convert a printer or
// plot file through the stand-in host in-process (the command-line prompts
// of a release 11 host) and describe what it made as a compact trace, one
// entity per line, page y growing downwards as negative drawing y:
//   TEXT 0 COURIER 1,-0.1 h=0.1111 'Hello'        (rot= obl= c= when set)
//   SOLID 0 1,-2 2,-2.5                           (corners 10 and 13; c= when not BYLAYER)
//   LINE 0 1,-3 2,-3
//   POLYLINE 0 closed=1 [1,-2 2,-2 2,-3 1,-3]
//   HATCH 0 DOTS scale=0.4375 angle=0
//   INSERT 0 at=0.5,-0.5 base=0.5,-0.5 {LINE 0 ... ; ...}
#ifndef MERAVI_TESTS_PRINTER_HARNESS_H
#define MERAVI_TESTS_PRINTER_HARNESS_H

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "host/ads.h"
#include "host/command.h"
#include "platform/drawing/database.h"
#include "platform/session/session.h"

namespace printertest {

inline std::string num(double v) {
    if (std::fabs(v) < 5e-10) v = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

inline std::string pt(const double *v) { return num(v[0]) + "," + num(v[1]); }

inline std::string entityLine(const platform::Drawing &d, uint32_t rec) {
    std::string type = d.typeOf(rec);
    std::string layer = d.stringOf(rec, 8);
    auto p = [&](int code) {
        auto g = d.find(rec, code);
        return g ? pt(g->v) : std::string("?");
    };
    std::ostringstream out;
    if (type == "TEXT") {
        out << "TEXT " << layer << " " << d.stringOf(rec, 7) << " " << p(10)
            << " h=" << num(d.realOf(rec, 40));
        double rot = d.realOf(rec, 50) * 180.0 / M_PI, obl = d.realOf(rec, 51) * 180.0 / M_PI;
        if (std::fabs(rot) > 1e-9) out << " rot=" << num(rot);
        if (std::fabs(obl) > 1e-9) out << " obl=" << num(obl);
        if (d.find(rec, 62) && d.intOf(rec, 62) != 256) out << " c=" << d.intOf(rec, 62);
        out << " '" << d.stringOf(rec, 1) << "'";
    } else if (type == "SOLID") {
        out << "SOLID " << layer << " " << p(10) << " " << p(13);
        if (d.find(rec, 62) && d.intOf(rec, 62) != 256) out << " c=" << d.intOf(rec, 62);
    } else if (type == "LINE") {
        out << "LINE " << layer << " " << p(10) << " " << p(11);
    } else {
        out << type << " " << layer;
    }
    return out.str();
}

inline std::string trace() {
    const platform::Drawing &d = platform::drawing();
    std::ostringstream out;
    bool inPolyline = false;
    for (uint32_t rec : d.modelSpace) {
        if (d.records[rec].erased) continue;
        std::string type = d.typeOf(rec);
        std::string layer = d.stringOf(rec, 8);
        if (type == "VERTEX") {
            auto g = d.find(rec, 10);
            out << (inPolyline ? " " : "") << (g ? pt(g->v) : "?");
            inPolyline = true;
            continue;
        }
        if (type == "SEQEND") {
            out << "]\n";
            inPolyline = false;
            continue;
        }
        if (type == "POLYLINE") {
            out << "POLYLINE " << layer << " closed=" << d.intOf(rec, 70) << " [";
            inPolyline = false;
            continue;
        }
        if (type == "INSERT") {
            const platform::HatchInfo *hatch = nullptr;
            for (const platform::HatchInfo &h : d.hatches)
                if (h.insert == rec) hatch = &h;
            if (hatch) {
                out << "HATCH " << layer << " " << hatch->pattern;
                if (hatch->pattern == "U")
                    out << " angle=" << num(hatch->angle * 180.0 / M_PI)
                        << " spacing=" << num(hatch->spacing)
                        << " double=" << (hatch->doubleHatch ? 1 : 0);
                else
                    out << " scale=" << num(hatch->scale)
                        << " angle=" << num(hatch->angle * 180.0 / M_PI);
                out << "\n";
                continue;
            }
            std::string name = d.stringOf(rec, 2);
            out << "INSERT " << layer << " at=" << pt(d.find(rec, 10)->v);
            auto it = d.blockByName.find(platform::upperName(name));
            if (it != d.blockByName.end()) {
                const platform::BlockDef &b = d.blocks[it->second];
                out << " base=" << pt(d.find(b.header, 10)->v) << " {";
                bool first = true;
                for (uint32_t e : b.entities) {
                    out << (first ? "" : "; ") << entityLine(d, e);
                    first = false;
                }
                out << "}";
            }
            out << "\n";
            continue;
        }
        out << entityLine(d, rec) << "\n";
    }
    return out.str();
}

// Model-space entities of one type (block contents not counted).
inline int count(const std::string &type) {
    const platform::Drawing &d = platform::drawing();
    int n = 0;
    for (uint32_t rec : d.modelSpace)
        if (!d.records[rec].erased && d.typeOf(rec) == type) ++n;
    return n;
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

inline std::string writeTemp(const std::string &content, const std::string &name = "print.prn") {
    static int serial = 0;
    std::string dir = ::testing::TempDir();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    std::string path = dir + "meravi_printer_" + std::to_string(getpid()) + "_" +
                       std::to_string(++serial) + "_" + name;
    std::ofstream f(path, std::ios::binary);
    f << content;
    return path;
}

inline std::string fixture(const std::string &name) {
    return std::string(MERAVI_SOURCE_DIR) + "/tests/fixtures/printer/" + name;
}

struct Options {
    std::string scale = "1";
    std::string insertion = "0,0";
    std::vector<std::pair<std::string, std::string>> vars;
    std::vector<std::string> after;   // input lines after the insertion point
};

inline void startConversion(const std::string &path, const Options &o = Options()) {
    platform::SessionOptions s;
    s.scriptLines = {"MERAVI", path, o.scale, o.insertion};
    s.scriptLines.insert(s.scriptLines.end(), o.after.begin(), o.after.end());
    s.quiet = true;
    s.setVars = {{"ACADVER", "11"}, {"CMDDIA", "0"}};
    for (const auto &v : o.vars) s.setVars.push_back(v);
    ASSERT_TRUE(platform::startSession(s));
    ASSERT_EQ(ads_defun("C:MERAVI", 0), RTNORM);
    ASSERT_EQ(ads_regfunc(conversionCommand, 0), RTNORM);
}

// Converts a file and returns the trace.
inline std::string convertFile(const std::string &path, const Options &o = Options()) {
    startConversion(path, o);
    platform::playInput();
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
