/*
 * groups.cpp - the low-level group writer of DXF files: writing the
 * buffer out to the file.
 */
#include "platform/dxf/groups.h"

#include <cerrno>
#include <unistd.h>

namespace platform {
namespace dxf {

bool Out::flush() {
    if (fd_ < 0 || error_) {
        if (error_) len_ = 0;
        return error_ == 0;
    }
    size_t done = 0;
    while (done < len_) {
        ssize_t n = ::write(fd_, buf_.data() + done, len_ - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error_ = errno;
            break;
        }
        if (n == 0) {
            error_ = EIO;
            break;
        }
        done += (size_t)n;
    }
    len_ = 0;
    return error_ == 0;
}

} // namespace dxf
} // namespace platform
