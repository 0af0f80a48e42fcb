/*
 * raster_decode.h - the decoders of PCL raster rows (raster_decode.cpp),
 * one for each compression mode (ESC*b#M), and the cutting of a decoded
 * row into runs of set dots.  Pure functions over bytes: raster.cpp hands
 * them the data read from the file and the seed rows it keeps; the tests
 * call them directly.
 *
 * rowDecoder(mode) looks a mode up in the one table of modes: which modes
 * are read, how, and what a plane a row leaves out stands for are all
 * answered by its row, nowhere else.  A new mode is one function and one
 * row of the table.
 */
#ifndef MERAVI_PRINTER_RASTER_DECODE_H
#define MERAVI_PRINTER_RASTER_DECODE_H

#include <cstddef>
#include <vector>

typedef std::vector<unsigned char> RowBytes;

// Longest decoded row kept, in bytes (over 500 inches at 1200 dpi):
// bounds the row buffer whatever a row's counts claim.
const size_t kMaxRowBytes = 1u << 16;

// Receives the rows a block of whole rows makes (adaptive compression):
// rows(context, n, blank) once for each command of the block, n rows that
// are the decoder's row (blank: empty rows, the row is cleared).  Returns
// false to stop the block there.
struct RowSink {
    void *context;
    bool (*rows)(void *context, long n, bool blank);
};

// How the rows of one compression mode are decoded.
struct RowDecoder {
    const char *name;   // nullptr: a mode without a decoder; its rows draw nothing
    // One plane's data into row, which comes empty, or holding the seed
    // row (the plane's previous row) when fromSeed.
    void (*plane)(const unsigned char *data, size_t count, RowBytes &row);
    // Or a transfer of whole rows of one plane (ESC*b#W only): seed and
    // row are the plane's, each row made is handed to out.
    void (*block)(const unsigned char *data, size_t count, RowBytes &seed, RowBytes &row,
                  const RowSink &out);
    // The rows are changes to the seed row: a plane a row leaves out is
    // its seed row again, not a blank one.
    bool fromSeed;
};

// The row of a compression mode; a mode outside the table has the empty
// row (no decoder).
const RowDecoder &rowDecoder(int mode);

// Decodes one plane's row of the given compression mode into row, using
// and updating seed (the previous row of the plane).  Returns false, with
// row left empty and seed as it was, for a mode without a plane decoder
// (modes outside the table, and adaptive blocks, which hold whole rows).
bool decodeRasterRow(int mode, const unsigned char *data, size_t count, RowBytes &seed,
                     RowBytes &row);

// Calls out(firstDot, dotCount) for each run of set dots of a row, most
// significant bit first; zero bytes are passed over in one step.
template <class Out>
void forEachDotRun(const unsigned char *bytes, size_t count, Out out) {
    long runStart = -1;
    long dot = 0;
    for (size_t i = 0; i < count; ++i, dot += 8) {
        unsigned char b = bytes[i];
        if (b == 0) {
            if (runStart >= 0) {
                out(runStart, dot - runStart);
                runStart = -1;
            }
            continue;
        }
        if (b == 0xFF) {
            if (runStart < 0) runStart = dot;
            continue;
        }
        for (int bit = 0; bit < 8; ++bit) {
            if (b & (0x80 >> bit)) {
                if (runStart < 0) runStart = dot + bit;
            } else if (runStart >= 0) {
                out(runStart, dot + bit - runStart);
                runStart = -1;
            }
        }
    }
    if (runStart >= 0) out(runStart, dot - runStart);
}

#endif
