/*
 * preview_bench.cpp - speed of drawing a large drawing as a picture:
 * N LINEs (default 4 million) in random-walk runs of 20 to 200 segments on
 * eight layers, as a converted plot of polyline-encoded runs holds them
 * (bench/gen_pe.py makes such a plot), drawn to PNG at 1600 and 4000
 * pixels wide, and to SVG.  Each picture is timed three times and the best
 * time printed.
 *
 *   build/preview_bench [lines] [folder]
 */
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>

#include "platform/drawing/database.h"
#include "platform/preview/preview.h"

using namespace platform;

static double seconds(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

int main(int argc, char **argv) {
    long n = argc > 1 ? std::atol(argv[1]) : 4000000;
    std::string folder = argc > 2 ? argv[2] : "/tmp";
    Drawing d;
    for (int pen = 1; pen <= 8; pen++) {
        std::string name = "PEN_" + std::to_string(pen);
        Group g[] = {strGroup(d, 0, "LAYER"), strGroup(d, 2, name), intGroup(70, 0), intGroup(62, pen),
                     strGroup(d, 6, "CONTINUOUS")};
        d.addTableEntry("LAYER", g, 5);
    }
    // Plotter units (1016 an inch) of a 10000 x 7500 plot, in drawing units of one inch.
    std::mt19937 rnd(7);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi - 1)(rnd); };
    auto t0 = std::chrono::steady_clock::now();
    long made = 0;
    int pen = 1;
    while (made < n) {
        pen = pen % 8 + 1;
        std::string layer = "PEN_" + std::to_string(pen);
        double x = uniform(0, 10000), y = uniform(0, 7500);
        for (int k = uniform(20, 200); k > 0 && made < n; k--, made++) {
            double nx = x + uniform(-300, 300), ny = y + uniform(-300, 300);
            Group g[] = {strGroup(d, 0, "LINE"), strGroup(d, 8, layer), pointGroup(10, x / 1016, y / 1016, 0),
                         pointGroup(11, nx / 1016, ny / 1016, 0)};
            d.modelSpace.push_back(d.addRecord(g, 4, Space::Model, -1));
            x = nx;
            y = ny;
        }
    }
    std::printf("%ld LINEs built in %.3f s\n", n, seconds(t0));

    struct Run { const char *ext; int width; } runs[] = {{".png", 1600}, {".png", 4000}, {".svg", 1600}};
    for (const Run &r : runs) {
        std::string path = folder + "/meravi_preview_bench_" + std::to_string((long)getpid()) + r.ext;
        PreviewOptions o;
        o.width = r.width;
        double best = 1e30;
        for (int k = 0; k < 3; k++) {
            std::string error;
            t0 = std::chrono::steady_clock::now();
            if (!writePreview(d, path, o, error)) {
                std::fprintf(stderr, "preview_bench: %s\n", error.c_str());
                return 1;
            }
            best = std::min(best, seconds(t0));
        }
        std::remove(path.c_str());
        std::printf("%s %d wide: %.3f s, %.2f M segments/s\n", r.ext + 1, r.width, best, n / best / 1e6);
    }
    return 0;
}
