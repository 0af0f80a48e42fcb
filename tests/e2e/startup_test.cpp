// Start-up through the built executable: the picture library is loaded
// only when a picture is asked for.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/harness/files.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path &p) { return harness::readBytes(p); }

// Runs the executable with the dynamic linker telling which libraries it
// loads; returns that report.
std::string loadedLibraries(const fs::path &dir, const std::string &args) {
    std::string line = "cd '" + dir.string() + "' && LD_DEBUG=libs '" + MERAVI_BINARY + "' " + args +
                       " >/dev/null 2>'" + (dir / "libs.txt").string() + "' </dev/null";
    int st = std::system(line.c_str());
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << args << "\n" << readAll(dir / "libs.txt");
    return readAll(dir / "libs.txt");
}

TEST(Startup, PictureLibraryOnlyForAPicture) {
    const std::string folder = harness::tempFolder("startup");
    ASSERT_FALSE(folder.empty());
    fs::path dir = folder;
    fs::copy_file(fs::path(MERAVI_SOURCE_DIR) / "samples/sample.plt", dir / "a.plt");
    std::string plain = loadedLibraries(dir, "-q a.plt -o a.dxf");
    EXPECT_TRUE(fs::exists(dir / "a.dxf"));
    EXPECT_EQ(plain.find("libcairo"), std::string::npos) << plain;
    std::string picture = loadedLibraries(dir, "-q a.plt -o b.dxf --preview b.png");
    EXPECT_NE(picture.find("libcairo"), std::string::npos) << picture;
    EXPECT_GT(fs::file_size(dir / "b.png"), 100u);
    fs::remove_all(dir);
}

} // namespace
