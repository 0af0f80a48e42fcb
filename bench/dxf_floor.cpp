/*
 * dxf_floor.cpp - the floor for converting a plain PU/PD plot: a streaming
 * converter that does nothing but the unavoidable work, to race meravi
 * against.  It maps the file, reads it twice (the extents, then the
 * lines), formats each number in its shortest round-trip form and writes
 * the ENTITIES section that meravi writes for such a plot (same bytes,
 * handles counted from the first one given) in 1 MB writes.
 *
 *   dxf_floor IN.plt OUT [FIRST_HANDLE_HEX] [--cache]
 *
 * Understands what a plain pen plot holds: IN, SC (no parameters), SP n,
 * PU and PD with absolute pairs (at most one pair after PU).  --cache
 * keeps the text of every coordinate it has made, in two tables indexed
 * by the integer plotter unit (its distance from the lowest one on that
 * axis): a plot's coordinates repeat, and each is formatted once.
 */
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Out {
    int fd;
    std::vector<char> buf = std::vector<char>(1 << 20);
    size_t len = 0;
    struct Text {
        uint8_t n = 0;   // 0: not made yet
        char text[23];
    };
    // By plotter unit from the lowest on the axis; empty: no cache.
    std::vector<Text> xs, ys;

    void flush() {
        size_t done = 0;
        while (done < len) {
            ssize_t w = ::write(fd, buf.data() + done, len - done);
            if (w <= 0) {
                std::perror("dxf_floor: write");
                std::exit(1);
            }
            done += (size_t)w;
        }
        len = 0;
    }
    void room(size_t n) {
        if (len + n > buf.size()) flush();
    }
    void lit(const char *s, size_t n) {
        room(n);
        std::memcpy(buf.data() + len, s, n);
        len += n;
    }
    // "12.0", "0.1", "-0.0", "1e-300": shortest round trip, ".0" when
    // neither a point nor an exponent shows.
    int plain(double v, char *p) {
        if (v == 0 && !std::signbit(v)) {
            std::memcpy(p, "0.0", 3);
            return 3;
        }
        auto r = std::to_chars(p, p + 30, v);
        int n = (int)(r.ptr - p);
        if (!std::memchr(p, '.', (size_t)n) && !std::memchr(p, 'e', (size_t)n)) {
            p[n++] = '.';
            p[n++] = '0';
        }
        return n;
    }
    void real(const char *code, double v) {
        lit(code, std::strlen(code));
        room(40);
        char *p = buf.data() + len;
        int n = plain(v, p);
        p[n++] = '\n';
        len += (size_t)n;
    }
    // A coordinate unit plotter units from the lowest on its axis, whose
    // value is v: its text made once.
    void coord(const char *code, std::vector<Text> &table, long unit, double v) {
        if (unit < 0 || (size_t)unit >= table.size()) {
            real(code, v);
            return;
        }
        lit(code, std::strlen(code));
        room(40);
        char *p = buf.data() + len;
        Text &t = table[(size_t)unit];
        int n;
        if (t.n) {
            std::memcpy(p, t.text, sizeof t.text);
            n = t.n;
        } else {
            n = plain(v, p);
            if (n <= (int)sizeof t.text) {
                t.n = (uint8_t)n;
                std::memcpy(t.text, p, (size_t)n);
            }
        }
        p[n++] = '\n';
        len += (size_t)n;
    }
    void hex(uint64_t h) {
        room(24);
        char *p = buf.data() + len;
        auto r = std::to_chars(p, p + 20, h, 16);
        for (char *q = p; q < r.ptr; q++)
            if (*q >= 'a') *q = (char)(*q - 'a' + 'A');
        *r.ptr = '\n';
        len += (size_t)(r.ptr - p) + 1;
    }
};

// The statements of the plot, one callback per PU/PD pair, SP.
template <class Fn>
void walk(const char *p, const char *end, Fn &&fn) {
    bool down = false;
    while (p < end) {
        while (p < end && (*p == ';' || *p == '\n' || *p == '\r' || *p == ' ')) p++;
        if (end - p < 2) break;
        char a = p[0], b = p[1];
        p += 2;
        if (a == 'P' && (b == 'U' || b == 'D')) {
            down = b == 'D';
            while (p < end && *p != ';') {
                long x = 0, y = 0;
                auto r = std::from_chars(p, end, x);
                if (r.ec != std::errc()) break;
                p = r.ptr + 1;   // the comma
                r = std::from_chars(p, end, y);
                p = r.ptr;
                if (p < end && *p == ',') p++;
                fn(down, x, y, -1);
            }
        } else if (a == 'S' && b == 'P') {
            long pen = 0;
            auto r = std::from_chars(p, end, pen);
            p = r.ptr;
            fn(false, 0, 0, pen);
        }
        while (p < end && *p != ';' && *p != '\n') p++;
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: dxf_floor IN.plt OUT [FIRST_HANDLE_HEX] [--cache]\n");
        return 2;
    }
    uint64_t handle = 0x2F;
    bool cache = false;
    for (int i = 3; i < argc; i++) {
        if (std::strcmp(argv[i], "--cache") == 0) cache = true;
        else handle = std::strtoull(argv[i], nullptr, 16);
    }
    int in = ::open(argv[1], O_RDONLY);
    struct stat st;
    if (in < 0 || ::fstat(in, &st) != 0) {
        std::perror("dxf_floor: input");
        return 1;
    }
    size_t size = (size_t)st.st_size;
    const char *text = size ? (const char *)::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, in, 0) : "";
    if (text == MAP_FAILED) {
        std::perror("dxf_floor: mmap");
        return 1;
    }
    const char *end = text + size;

    // The extents: both ends of every pen-down line.
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    long lastX = 0, lastY = 0;
    bool have = false;
    walk(text, end, [&](bool down, long x, long y, long pen) {
        if (pen >= 0) return;
        if (down) {
            for (int k = 0; k < 2; k++) {
                double px = k ? (double)x : (double)lastX, py = k ? (double)y : (double)lastY;
                if (k == 0 && !have) continue;
                minX = std::min(minX, px);
                maxX = std::max(maxX, px);
                minY = std::min(minY, py);
                maxY = std::max(maxY, py);
            }
        }
        lastX = x;
        lastY = y;
        have = true;
    });
    const double scale = 1.0 / 1016;
    const double height = (maxY - minY) * scale;

    Out o;
    o.fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (o.fd < 0) {
        std::perror("dxf_floor: output");
        return 1;
    }
    if (cache && maxX >= minX && maxX - minX < 1e8 && maxY - minY < 1e8) {
        o.xs.resize((size_t)(maxX - minX) + 1);
        o.ys.resize((size_t)(maxY - minY) + 1);
    }
    const char head[] = "  0\nSECTION\n  2\nENTITIES\n";
    o.lit(head, sizeof head - 1);
    std::string layer = "PEN_1";
    double fx = 0, fy = 0;
    long ux = 0, uy = 0;   // fx, fy in plotter units from the lowest
    have = false;
    walk(text, end, [&](bool down, long x, long y, long pen) {
        if (pen >= 0) {
            layer = "PEN_" + std::to_string(pen);
            return;
        }
        double dx = ((double)x - minX) * scale + 0.0, dy = ((double)y - minY) * scale + 0.0 - height;
        if (down && have) {
            static const char line[] = "  0\nLINE\n  5\n";
            o.lit(line, sizeof line - 1);
            o.hex(handle++);
            o.lit("  8\n", 4);
            o.lit(layer.data(), layer.size());
            o.lit("\n", 1);
            o.coord(" 10\n", o.xs, ux, fx);
            o.coord(" 20\n", o.ys, uy, fy);
            o.real(" 30\n", 0.0);
            o.coord(" 11\n", o.xs, x - (long)minX, dx);
            o.coord(" 21\n", o.ys, y - (long)minY, dy);
            o.real(" 31\n", 0.0);
        }
        fx = dx;
        fy = dy;
        ux = x - (long)minX;
        uy = y - (long)minY;
        have = true;
    });
    const char tail[] = "  0\nENDSEC\n";
    o.lit(tail, sizeof tail - 1);
    o.flush();
    return ::close(o.fd) == 0 ? 0 : 1;
}
