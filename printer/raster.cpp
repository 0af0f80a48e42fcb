/*
 * raster.cpp - PCL raster graphics (ESC*r#A, rows of ESC*b#W, ESC*r#B)
 * become an anonymous block of one SOLID or LINE per run of dots of one
 * colour, inserted where the picture stands.
 *
 * A row comes in planes (ESC*b#V ... ESC*b#W), each read from the file and
 * decoded by the decoder of the compression mode in force
 * (raster_decode.cpp) against its own seed row into reused buffers.  The
 * colour model in force (colour.cpp) cuts the row into runs of one
 * colour.  Rows are clipped to the raster's width and height and to the
 * page; a row that repeats the rows above joins their runs, which grow
 * down with it and become entities once a different row comes or the
 * picture ends.  In the limits pass the inked dots of each row widen the
 * extents.  A picture drawn as its area only (raster_mode 1) is a
 * rectangle (rectangles.cpp).
 */
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <vector>

#include "dialogf/emit.h"
#include "driver/run.h"
#include "hpgl/output.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"
#include "printer/colour.h"
#include "printer/pcl.h"
#include "printer/raster_decode.h"
#include "printer/state.h"
#include "printer/trace_output.h"

void openRasterBlock();

namespace {

// The last row a picture counts (PrinterState::rasterRow is a short): rows
// past it, in every compression mode, are counted no further and not drawn.
const short kLastRasterRow = SHRT_MAX;

// Rows kept for the next row that repeats them: runs of one colour in
// dots from the row's left end; they become entities when a different row
// comes, or when the picture ends.
struct KeptRows {
    std::vector<Run> runs;
    long rows = 0;           // how many rows the kept runs stand for
    double x = 0, y = 0;     // page inches: left end and first row
    double dpi = 300;
};

// The picture being read.
struct RasterPicture {
    RowBytes data;             // the transfer's bytes as read from the file
    RowPlanes planes;          // the row's planes and their seed rows
    RasterColour colour;       // the colour model in force
    std::vector<Run> rowRuns;  // the row just composed
    KeptRows kept;
    // The page inches of the left end of raster rows: the cursor at raster
    // start (ESC*r1A) or the left edge of the page (ESC*r0A).
    bool atPageLeft = false;
};

RasterPicture raster;

// The anonymous block the picture's entities go into.  A picture is cut
// into bands of at most kBandEntities entities, each its own block and
// INSERT, in order: readers stop at a block's first 10,000 entities
// (GDAL by default) or import nothing of a large one (FreeCAD).  The first
// block is begun with the picture's first entity: a picture of which
// nothing is drawn leaves no block (and no INSERT) behind.
bool blockOpen = false;               // an anonymous raster block is being made
bool blockPending = false;            // a picture has begun, its block not yet
ads_point blockBase = {0, 0, 0};      // its base point, drawing units
long blockEntities = 0;               // entities made in the open block
constexpr long kBandEntities = 10000;

// Rows the drawing pass could not decode, said once a picture ends: the
// sequence that brought them and how many were lost.
struct LostRows {
    int mode = -1;          // the compression mode without a decoder
    bool configured = false; // the mode came from the raster configuration (ESC*g#W)
    long rows = 0;
};
LostRows lost;
bool configurationRefused = false;   // an ESC*g#W / ESC*v#W this pass was not read

void reportLostRows() {
    if (lost.rows > 0) {
        if (lost.configured)
            ads_printf("\nUnsupported raster compression mode %d of the raster configuration (ESC*g#W): "
                       "%ld rows lost\n", lost.mode, lost.rows);
        else
            ads_printf("\nUnsupported raster compression mode %d (ESC*b%dM): %ld rows lost\n", lost.mode,
                       lost.mode, lost.rows);
    }
    lost = LostRows();
}

// Counts a row the drawing pass cannot decode.
void loseRow(int mode, bool configured) {
    if (inLimitsPass()) return;
    if (lost.rows > 0 && (lost.mode != mode || lost.configured != configured)) reportLostRows();
    lost.mode = mode;
    lost.configured = configured;
    ++lost.rows;
}

// Dots per inch of the raster.
double rasterDpi() {
    return printerState.rasterResolution > 0 ? printerState.rasterResolution : 300.0;
}

// The seed rows start again, empty: at the start of a pass, of a picture,
// after skipped rows and when the colours change.
void restartSeeds() {
    for (auto &seed : raster.planes.seeds) seed.clear();
}

// A row starts again from its first plane, on fresh seed rows.
void startRows() {
    restartSeeds();
    raster.planes.read = 0;
}

// Counts one row of the picture; false for a row past the last one.
bool countRasterRow() {
    if (printerState.rasterRow >= kLastRasterRow) return false;
    ++printerState.rasterRow;
    return true;
}

// The kept rows become entities: one SOLID per run, as tall as the rows
// it stands for, so that the page's grey is its true area at any zoom.
void flushKeptRows() {
    KeptRows &kept = raster.kept;
    if (kept.rows <= 0 || kept.runs.empty()) {
        kept.rows = 0;
        kept.runs.clear();
        return;
    }
    if (blockPending && !tracingPicture()) {
        blockPending = false;
        openRasterBlock();
    }
    if (tracingPicture()) {   // traced at the picture's end (trace_output.cpp)
        TracedStrip strip{{}, kept.rows, kept.x, kept.y, kept.dpi};
        for (const Run &run : kept.runs) strip.runs.push_back({run.start, run.length, run.colour});
        keepTracedStrip(std::move(strip));
        kept.rows = 0;
        kept.runs.clear();
        return;
    }
    double cell = userScale / kept.dpi;   // one dot, drawing units
    ads_point origin = {kept.x, kept.y, 0};
    toDrawing(origin);
    double top = origin[Y] + cell / 2;
    double bottom = origin[Y] - (kept.rows - 1) * cell - cell / 2;
    for (const Run &run : kept.runs) {
        ads_point a = {origin[X] + run.start * cell, top, origin[Z]};
        ads_point b = {origin[X] + (run.start + run.length) * cell, bottom, origin[Z]};
        writeRun(a, b, 1, run.colour);
        if (!plotFile) break;
    }
    kept.rows = 0;
    kept.runs.clear();
}

// Draws (or, in the limits pass, measures) the row whose planes were read.
void finishRow() {
    double res = rowDpi(raster.colour, rasterDpi());
    PrinterState &ps = printerState;
    double x0 = raster.atPageLeft && ps.rasterActive ? 0.0 : ps.cursor[X];
    double y = ps.cursor[Y] + ps.rasterRow / rasterDpi();
    // Rows are clipped to the raster width in force, else to the page; rows
    // past the raster height or below the page hold nothing that prints.
    long dots = rowDots(raster.colour, raster.planes);
    long width = ps.rasterWidth > 0 ? (long)ps.rasterWidth * (long)res / (long)rasterDpi()
                                    : (long)std::floor((ps.pageWidth - x0) * res + 0.5);
    if (width < dots) dots = std::max(0L, width);
    if ((ps.rasterHeight > 0 && ps.rasterRow > ps.rasterHeight) || y > ps.pageHeight) dots = 0;
    std::vector<Run> &rowRuns = raster.rowRuns;
    composeRow(raster.colour, raster.planes, dots, rowRuns);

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
    KeptRows &kept = raster.kept;
    if (kept.rows > 0 && rowRuns == kept.runs && kept.x == x0 && kept.dpi == res &&
        std::fabs(kept.y + kept.rows / rasterDpi() - y) < 1e-9) {
        ++kept.rows;
        return;
    }
    flushKeptRows();
    if (rowRuns.empty()) return;
    kept.runs.swap(rowRuns);
    kept.rows = 1;
    kept.x = x0;
    kept.y = y;
    kept.dpi = res;
}

// Reads count bytes of row data into raster.data; false when the file
// cannot give them (the drawing pass reports it).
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
    raster.data.resize((size_t)count + 1);
    return count == 0 || readPlotBytes(raster.data.data(), count);
}

bool decodingRows() { return settings.rasterMode == 2 && pageSelected(); }

// The compression mode of plane k: the raster configuration's when it
// names one (PCL3GUI), else the one of ESC*b#M.
int planeMode(size_t k) {
    int configured = k < 8 ? raster.colour.planeMode[k] : -1;
    return configured >= 0 ? configured : printerState.compression;
}

// A plane of the row being read had no decoder.
int undecodedPlaneMode = -1;

// Decodes a plane's data into the next plane with that plane's seed (a
// mode without a decoder leaves the plane blank).
void decodePlane(long count) {
    RowPlanes &planes = raster.planes;
    size_t k = std::min(planes.read, planes.rows.size() - 1);
    if (!decodeRasterRow(planeMode(k), raster.data.data(), (size_t)count, planes.seeds[k], planes.rows[k]))
        undecodedPlaneMode = planeMode(k);
    planes.read = k + 1;
}

// The rows of a block of whole rows (adaptive compression), in plane 0:
// each is counted; blank ones are not drawn, and after them the kept rows
// become entities.  Rows past the raster height or the page are counted,
// not drawn.
bool blockRows(void *, long rows, bool blank) {
    for (long r = 0; r < rows && plotFile; ++r) {
        bool counted = countRasterRow();
        raster.planes.read = 1;
        if (blank || !counted) continue;
        finishRow();
    }
    if (blank) flushKeptRows();
    return plotFile != nullptr;
}

// The colours of the rows from here on.
void useColours(const RasterColour &model) {
    raster.colour = model;
    restartSeeds();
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

void resetRaster() {
    startRows();
    raster.kept.rows = 0;
    raster.kept.runs.clear();
    blockOpen = false;
    blockPending = false;
    blockEntities = 0;
    lost = LostRows();
    configurationRefused = false;
    undecodedPlaneMode = -1;
    raster.atPageLeft = false;
    useColours(monochromeColours());
    resetTracedPicture();
}

void setSimpleColour(int value) {
    flushKeptRows();
    RasterColour model = raster.colour;
    simpleColours(value, model);
    useColours(model);
}

void configureImageData(long count) {
    if (!readRowData(count)) return;
    RasterColour model;
    ColourConfig config = imageDataColours(raster.data.data(), count, model);
    if (config == COLOURS_IGNORED) return;
    flushKeptRows();
    if (config == COLOURS_TAKEN) useColours(model);
}

void configureRasterData(long count) {
    if (!readRowData(count)) return;
    RasterColour model;
    ColourConfig config = rasterDataColours(raster.data.data(), count, model);
    if (config != COLOURS_TAKEN && !inLimitsPass() && !configurationRefused) {
        configurationRefused = true;
        ads_printf("\nUnsupported raster configuration (ESC*g%ldW, format %d): rows keep the colours in "
                   "force\n", count, count > 0 ? (int)raster.data[0] : -1);
    }
    if (config == COLOURS_IGNORED) return;
    flushKeptRows();
    if (config == COLOURS_TAKEN) useColours(model);
}

void setColourComponent(int which, double value) {
    setPaletteComponent(raster.colour, which, value);
}

void assignColourIndex(int index) { assignPaletteIndex(raster.colour, index); }

// Begins an anonymous block of a picture's strips at blockBase.
bool beginBand() {
    blockEntities = 0;
    if (emitAnonymousBlock(blockBase) != RTNORM) {
        reportError("creating BLOCK");
        return false;
    }
    blockOpen = true;
    return true;
}

// Ends the open block and places it with its INSERT; false when the host
// refused it (it has said why).
bool endBand() {
    blockOpen = false;
    if (emitEndblk() != RTKWORD) {
        // A block is refused its end only when the host refused one of
        // its entities first (a spent budget), and has said why.
        countError();
        return false;
    }
    char name[134] = "";
    ads_getinput(name);
    // The rows were computed where they stand in the drawing, so the
    // block goes in at its own base point even when the cursor moved
    // during the picture (drivers skip blank rows with ESC*p+#Y).
    if (emitInsert(name, baseLayer.c_str(), blockBase) != RTNORM) {
        reportError("creating INSERT");
        return false;
    }
    return true;
}

void openRasterBlock() {
    clearProgressLine();
    ads_printf("  Processing Raster Data...");
    beginBand();
}

short beginRasterBlock() {
    flushKeptRows();
    printerState.rasterActive = 1;
    printerState.rasterRow = 0;
    startRows();
    if (settings.rasterMode != 2 || !pageSelected() || inLimitsPass()) return 1;
    // A second start before the end goes on with the block already begun.
    if (blockOpen || blockPending || tracingPicture()) return 1;
    ads_point_set(printerState.cursor, blockBase);
    toDrawing(blockBase);
    if (beginTracedPicture(blockBase)) return 1;
    blockPending = true;
    return 1;
}

void setRasterLeft(int startMode) {
    // ESC*r0A (and 2A) start rows at the page's left edge, 1A and 3A at the cursor.
    raster.atPageLeft = startMode == 0 || startMode == 2;
}

short endRasterBlock() {
    flushKeptRows();
    reportLostRows();
    if (!printerState.rasterActive) return 1;
    printerState.rasterActive = 0;
    if (tracingPicture()) {
        std::vector<TracedStrip> strips;
        if (endTracedPicture(strips, blockBase)) return 1;
        // Too large to trace: its strips, in their block as ever.
        blockPending = true;
        for (TracedStrip &strip : strips) {
            if (!plotFile) break;
            KeptRows &kept = raster.kept;
            for (const TracedRun &run : strip.runs) kept.runs.push_back({run.start, run.length, run.colour});
            kept.rows = strip.rows;
            kept.x = strip.x;
            kept.y = strip.y;
            kept.dpi = strip.dpi;
            flushKeptRows();
        }
    }
    blockPending = false;   // nothing of the picture was drawn: no block
    if (blockOpen) {
        clearProgressLine();
        ads_printf("  Creating Raster Block...");
        if (endBand()) clearProgressLine();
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
    // Any offset, 0 too, starts the seed rows again in every delta mode.
    if (rows < 0) return;
    if (rows > 0) {
        flushKeptRows();
        long row = printerState.rasterRow + rows;
        printerState.rasterRow = (short)std::min<long>(row, kLastRasterRow);
    }
    startRows();
}

void finishRasterPass() { reportLostRows(); }

short transferRasterPlane(long count) {
    if (count < 0) count = 0;
    if (!decodingRows()) {
        skipPlotData(count);
        return 1;
    }
    if (!readRowData(count)) return 0;
    if (rowDecoder(planeMode(raster.planes.read)).block) return 1;   // blocks hold whole rows
    decodePlane(count);
    return 1;
}

short transferRasterRow(long count) {
    if (count < 0) count = 0;
    RowPlanes &planes = raster.planes;
    bool decode = decodingRows();
    if (!decode) {
        countRasterRow();
        planes.read = 0;
        skipPlotData(count);
        return 1;
    }
    if (!readRowData(count)) {
        planes.read = 0;
        return 0;
    }
    const RowDecoder &decoder = rowDecoder(planeMode(planes.read));
    if (decoder.block) {
        planes.read = 0;
        decoder.block(raster.data.data(), (size_t)count, planes.seeds[0], planes.rows[0],
                      RowSink{nullptr, blockRows});
        planes.read = 0;
        return 1;
    }
    bool counted = countRasterRow();
    if (!decoder.plane) {
        // A mode without a decoder draws nothing of the row.
        loseRow(planeMode(planes.read), raster.colour.planeMode[std::min<size_t>(planes.read, 7)] >= 0);
        planes.read = 0;
        undecodedPlaneMode = -1;
        return 1;
    }
    decodePlane(count);
    if (undecodedPlaneMode >= 0) {   // a plane of it had none: the row is not drawn
        loseRow(undecodedPlaneMode, false);
        planes.read = 0;
        undecodedPlaneMode = -1;
        return 1;
    }
    // Planes a row leaves out are blank, or in the delta modes the same as
    // their seed rows (drivers send only the planes that change).
    size_t planeCount = std::min((size_t)raster.colour.planes, planes.rows.size());
    for (size_t k = planes.read; k < planeCount; ++k) {
        if (rowDecoder(planeMode(k)).fromSeed) planes.rows[k] = planes.seeds[k];
        else planes.rows[k].clear();
    }
    planes.read = std::max(planes.read, planeCount);
    if (counted) finishRow();
    planes.read = 0;
    return 1;
}

void writeRun(ads_point a, ads_point b, short solid, short colourNumber) {
    const char *layer = baseLayer.c_str();
    // A full band ends, and the picture goes on in the next one.
    if (blockOpen && blockEntities >= kBandEntities && (!endBand() || !beginBand())) return;
    if (blockOpen) ++blockEntities;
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
