/*
 * trace_thin.cpp - thinning of a bitmap's strokes to lines one dot wide,
 * the first step from a stroke to its centre line.
 *
 * The thinning is Guo and Hall's two-subiteration parallel algorithm
 * (CACM 32(3), 1989, algorithm A1): each subiteration removes, all at
 * once, the border dots whose removal keeps the 8-connected shape
 * connected and that are not the end of a line; the two subiterations
 * take the north-west and the south-east borders in turn.  Only dots on
 * the border are examined: a subiteration looks again at the dots it kept
 * and at the set neighbours of those it removed, so a page costs its ink's
 * border times the strokes' half width, not its area times that.
 */
#include <algorithm>
#include <cstring>

#include "printer/trace.h"

bool blankRow(const TraceBitmap &bm, long y) {
    size_t n = bm.rowBytes();
    const uint8_t *row = bm.bits.data() + (size_t)y * n;
    return n == 0 || (row[0] == 0 && std::memcmp(row, row + 1, n - 1) == 0);
}

InkSpan inkSpan(const TraceBitmap &bm) {
    InkSpan span;
    size_t rowBytes = bm.rowBytes();
    span.bottom = bm.height;
    while (span.top < span.bottom && blankRow(bm, span.top)) ++span.top;
    while (span.bottom > span.top && blankRow(bm, span.bottom - 1)) --span.bottom;
    std::vector<uint8_t> across(rowBytes, 0);
    for (long y = span.top; y < span.bottom; ++y) {
        const uint8_t *row = bm.bits.data() + (size_t)y * rowBytes;
        for (size_t i = 0; i < rowBytes; ++i) across[i] |= row[i];
    }
    span.last = rowBytes;
    while (span.first < span.last && !across[span.first]) ++span.first;
    while (span.last > span.first && !across[span.last - 1]) --span.last;
    return span;
}

void rowWords(const TraceBitmap &bm, long y, std::vector<uint64_t> &out) {
    size_t n = bm.rowBytes();
    out.assign((n + 7) / 8, 0);
    if (y < 0 || y >= bm.height) return;
    const uint8_t *row = bm.bits.data() + (size_t)y * n;
    for (size_t i = 0; i < n; ++i) out[i / 8] |= (uint64_t)row[i] << (56 - 8 * (i % 8));
}

void fillRegions(const TraceBitmap &bm, const std::vector<std::pair<long, long>> &seeds, TraceBitmap &out) {
    std::vector<std::pair<long, long>> stack;
    for (const auto &seed : seeds) {
        if (!bm.at(seed.first, seed.second) || out.at(seed.first, seed.second)) continue;
        out.set(seed.first, seed.second);
        stack.push_back(seed);
        while (!stack.empty()) {
            auto [x, y] = stack.back();
            stack.pop_back();
            for (long dy = -1; dy <= 1; ++dy)
                for (long dx = -1; dx <= 1; ++dx)
                    if (bm.at(x + dx, y + dy) && !out.at(x + dx, y + dy)) {
                        out.set(x + dx, y + dy);
                        stack.push_back({x + dx, y + dy});
                    }
        }
    }
}

TraceGrid gridOf(const TraceBitmap &bm) {
    TraceGrid g;
    g.width = bm.width + 2;
    g.height = bm.height + 2;
    g.v.assign((size_t)g.width * (size_t)g.height, 0);
    size_t rowBytes = bm.rowBytes();
    for (long y = 0; y < bm.height; ++y) {
        const uint8_t *row = bm.bits.data() + (size_t)y * rowBytes;
        uint8_t *out = &g.at(1, y + 1);
        for (size_t i = 0; i < rowBytes; ++i) {
            if (!row[i]) continue;
            for (int b = 0; b < 8; ++b) {
                long x = (long)i * 8 + b;
                if (x < bm.width && ((row[i] >> (7 - b)) & 1)) out[x] = 1;
            }
        }
    }
    return g;
}

namespace {

// Whether the set dot at index i goes in this subiteration.
bool removable(const TraceGrid &g, size_t i, int pass) {
    const uint8_t *c = g.v.data() + i;
    long w = g.width;
    int p2 = c[-w] != 0, p3 = c[-w + 1] != 0, p4 = c[1] != 0, p5 = c[w + 1] != 0;
    int p6 = c[w] != 0, p7 = c[w - 1] != 0, p8 = c[-1] != 0, p9 = c[-w - 1] != 0;
    int q2 = 1 - p2, q4 = 1 - p4, q6 = 1 - p6, q8 = 1 - p8;
    int C = (q2 & (p3 | p4)) + (q4 & (p5 | p6)) + (q6 & (p7 | p8)) + (q8 & (p9 | p2));
    if (C != 1) return false;
    int n1 = (p9 | p2) + (p3 | p4) + (p5 | p6) + (p7 | p8);
    int n2 = (p2 | p3) + (p4 | p5) + (p6 | p7) + (p8 | p9);
    int n = std::min(n1, n2);
    if (n < 2 || n > 3) return false;
    int m = pass == 0 ? ((p6 | p7 | (1 - p9)) & p8) : ((p2 | p3 | (1 - p5)) & p4);
    return m == 0;
}

} // namespace

void thinGrid(TraceGrid &g) {
    if (g.width < 3 || g.height < 3) return;
    long w = g.width;
    const long around[8] = {-w - 1, -w, -w + 1, -1, 1, w - 1, w, w + 1};
    // Dots looked at: the set ones with a blank neighbour.  mark holds 2
    // for a dot already in the next list.
    std::vector<size_t> look, next, gone;
    std::vector<uint8_t> mark(g.v.size(), 0);
    // (The border is blank, so every set dot has all eight neighbours.)
    size_t n = g.v.size();
    for (size_t i = 0; i < n;) {
        if (i + 8 <= n) {
            uint64_t word;
            std::memcpy(&word, g.v.data() + i, 8);
            if (word == 0) {
                i += 8;
                continue;
            }
        }
        for (size_t end = std::min(n, i + 8); i < end; ++i) {
            if (!g.v[i]) continue;
            for (long d : around)
                if (!g.v[(size_t)((long)i + d)]) {
                    look.push_back(i);
                    break;
                }
        }
    }
    int quiet = 0;   // subiterations in a row that removed nothing
    for (int pass = 0; quiet < 2 && !look.empty(); pass ^= 1) {
        gone.clear();
        for (size_t i : look)
            if (g.v[i] && removable(g, i, pass)) gone.push_back(i);
        for (size_t i : gone) g.v[i] = 0;
        quiet = gone.empty() ? quiet + 1 : 0;
        next.clear();
        for (size_t i : look)
            if (g.v[i] && mark[i] != 2) {
                mark[i] = 2;
                next.push_back(i);
            }
        for (size_t i : gone)
            for (long d : around) {
                size_t j = (size_t)((long)i + d);
                if (g.v[j] && mark[j] != 2) {
                    mark[j] = 2;
                    next.push_back(j);
                }
            }
        for (size_t i : next) mark[i] = 0;
        look.swap(next);
    }
}
