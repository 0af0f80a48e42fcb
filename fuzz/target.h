/*
 * target.h - what the fuzz targets share beyond the harness: turning a
 * problem into a finding.
 */
#ifndef MERAVI_FUZZ_TARGET_H
#define MERAVI_FUZZ_TARGET_H

#include <cstdio>
#include <cstdlib>

#include "fuzz/harness.h"

namespace fuzzrun {

// A problem is a finding: print it and abort, so that libFuzzer keeps the
// input (crash-*) and the run fails.
// With MERAVI_FUZZ_VERBOSE set (replaying one file), the outcome of
// every run is printed.
inline void requireClean(const Outcome &out, const char *what) {
    if (getenv("MERAVI_FUZZ_VERBOSE"))
        fprintf(stderr, "%s: exit status %d, %zu entities, %zu bytes of DXF\n", what, out.status,
                out.entities, out.dxf.size());
    if (out.problem.empty())
        return;
    fprintf(stderr, "\n==meravi-fuzz== %s: %s\n", what, out.problem.c_str());
    removeScratch();   // abort runs no destructors
    abort();
}

} // namespace fuzzrun

// Called once by libFuzzer before the first input.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    fuzzrun::checkBothReleases = false;
    fuzzrun::checkEntityLimit = 100000;
    return 0;
}

#endif
