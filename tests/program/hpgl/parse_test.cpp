// Parameter readers, the skip routines and the instruction table.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hpgl/interp.h"
#include "hpgl/parse.h"
#include "hpgl/reader.h"
#include "platform/session/session.h"
#include "tests/harness/hpgl_harness.h"

namespace {

// A writable statement for the readers.
struct Text {
    // Holds a private copy with its own terminating zero. Pointers from p() are good only while
    // this object lives.
    std::vector<char> buf;
    explicit Text(const std::string &s) : buf(s.begin(), s.end()) { buf.push_back('\0'); }
    char *p() { return buf.data(); }
};

}  // namespace

// Walks the table up to its null mnemonic. The strict order also rules out duplicates, so each
// name has one index for findInstruction to return.
TEST(HpglTable, HoldsItsMnemonicsSortedAndFindsEach) {
    std::vector<std::string> names;
    for (int i = 0; instructionTable[i].mnemonic; ++i) names.push_back(instructionTable[i].mnemonic);
    ASSERT_GE(names.size(), 73u);   // the 72 of the first release, IR and UL at least
    for (size_t i = 1; i < names.size(); ++i) EXPECT_LT(names[i - 1], names[i]) << names[i];
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(findInstruction(names[i].c_str()), (short)i) << names[i];
        EXPECT_NE(instructionTable[i].handler, nullptr) << names[i];
    }
    // A lookup needs the exact upper-case name: the prefix "A" and the lower-case "pa" both give
    // -1, so callers must fold case first.
    for (const char *missing : {"AB", "ZZ", "A", "", "pa", "00"})
        EXPECT_EQ(findInstruction(missing), -1) << missing;
}

TEST(HpglReaders, PointSyntaxVariantsReadTheSamePair) {
    hpgltest::startEmpty();
    for (const char *text : {"10,20", "10 20", "10 ,\t20", " ,10,,20", "+10,20.0"}) {
        Text t(text);
        char *p = t.p();
        // The nines show that readPoint writes all three coordinates, with z set to 0 for a pair.
        ads_point pt = {9, 9, 9};
        ASSERT_EQ(readPoint(p, pt), 1) << text;
        EXPECT_EQ(pt[X], 10) << text;
        EXPECT_EQ(pt[Y], 20) << text;
        EXPECT_EQ(pt[Z], 0) << text;
        EXPECT_EQ(*p, '\0') << text;
    }
}

// The integer reader drops the fraction and keeps the low 16 bits: 70000 - 65536 = 4464, and
// 123456 - 131072 = -7616. An exponent is not part of a number, so "1.5e3" reads as 1.5 and leaves
// "e3". Malformed text such as "+-3" is consumed whole, yields 0 and still counts as read.
TEST(HpglReaders, NumbersConvertAsAtolAndAtof) {
    hpgltest::startEmpty();
    struct Case {
        const char *text;
        short asInt;
        double asReal;
        const char *rest;   // what stays unread
    } cases[] = {
        {"3.9", 3, 3.9, ""},
        {"70000", 4464, 70000, ""},
        {"-1", -1, -1, ""},
        {"1.5e3", 1, 1.5, "e3"},
        {"-.5,", 0, -0.5, ""},
        {".", 0, 0, ""},
        {"+-3", 0, 0, ""},
        {"\"7", 0, 0, ""},
        {"12PA", 12, 12, "PA"},
        {"0.1234567890123456789", 0, 0.1234567890123456789, ""},
        {"123456.75", -7616, 123456.75, ""},
    };
    for (const Case &c : cases) {
        // Each reader advances the pointer it is given, so both need their own copy of the text.
        Text a(c.text), b(c.text);
        char *pa = a.p(), *pb = b.p();
        short i = 99;
        double r = 99;
        ASSERT_EQ(readInt(pa, i), 1) << c.text;
        ASSERT_EQ(readReal(pb, r), 1) << c.text;
        EXPECT_EQ(i, c.asInt) << c.text;
        EXPECT_EQ(r, c.asReal) << c.text;
        EXPECT_STREQ(pb, c.rest) << c.text;
    }
    // No number: nothing stored, nothing consumed but separators.
    Text t(" ,PA");
    // Separators are skipped before the reader finds that no number follows, so a failed read
    // still moves the pointer to "PA".
    char *p = t.p();
    short i = 7;
    EXPECT_EQ(readInt(p, i), 0);
    EXPECT_EQ(i, 7);
    EXPECT_STREQ(p, "PA");
}

TEST(HpglReaders, DecimalFastPathAgreesWithStrtod) {
    unsigned seed = 12345;
    for (int n = 0; n < 20000; ++n) {
        // A fixed seed and unsigned wraparound give the same 20000 texts on each run.
        seed = seed * 1103515245u + 12345u;
        char text[64];
        int frac = (seed >> 8) % 8;
        long whole = (long)((seed >> 4) % 2000000) - 1000000;
        seed = seed * 1103515245u + 12345u;
        // The width is only a minimum: up to eight digits can follow the point even when frac is
        // 1. With at most seven before it, a text has no more than 15 digits.
        std::snprintf(text, sizeof text, "%ld.%0*u", whole, frac ? frac : 1, (seed >> 3) % 100000000u);
        EXPECT_EQ(numberTextValue(text), std::strtod(text, nullptr)) << text;
    }
}

TEST(HpglReaders, LongNumberTextFillsTheBufferOnce) {
    hpgltest::startEmpty();
    std::string digits(600, '1');
    Text t(digits);
    char *p = t.p();
    const char *text = ParseStr(p, numberChars);
    ASSERT_NE(text, nullptr);
    // 511 characters and the terminating zero fill 512 bytes; the other 600 - 511 = 89 digits stay
    // unread.
    EXPECT_EQ(std::strlen(text), 511u);
    EXPECT_EQ(std::strlen(p), 89u);
    const std::string &out = platform::transcript();
    // Equal first and last positions mean one report at most; the next check is needed because
    // both searches also agree when there is none.
    EXPECT_EQ(out.find("\nParseStr - buffer full"), out.rfind("\nParseStr - buffer full"));
    EXPECT_NE(out.find("\nParseStr - buffer full"), std::string::npos);
}

TEST(HpglReaders, BlankAndCharacterTests) {
    EXPECT_EQ(isBlank(nullptr), 1);
    EXPECT_EQ(isBlank(""), 1);
    EXPECT_EQ(isBlank("\x01\x1a\x80\xff"), 1);
    // Escape is the exception among these control bytes: it must not pass as blank, since it hands
    // the input over to the printer reader.
    EXPECT_EQ(isBlank("\x1b"), 0);
    EXPECT_EQ(isBlank("  a"), 0);
    Text t("x");
    char *p = t.p();
    char c = 0;
    EXPECT_EQ(readParamChar(p, c), 1);
    EXPECT_EQ(c, 'x');
    EXPECT_EQ(readParamChar(p, c), 0);
}

TEST(HpglReaders, DupParmStopsAtLettersAndQuotesAndReportsOverflow) {
    hpgltest::startEmpty();
    Text t("1, 2.5 -3PA\"");
    // DupParm takes its input from the global parsePtr and leaves it on the first character it did
    // not copy, here the P of the next instruction.
    parsePtr = t.p();
    EXPECT_STREQ(DupParm(), "1, 2.5 -3");
    EXPECT_STREQ(parsePtr, "PA\"");
    std::string many(700, '5');
    Text big(many + "X");
    parsePtr = big.p();
    EXPECT_EQ(std::strlen(DupParm()), 511u);
    // What is left is 189 digits and the X, 190 characters: overflow cuts the copy short without
    // skipping the rest.
    EXPECT_EQ(std::strlen(parsePtr), 700u - 511u + 1u);
    EXPECT_NE(platform::transcript().find("\nBuffer overflow in DupParm"), std::string::npos);
}
