/*
 * input.h - the plot file as its two readers take it.
 *
 * One object reads the plot file for the HPGL statement reader and for the
 * printer reader (and its raster data) alike, through one buffer and one
 * position: the statement reader scans the bytes where they lie in the
 * buffer, the printer reader takes them a byte or a run at a time, and
 * whatever one of them has read the other goes on after.  The file is read
 * with pread(2) a block at a time.
 */
#ifndef MERAVI_HPGL_INPUT_H
#define MERAVI_HPGL_INPUT_H

#include <cstddef>
#include <limits>
#include <memory>

class PlotInput {
public:
    static constexpr size_t BLOCK_SIZE = 1 << 18;
    static constexpr long long UNBOUNDED = std::numeric_limits<long long>::max();

    PlotInput() = default;
    PlotInput(const PlotInput &) = delete;
    PlotInput &operator=(const PlotInput &) = delete;
    ~PlotInput() { close(); }

    // Opens path for reading at its start; false with errno set.
    bool open(const char *path);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // ---- The window: the bytes read ahead of the position.
    // bytes()[at, end) are not read yet, bytes()[0] is the byte at file
    // offset start.  The statement reader reads them in place and moves at
    // on (never past end).
    const unsigned char *bytes() const { return buf_.get(); }
    size_t at = 0, end = 0;
    long long start = 0;
    // Reads more of the file behind end (within the limit): the count added.
    size_t fill();
    // Moves the unread bytes to the front of the window.
    void compact();
    // Makes at least n unread bytes lie in the window where the file has
    // them; how many there are.
    size_t ahead(size_t n);

    // ---- The file as a stream of bytes.
    // The next byte (0..255) or EOF.
    int get() { return at < end ? buf_[at++] : more(); }
    // The byte got last goes back.
    void unget() {
        if (at > 0) --at;
    }
    // Reads up to n bytes into to; the count read, short at the end of the
    // file or on a read error.
    size_t read(unsigned char *to, size_t n);
    // To a file offset (at or past the end: nothing more is read there).
    void seek(long long offset);
    void skip(long long count) { seek(tell() + count); }
    long long tell() const { return start + (long long)at; }
    // Whether nothing more can be read.
    bool atEnd() { return at == end && (compact(), fill() == 0); }
    // The file's size (-1: unknown).
    long long size() const;
    // To the start of the file, with no read error and no limit (limit()).
    void rewind();
    // Nothing past this file offset is read.
    void limit(long long offset);

    // A read failed (errno's value), until rewind or clearError.
    int error() const { return error_; }
    void clearError() { error_ = 0; }

private:
    int more();
    int fd_ = -1;
    std::unique_ptr<unsigned char[]> buf_;
    long long limit_ = UNBOUNDED;
    int error_ = 0;
};

// The one input: both readers read the plot file through it.
extern PlotInput plotInput;
// &plotInput while the plot file is open, else null (an error report
// closes the file: readers stop when it is null).
extern PlotInput *plotFile;

// Opens the plot file into plotInput (plotFile then points at it); false
// with errno set.
bool openPlotFile(const char *path);
void closePlotFile();

#endif
