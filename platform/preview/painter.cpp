/*
 * painter.cpp - the preview's cairo painter: the sink that draws the
 * walker's primitives into the picture.
 *
 * The painter works in batches: consecutive primitives of one colour and
 * kind.  For a PNG it draws into the picture's pixels itself (one-pixel
 * antialiased lines, and areas through a coverage mask that is blended in
 * when the batch ends); for SVG and PDF it builds cairo paths, joined where
 * one segment starts at the previous one's end, stroked or filled when the
 * batch ends.  Segments and inserts outside the picture are culled, chains
 * of segments shorter than a pixel are thinned, and anything that would
 * land far outside the picture is clipped first (cairo's fixed-point
 * coordinates would overflow).
 */
#include "platform/preview/painter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/preview/walker.h"

namespace platform {
namespace preview {

namespace {

// Room for n items: on the stack for the usual few, on the heap beyond N.
template <class T, size_t N>
class Scratch {
public:
    explicit Scratch(size_t n) : items_(local_) {
        if (n > N) {
            heap_.resize(n);
            items_ = heap_.data();
        }
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    T &operator[](size_t i) { return items_[i]; }

private:
    T local_[N];
    std::vector<T> heap_;
    T *items_;
};

// Draws into a cairo context whose units are picture pixels, y down.
// For a PNG (an image surface) everything is drawn straight into the
// pixels, which is many times faster than cairo's stroking and filling of
// millions of small pieces: one-pixel lines antialiased (Wu's method), dots
// as pixels, areas through a coverage mask (four sub-rows a pixel, exact
// coverage across) that collects one batch - one colour - so that pieces
// sharing an edge join without a seam, then is blended in.  SVG and PDF
// get cairo paths.
class CairoSink : public Sink {
public:
    CairoSink(cairo_t *cr, cairo_surface_t *image, double width, double height, bool light)
        : cr_(cr), image_(image), w_(width), h_(height), light_(light) {
        if (image_) {
            cairo_surface_flush(image_);
            pixels_ = cairo_image_surface_get_data(image_);
            stride_ = cairo_image_surface_get_stride(image_);
            pw_ = cairo_image_surface_get_width(image_);
            ph_ = cairo_image_surface_get_height(image_);
        }
    }
    ~CairoSink() override { finish(); }

    // Draws what is pending and hands the pixels back to cairo.
    void finish() {
        flush();
        if (pixels_ && directDrew_) {
            cairo_surface_mark_dirty(image_);
            directDrew_ = false;
        }
    }

    void color(int aci) override { color_ = aci; }

    void line(const Pt &p, const Pt &q) override {
        // Culled when wholly outside the picture (NaN fails every test and goes too).
        const double m = 2;
        if (!(std::max(p.x, q.x) >= -m && std::min(p.x, q.x) <= w_ + m &&
              std::max(p.y, q.y) >= -m && std::min(p.y, q.y) <= h_ + m)) {
            breakChain();
            return;
        }
        Pt a = p, b = q;
        double g = pixels_ ? 4 : kGuard;   // pixels: clip to the picture itself
        if (!(a.x >= -g && a.x <= w_ + g && a.y >= -g && a.y <= h_ + g &&
              b.x >= -g && b.x <= w_ + g && b.y >= -g && b.y <= h_ + g)) {
            if (!clipSegment(a, b, -g, -g, w_ + g, h_ + g)) {
                breakChain();
                return;
            }
        }
        begin(Stroke);
        if (chain_ && samePt(a, end_)) {
            // Continues the chain: points closer than half a pixel to the
            // last one drawn are passed over until the chain moves on.
            if (std::fabs(b.x - drawn_.x) < 0.5 && std::fabs(b.y - drawn_.y) < 0.5) {
                end_ = b;
                return;
            }
        } else {
            breakChain();
            // A segment that stays within its pixel still shows, as a dot.
            if (std::fabs(b.x - a.x) < 0.5 && std::fabs(b.y - a.y) < 0.5) {
                if (pixels_) {
                    plot((int)std::floor((a.x + b.x) / 2), (int)std::floor((a.y + b.y) / 2), 256);
                } else {
                    cairo_move_to(cr_, a.x, a.y);
                    cairo_line_to(cr_, b.x, b.y);
                    count();
                }
                drawn_ = end_ = b;
                chain_ = true;
                return;
            }
            moveTo(a);
            chain_ = true;
        }
        lineTo(b);
        end_ = b;
    }

    void polygon(const Pt *p, size_t n) override {
        if (n < 3) return;
        double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
        for (size_t i = 1; i < n; i++) {
            x0 = std::min(x0, p[i].x);
            x1 = std::max(x1, p[i].x);
            y0 = std::min(y0, p[i].y);
            y1 = std::max(y1, p[i].y);
        }
        if (!(x1 >= 0 && x0 <= w_ && y1 >= 0 && y0 <= h_)) return;
        // Smaller than a pixel both ways: the host still lights the pixel.
        if (x1 - x0 < 1 && y1 - y0 < 1) {
            if (pixels_) {
                begin(Fill);
                maskPixel((int)std::floor((x0 + x1) / 2), (int)std::floor((y0 + y1) / 2));
            } else {
                dot({(x0 + x1) / 2, (y0 + y1) / 2});
            }
            return;
        }
        const Pt *pts = p;
        std::vector<Pt> clipped;
        double g = pixels_ ? 2 : kGuard;
        if (x0 < -g || x1 > w_ + g || y0 < -g || y1 > h_ + g) {
            clipPolygon(p, n, clipped, -g, -g, w_ + g, h_ + g);
            if (clipped.size() < 3) return;
            pts = clipped.data();
            n = clipped.size();
        }
        begin(Fill);
        if (pixels_) {
            maskPolygon(pts, n);
            return;
        }
        // Every polygon of a batch goes in counter-clockwise (in picture
        // coordinates) so that the nonzero rule gives their union.
        double area = 0;
        for (size_t i = 0; i < n; i++) {
            const Pt &u = pts[i], &v = pts[(i + 1) % n];
            area += u.x * v.y - v.x * u.y;
        }
        if (area >= 0) {
            cairo_move_to(cr_, pts[0].x, pts[0].y);
            for (size_t i = 1; i < n; i++) cairo_line_to(cr_, pts[i].x, pts[i].y);
        } else {
            cairo_move_to(cr_, pts[n - 1].x, pts[n - 1].y);
            for (size_t i = n - 1; i-- > 0;) cairo_line_to(cr_, pts[i].x, pts[i].y);
        }
        cairo_close_path(cr_);
        count();
    }

    void dot(const Pt &p) override {
        if (!(p.x >= -1 && p.x <= w_ + 1 && p.y >= -1 && p.y <= h_ + 1)) return;
        if (pixels_) {
            // Straight into the pixels, in order with the lines.
            begin(Stroke);
            breakChain();
            plot((int)std::floor(p.x), (int)std::floor(p.y), 256);
            return;
        }
        begin(Fill);
        // The pixel the point falls in, drawn clockwise in y-down terms like
        // the polygons above (cairo_rectangle goes the same way).
        cairo_rectangle(cr_, std::floor(p.x), std::floor(p.y), 1, 1);
        count();
    }

    int arcSegments(double r, double sweep) const override {
        // Chord error at most a quarter pixel.
        if (r <= 0.25) return 1;
        double step = 2 * std::acos(1 - 0.25 / r);
        int n = (int)std::ceil(sweep / step);
        return std::min(std::max(n, 2), 4096);
    }
    double pixel() const override { return 1; }
    bool wideLines() const override { return pixels_ != nullptr; }

    void wideLine(const Pt &p, const Pt &q, double w0, double w1, bool ext0, bool ext1) override {
        double dx = q.x - p.x, dy = q.y - p.y, len = std::hypot(dx, dy);
        if (!(len > 0)) return;
        double ux = dx / len, uy = dy / len;
        Pt a = p, b = q;
        if (ext0) a = {a.x - ux * w0 / 2, a.y - uy * w0 / 2};
        if (ext1) b = {b.x + ux * w1 / 2, b.y + uy * w1 / 2};
        const double m = 2 + std::max(w0, w1);
        if (!(std::max(a.x, b.x) >= -m && std::min(a.x, b.x) <= w_ + m &&
              std::max(a.y, b.y) >= -m && std::min(a.y, b.y) <= h_ + m))
            return;
        // Clipping would move the ends and with them the widths; the caller
        // keeps these segments short (a few pixels wide and on the picture),
        // so only wholly unreasonable ones are dropped.
        if (std::fabs(a.x) > 1e6 || std::fabs(a.y) > 1e6 || std::fabs(b.x) > 1e6 || std::fabs(b.y) > 1e6)
            return;
        begin(Stroke);
        breakChain();
        spanLine(a.x, a.y, b.x, b.y, w0, w1);
    }

    bool mayShow(double x0, double y0, double x1, double y1) const override {
        return x1 >= -2 && x0 <= w_ + 2 && y1 >= -2 && y0 <= h_ + 2;
    }

    void flush() {
        if (mode_ == Stroke) breakChain();
        if (pixels_ && mode_ == Fill) compositeMask();
        if (pending_) {
            cairoColor();
            if (mode_ == Stroke) cairo_stroke(cr_);
            else cairo_fill(cr_);
        }
        cairo_new_path(cr_);
        pending_ = 0;
        chain_ = false;
        mode_ = None;
    }

private:
    enum Mode { None, Stroke, Fill };
    static constexpr double kGuard = 1e6;       // pixels; cairo's coordinates end near 8e6
    static constexpr size_t kBatch = 20000;     // primitives per path

    void begin(Mode m) {
        if (mode_ != m || pathColor_ != color_) {
            flush();
            mode_ = m;
            pathColor_ = color_;
            if (pixels_) {
                aciColor(pathColor_, rgb_);
                if (pathColor_ == 7 && light_) rgb_[0] = rgb_[1] = rgb_[2] = 0;
                ink_ = (uint32_t)rgb_[0] << 16 | (uint32_t)rgb_[1] << 8 | rgb_[2];
            }
        }
    }
    void cairoColor() {
        unsigned char rgb[3];
        aciColor(pathColor_, rgb);
        if (pathColor_ == 7 && light_) rgb[0] = rgb[1] = rgb[2] = 0;
        cairo_set_source_rgb(cr_, rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0);
    }
    void moveTo(const Pt &a) {
        if (!pixels_) cairo_move_to(cr_, a.x, a.y);
        drawn_ = a;
    }
    void lineTo(const Pt &b) {
        if (pixels_) {
            wuLine(drawn_.x, drawn_.y, b.x, b.y);
            drawn_ = b;
            return;
        }
        cairo_line_to(cr_, b.x, b.y);
        drawn_ = b;
        if (++pending_ >= kBatch) {
            // Stroke what there is and carry on with the chain in a fresh path.
            bool chain = chain_;
            Pt end = end_;
            chain_ = false;
            flush();
            mode_ = Stroke;
            if (chain) {
                cairo_move_to(cr_, b.x, b.y);
                chain_ = true;
                end_ = end;
            }
        }
    }
    void breakChain() {
        if (chain_ && !samePt(end_, drawn_)) lineTo(end_);
        chain_ = false;
    }
    void count() {
        if (++pending_ >= kBatch) {
            Mode mode = mode_;
            flush();
            mode_ = mode;
        }
    }

    // Blends the path colour into pixel (x, y) with coverage 0..256.
    void plot(int x, int y, int cover) {
        if ((unsigned)x >= (unsigned)pw_ || (unsigned)y >= (unsigned)ph_ || cover <= 0) return;
        uint32_t *p = (uint32_t *)(pixels_ + (size_t)y * stride_) + x;
        if (cover >= 256) {
            *p = ink_;
        } else {
            uint32_t v = *p, keep = 256 - (uint32_t)cover;
            uint32_t r = ((v >> 16 & 255) * keep + rgb_[0] * (uint32_t)cover) >> 8;
            uint32_t g = ((v >> 8 & 255) * keep + rgb_[1] * (uint32_t)cover) >> 8;
            uint32_t b = ((v & 255) * keep + rgb_[2] * (uint32_t)cover) >> 8;
            *p = r << 16 | g << 8 | b;
        }
        directDrew_ = true;
    }

    // Puts pixel centres at whole numbers and turns a segment so that x is
    // its major axis and it runs left to right.  Returns whether x and y
    // were swapped (a steep segment); reversed tells whether its ends were.
    static bool alongMajorAxis(double &x0, double &y0, double &x1, double &y1, bool &reversed) {
        x0 -= 0.5;
        y0 -= 0.5;
        x1 -= 0.5;
        y1 -= 0.5;
        bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
        if (steep) {
            std::swap(x0, y0);
            std::swap(x1, y1);
        }
        reversed = x0 > x1;
        if (reversed) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        return steep;
    }

    // An antialiased one-pixel line (Wu's method): along the major axis,
    // each pixel column shares the ink between the two pixels the line
    // passes between, weighted by how much of the column the segment
    // covers, so that the segments of a chain add up to even ink at joints.
    // The minor coordinate steps in 16.16 fixed point.
    void wuLine(double x0, double y0, double x1, double y1) {
        bool reversed;
        bool steep = alongMajorAxis(x0, y0, x1, y1, reversed);
        double dx = x1 - x0, grad = dx > 0 ? (y1 - y0) / dx : 0;
        int i0 = (int)std::floor(x0 + 0.5), i1 = (int)std::floor(x1 + 0.5);
        // Offset keeps the fixed-point value positive for the shifts (the
        // clip leaves coordinates above -5).
        const int64_t offset = 16;
        int64_t y = std::llround((y0 + grad * (i0 - x0) + offset) * 65536.0);
        int64_t step = std::llround(grad * 65536.0);
        // A one-pixel line crossing a column at a slant covers more than a
        // pixel of it; the ink grows with the slant so that lines look as
        // heavy at any angle (8.8 fixed point).
        const int weight = (int)std::lround(std::sqrt(1 + grad * grad) * 256);
        for (int i = i0; i <= i1; i++, y += step) {
            int cover = 256;
            if (i == i0 || i == i1) {
                double c = std::min(x1, i + 0.5) - std::max(x0, i - 0.5);
                if (c <= 0) continue;
                cover = (int)(std::min(1.0, c) * 256 + 0.5);
            }
            int yi = (int)(y >> 16) - (int)offset;
            int f = (int)((y >> 8) & 255);
            int ink = (cover * weight) >> 8;
            int c1 = std::min(256, (ink * f) >> 8), c0 = std::min(256, ink - ((ink * f) >> 8));
            if (steep) {
                plot(yi, i, c0);
                plot(yi + 1, i, c1);
            } else {
                plot(i, yi, c0);
                plot(i, yi + 1, c1);
            }
        }
    }

    // A line a few pixels wide, straight into the pixels: along the major
    // axis each pixel column gets the rows the line's cross-section covers
    // (its width over the cosine of the slant), each in the part it covers,
    // the end columns in the part of them the segment reaches.
    void spanLine(double x0, double y0, double x1, double y1, double w0, double w1) {
        bool reversed;
        bool steep = alongMajorAxis(x0, y0, x1, y1, reversed);
        if (reversed) std::swap(w0, w1);
        double dx = x1 - x0, grad = dx > 0 ? (y1 - y0) / dx : 0;
        double secant = std::sqrt(1 + grad * grad);
        int i0 = (int)std::floor(x0 + 0.5), i1 = (int)std::floor(x1 + 0.5);
        for (int i = i0; i <= i1; i++) {
            double cover = std::min(x1, i + 0.5) - std::max(x0, i - 0.5);
            if (cover <= 0) continue;
            cover = std::min(1.0, cover);
            double t = dx > 0 ? std::min(1.0, std::max(0.0, (i - x0) / dx)) : 0;
            double half = (w0 + (w1 - w0) * t) * secant / 2;
            double yc = y0 + grad * (i - x0), top = yc - half, bottom = yc + half;
            int r0 = (int)std::floor(top + 0.5), r1 = (int)std::floor(bottom + 0.5);
            for (int r = r0; r <= r1; r++) {
                double part = std::min(bottom, r + 0.5) - std::max(top, r - 0.5);
                if (part <= 0) continue;
                int c = (int)(cover * std::min(1.0, part) * 256 + 0.5);
                if (steep) plot(r, i, c);
                else plot(i, r, c);
            }
        }
    }

    // Clips segment a-b to the box, one side at a time.  The new end is
    // computed from the side's coordinate, so that ends far beyond the
    // picture (1e300) do not cancel out into nonsense.
    static bool clipSegment(Pt &a, Pt &b, double x0, double y0, double x1, double y1) {
        if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y))
            return false;
        for (int side = 0; side < 4; side++) {
            bool xSide = side < 2;
            double limit = side == 0 ? x0 : side == 1 ? x1 : side == 2 ? y0 : y1;
            bool upper = side & 1;
            auto outside = [&](const Pt &q) {
                double v = xSide ? q.x : q.y;
                return upper ? v > limit : v < limit;
            };
            bool oa = outside(a), ob = outside(b);
            if (oa && ob) return false;
            if (!oa && !ob) continue;
            Pt &o = oa ? a : b;
            const Pt &in = oa ? b : a;
            if (xSide) {
                o.y = in.y + (limit - in.x) * ((o.y - in.y) / (o.x - in.x));
                o.x = limit;
            } else {
                o.x = in.x + (limit - in.y) * ((o.x - in.x) / (o.y - in.y));
                o.y = limit;
            }
            if (!std::isfinite(o.x) || !std::isfinite(o.y)) return false;
        }
        return true;
    }
    // Sutherland-Hodgman clip of a polygon to a box.
    static void clipPolygon(const Pt *p, size_t n, std::vector<Pt> &out, double bx0, double by0, double bx1,
                            double by1) {
        std::vector<Pt> cur(p, p + n), next;
        for (int edge = 0; edge < 4; edge++) {
            next.clear();
            double limit = edge == 0 ? bx0 : edge == 1 ? bx1 : edge == 2 ? by0 : by1;
            auto inside = [edge, limit](const Pt &q) {
                switch (edge) {
                case 0: return q.x >= limit;
                case 1: return q.x <= limit;
                case 2: return q.y >= limit;
                default: return q.y <= limit;
                }
            };
            auto cross = [edge, limit](const Pt &u, const Pt &v) {
                if (edge < 2) return Pt{limit, u.y + (limit - u.x) * ((v.y - u.y) / (v.x - u.x))};
                return Pt{u.x + (limit - u.y) * ((v.x - u.x) / (v.y - u.y)), limit};
            };
            for (size_t i = 0; i < cur.size(); i++) {
                const Pt &u = cur[i], &v = cur[(i + 1) % cur.size()];
                bool iu = inside(u), iv = inside(v);
                if (iu) next.push_back(u);
                if (iu != iv) next.push_back(iu ? cross(u, v) : cross(v, u));
            }
            cur.swap(next);
            if (cur.empty()) break;
        }
        out.swap(cur);
    }

    // The coverage mask, made at its first use.
    void ensureMask() {
        if (!mask_.empty()) return;
        mask_.assign((size_t)pw_ * ph_, 0);
        rowMin_.assign(ph_, INT32_MAX);
        rowMax_.assign(ph_, -1);
    }

    // Adds a polygon's coverage to the mask: each pixel row is sampled on
    // four sub-rows, each sub-row's spans (nonzero winding) counted
    // exactly across.  Coverage of one pixel adds up to 256.
    void maskPolygon(const Pt *p, size_t n) {
        ensureMask();
        // Edges top to bottom with their slopes; horizontal ones cross no sub-row.
        struct Edge {
            double y0, y1, x0, slope;
            int dir;
        };
        Scratch<Edge, 16> edges(n);
        size_t ne = 0;
        double ymin = HUGE_VAL, ymax = -HUGE_VAL;
        for (size_t i = 0; i < n; i++) {
            const Pt &a = p[i], &b = p[(i + 1) % n];
            if (a.y == b.y) continue;
            Edge e;
            e.dir = b.y > a.y ? 1 : -1;
            const Pt &t = e.dir > 0 ? a : b, &u = e.dir > 0 ? b : a;
            e.y0 = t.y;
            e.y1 = u.y;
            e.x0 = t.x;
            e.slope = (u.x - t.x) / (u.y - t.y);
            edges[ne++] = e;
            ymin = std::min(ymin, t.y);
            ymax = std::max(ymax, u.y);
        }
        if (ne < 2) return;
        // Sub-row s samples y = (s + 0.5) / 4.
        int s0 = std::max(0, (int)std::ceil(ymin * 4 - 0.5));
        int s1 = std::min(ph_ * 4 - 1, (int)std::floor(ymax * 4 - 0.5));
        struct Crossing {
            double x;
            int dir;
        };
        Scratch<Crossing, 16> cs(ne);
        for (int sub = s0; sub <= s1; sub++) {
            double y = (sub + 0.5) * 0.25;
            size_t k = 0;
            for (size_t i = 0; i < ne; i++) {
                const Edge &e = edges[i];
                if (y >= e.y0 && y < e.y1) cs[k++] = {e.x0 + (y - e.y0) * e.slope, e.dir};
            }
            if (k < 2) continue;
            if (k == 2) {
                // The common case of a convex piece: one span.
                if (cs[0].x > cs[1].x) std::swap(cs[0], cs[1]);
                if (cs[0].dir + cs[1].dir == 0) addSpan(sub >> 2, cs[0].x, cs[1].x);
                continue;
            }
            for (size_t i = 1; i < k; i++)   // few crossings: insertion sort
                for (size_t j = i; j > 0 && cs[j].x < cs[j - 1].x; j--) std::swap(cs[j], cs[j - 1]);
            int winding = 0;
            for (size_t i = 0; i + 1 < k; i++) {
                winding += cs[i].dir;
                if (winding != 0) addSpan(sub >> 2, cs[i].x, cs[i + 1].x);
            }
        }
    }

    // A whole pixel into the mask (pieces smaller than a pixel).
    void maskPixel(int x, int y) {
        if ((unsigned)x >= (unsigned)pw_ || (unsigned)y >= (unsigned)ph_) return;
        ensureMask();
        mask_[(size_t)y * pw_ + x] = 256;
        rowMin_[y] = std::min(rowMin_[y], x);
        rowMax_[y] = std::max(rowMax_[y], x);
        maskRows0_ = std::min(maskRows0_, y);
        maskRows1_ = std::max(maskRows1_, y);
    }

    // One sub-row's span [xa, xb) of row y: a quarter of a pixel's coverage
    // for every pixel it crosses whole, the part it covers at either end.
    void addSpan(int y, double xa, double xb) {
        xa = std::max(xa, 0.0);
        xb = std::min(xb, (double)pw_);
        if (!(xb > xa)) return;
        int i0 = (int)xa, i1 = (int)xb;
        uint16_t *m = mask_.data() + (size_t)y * pw_;
        // Saturating at a whole pixel, however many pieces overlap.
        auto add = [](uint16_t &v, int c) { v = (uint16_t)std::min(256, v + c); };
        if (i0 == i1) {
            add(m[i0], (int)((xb - xa) * 64 + 0.5));
        } else {
            add(m[i0], (int)((i0 + 1 - xa) * 64 + 0.5));
            for (int i = i0 + 1; i < i1; i++) add(m[i], 64);
            if (i1 < pw_) add(m[i1], (int)((xb - i1) * 64 + 0.5));
        }
        rowMin_[y] = std::min(rowMin_[y], i0);
        rowMax_[y] = std::max(rowMax_[y], std::min(i1, pw_ - 1));
        maskRows0_ = std::min(maskRows0_, y);
        maskRows1_ = std::max(maskRows1_, y);
    }

    // Blends the mask's coverage in the batch colour and clears it.
    void compositeMask() {
        for (int y = maskRows0_; y <= maskRows1_; y++) {
            if (rowMin_[y] > rowMax_[y]) continue;
            uint16_t *m = mask_.data() + (size_t)y * pw_;
            for (int x = rowMin_[y]; x <= rowMax_[y]; x++) {
                if (m[x]) {
                    plot(x, y, m[x]);
                    m[x] = 0;
                }
            }
            rowMin_[y] = INT32_MAX;
            rowMax_[y] = -1;
        }
        maskRows0_ = INT32_MAX;
        maskRows1_ = -1;
    }

    cairo_t *cr_;
    cairo_surface_t *image_;       // the PNG's pixels, or null for SVG and PDF
    unsigned char *pixels_ = nullptr;
    int stride_ = 0, pw_ = 0, ph_ = 0;
    unsigned char rgb_[3] = {255, 255, 255};   // colour of direct lines
    uint32_t ink_ = 0xFFFFFF;                  // the same as a pixel
    bool directDrew_ = false;       // pixels changed behind cairo's back
    std::vector<uint16_t> mask_;    // coverage of the batch being filled, 256 = whole pixel
    std::vector<int> rowMin_, rowMax_;   // columns of the mask in use, by row
    int maskRows0_ = INT32_MAX, maskRows1_ = -1;
    double w_, h_;
    bool light_;
    int color_ = 7, pathColor_ = 7;
    Mode mode_ = None;
    size_t pending_ = 0;
    bool chain_ = false;   // the path's current point is the end of a chain of segments
    Pt end_{0, 0};         // logical end of the chain
    Pt drawn_{0, 0};       // last point put into the path
};

} // namespace

bool draw(const Drawing &d, cairo_t *cr, cairo_surface_t *image, const Frame &f, const PreviewOptions &o) {
    bool light = o.background == PreviewBackground::Light;
    cairo_set_source_rgb(cr, light ? 1 : 0, light ? 1 : 0, light ? 1 : 0);
    cairo_paint(cr);
    cairo_set_line_width(cr, 1.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_tolerance(cr, 0.25);

    Xform m;
    double s = f.width / (f.x1 - f.x0);
    // Drawing units -> picture: x right, y down from the frame's top left.
    m.a = s;
    m.d = -s;
    m.e = -f.x0 * s;
    m.f = f.y1 * s;
    CairoSink sink(cr, image, f.width, f.height, light);
    bool complete = walkModelSpace(d, sink, m, o.entityLimit);
    sink.finish();
    return complete;
}

} // namespace preview
} // namespace platform
