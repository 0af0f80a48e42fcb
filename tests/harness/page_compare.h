// Comparing a converted printer page with a picture of the page as the
// printer prints it (ghostscript's rendering of the same PostScript page).
//
// drawnInk() paints the SOLIDs and LINEs of the drawing (raster blocks
// included) on a grid of dots at a resolution, page inches from the
// insertion point at 0,0 (page y grows downwards, drawing y upwards);
// readPnm() reads ghostscript's pgmraw / ppmraw / pbmraw output;
// comparePages() finds the shift within a limit that overlays them best
// and gives the intersection over union of their ink there, and the same
// for the drawing mirrored top to bottom and left to right (a page that
// matches its mirror better than itself is upside down).  At that shift it
// also gives a one-dot-tolerant IoU: a dot of either page counts as
// matched when the other has ink within one dot of it, so that a thin
// stroke registered a dot off is no fault.
#ifndef MERAVI_TESTS_PAGE_COMPARE_H
#define MERAVI_TESTS_PAGE_COMPARE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/drawing/database.h"

namespace pagecompare {

struct Ink {
    int width = 0, height = 0;
    std::vector<uint8_t> dot;   // 1 where there is ink, row by row
    std::vector<uint16_t> colour;   // drawn pages: the colour number of each dot (256 BYLAYER)
    uint8_t at(int x, int y) const {
        return x >= 0 && y >= 0 && x < width && y < height ? dot[(size_t)y * width + x] : 0;
    }
    void set(int x, int y) {
        if (x >= 0 && y >= 0 && x < width && y < height) dot[(size_t)y * width + x] = 1;
    }
    void set(int x, int y, uint16_t c) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        dot[(size_t)y * width + x] = 1;
        if (!colour.empty()) colour[(size_t)y * width + x] = c;
    }
    long count() const {
        long n = 0;
        for (uint8_t d : dot) n += d;
        return n;
    }
};

inline Ink blank(int width, int height) {
    Ink ink;
    ink.width = width;
    ink.height = height;
    ink.dot.assign((size_t)width * height, 0);
    return ink;
}

// Paints one entity, moved by (dx, dy) drawing units, at dpi dots per inch.
inline void paintEntity(const platform::Drawing &d, uint32_t e, double dx, double dy, double dpi,
                        Ink &ink) {
    std::string type = d.typeOf(e);
    uint16_t c = d.find(e, 62) ? (uint16_t)d.intOf(e, 62) : 256;
    auto point = [&](int code, double &x, double &y) {
        auto g = d.find(e, code);
        if (!g) return false;
        x = (g->v[0] + dx) * dpi;    // dots across
        y = -(g->v[1] + dy) * dpi;   // dots down
        return true;
    };
    if (type == "SOLID") {
        double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
        for (int code : {10, 11, 12, 13}) {
            double x, y;
            if (!point(code, x, y)) continue;
            x0 = std::min(x0, x); x1 = std::max(x1, x);
            y0 = std::min(y0, y); y1 = std::max(y1, y);
        }
        // Dots whose centres lie inside; corners a rounding step off a
        // dot's edge (a run's half-dot above and below) count as on it.
        auto snap = [](double v) { return std::round(v * 1e6) / 1e6; };
        x0 = snap(x0), y0 = snap(y0), x1 = snap(x1), y1 = snap(y1);
        for (int y = (int)std::ceil(y0 - 0.5); y + 0.5 < y1; ++y)
            for (int x = (int)std::ceil(x0 - 0.5); x + 0.5 < x1; ++x) ink.set(x, y, c);
    } else if (type == "LINE") {
        double ax, ay, bx, by;
        if (!point(10, ax, ay) || !point(11, bx, by)) return;
        double len = std::hypot(bx - ax, by - ay);
        int steps = std::max(1, (int)std::ceil(len * 2));
        for (int i = 0; i < steps; ++i) {   // the end point is not painted
            double t = (i + 0.5) / steps;
            ink.set((int)std::floor(ax + t * (bx - ax)), (int)std::floor(ay + t * (by - ay) - 0.5 + 1e-9), c);
        }
    }
}

inline Ink drawnInk(double dpi, int width, int height) {
    const platform::Drawing &d = platform::drawing();
    Ink ink = blank(width, height);
    ink.colour.assign(ink.dot.size(), 0);
    for (uint32_t rec : d.modelSpace) {
        if (d.records[rec].erased) continue;
        std::string type = d.typeOf(rec);
        if (type != "INSERT") {
            paintEntity(d, rec, 0, 0, dpi, ink);
            continue;
        }
        auto it = d.blockByName.find(platform::upperName(d.stringOf(rec, 2)));
        if (it == d.blockByName.end()) continue;
        const platform::BlockDef &b = d.blocks[it->second];
        auto at = d.find(rec, 10), base = d.find(b.header, 10);
        if (!at || !base) continue;
        for (uint32_t e : b.entities)
            if (!d.records[e].erased)
                paintEntity(d, e, at->v[0] - base->v[0], at->v[1] - base->v[1], dpi, ink);
    }
    return ink;
}

// The colour most of the drawn dots of a rectangle (dots, right and down
// from x0, y0) have, 0 when none has ink.
inline int mostColour(const Ink &drawn, int x0, int y0, int x1, int y1) {
    std::vector<long> n(257, 0);
    for (int y = std::max(0, y0); y < std::min(drawn.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(drawn.width, x1); ++x)
            if (drawn.at(x, y) && !drawn.colour.empty()) ++n[std::min<int>(drawn.colour[(size_t)y * drawn.width + x], 256)];
    int best = 0;
    for (int c = 1; c <= 256; ++c)
        if (n[c] > n[best]) best = c;
    return n[best] > 0 ? best : 0;
}

// Reads a binary PBM, PGM or PPM; a dot is ink when it is darker than
// white by more than a tenth (any colour: red ink is ink).
inline bool readPnm(const std::string &path, Ink &ink) {
    std::ifstream f(path, std::ios::binary);
    // Header words, with "#" comments (ghostscript names itself in one).
    auto word = [&](std::string &w) {
        for (;;) {
            if (!(f >> w)) return false;
            if (w[0] != '#') return true;
            std::string rest;
            std::getline(f, rest);
        }
    };
    std::string magic, ws, hs, ms = "1";
    if (!word(magic) || !word(ws) || !word(hs)) return false;
    if (magic != "P4" && !word(ms)) return false;
    int w = std::atoi(ws.c_str()), h = std::atoi(hs.c_str()), maxval = std::atoi(ms.c_str());
    f.get();
    if (w <= 0 || h <= 0 || w > 40000 || h > 40000) return false;
    ink = blank(w, h);
    if (magic == "P4") {
        std::vector<unsigned char> row((size_t)(w + 7) / 8);
        for (int y = 0; y < h; ++y) {
            if (!f.read((char *)row.data(), (long)row.size())) return false;
            for (int x = 0; x < w; ++x)
                if (row[(size_t)x / 8] & (0x80 >> (x % 8))) ink.set(x, y);
        }
        return true;
    }
    int channels = magic == "P6" ? 3 : magic == "P5" ? 1 : 0;
    if (!channels || maxval != 255) return false;
    std::vector<unsigned char> row((size_t)w * channels);
    for (int y = 0; y < h; ++y) {
        if (!f.read((char *)row.data(), (long)row.size())) return false;
        for (int x = 0; x < w; ++x) {
            int least = 255;
            for (int c = 0; c < channels; ++c) least = std::min<int>(least, row[(size_t)x * channels + c]);
            if (least < 230) ink.set(x, y);
        }
    }
    return true;
}

// Ink grown by r dots in every direction: dithered areas become solid, so
// that two different screens of the same grey compare as the same ink.
inline Ink grown(const Ink &in, int r) {
    if (r <= 0) return in;
    Ink across = blank(in.width, in.height), out = blank(in.width, in.height);
    // Dot x has ink when one of the dots x - r .. x + r has: a running count.
    for (int y = 0; y < in.height; ++y) {
        int n = 0;
        for (int x = -r; x < in.width + r; ++x) {
            n += in.at(x + r, y) - in.at(x - r - 1, y);
            if (n > 0) across.set(x, y);
        }
    }
    for (int x = 0; x < in.width; ++x) {
        int n = 0;
        for (int y = -r; y < in.height + r; ++y) {
            n += across.at(x, y + r) - across.at(x, y - r - 1);
            if (n > 0) out.set(x, y);
        }
    }
    return out;
}

// Ink in cells of f by f dots: a cell has ink when any of its dots has.
inline Ink pooled(const Ink &in, int f) {
    Ink out = blank((in.width + f - 1) / f, (in.height + f - 1) / f);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            if (in.dot[(size_t)y * in.width + x]) out.dot[(size_t)(y / f) * out.width + x / f] = 1;
    return out;
}

inline Ink mirrored(const Ink &in, bool topToBottom) {
    Ink out = blank(in.width, in.height);
    for (int y = 0; y < in.height; ++y)
        for (int x = 0; x < in.width; ++x)
            if (in.at(x, y)) out.set(topToBottom ? x : in.width - 1 - x, topToBottom ? in.height - 1 - y : y);
    return out;
}

// Intersection over union of truth and drawn moved by (dx, dy) dots.
inline double iouAt(const Ink &truth, const Ink &drawn, int dx, int dy, long truthCount,
                    long drawnCount) {
    long both = 0;
    int y0 = std::max(0, dy), y1 = std::min(truth.height, drawn.height + dy);
    int x0 = std::max(0, dx), x1 = std::min(truth.width, drawn.width + dx);
    for (int y = y0; y < y1; ++y) {
        const uint8_t *t = &truth.dot[(size_t)y * truth.width];
        const uint8_t *d = &drawn.dot[(size_t)(y - dy) * drawn.width];
        for (int x = x0; x < x1; ++x) both += t[x] & d[x - dx];
    }
    long either = truthCount + drawnCount - both;
    return either > 0 ? (double)both / either : 0.0;
}

// Dots of a that meet ink of b moved by (dx, dy) dots.
inline long overlapAt(const Ink &a, const Ink &b, int dx, int dy) {
    long both = 0;
    int y0 = std::max(0, dy), y1 = std::min(a.height, b.height + dy);
    int x0 = std::max(0, dx), x1 = std::min(a.width, b.width + dx);
    for (int y = y0; y < y1; ++y) {
        const uint8_t *t = &a.dot[(size_t)y * a.width];
        const uint8_t *d = &b.dot[(size_t)(y - dy) * b.width];
        for (int x = x0; x < x1; ++x) both += t[x] & d[x - dx];
    }
    return both;
}

// The IoU where a dot of truth is matched when drawn (moved by dx, dy)
// has ink within one dot of it, and a drawn dot likewise: the matched
// dots of both, halved, over the union they leave.
inline double tolerantIouAt(const Ink &truth, const Ink &drawn, int dx, int dy) {
    long t = truth.count(), d = drawn.count();
    double matched = (overlapAt(truth, grown(drawn, 1), dx, dy) + overlapAt(grown(truth, 1), drawn, dx, dy)) / 2.0;
    double either = (double)t + (double)d - matched;
    return either > 0 ? matched / either : 0.0;
}

struct Match {
    double iou = 0;
    int dx = 0, dy = 0;   // dots the drawing is moved by to match
};

// The best shift within maxShift dots, coarse to fine.
inline Match bestShift(const Ink &truth, const Ink &drawn, int maxShift) {
    Match best;
    int cx = 0, cy = 0, range = 0;
    for (int f : {8, 2, 1}) {
        Ink t = f > 1 ? pooled(truth, f) : truth, d = f > 1 ? pooled(drawn, f) : drawn;
        long tn = t.count(), dn = d.count();
        if (f == 8) {
            range = maxShift / f + 1;
        } else {
            range = 4;
        }
        Match m;
        m.iou = -1;
        for (int dy = cy - range; dy <= cy + range; ++dy)
            for (int dx = cx - range; dx <= cx + range; ++dx) {
                if (std::abs(dx * f) > maxShift + f || std::abs(dy * f) > maxShift + f) continue;
                double v = iouAt(t, d, dx, dy, tn, dn);
                if (v > m.iou) {
                    m.iou = v;
                    m.dx = dx;
                    m.dy = dy;
                }
            }
        best = m;
        int next = f == 8 ? 4 : 2;
        cx = m.dx * next;
        cy = m.dy * next;
        if (f == 1) break;
    }
    return best;
}

struct Comparison {
    Match match;              // the drawing as it is
    double mirroredIou = 0;   // the best of its two mirror images
    double tolerantIou = 0;   // at the shift of match, a dot off still matching
    long truthInk = 0, drawnInk = 0;
};

inline Comparison comparePages(const Ink &truth, const Ink &drawn, double dpi, int grow,
                               double maxShiftInches = 0.5) {
    Comparison c;
    Ink t = grown(truth, grow), d = grown(drawn, grow);
    c.truthInk = truth.count();
    c.drawnInk = drawn.count();
    int maxShift = (int)std::lround(dpi * maxShiftInches);
    c.match = bestShift(t, d, maxShift);
    c.tolerantIou = tolerantIouAt(t, d, c.match.dx, c.match.dy);
    for (bool topToBottom : {true, false})
        c.mirroredIou = std::max(c.mirroredIou, bestShift(t, mirrored(d, topToBottom), maxShift).iou);
    return c;
}

} // namespace pagecompare

#endif
