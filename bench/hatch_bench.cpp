/*
 * hatch_bench.cpp - speed of the hatch computation alone (clipping line
 * families to boundaries, no drawing database), and of the HATCH command
 * with its block through the session.
 *
 *   build/hatch_bench [--benchmark_filter=...]
 *
 * The sweep should cost O((E + L) log E + output) for E boundary edges
 * and L lines: the Jagged cases grow E at fixed L and L at fixed E, the
 * Comb cases grow the output at fixed E and L.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "host/ads.h"
#include "platform/drawing/database.h"
#include "platform/commands/hatch_geometry.h"
#include "platform/session/session.h"

using namespace platform::hatch;

namespace {

const double kPi = 3.14159265358979323846;

// A star-shaped polygon of n vertices, radius between lo and 10: a jagged
// rim (lo 8: a line crosses it many times) or a round one (lo 9.99).
Loop starPolygon(int n, unsigned seed, double lo) {
    std::mt19937 rnd(seed);
    std::uniform_real_distribution<double> r(lo, 10.0);
    Loop l;
    for (int k = 0; k < n; k++) {
        double a = 2 * kPi * k / n;
        double rr = r(rnd);
        l.push_back({rr * std::cos(a), rr * std::sin(a)});
    }
    return l;
}

// A comb of the given teeth across a 20 x 20 square: every horizontal
// line through the teeth crosses 2 * teeth edges.
Loop comb(int teeth) {
    Loop l;
    double w = 20.0 / (2 * teeth - 1);
    l.push_back({0, 0});
    l.push_back({20, 0});
    for (int t = 0; t < teeth; t++) {
        double right = 20 - 2 * t * w, left = right - w;
        l.push_back({right, 20});
        l.push_back({left, 20});
        if (t < teeth - 1) {
            l.push_back({left, 2});
            l.push_back({left - w, 2});
        }
    }
    return l;
}

void runHatch(benchmark::State &state, const Boundary &b, double spacing, double angle) {
    std::vector<Family> fams = userFamilies(angle, spacing, false, {0, 0});
    HatchLimits lim;
    lim.maxOutput = 10000000;
    HatchResult r;
    size_t pieces = 0;
    for (auto _ : state) {
        HatchStatus st = computeHatch(b, fams, lim, r);
        if (st != HatchStatus::Ok) state.SkipWithError("hatch refused");
        pieces = r.lines.size();
        benchmark::DoNotOptimize(r.lines.data());
    }
    state.counters["pieces"] = (double)pieces;
    state.counters["pieces/s"] = benchmark::Counter((double)pieces * state.iterations(), benchmark::Counter::kIsRate);
}

// One jagged polygon of E vertices, L lines across it.
void BM_Jagged(benchmark::State &state) {
    int edges = (int)state.range(0), lines = (int)state.range(1);
    Boundary b;
    b.loops.push_back(starPolygon(edges, 1, 8.0));
    runHatch(state, b, 20.0 / lines, 0.3);
}
BENCHMARK(BM_Jagged)
    ->Args({10000, 1000})
    ->Args({100000, 1000})
    ->Args({10000, 10000})
    ->Unit(benchmark::kMillisecond);

// One round polygon of E vertices (a line crosses it about twice), L
// lines: the cost of the sweep itself, output small.
void BM_Round(benchmark::State &state) {
    int edges = (int)state.range(0), lines = (int)state.range(1);
    Boundary b;
    b.loops.push_back(starPolygon(edges, 2, 9.99));
    runHatch(state, b, 20.0 / lines, 0.3);
}
BENCHMARK(BM_Round)
    ->Args({10000, 1000})
    ->Args({100000, 1000})
    ->Args({1000000, 1000})
    ->Args({10000, 10000})
    ->Args({10000, 100000})
    ->Args({10000, 500000})
    ->Unit(benchmark::kMillisecond);

// A comb: output grows with teeth x lines.
void BM_Comb(benchmark::State &state) {
    Boundary b;
    b.loops.push_back(comb((int)state.range(0)));
    runHatch(state, b, 20.0 / state.range(1), 0);
}
BENCHMARK(BM_Comb)->Args({2500, 1000})->Args({250, 1000})->Args({2500, 100})->Unit(benchmark::kMillisecond);

// Many small polygons, one hatch each, as a fill-heavy plot makes them:
// 10000 hexagons to hexadecagons of about 1 unit, spacing 0.05.
void BM_ManyPolygons(benchmark::State &state) {
    std::vector<Boundary> polys;
    std::mt19937 rnd(5);
    for (int i = 0; i < 10000; i++) {
        int n = 6 + (int)(rnd() % 11);
        Loop l;
        double cx = (i % 100) * 1.5, cy = (i / 100) * 1.5;
        for (int k = 0; k < n; k++) {
            double a = 2 * kPi * k / n;
            double rr = 0.4 + 0.3 * (double)(rnd() % 1000) / 1000;
            l.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
        }
        Boundary b;
        b.loops.push_back(l);
        polys.push_back(b);
    }
    std::vector<Family> fams = userFamilies(kPi / 4, 0.05, true, {0, 0});
    HatchLimits lim;
    HatchResult r;
    size_t pieces = 0;
    for (auto _ : state) {
        pieces = 0;
        for (const Boundary &b : polys) {
            computeHatch(b, fams, lim, r);
            pieces += r.lines.size();
        }
    }
    state.counters["pieces"] = (double)pieces;
    state.counters["hatches/s"] = benchmark::Counter(10000.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ManyPolygons)->Unit(benchmark::kMillisecond);

// The HATCH command through the session, as the HPGL fill runs it: make a
// closed polyline, hatch the last entity, delete the boundary.  1000
// polygons of 12 vertices per iteration, into a fresh drawing.
void BM_HatchCommand(benchmark::State &state) {
    size_t made = 0;
    for (auto _ : state) {
        state.PauseTiming();
        platform::SessionOptions o;
        o.quiet = true;
        platform::startSession(o);
        state.ResumeTiming();
        for (int i = 0; i < 1000; i++) {
            double cx = (i % 40) * 1.5, cy = (i / 40) * 1.5;
            struct resbuf *rb = ads_buildlist(RTDXF0, "POLYLINE", 8, "PEN_1", 66, 1, 70, 1, RTNONE);
            ads_entmake(rb);
            ads_relrb(rb);
            for (int k = 0; k < 12; k++) {
                double a = 2 * kPi * k / 12, rr = k % 2 ? 0.4 : 0.7;
                ads_point p = {cx + rr * std::cos(a), cy + rr * std::sin(a), 0};
                rb = ads_buildlist(RTDXF0, "VERTEX", 10, p, 8, "PEN_1", RTNONE);
                ads_entmake(rb);
                ads_relrb(rb);
            }
            rb = ads_buildlist(RTDXF0, "SEQEND", 8, "PEN_1", RTNONE);
            ads_entmake(rb);
            ads_relrb(rb);
            ads_name last;
            ads_entlast(last);
            ads_command(RTSTR, "_.HATCH", RTSTR, "U", RTREAL, 45.0, RTREAL, 0.02, RTSTR, "Y", RTSTR, "L", RTSTR, "",
                        RTNONE);
            ads_entdel(last);
        }
        made = platform::drawing().hatches.size();
    }
    state.counters["hatches/s"] = benchmark::Counter((double)made * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HatchCommand)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
