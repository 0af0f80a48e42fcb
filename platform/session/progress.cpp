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

// Keeps one erasable status line on standard error while a file is read. progressStart remembers
// the file's device and inode, progressPoll finds the matching descriptor and hands its offset to
// the meter, and the meter answers with new text or an empty string. The shared state is in p:
// until progressStart accepts a file, polls, saves and input notices return at once. Both shown
// flags are cleared by endProgressLine, so the next poll can redraw even an unchanged figure.
std::string ProgressMeter::next(double sinceStart, double sinceUpdate, long long pos) {
    if (sinceStart < 1.0 || (shown && sinceUpdate < 0.25) || size <= 0 || pos < 0) return "";
    if (pos < lastPos && pass == 1) pass = 2;   // rewound: the drawing pass
    lastPos = pos;
    // Position 450 of 1000 bytes gives 45; a position at or past the recorded size is held at 100.
    // The check above has already excluded a zero divisor.
    int percent = (int)(pos >= size ? 100 : pos * 100 / size);
    if (percent == lastPercent && shown) return "";
    lastPercent = percent;
    shown = true;
    return "pass " + std::to_string(pass) + " of 2, " + std::to_string(percent) + "%";
}

namespace {

using Clock = std::chrono::steady_clock;

struct Progress {
    bool active = false;
    bool shown = false;      // the line is on the terminal
    std::string label;
    // Device and inode together identify the file whatever name it was opened by, /proc/self/fd/N
    // included.
    dev_t dev = 0;
    ino_t ino = 0;
    int fd = -1;             // the program's descriptor of the file, once found
    ProgressMeter meter;
    Clock::time_point start, lastUpdate;
} p;

bool isOurFile(int fd) {
    struct stat sb;
    return fd >= 0 && fstat(fd, &sb) == 0 && sb.st_dev == p.dev && sb.st_ino == p.ino;
}

// The descriptor through which the program reads the file.
int findProgramFd() {
    // The remembered number is checked again on each call, since a descriptor can be closed and
    // its number reused for another file.
    if (isOurFile(p.fd)) return p.fd;
    DIR *d = opendir("/proc/self/fd");
    if (!d) return -1;
    int found = -1;
    int dirFd = dirfd(d);
    while (struct dirent *e = readdir(d)) {
        int fd = std::atoi(e->d_name);
        // Drops the standard streams and the listing's own descriptor; "." and ".." go too,
        // because atoi turns them into 0.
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
    p.meter.size = sb.st_size;
    p.start = p.lastUpdate = Clock::now();
}

void progressStop() {
    endProgressLine();
    p.active = false;
}

bool progressShown() { return p.shown; }

void progressSaving(const std::string &output) {
    if (!p.active) return;
    double since = std::chrono::duration<double>(Clock::now() - p.start).count();
    if (since < 1.0) return;   // a quick conversion saves quickly too
    std::fflush(stdout);
    // The carriage return and erase sequence clear the old text first, so a shorter line leaves no
    // tail behind.
    std::fprintf(stderr, "\r\033[Kmeravi: %s: writing %s", visibleText(p.label).c_str(),
                 visibleText(output == "-" ? std::string("standard output") : output).c_str());
    std::fflush(stderr);
    p.shown = true;
}

void progressInputTaken() {
    if (!p.active || p.meter.pass == 2) return;
    int fd = findProgramFd();
    // An answer taken before the file is open finds no descriptor and leaves the meter in pass 1.
    if (fd < 0) return;
    p.fd = fd;
    p.meter.drawingPass();
}

void progressPoll() {
    if (!p.active) return;
    Clock::time_point now = Clock::now();
    double sinceStart = std::chrono::duration<double>(now - p.start).count();
    double sinceUpdate = std::chrono::duration<double>(now - p.lastUpdate).count();
    // Cheap until there is something to show.
    if (sinceStart < 1.0 || (p.shown && sinceUpdate < 0.25)) return;
    int fd = findProgramFd();
    if (fd < 0) return;
    p.fd = fd;
    // Seeking by 0 from the current position reads the offset without moving it; a failed seek
    // gives -1, which the meter answers with an empty string.
    std::string text = p.meter.next(sinceStart, p.shown ? sinceUpdate : 1.0, (long long)lseek(fd, 0, SEEK_CUR));
    p.lastUpdate = now;
    if (text.empty()) return;
    std::fflush(stdout);
    std::fprintf(stderr, "\r\033[Kmeravi: %s: %s", visibleText(p.label).c_str(), text.c_str());
    std::fflush(stderr);
    p.shown = true;
}

bool endProgressLine() {
    if (!p.shown) return false;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    p.shown = false;
    p.meter.shown = false;
    return true;
}

} // namespace platform
