/*
 * raster.cpp - what PCL paints: filled rectangles (ESC*c#P) become a
 * SOLID, a LINE when thin, or a hatch of the host; raster graphics
 * (ESC*r#A, rows of ESC*b#W, ESC*r#B) become an anonymous block of one
 * SOLID or LINE per run of set dots, inserted where the picture stands.
 *
 * A row comes in planes (ESC*b#V ... ESC*b#W), each decoded (unencoded,
 * run-length, TIFF PackBits, delta row, adaptive, replacement delta row)
 * against its own seed row into reused buffers.  The planes give each dot
 * its colour through the pixel encoding and palette in force (simple
 * colour, configured image data, PCL3GUI raster configuration), and the
 * row is cut into runs of one colour: black and white rows pass zero bytes
 * over eight dots at a time.  Rows are clipped to the raster's width and
 * height and to the page; a row that repeats the rows above joins their
 * runs, which grow down with it and become entities once a different row
 * comes or the picture ends.  In the limits pass the inked dots of each
 * row widen the extents.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "dialogf/emit.h"
#include "driver/run.h"
#include "hpgl/output.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"
#include "printer/pcl.h"
#include "printer/state.h"
#include "printer/trace_output.h"

namespace {

// Longest decoded row kept, in bytes (over 500 inches at 1200 dpi):
// bounds the row buffer whatever a row's counts claim.
const size_t kMaxRowBytes = 1u << 16;

struct CrossHatch {
    double angle;       // degrees
    double spacing;     // drawing units
    const char *twice;  // "Y": crossing lines
};
const CrossHatch crossHatches[6] = {
    {0, 0.05, "N"}, {90, 0.05, "N"}, {45, 0.05, "N"},
    {135, 0.05, "N"}, {0, 0.05, "Y"}, {45, 0.05, "Y"},
};

std::vector<unsigned char> rowData;   // the row's bytes as read from the file
bool blockOpen = false;               // an anonymous raster block is being made
ads_point blockBase = {0, 0, 0};      // its base point, drawing units

// Dots per inch of the raster.
double rasterDpi() {
    return printerState.rasterResolution > 0 ? printerState.rasterResolution : 300.0;
}


void appendBytes(std::vector<unsigned char> &row, const unsigned char *from, size_t n) {
    n = std::min(n, kMaxRowBytes - std::min(kMaxRowBytes, row.size()));
    row.insert(row.end(), from, from + n);
}

void appendRepeated(std::vector<unsigned char> &row, unsigned char byte, size_t n) {
    n = std::min(n, kMaxRowBytes - std::min(kMaxRowBytes, row.size()));
    row.insert(row.end(), n, byte);
}

// Delta row: replacements of 1..8 bytes at offsets counted from the end
// of the previous replacement, applied to the seed row.
void decodeDeltaRow(const unsigned char *data, size_t count, std::vector<unsigned char> &row) {
    size_t at = 0;
    size_t i = 0;
    while (i < count) {
        unsigned char command = data[i++];
        size_t replace = (size_t)(command >> 5) + 1;
        size_t offset = command & 0x1F;
        if (offset == 31) {
            // Further offset bytes follow while they are 255.
            while (i < count) {
                unsigned char more = data[i++];
                offset += more;
                if (more != 255) break;
            }
        }
        at += offset;
        if (at >= kMaxRowBytes) break;
        size_t n = std::min(replace, count - i);
        n = std::min(n, kMaxRowBytes - at);
        if (row.size() < at + n) row.resize(at + n, 0);
        std::copy(data + i, data + i + n, row.begin() + (long)at);
        i += n;
        at += n;
    }
}

// A count of a replacement-delta command: the bits of the command byte,
// and while they are all set, further bytes added (255 means more follow).
size_t extendedCount(size_t field, size_t fieldMax, const unsigned char *data, size_t count,
                     size_t &i) {
    if (field != fieldMax) return field;
    while (i < count) {
        unsigned char more = data[i++];
        field += more;
        if (more != 255 || field > 2 * kMaxRowBytes) break;
    }
    return field;
}

// Replacement delta row (mode 9): each command replaces bytes of the seed
// row at an offset from the end of the previous replacement, either with
// literal bytes (bit 7 clear: offset in bits 6-3, count - 1 in bits 2-0)
// or with one byte repeated (bit 7 set: offset in bits 6-5, count - 2 in
// bits 4-0).
void decodeReplacementDeltaRow(const unsigned char *data, size_t count,
                               std::vector<unsigned char> &row) {
    size_t at = 0;
    size_t i = 0;
    while (i < count) {
        unsigned char command = data[i++];
        bool repeated = (command & 0x80) != 0;
        size_t offset = repeated ? extendedCount((command >> 5) & 3, 3, data, count, i)
                                 : extendedCount((command >> 3) & 15, 15, data, count, i);
        size_t n = repeated ? extendedCount(command & 31, 31, data, count, i) + 2
                            : extendedCount(command & 7, 7, data, count, i) + 1;
        at += offset;
        if (at >= kMaxRowBytes) break;
        n = std::min(n, kMaxRowBytes - at);
        if (repeated) {
            if (i >= count) break;
            unsigned char b = data[i++];
            if (row.size() < at + n) row.resize(at + n, 0);
            std::fill(row.begin() + (long)at, row.begin() + (long)(at + n), b);
        } else {
            n = std::min(n, count - i);
            if (row.size() < at + n) row.resize(at + n, 0);
            std::copy(data + i, data + i + n, row.begin() + (long)at);
            i += n;
        }
        at += n;
    }
}

} // namespace

long plotBytesLeft() {
    if (!plotFile) return 0;
    long long size = plotFile->size(), pos = plotFile->tell();
    if (size < 0) return -1;
    return size > pos ? (long)(size - pos) : 0;
}

void skipPlotData(long count) {
    long left = plotBytesLeft();
    if (left >= 0 && count > left) count = left;
    // The file service skips at most 65535 bytes at a time.
    while (count > 0 && plotFile) {
        long step = count < 65535 ? count : 65535;
        skipPlotBytes(step);
        count -= step;
    }
}

bool decodeRasterRow(int mode, const unsigned char *data, size_t count,
                     std::vector<unsigned char> &seed, std::vector<unsigned char> &row) {
    row.clear();
    switch (mode) {
    case 0:
        appendBytes(row, data, count);
        break;
    case 1:   // pairs of (count - 1, byte)
        for (size_t i = 0; i + 1 < count; i += 2) appendRepeated(row, data[i + 1], data[i] + 1u);
        break;
    case 2: { // TIFF PackBits
        size_t i = 0;
        while (i < count) {
            signed char c = (signed char)data[i++];
            if (c == -128) continue;
            if (c >= 0) {
                size_t n = std::min((size_t)c + 1, count - i);
                appendBytes(row, data + i, n);
                i += n;
            } else {
                if (i >= count) break;
                appendRepeated(row, data[i++], (size_t)(1 - c));
            }
        }
        break;
    }
    case 3:
        row = seed;
        decodeDeltaRow(data, count, row);
        break;
    case 9:
        row = seed;
        decodeReplacementDeltaRow(data, count, row);
        break;
    default:
        return false;
    }
    seed = row;
    return true;
}

// ---- Rectangles -------------------------------------------------------------

short fillRectangle(short fillType) {
    if (!pageSelected()) return 0;
    ads_point p0;
    ads_point_set(printerState.cursor, p0);
    toDrawing(p0);   // top-left corner
    double w = rectWidth * userScale;
    double h = rectHeight * userScale;
    ads_point p1 = {p0[X] + w, p0[Y], elevation};
    ads_point p2 = {p0[X], p0[Y] - h, elevation};
    ads_point p3 = {p0[X] + w, p0[Y] - h, elevation};

    if (inLimitsPass()) {
        addExtentsPoint(p0);
        addExtentsPoint(p3);
        return RTNORM;
    }
    if ((fillType <= 1 && printerState.patternTransparency != 0) ||
        (fillType == 2 && printerState.fillId >= settings.solidThreshold) ||
        rectWidth < 0.1 || rectHeight < 0.1) {
        return writeRectSolid(p0, p1, p2, p3, fillType == 1 ? settings.transColor : 256);
    }
    // A shading of 0 per cent paints nothing (and its dot scale would
    // divide by zero).
    if (fillType == 2 && printerState.fillId <= 0) return 0;
    if (!writeRectOutline(p0, p1, p2, p3)) return 0;
    ads_name outline;
    int haveOutline = ads_entlast(outline);
    hatchRectangle(fillType);
    if (haveOutline == RTNORM) ads_entdel(outline);
    return 1;
}

short writeRectSolid(const ads_point p0, const ads_point p1, const ads_point p2,
                     const ads_point p3, short colour) {
    double w = p1[X] - p0[X];
    double h = p0[Y] - p2[Y];
    if (std::min(w, h) > settings.lineWidth * userScale) {
        int rc = emitSolid(p0, p1, p2, p3, baseLayer.c_str(), colour);
        if (rc != RTNORM) reportError("creating SOLID");
        return rc == RTNORM ? 1 : 0;
    }
    // Too thin for a solid: one line through the middle.
    ads_point a, b;
    if (w > h) {
        a[X] = p0[X]; a[Y] = p0[Y] - h / 2;
        b[X] = p0[X] + w; b[Y] = a[Y];
    } else {
        a[X] = p0[X] + w / 2; a[Y] = p0[Y];
        b[X] = a[X]; b[Y] = p0[Y] - h;
    }
    a[Z] = b[Z] = p0[Z];
    return drawSegment(a, b, 0);
}

short writeRectOutline(const ads_point p0, const ads_point p1, const ads_point p2,
                       const ads_point p3) {
    const char *layer = baseLayer.c_str();
    if (emitPolylineHeader(layer, nullptr, false, true, 0.0) != RTNORM) {
        reportError("creating POLYLINE");
        return 0;
    }
    emitVertex(p0, layer);
    emitVertex(p1, layer);
    emitVertex(p3, layer);
    emitVertex(p2, layer);
    return emitSeqend(layer) == RTNORM ? 1 : 0;
}

void hatchRectangle(short fillType) {
    clearProgressLine();
    ads_printf("Hatching...");
    short fillId = printerState.fillId;
    if (fillType == 2) {
        if (fillId > 0) {
            // The dots and the line width are page inches: a drawing in
            // other units (--units mm) scales them with the page.
            double scale = (0.0625f + settings.lineWidth) * 100.0f / fillId * userScale;
            ads_command(RTSTR, "_.HATCH", RTSTR, "DOTS", RTREAL, scale, RTREAL, 0.0, RTSTR, "L",
                        RTSTR, "", RTNONE);
        }
    } else if (fillType != 99) {
        // Pattern numbers outside 1..6 take the nearest row.
        const CrossHatch &row = crossHatches[std::clamp<int>(fillId, 1, 6) - 1];
        ads_command(RTSTR, "_.HATCH", RTSTR, "U", RTREAL, row.angle, RTREAL, row.spacing * userScale, RTSTR,
                    row.twice, RTSTR, "L", RTSTR, "", RTNONE);
    }
    clearProgressLine();
}

// ---- Raster graphics --------------------------------------------------------

namespace {

// How the planes of a row make the colour of a pixel.
enum PixelKind {
    PIXELS_MONO,          // one plane, a set bit is black (ESC*r1U, the default)
    PIXELS_PLANE_INDEX,   // planes give the bits of a palette index, plane 0 lowest
    PIXELS_PIXEL_INDEX,   // one plane, bitsPerIndex bits per pixel
    PIXELS_DIRECT_PLANE,  // three planes of one bit per primary
    PIXELS_DIRECT_PIXEL,  // one plane, three bytes per pixel
    PIXELS_KCMY,          // four planes, black, cyan, magenta, yellow (ESC*r-4U)
    PIXELS_LEVELS,        // components with intensity levels (ESC*g#W)
};

struct ColourComponent {
    int levels = 2;   // intensity levels, 2 and up
    int planes = 1;   // bit planes that carry a level, lowest bit first
    int dpi = 300;    // across
};

struct RasterColour {
    PixelKind kind = PIXELS_MONO;
    int planes = 1;              // planes per row
    int bitsPerIndex = 1;
    bool cmy = false;            // the primaries are cyan, magenta, yellow
    unsigned char palette[256][3] = {};   // RGB
    double component[3] = {0, 0, 0};      // ESC*v#A, #B, #C
    int componentCount = 0;      // PIXELS_LEVELS: K, CMY or KCMY
    ColourComponent components[8];
    int levelsDpi = 0;           // PIXELS_LEVELS: the finest resolution across
};

RasterColour colour;

// The eight primaries' combinations: bit 0 the first primary, bit 2 the third.
void eightColours(bool cmy, int entries) {
    for (int i = 0; i < entries && i < 256; ++i) {
        int bits = i & 7;
        for (int k = 0; k < 3; ++k) {
            bool on = (bits >> k) & 1;
            colour.palette[i][k] = (unsigned char)((on != cmy) ? 255 : 0);
        }
    }
}

void whiteAndBlack() {
    for (int k = 0; k < 3; ++k) {
        colour.palette[0][k] = 255;
        colour.palette[1][k] = 0;
    }
}

void monochrome() {
    colour = RasterColour();
    whiteAndBlack();
}

// Planes read so far of the row being sent (ESC*b#V), and the seed row of
// each plane for the delta modes.
std::vector<std::vector<unsigned char>> planeRows(8);
std::vector<std::vector<unsigned char>> planeSeeds(8);
size_t planesRead = 0;

// Rows kept for the next row that repeats them: runs of one colour in
// dots from the row's left end; they become entities when a different row
// comes, or when the picture ends.
struct Run {
    long start, length;
    short colour;   // ACI, 256 BYLAYER (black)
    bool operator==(const Run &o) const {
        return start == o.start && length == o.length && colour == o.colour;
    }
};
std::vector<Run> rowRuns;      // the row just composed
std::vector<Run> keptRuns;     // the rows kept
long keptRows = 0;             // how many rows the kept runs stand for
double keptX = 0, keptY = 0;   // page inches: left end and first row
double keptDpi = 300;

double rowDpi() {
    if (colour.kind == PIXELS_LEVELS && colour.levelsDpi > 0) return colour.levelsDpi;
    return rasterDpi();
}

// Nearest colour of the host's palette; 0 for paper (white, not drawn),
// 256 (BYLAYER) for black.
short pixelColour(unsigned r, unsigned g, unsigned b) {
    static std::vector<short> cache;   // by 15-bit colour
    if (cache.empty()) cache.assign(1 << 15, -1);
    unsigned key = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    short &c = cache[key];
    if (c < 0) c = nearestAci((unsigned char)r, (unsigned char)g, (unsigned char)b);
    return c;
}

// The level of component c at dot x (0 .. levels - 1).
int componentLevel(size_t firstPlane, const ColourComponent &c, long x) {
    long cx = colour.levelsDpi > 0 ? x * c.dpi / colour.levelsDpi : x;
    size_t byte = (size_t)(cx >> 3);
    int bit = 7 - (int)(cx & 7);
    int level = 0;
    for (int k = 0; k < c.planes; ++k) {
        const std::vector<unsigned char> &plane = planeRows[firstPlane + (size_t)k];
        if (byte < plane.size() && ((plane[byte] >> bit) & 1)) level |= 1 << k;
    }
    return std::min(level, c.levels - 1);
}

// Dots across in the planes read.
long rowDots() {
    size_t most = 0;
    for (size_t k = 0; k < planesRead; ++k) most = std::max(most, planeRows[k].size());
    switch (colour.kind) {
    case PIXELS_PIXEL_INDEX: return (long)(most * 8 / (size_t)colour.bitsPerIndex);
    case PIXELS_DIRECT_PIXEL: return (long)(planesRead ? planeRows[0].size() / 3 : 0);
    case PIXELS_LEVELS: {
        long dots = 0;
        size_t plane = 0;
        for (int c = 0; c < colour.componentCount && plane < planesRead; ++c) {
            const ColourComponent &cc = colour.components[c];
            long n = (long)planeRows[plane].size() * 8;
            if (cc.dpi > 0 && colour.levelsDpi > 0) n = n * colour.levelsDpi / cc.dpi;
            dots = std::max(dots, n);
            plane += (size_t)cc.planes;
        }
        return dots;
    }
    default: return (long)most * 8;
    }
}

// The colour of dot x of the row read: 0 paper, 256 black, else ACI.
short dotColour(long x) {
    size_t byte = (size_t)(x >> 3);
    int bit = 7 - (int)(x & 7);
    auto planeBit = [&](size_t k) -> unsigned {
        const std::vector<unsigned char> &plane = planeRows[k];
        return k < planesRead && byte < plane.size() ? (plane[byte] >> bit) & 1u : 0u;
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
        const std::vector<unsigned char> &plane = planeRows[0];
        int bits = colour.bitsPerIndex;
        size_t at = (size_t)x * (size_t)bits;
        if (at / 8 >= plane.size()) return 0;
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
        const std::vector<unsigned char> &plane = planeRows[0];
        size_t at = (size_t)x * 3;
        if (at + 3 > plane.size()) return 0;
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
    case PIXELS_LEVELS: {
        // Ink amounts of black and the three primaries, 0..1.
        double ink[4] = {0, 0, 0, 0};
        size_t plane = 0;
        int first = colour.componentCount == 3 ? 1 : 0;
        for (int c = 0; c < colour.componentCount && c < 4; ++c) {
            const ColourComponent &cc = colour.components[c];
            if (plane + (size_t)cc.planes > planesRead) break;
            int level = componentLevel(plane, cc, x);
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

// Cuts the row read into runs of one colour, at most `dots` across.
void composeRow(long dots) {
    rowRuns.clear();
    if (dots <= 0) return;
    bool blackAndWhite =
        colour.kind == PIXELS_MONO ||
        (colour.kind == PIXELS_PLANE_INDEX && colour.planes == 1 &&
         pixelColour(colour.palette[0][0], colour.palette[0][1], colour.palette[0][2]) == 0 &&
         pixelColour(colour.palette[1][0], colour.palette[1][1], colour.palette[1][2]) == 256);
    if (blackAndWhite) {
        const std::vector<unsigned char> &plane = planeRows[0];
        size_t bytes = std::min(plane.size(), (size_t)(dots + 7) / 8);
        forEachDotRun(plane.data(), bytes, [&](long start, long n) {
            if (start >= dots) return;
            rowRuns.push_back({start, std::min(n, dots - start), 256});
        });
        return;
    }
    long runStart = 0;
    short runColour = 0;
    for (long x = 0; x < dots; ++x) {
        short c = dotColour(x);
        if (c == runColour) continue;
        if (runColour != 0) rowRuns.push_back({runStart, x - runStart, runColour});
        runStart = x;
        runColour = c;
    }
    if (runColour != 0) rowRuns.push_back({runStart, dots - runStart, runColour});
}

// The kept rows become entities: one per run, as tall as the rows it
// stands for (one LINE per row while that height is no more than
// line_width).
void flushKeptRows() {
    if (keptRows <= 0 || keptRuns.empty()) {
        keptRows = 0;
        keptRuns.clear();
        return;
    }
    if (tracingPicture()) {   // traced at the picture's end (trace_output.cpp)
        TracedStrip strip{{}, keptRows, keptX, keptY, keptDpi};
        for (const Run &run : keptRuns) strip.runs.push_back({run.start, run.length, run.colour});
        keepTracedStrip(std::move(strip));
        keptRows = 0;
        keptRuns.clear();
        return;
    }
    double cell = userScale / keptDpi;   // one dot, drawing units
    ads_point origin = {keptX, keptY, 0};
    toDrawing(origin);
    double thickness = keptRows * cell;
    bool solid = settings.lineWidth * userScale < thickness;
    long rows = solid ? 1 : keptRows;
    for (long r = 0; r < rows; ++r) {
        double top = origin[Y] - r * cell, bottom = top;
        if (solid) {
            top += cell / 2;
            bottom = origin[Y] - (keptRows - 1) * cell - cell / 2;
        }
        for (const Run &run : keptRuns) {
            ads_point a = {origin[X] + run.start * cell, top, origin[Z]};
            ads_point b = {origin[X] + (run.start + run.length) * cell, bottom, origin[Z]};
            writeRun(a, b, solid ? 1 : 0, run.colour);
            if (!plotFile) break;
        }
        if (!plotFile) break;
    }
    keptRows = 0;
    keptRuns.clear();
}

// The page inches of the left end of raster rows: the cursor at raster
// start (ESC*r1A) or the left edge of the page (ESC*r0A).
bool rasterAtPageLeft = false;

// Draws (or, in the limits pass, measures) the row whose planes were read.
void finishRow() {
    double res = rowDpi();
    PrinterState &ps = printerState;
    double x0 = rasterAtPageLeft && ps.rasterActive ? 0.0 : ps.cursor[X];
    double y = ps.cursor[Y] + ps.rasterRow / rasterDpi();
    // Rows are clipped to the raster width in force, else to the page; rows
    // past the raster height or below the page hold nothing that prints.
    long dots = rowDots();
    long width = ps.rasterWidth > 0 ? (long)ps.rasterWidth * (long)res / (long)rasterDpi()
                                    : (long)std::floor((ps.pageWidth - x0) * res + 0.5);
    if (width < dots) dots = std::max(0L, width);
    if ((ps.rasterHeight > 0 && ps.rasterRow > ps.rasterHeight) || y > ps.pageHeight) dots = 0;
    composeRow(dots);

    if (inLimitsPass()) {
        if (rowRuns.empty()) return;
        double cell = userScale / res;
        ads_point o = {x0, y, 0};
        toDrawing(o);
        ads_point a = {o[X] + rowRuns.front().start * cell, o[Y], o[Z]};
        ads_point b = {o[X] + (rowRuns.back().start + rowRuns.back().length) * cell, o[Y], o[Z]};
        addExtentsPoint(a);
        addExtentsPoint(b);
        return;
    }
    // A row that repeats the kept rows, just below them, joins them.
    if (keptRows > 0 && rowRuns == keptRuns && keptX == x0 && keptDpi == res &&
        std::fabs(keptY + keptRows / rasterDpi() - y) < 1e-9) {
        ++keptRows;
        return;
    }
    flushKeptRows();
    if (rowRuns.empty()) return;
    keptRuns.swap(rowRuns);
    keptRows = 1;
    keptX = x0;
    keptY = y;
    keptDpi = res;
}

// Reads count bytes of row data into rowData; false when the file cannot
// give them (the drawing pass reports it).
bool readRowData(long count) {
    if (count < 0) count = 0;
    long left = plotBytesLeft();
    if (left >= 0 && count > left) {
        // The row is cut short by the end of the file: nothing is read
        // past it and nothing of the row is drawn.  The limits pass only
        // stops measuring; the drawing pass, which draws everything before
        // the row, reports it.
        skipPlotBytes(left);
        if (!inLimitsPass()) reportError("Unexpected End of File encountered");
        return false;
    }
    rowData.resize((size_t)count + 1);
    return count == 0 || readPlotBytes(rowData.data(), count);
}

bool decodingRows() { return settings.rasterMode == 2 && pageSelected(); }

// Decodes a plane's data into planeRows[planesRead] with that plane's seed.
void decodePlane(long count) {
    size_t k = std::min(planesRead, planeRows.size() - 1);
    if (!decodeRasterRow(printerState.compression, rowData.data(), (size_t)count, planeSeeds[k],
                         planeRows[k]))
        planeRows[k].clear();
    planesRead = k + 1;
}

// Adaptive compression (mode 5): one block of commands, each a mode and a
// 16-bit byte count, making rows of modes 0 to 3, blank rows (4) or
// copies of the row before (5).
void decodeAdaptiveBlock(const unsigned char *data, size_t count) {
    size_t i = 0;
    while (i + 3 <= count && plotFile) {
        int command = data[i];
        size_t n = ((size_t)data[i + 1] << 8) | data[i + 2];
        i += 3;
        long rows = 1;
        if (command <= 3) {
            n = std::min(n, count - i);
            if (!decodeRasterRow(command, data + i, n, planeSeeds[0], planeRows[0]))
                planeRows[0].clear();
            i += n;
        } else if (command == 4) {
            planeSeeds[0].clear();
            planeRows[0].clear();
            rows = (long)n;
        } else if (command == 5) {
            planeRows[0] = planeSeeds[0];
            rows = (long)n;
        } else {
            break;
        }
        // Rows past the raster height or the page are counted, not drawn.
        for (long r = 0; r < rows && plotFile; ++r) {
            if (printerState.rasterRow < 32767) ++printerState.rasterRow;
            planesRead = 1;
            if (command == 4 || printerState.rasterRow > 32000) continue;
            finishRow();
        }
        if (command == 4) flushKeptRows();
    }
    planesRead = 0;
}

} // namespace

void resetRaster() {
    for (auto &seed : planeSeeds) seed.clear();
    planesRead = 0;
    keptRows = 0;
    keptRuns.clear();
    blockOpen = false;
    rasterAtPageLeft = false;
    monochrome();
    resetTracedPicture();
}

void setSimpleColour(int value) {
    flushKeptRows();
    for (auto &seed : planeSeeds) seed.clear();
    switch (value) {
    case 1:
        monochrome();
        break;
    case 3:
    case -3:
        colour = RasterColour();
        colour.kind = PIXELS_PLANE_INDEX;
        colour.planes = 3;
        colour.bitsPerIndex = 3;
        colour.cmy = value < 0;
        eightColours(colour.cmy, 8);
        break;
    case -4:
        colour = RasterColour();
        colour.kind = PIXELS_KCMY;
        colour.planes = 4;
        break;
    default:
        break;
    }
}

void configureImageData(long count) {
    if (!readRowData(count)) return;
    if (count < 6) return;
    flushKeptRows();
    const unsigned char *d = rowData.data();
    int space = d[0], encoding = d[1], bits = d[2];
    RasterColour c;
    c.cmy = space == 1;
    switch (encoding) {
    case 0:   // indexed by plane
        if (bits < 1 || bits > 8) return;
        c.kind = PIXELS_PLANE_INDEX;
        c.planes = bits;
        break;
    case 1:   // indexed by pixel
        if (bits != 1 && bits != 2 && bits != 4 && bits != 8) return;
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
        return;
    }
    c.bitsPerIndex = bits;
    colour = c;
    // The default palette: white and black for two entries, else the eight
    // combinations of the primaries, repeated.
    if (bits == 1) whiteAndBlack();
    else eightColours(colour.cmy, 1 << std::min(bits, 8));
    for (auto &seed : planeSeeds) seed.clear();
}

void configureRasterData(long count) {
    if (!readRowData(count)) return;
    const unsigned char *d = rowData.data();
    // Format 2: the number of components, then for each its resolution
    // across and down and its intensity levels, two bytes each.
    if (count < 2 || d[0] != 2) return;
    int n = d[1];
    if (n != 1 && n != 3 && n != 4) return;
    if (count < 2 + 6 * (long)n) return;
    flushKeptRows();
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
    if (c.planes > 8) return;
    colour = c;
    for (auto &seed : planeSeeds) seed.clear();
}

void setColourComponent(int which, double value) {
    if (which < 0 || which > 2 || !std::isfinite(value)) return;
    colour.component[which] = value;
}

void assignColourIndex(int index) {
    bool programmable = colour.kind == PIXELS_PLANE_INDEX || colour.kind == PIXELS_PIXEL_INDEX;
    if (!programmable || index < 0 || index >= (1 << std::min(colour.bitsPerIndex, 8))) return;
    for (int k = 0; k < 3; ++k) {
        double v = std::clamp(colour.component[k], 0.0, 255.0);
        colour.palette[index][k] = (unsigned char)std::lround(colour.cmy ? 255.0 - v : v);
    }
}

// Begins the anonymous block of a picture's strips at blockBase.
void openRasterBlock() {
    clearProgressLine();
    ads_printf("  Processing Raster Data...");
    if (emitAnonymousBlock(blockBase) != RTNORM) reportError("creating BLOCK");
    else blockOpen = true;
}

short beginRasterBlock() {
    flushKeptRows();
    printerState.rasterActive = 1;
    printerState.rasterRow = 0;
    for (auto &seed : planeSeeds) seed.clear();
    planesRead = 0;
    if (settings.rasterMode != 2 || !pageSelected() || inLimitsPass()) return 1;
    // A second start before the end goes on with the block already open.
    if (blockOpen || tracingPicture()) return 1;
    ads_point_set(printerState.cursor, blockBase);
    toDrawing(blockBase);
    if (beginTracedPicture(blockBase)) return 1;
    openRasterBlock();
    return 1;
}

void setRasterLeft(int startMode) {
    // ESC*r0A (and 2A) start rows at the page's left edge, 1A and 3A at the cursor.
    rasterAtPageLeft = startMode == 0 || startMode == 2;
}

short endRasterBlock() {
    flushKeptRows();
    if (!printerState.rasterActive) return 1;
    printerState.rasterActive = 0;
    if (tracingPicture()) {
        std::vector<TracedStrip> strips;
        if (endTracedPicture(strips, blockBase)) return 1;
        // Too large to trace: its strips, in their block as ever.
        openRasterBlock();
        for (TracedStrip &strip : strips) {
            if (!plotFile) break;
            for (const TracedRun &run : strip.runs) keptRuns.push_back({run.start, run.length, run.colour});
            keptRows = strip.rows;
            keptX = strip.x;
            keptY = strip.y;
            keptDpi = strip.dpi;
            flushKeptRows();
        }
    }
    if (blockOpen) {
        blockOpen = false;
        clearProgressLine();
        ads_printf("  Creating Raster Block...");
        if (emitEndblk() != RTKWORD) {
            // A block is refused its end only when the host refused one of
            // its entities first (a spent budget), and has said why.
            countError();
            return 1;
        }
        char name[134] = "";
        ads_getinput(name);
        // The rows were computed where they stand in the drawing, so the
        // block goes in at its own base point even when the cursor moved
        // during the picture (drivers skip blank rows with ESC*p+#Y).
        if (emitInsert(name, baseLayer.c_str(), blockBase) != RTNORM) reportError("creating INSERT");
        clearProgressLine();
        return 1;
    }
    if (!pageSelected()) return 1;
    if (settings.rasterMode == 1 || inLimitsPass()) {
        double res = rasterDpi();
        rectHeight = printerState.rasterHeight / res;
        rectWidth = printerState.rasterWidth / res;
        if (rectHeight > settings.lineWidth && printerState.rasterHeight > 2) fillRectangle(99);
    }
    return 1;
}

void skipRasterRows(long rows) {
    if (rows <= 0) return;
    flushKeptRows();
    long row = printerState.rasterRow + rows;
    printerState.rasterRow = (short)std::min<long>(row, 32767);
    for (auto &seed : planeSeeds) seed.clear();
    planesRead = 0;
}

short transferRasterPlane(long count) {
    if (count < 0) count = 0;
    if (!decodingRows()) {
        skipPlotData(count);
        return 1;
    }
    if (!readRowData(count)) return 0;
    if (printerState.compression == 5) return 1;   // adaptive blocks hold whole rows
    decodePlane(count);
    return 1;
}

short transferRasterRow(long count) {
    if (count < 0) count = 0;
    bool decode = decodingRows();
    if (!decode) {
        if (printerState.rasterRow < 32767) ++printerState.rasterRow;
        planesRead = 0;
        skipPlotData(count);
        return 1;
    }
    if (!readRowData(count)) {
        planesRead = 0;
        return 0;
    }
    if (printerState.compression == 5) {
        planesRead = 0;
        decodeAdaptiveBlock(rowData.data(), (size_t)count);
        return 1;
    }
    if (printerState.rasterRow < 32767) ++printerState.rasterRow;
    int mode = printerState.compression;
    if (mode != 0 && mode != 1 && mode != 2 && mode != 3 && mode != 9) {
        planesRead = 0;   // a mode without a decoder draws nothing
        return 1;
    }
    decodePlane(count);
    // Planes a row leaves out are blank, or in the delta modes the same as
    // their seed rows (drivers send only the planes that change).
    for (size_t k = planesRead; k < (size_t)colour.planes && k < planeRows.size(); ++k) {
        if (mode == 3 || mode == 9) planeRows[k] = planeSeeds[k];
        else planeRows[k].clear();
    }
    planesRead = std::max(planesRead, std::min((size_t)colour.planes, planeRows.size()));
    finishRow();
    planesRead = 0;
    return 1;
}

void writeRun(ads_point a, ads_point b, short solid, short colourNumber) {
    const char *layer = baseLayer.c_str();
    if (!solid && colourNumber == 256) {
        writeLine(a, b, layer);
        return;
    }
    int rc;
    if (!solid) {
        rc = emitLine(a, b, layer, nullptr, colourNumber);
    } else {
        ads_point c1 = {b[X], a[Y], a[Z]};
        ads_point c2 = {a[X], b[Y], a[Z]};
        rc = emitSolid(a, c1, c2, b, layer, colourNumber == 256 ? NO_COLOUR : colourNumber);
    }
    if (rc != RTNORM) reportError(solid ? "creating SOLID" : "creating LINE");
}
