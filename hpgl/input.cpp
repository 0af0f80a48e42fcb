/*
 * input.cpp - the plot file as its two readers take it (input.h).
 */
#include "hpgl/input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

// Serves the plot file from one window of at most BLOCK_SIZE bytes. Reading moves at towards end;
// when the window runs dry, compact drops the bytes already read and fill appends the ones that
// follow in the file. Byte i of the window is file offset start + i, and whatever shifts or
// empties the window must keep that true.
PlotInput plotInput;
PlotInput *plotFile = nullptr;

bool PlotInput::open(const char *path) {
    close();
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    if (!buf_) buf_.reset(new unsigned char[BLOCK_SIZE]);
    fd_ = fd;
    rewind();
    return true;
}

void PlotInput::close() {
    if (fd_ >= 0) ::close(fd_);
    // buf_ stays allocated for the next open.
    fd_ = -1;
    at = end = 0;
    start = 0;
}

void PlotInput::rewind() {
    seek(0);
    error_ = 0;
    limit_ = UNBOUNDED;
}

void PlotInput::limit(long long offset) {
    // With start 1000, at 100 and end 500, a limit of 1200 cuts end to 200; 1050 lies behind the
    // position, so end becomes at.
    limit_ = offset;
    // What the window holds past it is not read either.
    if (start + (long long)end > offset) end = offset > tell() ? (size_t)(offset - start) : at;
}

size_t PlotInput::fill() {
    if (fd_ < 0 || error_) return 0;
    long long from = start + (long long)end;
    size_t want = BLOCK_SIZE - end;
    // Subtracting keeps this from overflowing when limit_ is UNBOUNDED.
    if (limit_ - from < (long long)want) want = limit_ > from ? (size_t)(limit_ - from) : 0;
    size_t got = 0;
    while (got < want) {
        ssize_t n = ::pread(fd_, buf_.get() + end + got, want - got, (off_t)(from + (long long)got));
        if (n > 0) {
            got += (size_t)n;
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            // Bytes read before the failure still count; later fills return 0 until the error is
            // cleared.
            error_ = errno;
            break;
        }
    }
    end += got;
    return got;
}

void PlotInput::compact() {
    if (at == 0) return;
    if (end > at) std::memmove(buf_.get(), buf_.get() + at, end - at);
    start += (long long)at;
    end -= at;
    at = 0;
}

size_t PlotInput::ahead(size_t n) {
    if (end - at < n) {
        compact();
        // A full window makes fill return 0, so the result never exceeds BLOCK_SIZE.
        while (end < n && fill() > 0) {
        }
    }
    return end - at;
}

int PlotInput::more() {
    compact();
    if (fill() == 0) return EOF;
    return buf_[at++];
}

size_t PlotInput::read(unsigned char *to, size_t n) {
    size_t done = 0;
    while (done < n) {
        if (at == end) {
            compact();
            if (fill() == 0) break;
        }
        size_t k = std::min(n - done, end - at);
        std::memcpy(to + done, buf_.get() + at, k);
        at += k;
        done += k;
    }
    return done;
}

void PlotInput::seek(long long offset) {
    if (offset < 0) return;
    // An offset equal to the window's end stays inside: at becomes end and the next fill continues
    // there.
    if (offset >= start && offset <= start + (long long)end) {
        at = (size_t)(offset - start);
        return;
    }
    start = offset;
    at = end = 0;
}

long long PlotInput::size() const {
    struct stat st;
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
    return (long long)st.st_size;
}

bool openPlotFile(const char *path) {
    plotFile = plotInput.open(path) ? &plotInput : nullptr;
    return plotFile != nullptr;
}

void closePlotFile() {
    plotInput.close();
    plotFile = nullptr;
}
