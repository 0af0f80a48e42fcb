/*
 * groups.cpp - the low-level group writer of DXF files: writing the
 * buffer out to the file, by a thread of its own for a regular file, in
 * direct writes of whole blocks once a large file is well under way.
 */
#include "platform/dxf/groups.h"

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace platform {
namespace dxf {

namespace {

ssize_t systemWrite(int fd, const void *p, size_t n) { return ::write(fd, p, n); }

bool systemSetDirect(int fd, bool on) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return false;
    int want = on ? (flags | O_DIRECT) : (flags & ~O_DIRECT);
    return want == flags || ::fcntl(fd, F_SETFL, want) == 0;
}

// An aligned buffer of cap bytes (direct writes read from memory placed at
// a block boundary).
char *allocAligned(size_t cap) {
    void *p = nullptr;
    if (::posix_memalign(&p, Out::kAlign, cap) != 0) throw std::bad_alloc();
    return (char *)p;
}

// Writes all n bytes; 0, or the errno of the failure.  In direct mode a
// write the file system refuses (EINVAL: it takes no direct writes of this
// size or place after all) turns direct writes off and goes again, the
// usual way, from the same place: a refused write wrote nothing.
int writeAll(int fd, const char *p, size_t n, bool &direct) {
    size_t done = 0;
    while (done < n) {
        ssize_t w = outSystem.write(fd, p + done, n - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            if (errno == EINVAL && direct && outSystem.setDirect(fd, false)) {
                direct = false;
                continue;
            }
            return errno;
        }
        if (w == 0) return EIO;
        done += (size_t)w;
    }
    return 0;
}

} // namespace

OutSystem outSystem = {systemWrite, systemSetDirect};

// One buffer in flight: the thread writes `slot` while the writer fills
// the other; the writer waits for the slot before it hands on the next.
struct Out::Background {
    std::mutex m;
    std::condition_variable cv;
    char *slot = nullptr;   // aligned, owned
    size_t slotCap = 0;
    size_t slotLen = 0;
    bool slotDirect = false;   // the slot is whole blocks, for a direct write
    bool busy = false;   // slot holds bytes not yet written
    bool stop = false;
    int error = 0;       // the first failed write's errno
    // The thread's own: whether the file is in direct mode now, and
    // whether the file system refused it (then it is never asked again).
    bool directOn = false, directRefused = false;
    int fd;
    std::thread thread;

    explicit Background(int f) : fd(f) {
        thread = std::thread([this] {
            std::unique_lock<std::mutex> l(m);
            for (;;) {
                cv.wait(l, [this] { return busy || stop; });
                if (!busy) return;
                size_t n = slotLen;
                bool direct = slotDirect;
                bool failed = error != 0;
                l.unlock();
                int e = failed ? 0 : put(slot, n, direct);
                l.lock();
                if (e && !error) error = e;
                busy = false;
                cv.notify_all();
            }
        });
    }
    int put(const char *p, size_t n, bool direct) {
        if (direct && !directOn && !directRefused) {
            if (outSystem.setDirect(fd, true)) directOn = true;
            else directRefused = true;
        } else if (!direct && directOn) {
            // The last part, which fills no block, goes out the usual way.
            if (!outSystem.setDirect(fd, false)) return EINVAL;
            directOn = false;
        }
        bool on = directOn;
        int e = writeAll(fd, p, n, on);
        if (directOn && !on) {
            directOn = false;
            directRefused = true;
        }
        return e;
    }
    // Waits until the slot is written; the first error, or 0.
    int drain() {
        std::unique_lock<std::mutex> l(m);
        cv.wait(l, [this] { return !busy; });
        return error;
    }
    ~Background() {
        {
            std::unique_lock<std::mutex> l(m);
            cv.wait(l, [this] { return !busy; });
            stop = true;
        }
        cv.notify_all();
        thread.join();
        std::free(slot);
    }
};

Out::Out(std::string &buf, int fd) : buf_(buf), fd_(fd) {
    buf_.clear();
    if (fd_ >= 0) {
        cap_ = kChunk + kSlack;
        p_ = allocAligned(cap_);
    } else {
        buf_.resize(1 << 16);
        p_ = &buf_[0];
        cap_ = buf_.size();
    }
}

Out::~Out() {
    delete bg_;
    if (fd_ >= 0) std::free(p_);
    else buf_.resize(len_);
}

void Out::grow(size_t need) {
    size_t cap = std::max(cap_ * 2, need + kSlack);
    if (fd_ < 0) {
        buf_.resize(cap);
        p_ = &buf_[0];
        cap_ = buf_.size();
        return;
    }
    cap = (cap + kAlign - 1) / kAlign * kAlign;
    char *p = allocAligned(cap);
    std::memcpy(p, p_, len_);
    std::free(p_);
    p_ = p;
    cap_ = cap;
}

void Out::bytes(std::string_view s) {
    while (!s.empty()) {
        // A buffer's worth at a time, so that none grows past its size.
        size_t n = s.size();
        if (fd_ >= 0) n = std::min(n, chunk_ > len_ ? chunk_ - len_ : kSlack);
        raw(s.substr(0, n));
        s.remove_prefix(n);
        maybeFlush();
    }
}

void Out::takeText(std::string &into) {
    if (fd_ >= 0) return;
    buf_.resize(len_);
    std::swap(buf_, into);
    buf_.resize(std::max<size_t>(buf_.capacity(), 1 << 16));
    p_ = &buf_[0];
    cap_ = buf_.size();
    len_ = 0;
}

bool Out::writeNow() {
    if (passesLimit()) return false;
    bool direct = false;
    error_ = writeAll(fd_, p_, len_, direct);
    handed_ += len_;
    len_ = 0;
    return error_ == 0;
}

void Out::handOff() {
    if (fd_ < 0 || error_) {
        if (error_) len_ = 0;
        return;
    }
    if (passesLimit()) return;
    if (!bg_ && !inTurn_) {
        struct stat sb;
        inTurn_ = ::fstat(fd_, &sb) != 0 || !S_ISREG(sb.st_mode);
        if (!inTurn_) {
            try {
                bg_ = new Background(fd_);
            } catch (...) {
                inTurn_ = true;
            }
        }
    }
    if (!bg_) {
        writeNow();
        return;
    }
    // How much of the buffer goes now: all of it, or in direct writes the
    // whole blocks (the rest starts the next buffer).  The buffer that
    // reaches the point where direct writes begin ends at a block boundary
    // of the file and still goes the usual way.
    size_t n = len_;
    bool direct = direct_;
    if (direct_) {
        n = len_ / kAlign * kAlign;
    } else if (directAfter_ != UINT64_MAX && handed_ + len_ >= directAfter_ && handed_ + len_ >= kAlign) {
        n = len_ - (size_t)((handed_ + len_) % kAlign);
        direct_ = true;
        chunk_ = kDirectChunk;
    }
    {
        std::unique_lock<std::mutex> l(bg_->m);
        bg_->cv.wait(l, [this] { return !bg_->busy; });
        if (bg_->error) {
            error_ = bg_->error;
            len_ = 0;
            return;
        }
        std::swap(p_, bg_->slot);
        std::swap(cap_, bg_->slotCap);
        bg_->slotLen = n;
        bg_->slotDirect = direct;
        bg_->busy = true;
    }
    bg_->cv.notify_all();
    size_t rest = len_ - n;
    handed_ += n;
    if (cap_ < chunk_ + kSlack + rest) {
        std::free(p_);
        cap_ = chunk_ + kSlack + rest;
        cap_ = (cap_ + kAlign - 1) / kAlign * kAlign;
        p_ = nullptr;
        p_ = allocAligned(cap_);
    }
    // The bytes past the last whole block begin the next buffer.
    if (rest) std::memcpy(p_, bg_->slot + n, rest);
    len_ = rest;
}

bool Out::flush() {
    if (fd_ < 0 || error_) {
        if (error_) len_ = 0;
        return error_ == 0;
    }
    if (!bg_) return writeNow();
    if (passesLimit()) {
        bg_->drain();
        return false;
    }
    // What is left fills no whole block: it goes out the usual way.
    if (len_ > 0) {
        {
            std::unique_lock<std::mutex> l(bg_->m);
            bg_->cv.wait(l, [this] { return !bg_->busy; });
            if (!bg_->error) {
                std::swap(p_, bg_->slot);
                std::swap(cap_, bg_->slotCap);
                bg_->slotLen = len_;
                bg_->slotDirect = false;
                bg_->busy = true;
                handed_ += len_;
            }
        }
        bg_->cv.notify_all();
        len_ = 0;
    }
    if (int e = bg_->drain()) {
        if (!error_) error_ = e;
        len_ = 0;
    }
    return error_ == 0;
}

} // namespace dxf
} // namespace platform
