/*
 * groups.cpp - the low-level group writer of DXF files: writing the
 * buffer out to the file.
 */
#include "platform/dxf/groups.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace platform {
namespace dxf {

namespace {

// Writes all n bytes; 0, or the errno of the failure.
int writeAll(int fd, const char *p, size_t n) {
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(fd, p + done, n - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (w == 0) return EIO;
        done += (size_t)w;
    }
    return 0;
}

} // namespace

// One buffer in flight: the thread writes `slot` while the writer fills
// the other; the writer waits for the slot before it hands on the next.
struct Out::Background {
    std::mutex m;
    std::condition_variable cv;
    std::string slot;
    size_t slotLen = 0;
    bool busy = false;   // slot holds bytes not yet written
    bool stop = false;
    int error = 0;       // the first failed write's errno
    std::thread thread;

    explicit Background(int fd) {
        thread = std::thread([this, fd] {
            std::unique_lock<std::mutex> l(m);
            for (;;) {
                cv.wait(l, [this] { return busy || stop; });
                if (!busy) return;
                size_t n = slotLen;
                bool failed = error != 0;
                l.unlock();
                int e = failed ? 0 : writeAll(fd, slot.data(), n);
                l.lock();
                if (e && !error) error = e;
                busy = false;
                cv.notify_all();
            }
        });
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
    }
};

Out::~Out() {
    delete bg_;
    buf_.resize(len_);
}

bool Out::writeNow() {
    error_ = writeAll(fd_, buf_.data(), len_);
    len_ = 0;
    return error_ == 0;
}

void Out::handOff() {
    if (fd_ < 0 || error_) {
        if (error_) len_ = 0;
        return;
    }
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
    {
        std::unique_lock<std::mutex> l(bg_->m);
        bg_->cv.wait(l, [this] { return !bg_->busy; });
        if (bg_->error) {
            error_ = bg_->error;
            len_ = 0;
            return;
        }
        std::swap(buf_, bg_->slot);
        bg_->slotLen = len_;
        bg_->busy = true;
    }
    bg_->cv.notify_all();
    len_ = 0;
    if (buf_.size() < kChunk + kSlack) buf_.resize(kChunk + kSlack);
}

bool Out::flush() {
    if (fd_ < 0 || error_) {
        if (error_) len_ = 0;
        return error_ == 0;
    }
    if (!bg_) return writeNow();
    if (len_ > 0) handOff();
    if (int e = bg_->drain()) {
        if (!error_) error_ = e;
        len_ = 0;
    }
    return error_ == 0;
}

} // namespace dxf
} // namespace platform
