/*
 * entmake_bench.cpp - speed and memory of the host's entity path as a plot
 * conversion uses it: ads_buildlist, ads_entmake, ads_relrb of N LINEs
 * (default 3 million) on a few layers, then of polylines of 10 vertices;
 * then the walk a save makes over the records (groups unpacked, most of
 * them read back from the spill file) and the drawing's digest.
 * Prints nanoseconds per entity and the resident memory per entity.
 *
 *   build/entmake_bench [entities [keep]]   (keep: no spill file)
 */
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/ads.h"
#include "platform/drawing/budget.h"
#include "platform/drawing/database.h"
#include "platform/session/session.h"

static double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

static long peakKb() {
    struct rusage ru;
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

int main(int argc, char **argv) {
    long n = argc > 1 ? std::atol(argv[1]) : 3000000;
    platform::SessionOptions o;
    o.quiet = true;
    platform::startSession(o);
    platform::budgetStart(0);   // no limit
    const char *layers[] = {"PEN_1", "PEN_1", "PEN_2", "PEN_3"};
    long before = peakKb();
    auto t0 = std::chrono::steady_clock::now();
    for (long k = 0; k < n; k++) {
        ads_point a = {(double)(k % 10000) * 0.0984251968503937, (double)(k / 10000) * 0.0984251968503937, 0};
        ads_point b = {a[0] + 0.0492125984251969, a[1] + 1.0 / 3, 0};
        struct resbuf *rb = ads_buildlist(RTDXF0, "LINE", 8, layers[(k / 100) % 4], 10, a, 11, b, RTNONE);
        ads_entmake(rb);
        ads_relrb(rb);
    }
    double s = seconds(t0);
    long after = peakKb();
    std::printf("LINE      %ld in %.3f s: %.0f ns each, %.0f bytes each resident\n", n, s, s / n * 1e9,
                (double)(after - before) * 1024 / n);

    // The same LINEs from one list whose points change, as the program
    // makes them: the host's own cost.
    platform::startSession(o);
    platform::budgetStart(0);
    {
        ads_point a = {0, 0, 0}, b = {0, 0, 0};
        struct resbuf *rb = ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", 10, a, 11, b, RTNONE);
        struct resbuf *p10 = rb->rbnext->rbnext, *p11 = p10->rbnext;
        t0 = std::chrono::steady_clock::now();
        for (long k = 0; k < n; k++) {
            p10->resval.rpoint[0] = (double)(k % 10000) * 0.0984251968503937;
            p10->resval.rpoint[1] = (double)(k / 10000) * 0.0984251968503937;
            p11->resval.rpoint[0] = p10->resval.rpoint[0] + 0.0492125984251969;
            p11->resval.rpoint[1] = p10->resval.rpoint[1] + 1.0 / 3;
            ads_entmake(rb);
        }
        s = seconds(t0);
        ads_relrb(rb);
        std::printf("LINE      %ld from one list in %.3f s: %.0f ns each\n", n, s, s / n * 1e9);
    }

    platform::startSession(o);
    platform::budgetStart(0);   // no limit
    if (argc > 2) platform::drawing().setSpillLimit(SIZE_MAX);
    long polylines = n / 11;
    t0 = std::chrono::steady_clock::now();
    for (long k = 0; k < polylines; k++) {
        struct resbuf *rb = ads_buildlist(RTDXF0, "POLYLINE", 8, "PEN_1", 66, 1, 70, 0, RTNONE);
        ads_entmake(rb);
        ads_relrb(rb);
        for (int v = 0; v < 10; v++) {
            ads_point p = {(double)k * 0.1 + v, (double)v * 0.37, 0};
            rb = ads_buildlist(RTDXF0, "VERTEX", 10, p, 8, "PEN_1", RTNONE);
            ads_entmake(rb);
            ads_relrb(rb);
        }
        rb = ads_buildlist(RTDXF0, "SEQEND", 8, "PEN_1", RTNONE);
        ads_entmake(rb);
        ads_relrb(rb);
    }
    s = seconds(t0);
    std::printf("POLYLINE  %ld of 10 vertices in %.3f s: %.0f ns per record\n", polylines, s,
                s / (polylines * 12) * 1e9);

    // Three walks, as a save's extents, survey and writer make them.
    const platform::Drawing &d = platform::drawing();
    std::vector<platform::Group> gs;
    double sum = 0;
    t0 = std::chrono::steady_clock::now();
    for (int pass = 0; pass < 3; pass++)
        for (uint32_t rec : d.modelSpace) {
            d.groupsOf(rec, gs);
            sum += gs.size() > 1 && gs[1].kind == platform::GKind::Point ? gs[1].v[0] : 0;
        }
    s = seconds(t0);
    std::printf("walk      3 x %zu records (%.0f MB spilled) in %.3f s: %.1f ns per record%s\n", d.modelSpace.size(),
                d.spilledBytes() / 1048576.0, s, s / (3.0 * d.modelSpace.size()) * 1e9, sum == 0.5 ? " " : "");
    t0 = std::chrono::steady_clock::now();
    uint64_t digest = d.digest();
    s = seconds(t0);
    std::printf("digest    %zu records in %.4f s%s\n", d.records.size(), s, digest == 1 ? " " : "");
    std::printf("peak resident %.1f MB\n", peakKb() / 1024.0);
    return 0;
}
