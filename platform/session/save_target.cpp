/*
 * save_target.cpp - how a drawing is saved to a file name (save_target.h):
 * which target the name is, and each target's way of opening, finishing
 * and, for a replaced file, undoing.
 */
#include "platform/session/save_target.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/session/messages.h"
#include "platform/session/session.h"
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
    CopyOver,   // a file in a folder that cannot be written: copied over once whole
    InPlace,    // opened and written where it is
    Stdout,     // "-"
    Refused,    // a folder, a read-only file: why says so
};

// The kind of save path takes; real: the file it names, after links (for
// a file copied over).
SaveKind saveKindOf(const std::string &path, std::string &why, std::string &real) {
    if (path == "-") return SaveKind::Stdout;
    struct stat sb;
    if (::stat(path.c_str(), &sb) != 0) return SaveKind::Replace;   // a new file, or a dangling link
    if (S_ISDIR(sb.st_mode)) {
        why = "it is a folder";
        return SaveKind::Refused;
    }
    if (!S_ISREG(sb.st_mode)) return SaveKind::InPlace;
    // A file its owner made read-only is not replaced unless asked to
    // (--force); the mode bits decide, so that root is held back too.
    if (((sb.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0) && !sessionOptions().force) {
        why = "it is read-only (--force replaces it)";
        return SaveKind::Refused;
    }
    // The folder the file really lives in (a link's target's).
    real = path;
    if (char *r = ::realpath(path.c_str(), nullptr)) {
        real = r;
        std::free(r);
    }
    if (::access(folderOf(real).c_str(), W_OK) != 0 && ::access(real.c_str(), W_OK) == 0) return SaveKind::CopyOver;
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

// A save's temporary file is named for the drawing it becomes and the
// process that makes it, ".NAME.meravi-PID.XXXXXX", so that one left by a
// process that was killed outright (nothing can remove it then) is known
// for what it is: the next save into the same folder removes those of
// its own name whose process is gone, and says so.
const char kTempMark[] = ".meravi-";

std::string temporaryTemplate(const std::string &folder, const std::string &base) {
    return folder + "/." + base + kTempMark + std::to_string((long)::getpid()) + ".XXXXXX";
}

void removeStaleTemporaries(const std::string &folder, const std::string &base) {
    DIR *dir = ::opendir(folder.c_str());
    if (!dir) return;
    const std::string prefix = "." + base + kTempMark;
    while (struct dirent *e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        size_t at = prefix.size(), end = at;
        while (end < name.size() && name[end] >= '0' && name[end] <= '9') end++;
        if (end == at || end - at > 9 || end >= name.size() || name[end] != '.' || name.size() - end != 7) continue;
        long pid = std::strtol(name.c_str() + at, nullptr, 10);
        if (pid <= 0 || pid == (long)::getpid()) continue;
        if (::kill((pid_t)pid, 0) == 0 || errno != ESRCH) continue;   // its process may still be saving
        std::string path = folder + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlink(path.c_str()) == 0)
            hostError("\nRemoved " + visibleText(path) + ", left by a save that did not end (process " +
                      std::to_string(pid) + ").\n");
    }
    ::closedir(dir);
}

std::string baseOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return path.substr(slash == std::string::npos ? 0 : slash + 1);
}

// A temporary file beside the replaced file, renamed over it when the
// whole drawing was written and synced; removed when not.
class ReplacedFile : public DxfTarget {
public:
    explicit ReplacedFile(const std::string &path) : target_(replacedFile(path)) {}

    int open(std::string &error) override {
        removeStaleTemporaries(folderOf(target_), baseOf(target_));
        tmp_ = temporaryTemplate(folderOf(target_), baseOf(target_));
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

// A writable file in a folder the user cannot write: no temporary file can
// stand beside it, and writing it where it is would destroy it when the
// disk fills half way.  The drawing is written whole to a temporary file
// in the temporary folder ($TMPDIR, else /tmp) first; then the file's
// final size is reserved (so the copy cannot run out of space), the
// drawing is copied over the old content, cut to its length and synced.
// Until the reservation succeeded the old file is untouched; should the
// copy itself fail after it (an I/O error), the complete drawing is kept
// in the temporary file and the message says where.
class CopiedOver : public DxfTarget {
public:
    explicit CopiedOver(const std::string &path) : path_(path) {}

    int open(std::string &error) override {
        const char *tmpdir = std::getenv("TMPDIR");
        std::string folder = tmpdir && *tmpdir == '/' ? tmpdir : "/tmp";
        tmp_ = temporaryTemplate(folder, baseOf(path_));
        int fd = makeTemporaryFile(tmp_);
        if (fd < 0) error = std::string("no temporary file for a safe save (") + std::strerror(errno) + ")";
        return fd;
    }

    bool fresh() const override { return true; }

    bool finish(int fd, bool written, std::string &error) override {
        if (!written) {
            ::close(fd);
            ::unlink(tmp_.c_str());
            return false;
        }
        bool ok = copyOver(fd, error);
        ::close(fd);
        if (ok || !kept_) ::unlink(tmp_.c_str());
        else forgetTemporaryFile();   // the only whole copy of the drawing now
        return ok;
    }

private:
    bool copyOver(int from, std::string &error) {
        struct stat st;
        if (::fstat(from, &st) != 0) return (error = std::strerror(errno)), false;
        off_t size = st.st_size;
        int to = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
        if (to < 0) return (error = std::strerror(errno)), false;
        if (size > 0) {
            int err = ::posix_fallocate(to, 0, size);
            if (err != 0) {
                ::close(to);
                error = std::string(std::strerror(err)) + "; the drawing there was kept as it was";
                return false;
            }
        }
        std::vector<char> buf((size_t)1 << 20);
        off_t at = 0;
        int err = 0;
        while (at < size && !err) {
            ssize_t n = ::pread(from, buf.data(), buf.size(), at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                err = n < 0 ? errno : EIO;
                break;
            }
            for (ssize_t done = 0; done < n && !err;) {
                ssize_t w = ::pwrite(to, buf.data() + done, (size_t)(n - done), at + done);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) err = w < 0 ? errno : EIO;
                else done += w;
            }
            at += n;
        }
        if (!err && ::ftruncate(to, size) != 0) err = errno;
        if (!err && ::fsync(to) != 0) err = errno;
        if (::close(to) != 0 && !err) err = errno;
        if (err) {
            kept_ = true;
            error = std::string(std::strerror(err)) + "; the whole drawing is kept in " + tmp_;
            return false;
        }
        return true;
    }

    std::string path_;
    std::string tmp_;
    bool kept_ = false;
    TemporaryFileScope scope_;
};

// A device, a FIFO, a socket, standard output: written where it is, as it
// is made.
class InPlace : public DxfTarget {
public:
    InPlace(const std::string &path, bool stdOut) : path_(path), stdOut_(stdOut) {}

    int open(std::string &error) override {
        if (stdOut_) {
            std::fflush(stdout);
            return 1;
        }
        int fd = ::open(path_.c_str(), O_WRONLY);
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
    std::string why, real;
    switch (saveKindOf(path, why, real)) {
    case SaveKind::Refused:
        error = why;
        return false;
    case SaveKind::Replace: {
        ReplacedFile to(path);
        return writeDxf(d, release, header, to, error);
    }
    case SaveKind::CopyOver: {
        CopiedOver to(real);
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
