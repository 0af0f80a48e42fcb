/*
 * resbuf_nodes_test.cpp - the free list of resbuf nodes as the sanitizer
 * builds run it: under AddressSanitizer a node given back with ads_relrb,
 * and the bytes of a node's inline text behind its zero, are poisoned, so
 * that a list used after it was freed, freed twice, or read past its
 * string's end is reported.  Without AddressSanitizer (or with every node
 * a malloc of its own) there is nothing to see, and the test says so.
 */
#include <gtest/gtest.h>

#include "host/ads.h"

#if defined(__SANITIZE_ADDRESS__)
#define NODES_POISONED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NODES_POISONED 1
#endif
#endif

namespace {

// Reads where the compiler cannot leave the read out.
[[maybe_unused]] char readByte(const volatile char *p) { return *p; }
[[maybe_unused]] short readType(const volatile resbuf *rb) { return rb->restype; }

TEST(ResbufNodes, MisuseOfAFreedNodeOrItsTextIsReported) {
#if !defined(NODES_POISONED) || defined(MERAVI_PLAIN_NODES)
    GTEST_SKIP() << "needs AddressSanitizer and the free list";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char *what;
        void (*misuse)();
    };
    const Case cases[] = {
        {"a node read after ads_relrb",
         [] {
             resbuf *rb = ads_buildlist(RTDXF0, "LINE", 8, "PEN_1", RTNONE);
             ads_relrb(rb);
             readType(rb->rbnext);
         }},
        {"a list freed twice",
         [] {
             resbuf *rb = ads_buildlist(RTDXF0, "LINE", RTNONE);
             ads_relrb(rb);
             ads_relrb(rb);
         }},
        {"inline text read past its zero",
         [] {
             resbuf *rb = ads_buildlist(RTSTR, "ab", RTNONE);
             readByte(rb->resval.rstring + 3);
             ads_relrb(rb);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DEATH(c.misuse(), "use-after-poison");
    }
    // What is the list's own stays readable: the text and its zero.
    resbuf *rb = ads_buildlist(RTSTR, "ab", 8, "x23456789012345678901234", RTNONE);
    EXPECT_EQ(readByte(rb->resval.rstring + 2), '\0');
    EXPECT_EQ(readByte(rb->rbnext->resval.rstring + 24), '\0');   // too long for the node: a malloc
    ads_relrb(rb);
#endif
}

} // namespace
