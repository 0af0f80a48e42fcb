/*
 * colour.cpp - the colours of printed pixels in the drawing: the host's
 * palette of 255 numbered colours (ACI) and the number nearest to an RGB
 * colour.  White is paper and is not drawn; black stays BYLAYER, the ink
 * of the layer, as the monochrome pages have always been.
 *
 * Below it the colour model of raster pictures (colour.h): the palettes
 * and pixel encodings the colour sequences set up, the colour of each dot
 * of a decoded row, and the row cut into runs of one colour for raster.cpp
 * to draw.
 *
 * The palette is the one the host publishes (host/palette.h).
 */
#include "printer/colour.h"

#include <algorithm>
#include <cmath>

#include "printer/pcl.h"
#include "host/palette.h"

short nearestAci(unsigned char r, unsigned char g, unsigned char b) {
    // Distances weighted as the eye sees them (red 3, green 4, blue 2).
    auto distance = [&](int r2, int g2, int b2) {
        long dr = r - r2, dg = g - g2, db = b - b2;
        return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
    };
    long best = distance(255, 255, 255);
    short number = 0;   // paper
    long black = distance(0, 0, 0);
    if (black < best) {
        best = black;
        number = 256;
    }
    for (int i = 1; i < 255; ++i) {
        if (i == 7) continue;   // white on screen, black on paper: the two above
        long d = distance(ACI_RGB[i][0], ACI_RGB[i][1], ACI_RGB[i][2]);
        if (d < best) {
            best = d;
            number = (short)i;
        }
    }
    return number;
}

// ---- The colour model of raster pictures -----------------------------------

namespace {

// The eight primaries' combinations: bit 0 the first primary, bit 2 the third.
void eightColours(RasterColour &model, int entries) {
    for (int i = 0; i < entries && i < 256; ++i) {
        int bits = i & 7;
        for (int k = 0; k < 3; ++k) {
            bool on = (bits >> k) & 1;
            model.palette[i][k] = (unsigned char)((on != model.cmy) ? 255 : 0);
        }
    }
}

void whiteAndBlack(RasterColour &model) {
    for (int k = 0; k < 3; ++k) {
        model.palette[0][k] = 255;
        model.palette[1][k] = 0;
    }
}

// The nearest colours found, by 15-bit colour: the number + 1, 0 while
// not yet looked up.
short nearestByColour[1 << 15];

// Nearest colour of the host's palette; 0 for paper (white, not drawn),
// 256 (BYLAYER) for black.
short pixelColour(unsigned r, unsigned g, unsigned b) {
    unsigned key = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    short &c = nearestByColour[key];
    if (c == 0) c = (short)(nearestAci((unsigned char)r, (unsigned char)g, (unsigned char)b) + 1);
    return (short)(c - 1);
}

// The planes of a row as bytes and lengths, taken once a row so that the
// loop over its dots reads them from its own frame.
struct PlaneView {
    const unsigned char *data[8];
    size_t size[8];
    size_t read;   // planes read of the row
};

PlaneView viewOf(const RowPlanes &planes) {
    PlaneView view;
    for (size_t k = 0; k < 8; ++k) {
        bool there = k < planes.rows.size();
        view.data[k] = there ? planes.rows[k].data() : nullptr;
        view.size[k] = there ? planes.rows[k].size() : 0;
    }
    view.read = planes.read;
    return view;
}

// The level of component c at dot x (0 .. levels - 1).
int componentLevel(const RasterColour &model, const PlaneView &planes, size_t firstPlane,
                   const ColourComponent &c, long x) {
    long cx = model.levelsDpi > 0 ? x * c.dpi / model.levelsDpi : x;
    size_t byte = (size_t)(cx >> 3);
    int bit = 7 - (int)(cx & 7);
    int level = 0;
    for (int k = 0; k < c.planes; ++k) {
        size_t p = firstPlane + (size_t)k;
        if (byte < planes.size[p] && ((planes.data[p][byte] >> bit) & 1)) level |= 1 << k;
    }
    return std::min(level, c.levels - 1);
}

// The colour of dot x of the row read: 0 paper, 256 black, else ACI.
short dotColour(const RasterColour &colour, const PlaneView &planes, long x) {
    size_t byte = (size_t)(x >> 3);
    int bit = 7 - (int)(x & 7);
    auto planeBit = [&](size_t k) -> unsigned {
        return k < planes.read && byte < planes.size[k] ? (planes.data[k][byte] >> bit) & 1u : 0u;
    };
    switch (colour.kind) {
    case PIXELS_MONO:
        return planeBit(0) ? 256 : 0;
    case PIXELS_PLANE_INDEX: {
        unsigned index = 0;
        for (int k = 0; k < colour.planes && k < 8; ++k) index |= planeBit((size_t)k) << k;
        const unsigned char *rgb = colour.palette[index & 255];
        return pixelColour(rgb[0], rgb[1], rgb[2]);
    }
    case PIXELS_PIXEL_INDEX: {
        const unsigned char *plane = planes.data[0];
        int bits = colour.bitsPerIndex;
        size_t at = (size_t)x * (size_t)bits;
        if (at / 8 >= planes.size[0]) return 0;
        unsigned index = (plane[at / 8] >> (8 - bits - (int)(at % 8))) & ((1u << bits) - 1);
        const unsigned char *rgb = colour.palette[index & 255];
        return pixelColour(rgb[0], rgb[1], rgb[2]);
    }
    case PIXELS_DIRECT_PLANE: {
        unsigned v[3];
        for (int k = 0; k < 3; ++k) v[k] = (planeBit((size_t)k) != 0) != colour.cmy ? 255 : 0;
        return pixelColour(v[0], v[1], v[2]);
    }
    case PIXELS_DIRECT_PIXEL: {
        const unsigned char *plane = planes.data[0];
        size_t at = (size_t)x * 3;
        if (at + 3 > planes.size[0]) return 0;
        unsigned v[3];
        for (int k = 0; k < 3; ++k) v[k] = colour.cmy ? 255u - plane[at + k] : plane[at + k];
        return pixelColour(v[0], v[1], v[2]);
    }
    case PIXELS_KCMY: {
        if (planeBit(0)) return 256;
        unsigned v[3];
        for (int k = 0; k < 3; ++k) v[k] = planeBit((size_t)k + 1) ? 0 : 255;
        return pixelColour(v[0], v[1], v[2]);
    }
    case PIXELS_BLACK_RGB: {
        // The black dot first; else the RGB pixel, three bytes, under it.
        const ColourComponent &k = colour.components[0], &c = colour.components[1];
        long kx = colour.levelsDpi > 0 ? x * k.dpi / colour.levelsDpi : x;
        const unsigned char *black = planes.data[0];
        if (planes.read > 0 && (size_t)(kx >> 3) < planes.size[0] && ((black[(size_t)(kx >> 3)] >> (7 - (kx & 7))) & 1))
            return 256;
        const unsigned char *rgb = planes.data[1];
        size_t at = (size_t)(colour.levelsDpi > 0 ? x * c.dpi / colour.levelsDpi : x) * 3;
        if (planes.read < 2 || at + 3 > planes.size[1]) return 0;
        return pixelColour(rgb[at], rgb[at + 1], rgb[at + 2]);
    }
    case PIXELS_LEVELS: {
        // Ink amounts of black and the three primaries, 0..1.
        double ink[4] = {0, 0, 0, 0};
        size_t plane = 0;
        int first = colour.componentCount == 3 ? 1 : 0;
        for (int c = 0; c < colour.componentCount && c < 4; ++c) {
            const ColourComponent &cc = colour.components[c];
            if (plane + (size_t)cc.planes > planes.read) break;
            int level = componentLevel(colour, planes, plane, cc, x);
            ink[first + c] = cc.levels > 1 ? (double)level / (cc.levels - 1) : 0.0;
            plane += (size_t)cc.planes;
        }
        if (colour.componentCount == 1 || colour.componentCount == 4) {
            if (ink[0] >= 0.5 && ink[1] == 0 && ink[2] == 0 && ink[3] == 0) return 256;
        }
        unsigned v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = (unsigned)std::lround(255.0 * (1.0 - ink[k + 1]) * (1.0 - ink[0]));
        return pixelColour(v[0], v[1], v[2]);
    }
    }
    return 0;
}

} // namespace

RasterColour monochromeColours() {
    RasterColour model;
    whiteAndBlack(model);
    return model;
}

void simpleColours(int value, RasterColour &model) {
    switch (value) {
    case 1:
        model = monochromeColours();
        break;
    case 3:
    case -3:
        model = RasterColour();
        model.kind = PIXELS_PLANE_INDEX;
        model.planes = 3;
        model.bitsPerIndex = 3;
        model.cmy = value < 0;
        eightColours(model, 8);
        break;
    case -4:
        model = RasterColour();
        model.kind = PIXELS_KCMY;
        model.planes = 4;
        break;
    default:
        break;
    }
}

ColourConfig imageDataColours(const unsigned char *d, long count, RasterColour &model) {
    if (count < 6) return COLOURS_IGNORED;
    int space = d[0], encoding = d[1], bits = d[2];
    RasterColour c;
    c.cmy = space == 1;
    switch (encoding) {
    case 0:   // indexed by plane
        if (bits < 1 || bits > 8) return COLOURS_REFUSED;
        c.kind = PIXELS_PLANE_INDEX;
        c.planes = bits;
        break;
    case 1:   // indexed by pixel
        if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return COLOURS_REFUSED;
        c.kind = PIXELS_PIXEL_INDEX;
        break;
    case 2:
        c.kind = PIXELS_DIRECT_PLANE;
        c.planes = 3;
        bits = 3;
        break;
    case 3:
        c.kind = PIXELS_DIRECT_PIXEL;
        bits = 8;
        break;
    default:
        return COLOURS_REFUSED;
    }
    c.bitsPerIndex = bits;
    // The default palette: white and black for two entries, else the eight
    // combinations of the primaries, repeated.
    if (bits == 1) whiteAndBlack(c);
    else eightColours(c, 1 << std::min(bits, 8));
    model = c;
    return COLOURS_TAKEN;
}

namespace {

// Format 6 (PCL3GUI's hpcups drivers): a byte of its own, the number of
// components in two bytes, then eight bytes for each: its resolution
// across and down (two bytes each), its compression mode, a byte, its bits
// per pixel (1: black dots; 24 or 32: RGB pixels of three bytes in the
// row) and a byte.  One black and one RGB component are drawn; the black
// plane comes first in each row (ESC*b#V), the RGB one with ESC*b#W.
ColourConfig blackAndRgbColours(const unsigned char *d, long count, RasterColour &model) {
    if (count < 4) return COLOURS_IGNORED;
    int n = (d[2] << 8) | d[3];
    if (n < 1 || count < 4 + 8 * (long)n) return COLOURS_IGNORED;
    if (n != 2) return COLOURS_REFUSED;
    RasterColour c;
    c.kind = PIXELS_BLACK_RGB;
    c.planes = 2;
    for (int k = 0; k < 2; ++k) {
        const unsigned char *e = d + 4 + 8 * k;
        int bits = e[6];
        if ((k == 0 && bits != 1) || (k == 1 && bits != 24 && bits != 32)) return COLOURS_REFUSED;
        ColourComponent &cc = c.components[k];
        cc.dpi = (e[0] << 8) | e[1];
        if (cc.dpi <= 0 || cc.dpi > 4800) cc.dpi = 300;
        c.levelsDpi = std::max(c.levelsDpi, cc.dpi);
        c.planeMode[k] = (signed char)std::min<int>(e[4], 127);
    }
    model = c;
    return COLOURS_TAKEN;
}

} // namespace

ColourConfig rasterDataColours(const unsigned char *d, long count, RasterColour &model) {
    if (count >= 1 && d[0] == 6) return blackAndRgbColours(d, count, model);
    // Format 2: the number of components, then for each its resolution
    // across and down and its intensity levels, two bytes each.
    if (count < 2 || d[0] != 2) return COLOURS_IGNORED;
    int n = d[1];
    if (n != 1 && n != 3 && n != 4) return COLOURS_IGNORED;
    if (count < 2 + 6 * (long)n) return COLOURS_IGNORED;
    RasterColour c;
    c.kind = PIXELS_LEVELS;
    c.componentCount = n;
    c.planes = 0;
    for (int k = 0; k < n; ++k) {
        const unsigned char *e = d + 2 + 6 * k;
        ColourComponent &cc = c.components[k];
        cc.dpi = (e[0] << 8) | e[1];
        cc.levels = std::clamp((e[4] << 8) | e[5], 2, 256);
        cc.planes = 1;
        while ((1 << cc.planes) < cc.levels) ++cc.planes;
        if (cc.dpi <= 0 || cc.dpi > 4800) cc.dpi = 300;
        c.levelsDpi = std::max(c.levelsDpi, cc.dpi);
        c.planes += cc.planes;
    }
    if (c.planes > 8) return COLOURS_REFUSED;
    model = c;
    return COLOURS_TAKEN;
}

void setPaletteComponent(RasterColour &model, int which, double value) {
    if (which < 0 || which > 2 || !std::isfinite(value)) return;
    model.component[which] = value;
}

void assignPaletteIndex(RasterColour &model, int index) {
    bool programmable = model.kind == PIXELS_PLANE_INDEX || model.kind == PIXELS_PIXEL_INDEX;
    if (!programmable || index < 0 || index >= (1 << std::min(model.bitsPerIndex, 8))) return;
    for (int k = 0; k < 3; ++k) {
        double v = std::clamp(model.component[k], 0.0, 255.0);
        model.palette[index][k] = (unsigned char)std::lround(model.cmy ? 255.0 - v : v);
    }
    // The components start again from 0 for the next entry (netpbm's
    // ppmtopjxl sends only the components that are not 0).
    model.component[0] = model.component[1] = model.component[2] = 0;
}

double rowDpi(const RasterColour &model, double rasterDpi) {
    if ((model.kind == PIXELS_LEVELS || model.kind == PIXELS_BLACK_RGB) && model.levelsDpi > 0)
        return model.levelsDpi;
    return rasterDpi;
}

long rowDots(const RasterColour &colour, const RowPlanes &planes) {
    size_t most = 0;
    for (size_t k = 0; k < planes.read; ++k) most = std::max(most, planes.rows[k].size());
    switch (colour.kind) {
    case PIXELS_PIXEL_INDEX: return (long)(most * 8 / (size_t)colour.bitsPerIndex);
    case PIXELS_DIRECT_PIXEL: return (long)(planes.read ? planes.rows[0].size() / 3 : 0);
    case PIXELS_BLACK_RGB: {
        auto across = [&](long n, int dpi) { return dpi > 0 && colour.levelsDpi > 0 ? n * colour.levelsDpi / dpi : n; };
        long black = planes.read > 0 ? across((long)planes.rows[0].size() * 8, colour.components[0].dpi) : 0;
        long rgb = planes.read > 1 ? across((long)planes.rows[1].size() / 3, colour.components[1].dpi) : 0;
        return std::max(black, rgb);
    }
    case PIXELS_LEVELS: {
        long dots = 0;
        size_t plane = 0;
        for (int c = 0; c < colour.componentCount && plane < planes.read; ++c) {
            const ColourComponent &cc = colour.components[c];
            long n = (long)planes.rows[plane].size() * 8;
            if (cc.dpi > 0 && colour.levelsDpi > 0) n = n * colour.levelsDpi / cc.dpi;
            dots = std::max(dots, n);
            plane += (size_t)cc.planes;
        }
        return dots;
    }
    default: return (long)most * 8;
    }
}

void composeRow(const RasterColour &colour, const RowPlanes &planes, long dots,
                std::vector<Run> &runs) {
    runs.clear();
    if (dots <= 0) return;
    // Black and white rows, and one-plane palettes of paper and black, are
    // cut eight dots at a time; any other palette colours each dot.
    bool blackAndWhite =
        colour.kind == PIXELS_MONO ||
        (colour.kind == PIXELS_PLANE_INDEX && colour.planes == 1 &&
         pixelColour(colour.palette[0][0], colour.palette[0][1], colour.palette[0][2]) == 0 &&
         pixelColour(colour.palette[1][0], colour.palette[1][1], colour.palette[1][2]) == 256);
    if (blackAndWhite) {
        const RowBytes &plane = planes.rows[0];
        size_t bytes = std::min(plane.size(), (size_t)(dots + 7) / 8);
        forEachDotRun(plane.data(), bytes, [&](long start, long n) {
            if (start >= dots) return;
            runs.push_back({start, std::min(n, dots - start), 256});
        });
        return;
    }
    const PlaneView view = viewOf(planes);
    long runStart = 0;
    short runColour = 0;
    for (long x = 0; x < dots; ++x) {
        short c = dotColour(colour, view, x);
        if (c == runColour) continue;
        if (runColour != 0) runs.push_back({runStart, x - runStart, runColour});
        runStart = x;
        runColour = c;
    }
    if (runColour != 0) runs.push_back({runStart, dots - runStart, runColour});
}
