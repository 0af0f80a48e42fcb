/*
 * save_target.cpp - how a drawing is written to the name it is saved to
 * (save_target.h).
 */
#include "platform/session/save_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

std::string folderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

} // namespace

SaveKind saveKindOf(const std::string &path, std::string &why) {
    if (path == "-") return SaveKind::Stdout;
    struct stat sb;
    if (::stat(path.c_str(), &sb) != 0) return SaveKind::Replace;   // a new file (or a dangling link: saveDxf says)
    if (S_ISDIR(sb.st_mode)) {
        why = "it is a folder";
        return SaveKind::Refused;
    }
    if (!S_ISREG(sb.st_mode)) return SaveKind::InPlace;
    // The folder the file really lives in (a link's target's).
    std::string real = path;
    if (char *r = ::realpath(path.c_str(), nullptr)) {
        real = r;
        std::free(r);
    }
    if (::access(folderOf(real).c_str(), W_OK) != 0 && ::access(real.c_str(), W_OK) == 0) return SaveKind::InPlace;
    return SaveKind::Replace;
}

int openInPlace(const std::string &path, SaveKind kind, std::string &error) {
    if (kind == SaveKind::Stdout) return 1;
    struct stat sb;
    bool regular = ::stat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
    int fd = ::open(path.c_str(), O_WRONLY | (regular ? O_TRUNC : 0));
    if (fd < 0) error = std::strerror(errno);
    return fd;
}

bool closeInPlace(int fd, SaveKind kind, std::string &error) {
    if (kind == SaveKind::Stdout) return true;
    struct stat sb;
    int err = 0;
    if (::fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && ::fsync(fd) != 0) err = errno;
    if (::close(fd) != 0 && !err) err = errno;
    if (err) {
        error = std::strerror(err);
        return false;
    }
    return true;
}

} // namespace platform
