/*
 * trace_bench.cpp - the tracer on one bitmap, for the timing of
 * bench/trace.sh beside the potrace command-line tool on the same file.
 *
 *   trace_bench outline|centreline|auto PAGE.pbm [REPEAT] [--iou]
 *
 * Reads a raw PBM (P4: what ghostscript's pbmraw device and potrace
 * read), traces it REPEAT times (1 by default) and prints the shapes of
 * the last run (with --iou also how well its shapes, drawn again on the
 * dots, cover the page: one-dot tolerant intersection over union).  Timing is left to the caller (/usr/bin/time, hyperfine),
 * which sees the whole run as it sees potrace's: reading the file
 * included.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "printer/trace.h"
#include "tests/harness/trace_render.h"

namespace {

bool readPbm(const char *path, TraceBitmap &bm) {
    FILE *f = std::fopen(path, "rb");
    if (!f) return false;
    char magic[3] = {0, 0, 0};
    long w = 0, h = 0;
    bool ok = std::fscanf(f, "%2s", magic) == 1 && std::strcmp(magic, "P4") == 0;
    // Comments may stand between the numbers.
    auto number = [&](long &out) {
        int c;
        while ((c = std::fgetc(f)) != EOF) {
            if (c == '#') {
                while ((c = std::fgetc(f)) != EOF && c != '\n') {}
            } else if (c > ' ') {
                std::ungetc(c, f);
                return std::fscanf(f, "%ld", &out) == 1;
            }
        }
        return false;
    };
    ok = ok && number(w) && number(h) && w > 0 && h > 0 && w < 200000 && h < 200000;
    if (ok) {
        std::fgetc(f);   // the one blank after the height
        bm.resize(w, h);
        ok = std::fread(bm.bits.data(), 1, bm.bits.size(), f) == bm.bits.size();
    }
    std::fclose(f);
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: trace_bench outline|centreline|auto PAGE.pbm [REPEAT] [--iou]\n");
        return 2;
    }
    TraceOptions o;
    std::string mode = argv[1];
    o.mode = mode == "outline" ? TraceMode::Outline : mode == "centreline" ? TraceMode::Centreline
                                                                          : TraceMode::Auto;
    TraceBitmap bm;
    if (!readPbm(argv[2], bm)) {
        std::fprintf(stderr, "trace_bench: %s is no raw PBM\n", argv[2]);
        return 1;
    }
    int repeat = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    TraceResult r;
    for (int i = 0; i < repeat; ++i) r = traceBitmap(bm, o);
    size_t loops = 0;
    for (const TraceRegion &g : r.regions) loops += g.loops.size();
    std::printf("%ld x %ld dots: %zu regions, %zu loops, %zu strokes\n", bm.width, bm.height, r.regions.size(),
                loops, r.strokes.size());
    if (argc > 4 && std::string(argv[4]) == "--iou") {
        size_t vertices = 0;
        for (const TraceRegion &g : r.regions)
            for (const TraceShape &l : g.loops) vertices += l.vertices.size();
        std::printf("vertices %zu, IoU %.4f\n", vertices, tracetest::traceIou(bm, r));
    }
    return r.ok ? 0 : 1;
}
