/*
 * plot_input.cpp - the plot file as the program gets it (plot_input.h).
 */
#include "platform/session/plot_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

uint64_t spoolLimit = uint64_t(2) << 30;

namespace {

std::string fdName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::string openError(const std::string &file, int err) {
    // The program's own words for a plot file it cannot open.
    (void)file;
    return std::string("cannot open it: ") + std::strerror(err);
}

// Copies everything readable from in into a new unnamed temporary file.
int spool(int in, const std::string &file, std::string &programName, std::string &error) {
    const char *dir = std::getenv("TMPDIR");
    std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/meravi-input-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        error = std::string("cannot keep it in a temporary file: ") + std::strerror(errno);
        return 1;
    }
    ::unlink(name.data());
    std::vector<char> buf(1 << 16);
    uint64_t total = 0;
    bool sawData = false;
    const uint64_t kZeroPrefix = 1 << 20;
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::string("cannot read it: ") + std::strerror(errno);
            ::close(fd);
            return 1;
        }
        if (n == 0) break;
        if (!sawData)
            for (ssize_t k = 0; k < n && !sawData; k++) sawData = buf[(size_t)k] != 0;
        total += (uint64_t)n;
        if (!sawData && total >= kZeroPrefix) {
            // An endless stream of zero bytes (a device behind a pipe) is no
            // plot: said at once rather than after gigabytes.
            error = "it begins with a megabyte of zero bytes: not a plot or print file";
            ::close(fd);
            return 1;
        }
        if (total > spoolLimit) {
            error = "it is longer than " + std::to_string(spoolLimit >> 20) + " MB, the most read from a pipe";
            ::close(fd);
            return 1;
        }
        for (ssize_t off = 0; off < n;) {
            ssize_t w = ::write(fd, buf.data() + off, (size_t)(n - off));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) {
                error = std::string("cannot keep it in a temporary file: ") + std::strerror(errno);
                ::close(fd);
                return 1;
            }
            off += w;
        }
    }
    if (total == 0) {
        (void)file;
        error = "no input";
        ::close(fd);
        return 1;
    }
    programName = fdName(fd);
    return 0;
}

} // namespace

int plotInputFor(const std::string &file, std::string &programName, std::string &error) {
    struct stat sb;
    if (file == "-") {
        if (::isatty(0)) {
            // Nobody types a plot: the file was meant to come through a pipe.
            error = "standard input (-) is a terminal: pipe or redirect the plot file into meravi";
            return 2;
        }
        if (::fstat(0, &sb) == 0 && S_ISREG(sb.st_mode)) {
            programName = fdName(0);
            return 0;
        }
        return spool(0, "standard input", programName, error);
    }
    if (::stat(file.c_str(), &sb) != 0) {
        error = openError(file, errno);
        return 1;
    }
    if (S_ISDIR(sb.st_mode)) {
        error = "it is a folder (--recursive converts the files in it)";
        return 1;
    }
    int fd = ::open(file.c_str(), O_RDONLY);
    if (fd < 0) {
        error = openError(file, errno);
        return 1;
    }
    if (S_ISFIFO(sb.st_mode) || S_ISSOCK(sb.st_mode)) {
        int st = spool(fd, file, programName, error);
        ::close(fd);
        return st;
    }
    if (file.size() > kHostPromptWidth) {
        programName = fdName(fd);   // kept open for the program
        return 0;
    }
    ::close(fd);
    programName = file;
    return 0;
}

} // namespace platform
