/*
 * groups_test.cpp - the group writer's way to the file: the bytes on disk
 * are the bytes made in memory whether direct writes are taken, refused
 * when asked for, or refused at the first write; a failed write is an
 * error.  The file system is played through the replaceable outSystem.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "platform/dxf/groups.h"
#include "tests/harness/files.h"

using namespace platform::dxf;

namespace {

// What the played file system saw and does.
struct Played {
    enum Refuse { None, WhenAsked, AtWrite } refuse = None;
    int64_t fullAfter = -1;   // ENOSPC once this many bytes are written (-1: never)
    bool directNow = false;
    int64_t written = 0;
    int directWrites = 0;
    bool misaligned = false;   // a direct write not of whole blocks at an aligned place
    bool writesAfterRefusal = false;
    bool refused = false;
};
Played played;

ssize_t playedWrite(int fd, const void *p, size_t n) {
    if (played.directNow) {
        if (played.refuse == Played::AtWrite) {
            played.refused = true;
            errno = EINVAL;
            return -1;
        }
        played.directWrites++;
        if (n % Out::kAlign || (uintptr_t)p % Out::kAlign || played.written % (int64_t)Out::kAlign)
            played.misaligned = true;
    }
    if (played.fullAfter >= 0 && played.written + (int64_t)n > played.fullAfter) {
        errno = ENOSPC;
        return -1;
    }
    ssize_t w = ::write(fd, p, n);
    if (w > 0) played.written += w;
    return w;
}

bool playedSetDirect(int, bool on) {
    if (on && played.refuse == Played::WhenAsked) {
        played.refused = true;
        return false;
    }
    if (on && played.refused) played.writesAfterRefusal = true;
    played.directNow = on;
    return true;
}

struct PlayedSystem {
    OutSystem saved = outSystem;
    PlayedSystem() {
        played = Played();
        outSystem = {playedWrite, playedSetDirect};
    }
    ~PlayedSystem() { outSystem = saved; }
};

// Some megabytes of groups of every kind, with a long value now and then.
void writeGroups(Out &o) {
    for (int k = 0; k < 120000; k++) {
        o.lit(0, "LINE");
        o.hex(5, 0x20 + (uint64_t)k);
        o.str(8, k % 7 ? "PEN_1" : "a^b", false);
        o.point(10, k * 0.1, k / 3.0, 0);
        o.real(40, -k * 1e-7);
        o.integer(70, k % 5 - 2);
        if (k % 9999 == 0) o.lit(1, std::string(5000 + k % 4096, 'x'));
    }
}

std::string inMemory() {
    std::string text;
    Out o(text);
    writeGroups(o);
    return text;
}

// Writes the groups to a new file with direct writes after `after` bytes;
// the file's bytes, and the error.
std::string toFile(uint64_t after, int &error) {
    std::string path = harness::tempFolder("groups") + "/out.dxf";
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    {
        std::string buf;
        Out o(buf, fd);
        o.directAfter(after);
        writeGroups(o);
        o.flush();
        error = o.error();
    }
    ::close(fd);
    return harness::readBytes(path);
}

} // namespace

TEST(DxfOut, DirectWritesGiveTheBytesMadeInMemory) {
    const std::string want = inMemory();
    ASSERT_GT(want.size(), 10u << 20);   // several buffers of direct writes
    struct Case {
        const char *what;
        Played::Refuse refuse;
        uint64_t after;
    } cases[] = {
        {"taken, from the first buffer on", Played::None, 0},
        {"taken after an odd number of bytes", Played::None, 3 * Out::kAlign + 1234567},
        {"refused when asked for", Played::WhenAsked, 100000},
        {"refused at the first direct write", Played::AtWrite, 100000},
        {"never asked for", Played::None, UINT64_MAX},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PlayedSystem sys;
        played.refuse = c.refuse;
        int error = -1;
        std::string got = toFile(c.after, error);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);
        EXPECT_FALSE(played.misaligned);
        EXPECT_FALSE(played.directNow);   // the end of the file went the usual way
        if (c.refuse == Played::None && c.after != UINT64_MAX) EXPECT_GT(played.directWrites, 1);
        else EXPECT_EQ(played.directWrites, 0);
        EXPECT_FALSE(played.writesAfterRefusal);   // a refusal is not asked again
    }
}

TEST(DxfOut, AFullDiskInDirectWritesIsAnError) {
    for (int64_t full : {int64_t(200000), int64_t(9) << 20}) {
        SCOPED_TRACE(full);
        PlayedSystem sys;
        played.fullAfter = full;
        int error = 0;
        toFile(1 << 20, error);
        EXPECT_EQ(error, ENOSPC);
    }
}
