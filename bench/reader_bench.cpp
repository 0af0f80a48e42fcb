/*
 * reader_bench.cpp - speed of the HPGL reader alone: the limits pass (the
 * statement reader, the number readers, the instruction table and the
 * limits sinks, nothing drawn) over two generated inputs of N megabytes
 * (default 50): PU/PD pairs as plotting programs write them, and one long
 * polyline-encoded run with a line feed after every pair.  Prints MB/s.
 *
 *   build/reader_bench [megabytes]
 */
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/run.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"
#include "platform/session/session.h"

namespace {

std::string peEncode(long v) {
    unsigned long n = ((unsigned long)(v < 0 ? -v : v) << 1) | (v < 0 ? 1 : 0);
    std::string out;
    while (n >= 64) {
        out.push_back((char)(63 + n % 64));
        n /= 64;
    }
    out.push_back((char)(191 + n));
    return out;
}

// A deterministic walk, as bench/gen_hpgl.py and make-big.sh write one.
std::string plotText(size_t bytes, bool encoded) {
    std::string s = encoded ? "IN;SP1;PE<=" + peEncode(20000) + peEncode(20000) + "\n" : "IN;SC;SP1;\n";
    unsigned long seed = 12345;
    long x = 20000, y = 20000;
    char line[64];
    while (s.size() < bytes) {
        seed = (seed * 1103515245 + 12345) % 2147483648UL;
        long dx = (long)(seed % 401) - 200;
        seed = (seed * 1103515245 + 12345) % 2147483648UL;
        long dy = (long)(seed % 401) - 200;
        if (encoded) {
            s += peEncode(dx) + peEncode(dy) + "\n";
        } else {
            x = std::labs(x + dx) % 40000;
            y = std::labs(y + dy) % 40000;
            std::snprintf(line, sizeof line, "PU%ld,%ld;PD%ld,%ld;\n", x, y, x + dx % 37, y + dy % 41);
            s += line;
        }
    }
    s += encoded ? ";PU;\n" : "PU;SP0;\n";
    return s;
}

double limitsPass(const std::string &path) {
    beginCommand();
    installLimitsSinks();
    hpglState.drawingScale = 1.0 / 1016;
    if (!openPlotFile(path.c_str())) return -1;
    auto t0 = std::chrono::steady_clock::now();
    runPass();
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    closePlotFile();
    return s;
}

}  // namespace

int main(int argc, char **argv) {
    long megabytes = argc > 1 ? std::atol(argv[1]) : 50;
    if (megabytes < 1) megabytes = 1;
    platform::SessionOptions o;
    o.quiet = true;
    platform::startSession(o);
    const char *dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/meravi-reader-bench-" + std::to_string(getpid());
    for (bool encoded : {false, true}) {
        std::string text = plotText((size_t)megabytes << 20, encoded);
        FILE *f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
            std::fprintf(stderr, "reader_bench: cannot write %s\n", path.c_str());
            return 1;
        }
        std::fclose(f);
        limitsPass(path);   // warm the page cache
        double best = 1e30;
        for (int run = 0; run < 3; ++run) {
            double s = limitsPass(path);
            if (s >= 0 && s < best) best = s;
        }
        std::printf("%-24s %6.1f MB in %.3f s: %6.1f MB/s (limits pass, best of 3)\n",
                    encoded ? "PE, a pair a line" : "PU/PD pairs", text.size() / 1048576.0, best,
                    text.size() / 1048576.0 / best);
        std::remove(path.c_str());
    }
    return 0;
}
