/*
 * raster_decode.cpp - the raster row decoders, one function for each
 * compression mode, and the table of modes that dispatches to them
 * (raster_decode.h).  Each decoder reads only the count bytes it is given
 * and never makes a row longer than kMaxRowBytes, whatever the counts in
 * the data claim.
 */
#include "printer/raster_decode.h"

#include <algorithm>

namespace {

void appendBytes(RowBytes &row, const unsigned char *from, size_t n) {
    n = std::min(n, kMaxRowBytes - std::min(kMaxRowBytes, row.size()));
    row.insert(row.end(), from, from + n);
}

void appendRepeated(RowBytes &row, unsigned char byte, size_t n) {
    n = std::min(n, kMaxRowBytes - std::min(kMaxRowBytes, row.size()));
    row.insert(row.end(), n, byte);
}

// Mode 0: the bytes as they stand.
void decodeUnencoded(const unsigned char *data, size_t count, RowBytes &row) {
    appendBytes(row, data, count);
}

// Mode 1: pairs of (count - 1, byte).
void decodeRunLength(const unsigned char *data, size_t count, RowBytes &row) {
    for (size_t i = 0; i + 1 < count; i += 2) appendRepeated(row, data[i + 1], data[i] + 1u);
}

// Mode 2, TIFF PackBits: 0..127 takes that many + 1 literal bytes, -1..-127
// repeats the next byte 1 - n times, -128 is nothing.
void decodePackBits(const unsigned char *data, size_t count, RowBytes &row) {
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
}

// Mode 3, delta row: replacements of 1..8 bytes at offsets counted from
// the end of the previous replacement, applied to the seed row.
void decodeDeltaRow(const unsigned char *data, size_t count, RowBytes &row) {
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

// Mode 5, adaptive: one block of commands, each a mode and a 16-bit byte
// count, making rows of modes 0 to 3, blank rows (4) or copies of the row
// before (5).  A command of another number ends the block.
void decodeAdaptiveBlock(const unsigned char *data, size_t count, RowBytes &seed, RowBytes &row,
                         const RowSink &out) {
    size_t i = 0;
    while (i + 3 <= count) {
        int command = data[i];
        size_t n = ((size_t)data[i + 1] << 8) | data[i + 2];
        i += 3;
        long rows = 1;
        bool blank = false;
        if (command <= 3) {
            n = std::min(n, count - i);
            decodeRasterRow(command, data + i, n, seed, row);
            i += n;
        } else if (command == 4) {
            seed.clear();
            row.clear();
            rows = (long)n;
            blank = true;
        } else if (command == 5) {
            row = seed;
            rows = (long)n;
        } else {
            break;
        }
        if (!out.rows(out.context, rows, blank)) break;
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

// Mode 9, replacement delta row: each command replaces bytes of the seed
// row at an offset from the end of the previous replacement, either with
// literal bytes (bit 7 clear: offset in bits 6-3, count - 1 in bits 2-0)
// or with one byte repeated (bit 7 set: offset in bits 6-5, count - 2 in
// bits 4-0).
void decodeReplacementDeltaRow(const unsigned char *data, size_t count, RowBytes &row) {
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

// The compression modes, indexed by mode number: the only list of them.
const RowDecoder kRowDecoders[] = {
    /* 0 */ {"unencoded", decodeUnencoded, nullptr, false},
    /* 1 */ {"run-length", decodeRunLength, nullptr, false},
    /* 2 */ {"TIFF PackBits", decodePackBits, nullptr, false},
    /* 3 */ {"delta row", decodeDeltaRow, nullptr, true},
    /* 4 */ {},
    /* 5 */ {"adaptive", nullptr, decodeAdaptiveBlock, false},
    /* 6 */ {},
    /* 7 */ {},
    /* 8 */ {},
    /* 9 */ {"replacement delta row", decodeReplacementDeltaRow, nullptr, true},
};

const RowDecoder kNoDecoder = {};

} // namespace

const RowDecoder &rowDecoder(int mode) {
    const int modes = (int)(sizeof kRowDecoders / sizeof kRowDecoders[0]);
    return mode >= 0 && mode < modes ? kRowDecoders[mode] : kNoDecoder;
}

bool decodeRasterRow(int mode, const unsigned char *data, size_t count, RowBytes &seed,
                     RowBytes &row) {
    const RowDecoder &decoder = rowDecoder(mode);
    if (!decoder.plane) {
        row.clear();
        return false;
    }
    if (decoder.fromSeed) row = seed;
    else row.clear();
    decoder.plane(data, count, row);
    seed = row;
    return true;
}
