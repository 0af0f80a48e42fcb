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

// Mode 10, PCL3GUI's replacement delta row of RGB pixels (three bytes
// each, the row holding the seed row's pixels; pixels past its end are
// white).  Each command byte says: bit 7, a run of one pixel (else literal
// pixels); bits 6-5, where the first pixel comes from (0 a new pixel in
// the data, 1 the pixel to its left, 2 the seed row's pixel above and to
// the right, 3 the last new pixel); bits 4-3, pixels left as the seed row
// has them (3: more in further bytes, 255 meaning more follow); bits 2-0,
// the run's length - 2 or the literal count - 1 (7: more in further bytes
// after the first pixel).  A new pixel is three bytes, the 24-bit colour
// shifted right by one, or with bit 7 set two bytes of signed 5-bit
// changes of red, green and blue from the pixel above.
void decodeRgbDeltaRow(const unsigned char *data, size_t count, RowBytes &row) {
    const size_t kMaxPixels = kMaxRowBytes / 3;
    size_t at = 0;   // pixel
    size_t i = 0;
    unsigned char cached[3] = {255, 255, 255};
    auto pixelAt = [&](size_t x, unsigned char out[3]) {
        for (int k = 0; k < 3; ++k) out[k] = x * 3 + 3 <= row.size() ? row[x * 3 + (size_t)k] : 255;
    };
    auto put = [&](size_t x, const unsigned char px[3]) {
        if (x >= kMaxPixels) return;
        if (row.size() < x * 3 + 3) row.resize(x * 3 + 3, 255);
        for (int k = 0; k < 3; ++k) row[x * 3 + (size_t)k] = px[k];
    };
    // A new pixel at x from the data; false when the data ends first.
    auto newPixel = [&](size_t x, unsigned char out[3]) {
        if (i >= count) return false;
        if (data[i] & 0x80) {
            if (i + 2 > count) return false;
            unsigned v = ((unsigned)data[i] << 8) | data[i + 1];
            i += 2;
            unsigned char above[3];
            pixelAt(x, above);
            for (int k = 0; k < 3; ++k) {
                int d = (int)((v >> (10 - 5 * k)) & 31);
                if (d >= 16) d -= 32;
                out[k] = (unsigned char)((above[k] + d) & 255);
            }
        } else {
            if (i + 3 > count) return false;
            unsigned long v = (((unsigned long)data[i] << 16) | ((unsigned long)data[i + 1] << 8) | data[i + 2]) << 1;
            i += 3;
            out[0] = (unsigned char)(v >> 16);
            out[1] = (unsigned char)(v >> 8);
            out[2] = (unsigned char)(v | ((v >> 7) & 1));   // blue's lowest bit is not sent
        }
        std::copy(out, out + 3, cached);
        return true;
    };
    while (i < count) {
        unsigned char command = data[i++];
        bool run = (command & 0x80) != 0;
        int source = (command >> 5) & 3;
        at += extendedCount((command >> 3) & 3, 3, data, count, i);
        if (at >= kMaxPixels) break;
        unsigned char first[3];
        if (source == 0) {
            if (!newPixel(at, first)) break;
        } else if (source == 1) {
            if (at > 0) pixelAt(at - 1, first);
            else first[0] = first[1] = first[2] = 255;
        } else if (source == 2) {
            pixelAt(at + 1, first);
        } else {
            std::copy(cached, cached + 3, first);
        }
        size_t n = extendedCount(command & 7, 7, data, count, i) + (run ? 2 : 1);
        n = std::min(n, kMaxPixels - at);
        put(at++, first);
        for (size_t k = 1; k < n; ++k, ++at) {
            unsigned char px[3];
            if (run) std::copy(first, first + 3, px);
            else if (!newPixel(at, px)) return;
            put(at, px);
        }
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
    /* 10 */ {"RGB replacement delta row", decodeRgbDeltaRow, nullptr, true},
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
