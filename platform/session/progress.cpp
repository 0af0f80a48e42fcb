/*
 * progress.cpp - the progress line of a long conversion (progress.h).
 */
#include "platform/session/progress.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/session/messages.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

struct Progress {
    bool active = false;
    bool shown = false;
    std::string label;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int fd = -1;             // the program's descriptor of the file, once found
    off_t lastPos = 0;
    int pass = 1;
    int lastPercent = -1;
    Clock::time_point start, lastUpdate;
} p;

bool isOurFile(int fd) {
    struct stat sb;
    return fd >= 0 && fstat(fd, &sb) == 0 && sb.st_dev == p.dev && sb.st_ino == p.ino;
}

// The descriptor through which the program reads the file.
int findProgramFd() {
    if (isOurFile(p.fd)) return p.fd;
    DIR *d = opendir("/proc/self/fd");
    if (!d) return -1;
    int found = -1;
    int dirFd = dirfd(d);
    while (struct dirent *e = readdir(d)) {
        int fd = std::atoi(e->d_name);
        if (fd <= 2 || fd == dirFd) continue;
        if (isOurFile(fd)) found = fd;   // the newest one the program opened: the highest
    }
    closedir(d);
    return found;
}

} // namespace

void progressStart(const std::string &label, const std::string &programName) {
    p = Progress();
    struct stat sb;
    if (!isatty(2) || stat(programName.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode) || sb.st_size <= 0) return;
    p.active = true;
    p.label = label;
    p.dev = sb.st_dev;
    p.ino = sb.st_ino;
    p.size = sb.st_size;
    p.start = p.lastUpdate = Clock::now();
}

void progressStop() {
    endProgressLine();
    p.active = false;
}

bool progressShown() { return p.shown; }

void progressPoll() {
    if (!p.active) return;
    Clock::time_point now = Clock::now();
    if (now - p.start < std::chrono::seconds(1) || now - p.lastUpdate < std::chrono::milliseconds(250)) return;
    p.lastUpdate = now;
    int fd = findProgramFd();
    if (fd < 0) return;
    p.fd = fd;
    off_t pos = lseek(fd, 0, SEEK_CUR);
    if (pos < 0) return;
    if (pos < p.lastPos && p.pass == 1) p.pass = 2;   // rewound: the drawing pass
    p.lastPos = pos;
    int percent = (int)(pos >= p.size ? 100 : pos * 100 / p.size);
    if (percent == p.lastPercent && p.shown) return;
    p.lastPercent = percent;
    std::fflush(stdout);
    std::fprintf(stderr, "\r\033[Kmeravi: %s: pass %d of 2, %d%%", visibleText(p.label).c_str(), p.pass, percent);
    std::fflush(stderr);
    p.shown = true;
}

bool endProgressLine() {
    if (!p.shown) return false;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    p.shown = false;
    p.lastPercent = -1;
    return true;
}

} // namespace platform
