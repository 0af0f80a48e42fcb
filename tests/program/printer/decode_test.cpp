/*
 * decode_test.cpp - raster row decoding (unencoded, run-length, TIFF
 * PackBits, delta row and replacement delta row against the seed row),
 * the table of modes, and the cutting of a decoded row into runs of set
 * dots.  Pure functions, no host.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "printer/raster_decode.h"

namespace {

typedef std::vector<unsigned char> Bytes;

Bytes decode(int mode, const Bytes &data, Bytes &seed) {
    Bytes row;
    EXPECT_TRUE(decodeRasterRow(mode, data.data(), data.size(), seed, row));
    return row;
}

Bytes decode(int mode, const Bytes &data) {
    Bytes seed;
    return decode(mode, data, seed);
}

std::string runs(const Bytes &row) {
    std::string out;
    forEachDotRun(row.data(), row.size(), [&](long start, long n) {
        out += (out.empty() ? "" : " ") + std::to_string(start) + "+" + std::to_string(n);
    });
    return out;
}

} // namespace

TEST(PrinterDecode, CompressionModes) {
    EXPECT_EQ(decode(0, {0xF0, 0x0F}), (Bytes{0xF0, 0x0F}));
    // Run-length: (count - 1, byte) pairs; a stray last byte is dropped.
    EXPECT_EQ(decode(1, {2, 0xAA, 0, 0x01, 7}), (Bytes{0xAA, 0xAA, 0xAA, 0x01}));
    EXPECT_EQ(decode(1, {255, 0xFF}).size(), 256u);
    // PackBits: FE AA repeats AA three times, 80 is skipped, 02 takes three
    // literal bytes.
    EXPECT_EQ(decode(2, {0xFE, 0xAA, 0x80, 0x02, 1, 2, 3}), (Bytes{0xAA, 0xAA, 0xAA, 1, 2, 3}));
    // A literal count running past the data takes what is there; a repeat
    // without its byte ends the row.
    EXPECT_EQ(decode(2, {0x05, 9, 8}), (Bytes{9, 8}));
    EXPECT_EQ(decode(2, {0x00, 7, 0xFD}), (Bytes{7}));
    // Modes without a plane decoder: 4, adaptive (its blocks hold whole
    // rows) and numbers outside the table.
    Bytes none;
    for (int mode : {4, 5, -1, 1000}) {
        EXPECT_FALSE(decodeRasterRow(mode, nullptr, 0, none, none)) << mode;
        EXPECT_EQ(rowDecoder(mode).plane, nullptr) << mode;
    }
    EXPECT_NE(rowDecoder(5).block, nullptr);
}

TEST(PrinterDecode, DeltaRowsChangeTheSeedRow) {
    Bytes seed;
    decode(2, {0x03, 1, 2, 3, 4}, seed);   // a PackBits row is the seed
    EXPECT_EQ(seed, (Bytes{1, 2, 3, 4}));
    // Command 0x21: two bytes at offset 1.
    EXPECT_EQ(decode(3, {0x21, 9, 9}, seed), (Bytes{1, 9, 9, 4}));
    // Command 0x01: one byte, one past the end of the last replacement.
    EXPECT_EQ(decode(3, {0x00, 7, 0x01, 8}, seed), (Bytes{7, 9, 8, 4}));
    // An empty delta row repeats the seed row.
    EXPECT_EQ(decode(3, {}, seed), (Bytes{7, 9, 8, 4}));
    // Offset 31 continues in the next bytes (255 means more follow);
    // replacements past the row's end lengthen it.
    Bytes far = decode(3, {0x1F, 255, 0, 0x55}, seed);
    ASSERT_EQ(far.size(), 287u);
    EXPECT_EQ(far[286], 0x55);
    EXPECT_EQ(far[10], 0);
    // Unencoded rows replace the seed row.
    decode(0, {0xFF}, seed);
    EXPECT_EQ(decode(3, {0x00, 0x0F}, seed), (Bytes{0x0F}));
}

TEST(PrinterDecode, HugeCountsStayWithinTheRowLimit) {
    Bytes data;
    for (int i = 0; i < 20000; ++i) {
        data.push_back(0x81);   // repeat 128 times
        data.push_back(0xFF);
    }
    Bytes row = decode(2, data);
    EXPECT_EQ(row.size(), 65536u);
    // A delta offset far past the limit is dropped.
    Bytes far = {0x1F};
    for (int i = 0; i < 300; ++i) far.push_back(255);
    far.push_back(1);
    far.push_back(0x77);
    Bytes seed;
    Bytes delta = decode(3, far, seed);
    EXPECT_LE(delta.size(), 65536u);
}

TEST(PrinterDecode, RunsOfSetDots) {
    struct Case {
        Bytes row;
        const char *expected;
    } cases[] = {
        {{0xF0, 0x0F}, "0+4 12+4"},          // two runs, 8 dots apart
        {{0xFF, 0x00}, "0+8"},               // ends at the byte boundary
        {{0xFF, 0xFF, 0x80}, "0+17"},        // one run over whole bytes
        {{0x80, 0x01}, "0+1 15+1"},
        {{0xAA}, "0+1 2+1 4+1 6+1"},
        {{0x00, 0x00, 0x01, 0x80}, "23+2"},  // across a byte boundary
        {{0x00, 0x00}, ""},
    };
    for (const Case &c : cases) EXPECT_EQ(runs(c.row), c.expected);
    EXPECT_EQ(runs(Bytes(256, 0xFF)), "0+2048");
}

TEST(PrinterDecode, ReplacementDeltaRows) {
    Bytes seed = {1, 2, 3, 4};
    // Literal: offset in bits 6-3, count - 1 in bits 2-0.
    EXPECT_EQ(decode(9, {0x09, 9, 9}, seed), (Bytes{1, 9, 9, 4}));
    // Repeated: bit 7, offset in bits 6-5, count - 2 in bits 4-0.
    EXPECT_EQ(decode(9, {0x81, 7}, seed), (Bytes{7, 7, 7, 4}));
    // An offset field of 15 goes on in the next byte; the row lengthens.
    Bytes far = decode(9, {0x78, 2, 0x55}, seed);
    ASSERT_EQ(far.size(), 18u);
    EXPECT_EQ(far[17], 0x55);
    // A count field of 7 goes on too: 7 + 1 + 1 literal bytes.
    Bytes nine = decode(9, {0x07, 1, 1, 2, 3, 4, 5, 6, 7, 8, 9}, seed);
    EXPECT_EQ(nine, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0x55}));
    // An empty row repeats the seed; a command cut short takes what is there.
    EXPECT_EQ(decode(9, {}, seed), nine);
    EXPECT_EQ(decode(9, {0x02, 0xAA}, seed)[0], 0xAA);
}

// Mode 10: RGB pixels of three bytes against the seed row's pixels.  A
// new pixel is the colour shifted right by one (blue's lowest bit comes
// back as its highest), or two bytes of 5-bit changes from the pixel above.
TEST(PrinterDecode, RgbDeltaRowsOfPixels) {
    const Bytes red = {0x7F, 0x80, 0x00};         // 255, 0, 0
    const Bytes grey = {0x3F, 0xBF, 0xBF};        // 127, 127, 127
    auto pixels = [](std::initializer_list<std::initializer_list<int>> ps) {
        Bytes out;
        for (auto p : ps)
            for (int v : p) out.push_back((unsigned char)v);
        return out;
    };
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes &b : parts) out.insert(out.end(), b.begin(), b.end());
        return out;
    };
    const Bytes greySeed = pixels({{127, 127, 127}, {127, 127, 127}, {127, 127, 127}});
    struct Case {
        const char *what;
        Bytes seed, data, want;
    } cases[] = {
        // Run (bit 7) of a new pixel, offset 1, 2 + 1 long.
        {"a run after an offset", {}, cat({{0x89}, red}),
         pixels({{255, 255, 255}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}})},
        // Literal (bit 7 clear) of two new pixels.
        {"literal pixels", {}, cat({{0x01}, red, grey}), pixels({{255, 0, 0}, {127, 127, 126}})},
        // The first pixel from the left (source 1), from above and to the
        // right (2), from the last new one (3); offsets keep the seed.
        {"a pixel from the left", greySeed, cat({{0x00}, red, {0xA0}}),
         pixels({{255, 0, 0}, {255, 0, 0}, {255, 0, 0}})},
        {"a pixel from the seed row's right", pixels({{1, 2, 3}, {4, 5, 6}}), {0x40},
         pixels({{4, 5, 6}, {4, 5, 6}})},
        {"the last new pixel", greySeed, cat({{0x00}, red, {0x68}}),
         pixels({{255, 0, 0}, {127, 127, 127}, {255, 0, 0}})},
        // Two bytes with bit 7 set: red +1, green -1, blue +15 from above.
        {"a change of the pixel above", greySeed, {0x00, 0x87, 0xEF},
         pixels({{128, 126, 142}, {127, 127, 127}, {127, 127, 127}})},
        // Offset 3 and count 7 go on in further bytes: offset 3 + 2, count 7 + 1 + 2.
        {"counts in further bytes", {}, cat({{0x9F, 2}, red, {1}}),
         cat({Bytes(15, 255), Bytes(), pixels({{255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0},
                                              {255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}, {255, 0, 0}})})},
        // Data cut short ends the row where it stops; an empty row is the seed.
        {"a pixel cut short", {}, {0x01, 0x7F, 0x80}, {}},
        {"no data", greySeed, {}, greySeed},
    };
    for (const Case &c : cases) {
        Bytes seed = c.seed;
        EXPECT_EQ(decode(10, c.data, seed), c.want) << c.what;
        EXPECT_EQ(seed, c.want) << c.what;
    }
    EXPECT_TRUE(rowDecoder(10).fromSeed);
}
