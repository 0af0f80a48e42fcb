/*
 * save_target.cpp - how a drawing is saved to a file name (save_target.h):
 * which target the name is, and each target's way of opening, finishing
 * and, for a replaced file, undoing.
 */
#include "platform/session/save_target.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/session/signals.h"

namespace platform {

namespace {

std::string folderOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

enum class SaveKind {
    Replace,    // temporary file and rename
    InPlace,    // opened and written where it is
    Stdout,     // "-"
    Refused,    // a folder: why says so
};

SaveKind saveKindOf(const std::string &path, std::string &why) {
    if (path == "-") return SaveKind::Stdout;
    struct stat sb;
    if (::stat(path.c_str(), &sb) != 0) return SaveKind::Replace;   // a new file, or a dangling link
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

// The file a save to path replaces: path, or where the links it is point.
std::string replacedFile(const std::string &path) {
    std::string target = path;
    struct stat lst;
    if (::lstat(path.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode)) return target;
    if (char *real = ::realpath(path.c_str(), nullptr)) {
        target = real;
        std::free(real);
        return target;
    }
    // A link to a drawing not made yet: the link stays, and the drawing is
    // made where it points (followed a few links deep).
    for (int depth = 0; depth < 8 && ::lstat(target.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode); depth++) {
        std::vector<char> to((size_t)PATH_MAX + 1);
        ssize_t n = ::readlink(target.c_str(), to.data(), to.size() - 1);
        if (n <= 0) break;
        std::string next(to.data(), (size_t)n);
        target = next[0] == '/' ? next : folderOf(target) + "/" + next;
    }
    return target;
}

// A temporary file beside the replaced file, renamed over it when the
// whole drawing was written and synced; removed when not.
class ReplacedFile : public DxfTarget {
public:
    explicit ReplacedFile(const std::string &path) : target_(replacedFile(path)) {}

    int open(std::string &error) override {
        size_t slash = target_.rfind('/');
        std::string base = target_.substr(slash == std::string::npos ? 0 : slash + 1);
        tmp_ = folderOf(target_) + "/." + base + ".XXXXXX";
        int fd = makeTemporaryFile(tmp_);
        if (fd < 0) {
            error = std::strerror(errno);
            return -1;
        }
        // The file gets the mode a new file would get (or the one it had).
        struct stat st;
        mode_t mode;
        if (::stat(target_.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        (void)::fchmod(fd, mode);
        return fd;
    }

    bool fresh() const override { return true; }

    bool finish(int fd, bool written, std::string &error) override {
        int err = 0;
        if (written && ::fsync(fd) != 0) err = errno;
        if (::close(fd) != 0 && written && !err) err = errno;
        if (written && !err && ::rename(tmp_.c_str(), target_.c_str()) != 0) err = errno;
        if (written && !err) return true;
        ::unlink(tmp_.c_str());
        if (err) error = std::strerror(err);
        return false;
    }

private:
    std::string target_;
    std::string tmp_;
    // Known to the signal handlers until it is renamed or removed, so that
    // a save ended by a signal leaves nothing behind.
    TemporaryFileScope scope_;
};

// A device, a FIFO, a socket, standard output, a file in a folder no
// temporary file can be made in: written where it is, as it is made.
class InPlace : public DxfTarget {
public:
    InPlace(const std::string &path, bool stdOut) : path_(path), stdOut_(stdOut) {}

    int open(std::string &error) override {
        if (stdOut_) {
            std::fflush(stdout);
            return 1;
        }
        struct stat sb;
        bool regular = ::stat(path_.c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
        int fd = ::open(path_.c_str(), O_WRONLY | (regular ? O_TRUNC : 0));
        if (fd < 0) error = std::strerror(errno);
        return fd;
    }

    bool fresh() const override { return false; }

    bool finish(int fd, bool written, std::string &error) override {
        if (stdOut_) return written;
        // A regular file is synced.
        struct stat sb;
        int err = 0;
        if (::fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && ::fsync(fd) != 0) err = errno;
        if (::close(fd) != 0 && !err) err = errno;
        if (!written) return false;
        if (err) error = std::strerror(err);
        return err == 0;
    }

private:
    std::string path_;
    bool stdOut_;
};

} // namespace

bool saveDxf(const Drawing &d, const std::string &path, int release, const HeaderValues &header,
             std::string &error) {
    if (path.empty()) {
        error = "no file name to save the drawing to";
        return false;
    }
    std::string why;
    switch (saveKindOf(path, why)) {
    case SaveKind::Refused:
        error = why;
        return false;
    case SaveKind::Replace: {
        ReplacedFile to(path);
        return writeDxf(d, release, header, to, error);
    }
    case SaveKind::InPlace:
    case SaveKind::Stdout:
        break;
    }
    InPlace to(path, path == "-");
    return writeDxf(d, release, header, to, error);
}

bool saveDxf(const Drawing &d, const std::string &path, int release, std::string &error) {
    return saveDxf(d, path, release, headerValuesOf(d), error);
}

} // namespace platform
