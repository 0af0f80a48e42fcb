/*
 * dxf_bench.cpp - speed of saving and opening DXF files: a drawing of N
 * LINEs (default 1 million) on a few layers, as a plot conversion makes
 * it, written to memory, saved to a file (release 12 and 2000) and opened
 * again; the release 12 save shared among threads against the save in one
 * go.
 *
 *   build/dxf_bench [lines] [folder]
 */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/drawing/database.h"
#include "platform/dxf/dxf.h"
#include "platform/session/save_target.h"

using namespace platform;

static double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int main(int argc, char **argv) {
    long n = argc > 1 ? std::atol(argv[1]) : 1000000;
    std::string folder = argc > 2 ? argv[2] : "/tmp";
    Drawing d;
    const char *layers[] = {"PEN_1", "PEN_2", "PEN_3", "PEN_4"};
    for (const char *l : layers) {
        Group g[] = {strGroup(d, 0, "LAYER"), strGroup(d, 2, l), intGroup(70, 0), intGroup(62, 1),
                     strGroup(d, 6, "CONTINUOUS")};
        d.addTableEntry("LAYER", g, 5);
    }
    auto t0 = std::chrono::steady_clock::now();
    for (long k = 0; k < n; k++) {
        double x = (double)(k % 10000) * 0.025, y = (double)(k / 10000) * 0.025;
        Group g[] = {strGroup(d, 0, "LINE"), strGroup(d, 8, layers[k % 4]),
                     pointGroup(10, x, y, 0), pointGroup(11, x + 0.0125, y + 1.0 / 3, 0)};
        d.modelSpace.push_back(d.addRecord(g, 4, Space::Model, -1));
    }
    std::printf("%ld LINEs built in %.3f s\n", n, seconds(t0));
    std::string out, err;
    HeaderValues hv;
    t0 = std::chrono::steady_clock::now();
    writeDxf(d, 12, hv, out, err);
    std::printf("release 12 to memory: %.3f s, %.1f MB\n", seconds(t0), (double)out.size() / 1e6);
    t0 = std::chrono::steady_clock::now();
    writeDxf(d, 12, hv, out, err);
    std::printf("release 12 to memory again: %.3f s\n", seconds(t0));
    if (std::getenv("DXF_BENCH_WRITE_ONLY")) {
        for (int k = 0; k < 5; k++) writeDxf(d, 12, hv, out, err);
        return 0;
    }
    // The save shared among threads (the default) against the save in one
    // go, in turns, on the same drawing; the same bytes either way.
    {
        std::string path = folder + "/dxf_bench_threads.dxf";
        WriterThreads shared = writerThreads, alone = writerThreads;
        alone.threads = 1;
        double best[2] = {1e9, 1e9};
        for (int round = 0; round < 3; round++)
            for (int k = 0; k < 2; k++) {
                writerThreads = k ? alone : shared;
                t0 = std::chrono::steady_clock::now();
                if (!saveDxf(d, path, 12, hv, err)) {
                    std::fprintf(stderr, "%s\n", err.c_str());
                    return 1;
                }
                double t = seconds(t0);
                if (t < best[k]) best[k] = t;
            }
        writerThreads = shared;
        std::printf("release 12 saved, best of 3: %.3f s shared among threads, %.3f s in one go (%.2f)\n",
                    best[0], best[1], best[0] / best[1]);
        std::remove(path.c_str());
    }
    for (int release : {12, 2000}) {
        std::string path = folder + "/dxf_bench_" + std::to_string(release) + ".dxf";
        t0 = std::chrono::steady_clock::now();
        if (!saveDxf(d, path, release, hv, err)) {
            std::fprintf(stderr, "%s\n", err.c_str());
            return 1;
        }
        std::printf("release %d saved to %s: %.3f s\n", release, path.c_str(), seconds(t0));
        Drawing back;
        t0 = std::chrono::steady_clock::now();
        if (!loadDxf(back, path, err)) {
            std::fprintf(stderr, "%s\n", err.c_str());
            return 1;
        }
        std::printf("release %d opened: %.3f s, %zu entities\n", release, seconds(t0),
                    back.modelSpace.size());
        std::remove(path.c_str());
    }
    return 0;
}
