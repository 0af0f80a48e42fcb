/*
 * raster.cpp - what PCL paints: filled rectangles (ESC*c#P) become a
 * SOLID, a LINE when thin, or a hatch of the host; raster graphics
 * (ESC*r#A, rows of ESC*b#W, ESC*r#B) become an anonymous block of one
 * SOLID or LINE per run of set dots, inserted where the picture stands.
 *
 * Rows are decoded (unencoded, run-length, TIFF PackBits, delta row) into
 * one reused row buffer, then cut into runs: zero bytes are passed over
 * eight dots at a time and nothing is allocated per dot or per row.  In
 * the limits pass the set dots of each row widen the extents.
 */
#include <algorithm>
#include <cstdio>
#include <sys/stat.h>
#include <vector>

#include "driver/run.h"
#include "hpgl/output.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"
#include "printer/pcl.h"
#include "printer/state.h"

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
std::vector<unsigned char> seedRow;   // the previous decoded row (delta rows)
std::vector<unsigned char> rowBits;   // the decoded row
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

} // namespace

long plotBytesLeft() {
    if (!plotFile) return 0;
    struct stat st;
    long pos = ftell(plotFile);
    if (pos < 0 || fstat(fileno(plotFile), &st) != 0) return -1;
    return st.st_size > pos ? (long)(st.st_size - pos) : 0;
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
    default:
        return false;
    }
    seed = row;
    return true;
}

void resetRaster() {
    seedRow.clear();
    blockOpen = false;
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
    if (std::min(w, h) > settings.lineWidth) {
        struct resbuf *list = ads_buildlist(RTDXF0, "SOLID", 8, baseLayer.c_str(), 10, p0, 11, p1,
                                            12, p2, 13, p3, 62, (int)colour, RTNONE);
        if (!list) return 0;
        int rc = ads_entmake(list);
        if (rc != RTNORM) reportError("creating SOLID");
        ads_relrb(list);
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
    struct resbuf *list = ads_buildlist(RTDXF0, "POLYLINE", 40, 0.0, 41, 0.0, 66, 1, 70, 1, 8,
                                        layer, RTNONE);
    if (!list) return 0;
    int rc = ads_entmake(list);
    ads_relrb(list);
    if (rc != RTNORM) {
        reportError("creating POLYLINE");
        return 0;
    }
    writeVertexOn(p0, layer);
    writeVertexOn(p1, layer);
    writeVertexOn(p3, layer);
    writeVertexOn(p2, layer);
    list = ads_buildlist(RTDXF0, "SEQEND", 8, layer, RTNONE);
    if (!list) return 0;
    rc = ads_entmake(list);
    ads_relrb(list);
    return rc == RTNORM ? 1 : 0;
}

void hatchRectangle(short fillType) {
    clearProgressLine();
    ads_printf("Hatching...");
    short fillId = printerState.fillId;
    if (fillType == 2) {
        if (fillId > 0) {
            double scale = (0.0625f + settings.lineWidth) * 100.0f / fillId;
            ads_command(RTSTR, "_.HATCH", RTSTR, "DOTS", RTREAL, scale, RTREAL, 0.0, RTSTR, "L",
                        RTSTR, "", RTNONE);
        }
    } else if (fillType != 99) {
        // Pattern numbers outside 1..6 take the nearest row.
        const CrossHatch &row = crossHatches[std::clamp<int>(fillId, 1, 6) - 1];
        ads_command(RTSTR, "_.HATCH", RTSTR, "U", RTREAL, row.angle, RTREAL, row.spacing, RTSTR,
                    row.twice, RTSTR, "L", RTSTR, "", RTNONE);
    }
    clearProgressLine();
}

// ---- Raster graphics --------------------------------------------------------

short beginRasterBlock() {
    printerState.rasterActive = 1;
    printerState.rasterRow = 0;
    seedRow.clear();
    if (settings.rasterMode != 2 || !pageSelected() || inLimitsPass()) return 1;
    // A second start before the end goes on with the block already open.
    if (blockOpen) return 1;
    clearProgressLine();
    ads_printf("  Processing Raster Data...");
    ads_point_set(printerState.cursor, blockBase);
    toDrawing(blockBase);
    struct resbuf *list = ads_buildlist(RTDXF0, "BLOCK", 2, "*U", 10, blockBase, 70, 1, RTNONE);
    if (!list) return 0;
    int rc = ads_entmake(list);
    if (rc != RTNORM) reportError("creating BLOCK");
    else blockOpen = true;
    ads_relrb(list);
    return 1;
}

short endRasterBlock() {
    if (!printerState.rasterActive) return 1;
    printerState.rasterActive = 0;
    if (blockOpen) {
        blockOpen = false;
        clearProgressLine();
        ads_printf("  Creating Raster Block...");
        struct resbuf *list = ads_buildlist(RTDXF0, "ENDBLK", RTNONE);
        if (!list) return RTERROR;
        int rc = ads_entmake(list);
        ads_relrb(list);
        if (rc != RTKWORD) {
            reportError("creating ENDBLK");
            return 1;
        }
        char name[134] = "";
        ads_getinput(name);
        // The rows were computed where they stand in the drawing, so the
        // block goes in at its own base point even when the cursor moved
        // during the picture (drivers skip blank rows with ESC*p+#Y).
        list = ads_buildlist(RTDXF0, "INSERT", 2, name, 8, baseLayer.c_str(), 10, blockBase,
                             RTNONE);
        if (!list) return RTERROR;
        rc = ads_entmake(list);
        if (rc != RTNORM) reportError("creating INSERT");
        ads_relrb(list);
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
    long row = printerState.rasterRow + rows;
    printerState.rasterRow = (short)std::min<long>(row, 32767);
    seedRow.clear();
}

short transferRasterRow(long count) {
    if (count < 0) count = 0;
    if (printerState.rasterRow < 32767) ++printerState.rasterRow;
    bool decode = settings.rasterMode == 2 && pageSelected();
    if (!decode) {
        skipPlotData(count);
        return 1;
    }
    long left = plotBytesLeft();
    if (left >= 0 && count > left) {
        // The row is cut short by the end of the file: nothing is read
        // past it and nothing of the row is drawn.  The limits pass only
        // stops measuring; the drawing pass, which draws everything before
        // the row, reports it.
        skipPlotBytes(left);
        if (!inLimitsPass()) reportError("Unexpected End of File encountered");
        return 0;
    }
    rowData.resize((size_t)count + 1);
    if (count > 0 && !readPlotBytes(rowData.data(), count)) return 0;

    double res = rasterDpi();
    double cell = userScale / res;   // one dot, drawing units
    ads_point &rowStart = printerState.rowStart;
    ads_point_set(printerState.cursor, rowStart);
    rowStart[Y] = printerState.cursor[Y] + printerState.rasterRow / res;
    toDrawing(rowStart);

    int mode = printerState.compression;
    if (mode == 5) {
        // Adaptive compression is not decoded: a line the width of the data.
        ads_point end = {rowStart[X] + count * 8.0f * userScale / res, rowStart[Y], rowStart[Z]};
        drawSegment(rowStart, end, 0);
        return 1;
    }
    if (!decodeRasterRow(mode, rowData.data(), (size_t)count, seedRow, rowBits)) return 1;

    if (inLimitsPass()) {
        // The set dots of the row widen the extents.
        long first = -1, last = -1;
        forEachDotRun(rowBits.data(), rowBits.size(), [&](long start, long n) {
            if (first < 0) first = start;
            last = start + n;
        });
        if (first >= 0) {
            ads_point a = {rowStart[X] + first * cell, rowStart[Y], rowStart[Z]};
            ads_point b = {rowStart[X] + last * cell, rowStart[Y], rowStart[Z]};
            addExtentsPoint(a);
            addExtentsPoint(b);
        }
        return 1;
    }
    emitRasterBits(cell, rowBits.data(), rowBits.size());
    return 1;
}

void emitRasterBits(double cell, const unsigned char *bytes, size_t count) {
    ads_point &rowStart = printerState.rowStart;
    short solid = settings.lineWidth < cell ? 1 : 0;
    double top = rowStart[Y], bottom = rowStart[Y];
    if (solid) {
        top += cell / 2;
        bottom -= cell / 2;
    }
    double x0 = rowStart[X];
    forEachDotRun(bytes, count, [&](long start, long n) {
        ads_point a = {x0 + start * cell, top, rowStart[Z]};
        ads_point b = {x0 + (start + n) * cell, bottom, rowStart[Z]};
        writeRun(a, b, solid);
    });
    rowStart[X] += (double)count * 8 * cell;
}

void writeRun(ads_point a, ads_point b, short solid) {
    if (!solid) {
        writeLine(a, b, baseLayer.c_str());
        return;
    }
    ads_point c1 = {b[X], a[Y], a[Z]};
    ads_point c2 = {a[X], b[Y], a[Z]};
    struct resbuf *list = ads_buildlist(RTDXF0, "SOLID", 10, a, 11, c1, 12, c2, 13, b, 8,
                                        baseLayer.c_str(), RTNONE);
    if (!list) return;
    if (ads_entmake(list) != RTNORM) reportError("creating SOLID");
    ads_relrb(list);
}
