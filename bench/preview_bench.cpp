// Drawing a large drawing to PNG: 4 million LINEs in random-walk runs of
// 20 to 200 segments on eight layers, as a converted plot of
// polyline-encoded runs holds them (bench/gen_pe.py makes such a plot).
//
//   build/bench/preview_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>

#include "platform/drawing.h"
#include "platform/preview.h"

using namespace platform;

namespace {

const size_t kSegments = 4000000;

// The drawing, built once: plotter units (1016 an inch) of a 10000 x 7500
// plot, in drawing units of one inch.
Drawing &bigDrawing() {
    static Drawing *d = nullptr;
    if (d) return *d;
    d = new Drawing();
    for (int pen = 1; pen <= 8; pen++) {
        std::string name = "PEN_" + std::to_string(pen);
        Group g[] = {strGroup(*d, 0, "LAYER"), strGroup(*d, 2, name), intGroup(70, 0), intGroup(62, pen),
                     strGroup(*d, 6, "CONTINUOUS")};
        d->addTableEntry("LAYER", g, 5);
    }
    std::mt19937 rnd(7);
    auto uniform = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi - 1)(rnd); };
    d->arena.reserve(kSegments * 5 + 64);
    d->records.reserve(kSegments + 64);
    d->modelSpace.reserve(kSegments);
    size_t made = 0;
    int pen = 1;
    while (made < kSegments) {
        pen = pen % 8 + 1;
        std::string layer = "PEN_" + std::to_string(pen);
        double x = uniform(0, 10000), y = uniform(0, 7500);
        for (int n = uniform(20, 200); n > 0 && made < kSegments; n--, made++) {
            double nx = x + uniform(-300, 300), ny = y + uniform(-300, 300);
            Group g[] = {strGroup(*d, 0, "LINE"), strGroup(*d, 8, layer), pointGroup(10, x / 1016, y / 1016, 0),
                         pointGroup(11, nx / 1016, ny / 1016, 0)};
            d->modelSpace.push_back(d->addRecord(g, 4, Space::Model, -1));
            x = nx;
            y = ny;
        }
    }
    return *d;
}

void render(benchmark::State &state, const char *ext, int width) {
    Drawing &d = bigDrawing();
    std::string path = "/tmp/meravi_preview_bench_" + std::to_string(getpid()) + ext;
    PreviewOptions o;
    o.width = width;
    for (auto _ : state) {
        std::string error;
        if (!writePreview(d, path, o, error)) state.SkipWithError(error.c_str());
    }
    std::remove(path.c_str());
    state.counters["segments"] = (double)d.modelSpace.size();
    state.counters["segments/s"] =
        benchmark::Counter((double)d.modelSpace.size(), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Preview4MLinesPng(benchmark::State &state) { render(state, ".png", (int)state.range(0)); }
BENCHMARK(BM_Preview4MLinesPng)->Arg(1600)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
