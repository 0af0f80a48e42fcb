// Helpers of the tests that drive a session of the stand-in host
// in-process without a conversion (tests/harness/conversion.h runs one):
// start a session on script lines, register a function as the program
// would, make entities, and trace model space.
#ifndef MERAVI_TESTS_HARNESS_SESSION_H
#define MERAVI_TESTS_HARNESS_SESSION_H

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/ads.h"
#include "platform/drawing/database.h"
#include "platform/session/session.h"

namespace sessiontest {

// A compact trace of model space: "LINE PEN_1 0,0 1,1" per entity.
inline std::string trace() {
    const platform::Drawing &d = platform::drawing();
    std::ostringstream out;
    for (uint32_t rec : d.modelSpace) {
        if (d.records[rec].erased) continue;
        out << d.typeOf(rec) << " " << d.stringOf(rec, 8);
        for (int code : {10, 11}) {
            if (auto g = d.find(rec, code)) out << " " << g->v[0] << "," << g->v[1];
        }
        out << "\n";
    }
    return out.str();
}

// Starts a batch session on the lines (no output file).
inline void start(const std::vector<std::string> &lines, std::vector<std::pair<std::string, std::string>> vars = {}) {
    platform::SessionOptions o;
    o.scriptLines = lines;
    o.quiet = true;
    o.setVars = vars;
    ASSERT_TRUE(platform::startSession(o));
}

// A registered function that makes one LINE on PEN_1 from 0,0 to 1,1.
inline int lineCommand() {
    ads_point a = {0, 0, 0}, b = {1, 1, 0};
    struct resbuf *rb = ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 10, a, 11, b, RTNONE);
    int st = ads_entmake(rb);
    ads_relrb(rb);
    return st == RTNORM ? RSRSLT : RSERR;
}

inline void registerTest(const char *name, int (*fn)(void)) {
    ASSERT_EQ(ads_defun(name, 0), RTNORM);
    ASSERT_EQ(ads_regfunc(fn, 0), RTNORM);
}

inline int make(struct resbuf *rb) {
    int st = ads_entmake(rb);
    ads_relrb(rb);
    return st;
}

} // namespace sessiontest

#endif
