// The plot file's one input: its window and its stream of bytes agree
// with the file wherever the window's blocks end, and the two readers
// hand it to each other at any byte.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "hpgl/input.h"
#include "tests/harness/hpgl_harness.h"

namespace {

// Bytes that repeat only after much more than a block.
std::string pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = (char)((i * 7 + i / 251) & 0xff);
    return s;
}

} // namespace

TEST(PlotInput, ReadsSeeksAndEndsAsTheFileIs) {
    const size_t block = PlotInput::BLOCK_SIZE;
    const std::string content = pattern(2 * block + 1234);
    std::string path = hpgltest::writeTemp(content, "input.bin");
    PlotInput in;
    ASSERT_TRUE(in.open(path.c_str()));
    EXPECT_EQ(in.size(), (long long)content.size());

    // Byte by byte to the end, then runs of every size that ends across a
    // block: the file's bytes at the offsets tell says.
    std::string got;
    for (int c; (c = in.get()) != EOF;) got.push_back((char)c);
    EXPECT_TRUE(got == content);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(in.tell(), (long long)content.size());
    for (size_t run : {size_t(1), size_t(4095), block - 1, block + 1, 3 * block}) {
        in.rewind();
        std::vector<unsigned char> buf(run);
        for (long long at = 0; at < (long long)content.size();) {
            size_t n = in.read(buf.data(), run);
            size_t want = std::min(run, content.size() - (size_t)at);
            ASSERT_EQ(n, want) << run << " at " << at;
            ASSERT_EQ(std::string(buf.begin(), buf.begin() + (long)n), content.substr((size_t)at, n)) << run;
            at += (long long)n;
            ASSERT_EQ(in.tell(), at);
        }
        EXPECT_EQ(in.read(buf.data(), 1), 0u);
    }

    // Seeks inside the window, before it, beyond it and past the end; a
    // byte got and put back is got again.
    struct Seek {
        long long to;
        int want;   // the byte there, or EOF
    } seeks[] = {
        {10, (unsigned char)content[10]},
        {(long long)block + 5, (unsigned char)content[block + 5]},
        {3, (unsigned char)content[3]},
        {(long long)content.size() - 1, (unsigned char)content.back()},
        {(long long)content.size(), EOF},
        {(long long)content.size() + 100, EOF},
    };
    for (const Seek &s : seeks) {
        in.seek(s.to);
        EXPECT_EQ(in.tell(), s.to);
        int c = in.get();
        EXPECT_EQ(c, s.want) << s.to;
        if (c == EOF) continue;
        in.unget();
        EXPECT_EQ(in.get(), c) << s.to;
        in.skip(block);
        EXPECT_EQ(in.tell(), s.to + 1 + (long long)block);
    }

    // A limit stops the reads at its offset, and lifting it goes on.
    in.rewind();
    in.limit(1000);
    std::vector<unsigned char> buf(2000);
    EXPECT_EQ(in.read(buf.data(), 2000), 1000u);
    EXPECT_TRUE(in.atEnd());
    in.limit(PlotInput::UNBOUNDED);
    EXPECT_EQ(in.get(), (unsigned char)content[1000]);
    in.close();
    EXPECT_EQ(in.get(), EOF);
    std::remove(path.c_str());

    // A folder opens but cannot be read: the reads end with its error.
    ASSERT_TRUE(in.open(::testing::TempDir().c_str()));
    EXPECT_EQ(in.get(), EOF);
    EXPECT_EQ(in.error(), EISDIR);
    in.rewind();
    EXPECT_EQ(in.error(), 0);
}

TEST(PlotInput, TheReadersHandTheFileOverAtAnyByteOfABlock) {
    // A switch to PCL text and back, placed so that the first block ends
    // at each of its bytes in turn, reads as it does away from the end.
    const std::string pcl = "\x1b%0AHi\x1b%0B";
    const std::string tail = "PU0,0;PD100,100;";
    std::string far = "IN;SP1;PU0,0;" + pcl + tail;
    std::string want = hpgltest::convert(far, hpgltest::plotterUnits("0,100"));
    ASSERT_NE(want.find("\"Hi\""), std::string::npos) << want;
    ASSERT_NE(want.find("LINE PEN_1"), std::string::npos) << want;
    for (size_t cut = 0; cut <= pcl.size(); ++cut) {
        std::string s = "IN;SP1;PU0,0;";
        s.resize(PlotInput::BLOCK_SIZE - cut, ';');   // empty statements
        s += pcl + tail;
        EXPECT_EQ(hpgltest::convert(s, hpgltest::plotterUnits("0,100")), want) << "the block ends " << cut
                                                                                << " bytes into the switch";
    }
}
