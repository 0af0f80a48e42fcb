/*
 * preview.cpp - draws the drawing database as a picture (PNG, SVG, PDF).
 *
 * Two walks over model space do the work.  The first finds the extents
 * (when the picture frames them); the second draws.  Both run the same
 * Walker, which resolves layers, colours and inserts and turns every
 * entity into three kinds of primitive - line segments, filled polygons and
 * dots - handed to a Sink in the sink's own coordinates: world coordinates
 * for the extents, picture coordinates (pixels, y down) for drawing.
 *
 * The drawing sink works in batches: consecutive primitives of one colour
 * and kind.  For a PNG it draws into the picture's pixels itself (one-pixel
 * antialiased lines, and areas through a coverage mask that is blended in
 * when the batch ends); for SVG and PDF it builds cairo paths, joined where
 * one segment starts at the previous one's end, stroked or filled when the
 * batch ends.  Segments and inserts outside the picture are culled, chains
 * of segments shorter than a pixel are thinned, and anything that would
 * land far outside the picture is clipped first (cairo's fixed-point
 * coordinates would overflow).
 */
#include "platform/preview/preview.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "platform/preview/hershey.h"

namespace platform {
namespace {

struct Pt {
    double x, y;
};

inline bool samePt(const Pt &a, const Pt &b) { return a.x == b.x && a.y == b.y; }

// Affine map: x' = a x + c y + e, y' = b x + d y + f.
struct Xform {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Pt apply(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
    Pt apply(const Pt &p) const { return apply(p.x, p.y); }
    // The map that applies m first, then this one.
    Xform times(const Xform &m) const {
        Xform r;
        r.a = a * m.a + c * m.b;
        r.b = b * m.a + d * m.b;
        r.c = a * m.c + c * m.d;
        r.d = b * m.c + d * m.d;
        r.e = a * m.e + c * m.f + e;
        r.f = b * m.e + d * m.f + f;
        return r;
    }
    // Largest stretch of a unit length (for curve tessellation).
    double maxScale() const {
        return std::sqrt(std::max(a * a + b * b, c * c + d * d));
    }
    // Mean stretch (for widths).
    double meanScale() const { return std::sqrt(std::fabs(a * d - b * c)); }
};

Xform translation(double x, double y) {
    Xform t;
    t.e = x;
    t.f = y;
    return t;
}

Xform rotation(double angle) {
    Xform r;
    r.a = std::cos(angle);
    r.b = std::sin(angle);
    r.c = -r.b;
    r.d = r.a;
    return r;
}

Xform scaling(double sx, double sy) {
    Xform s;
    s.a = sx;
    s.d = sy;
    return s;
}

// ---- sinks

class Sink {
public:
    virtual ~Sink() = default;
    virtual void color(int aci) = 0;                     // colour of what follows, 1..255
    virtual void line(const Pt &p, const Pt &q) = 0;
    virtual void polygon(const Pt *p, size_t n) = 0;     // filled; simple (not self-crossing)
    virtual void dot(const Pt &p) = 0;
    // Segments for an arc of radius r (sink units) sweeping the angle sweep.
    virtual int arcSegments(double r, double sweep) const = 0;
    // Size of a pixel in sink units; 0 when the sink has no resolution.
    virtual double pixel() const = 0;
    // Whether anything inside the box (sink units) can show.
    virtual bool mayShow(double, double, double, double) const { return true; }
    // Narrow wide segments (up to kNarrow pixels) drawn directly: p to q
    // with widths w0 and w1 (sink units); ext0 and ext1 stretch an end by
    // half its width, to close the corner where it meets another segment.
    // Sinks that cannot say false to wideLines and get quadrilaterals.
    virtual bool wideLines() const { return false; }
    virtual void wideLine(const Pt &, const Pt &, double, double, bool, bool) {}
};

// Collects the bounding box of everything drawn, world units.
class ExtentsSink : public Sink {
public:
    double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL;

    bool empty() const { return !(minX <= maxX && minY <= maxY); }
    void add(const Pt &p) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    void color(int) override {}
    void line(const Pt &p, const Pt &q) override {
        add(p);
        add(q);
    }
    void polygon(const Pt *p, size_t n) override {
        for (size_t i = 0; i < n; i++) add(p[i]);
    }
    void dot(const Pt &p) override { add(p); }
    int arcSegments(double, double sweep) const override {
        return std::max(4, (int)std::ceil(sweep / (2 * M_PI) * 128));
    }
    double pixel() const override { return 0; }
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

    // Adds a polygon's coverage to the mask: each pixel row is sampled on
    // four sub-rows, each sub-row's spans (nonzero winding) counted
    // exactly across.  Coverage of one pixel adds up to 256.
    void maskPolygon(const Pt *p, size_t n) {
        if (mask_.empty()) {
            mask_.assign((size_t)pw_ * ph_, 0);
            rowMin_.assign(ph_, INT32_MAX);
            rowMax_.assign(ph_, -1);
        }
        // Edges top to bottom with their slopes; horizontal ones cross no sub-row.
        struct Edge {
            double y0, y1, x0, slope;
            int dir;
        };
        Edge es[16];
        std::vector<Edge> manyEdges;
        Edge *edges = es;
        if (n > 16) {
            manyEdges.resize(n);
            edges = manyEdges.data();
        }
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
        Crossing xs[16];
        std::vector<Crossing> many;
        Crossing *cs = xs;
        if (ne > 16) {
            many.resize(ne);
            cs = many.data();
        }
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
        if (mask_.empty()) {
            mask_.assign((size_t)pw_ * ph_, 0);
            rowMin_.assign(ph_, INT32_MAX);
            rowMax_.assign(ph_, -1);
        }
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

// ---- walking the database

enum Kind : int8_t {
    kUnknown, kLine, kPoint, kCircle, kArc, kSolid, kFace, kText, kAttrib, kAttdef,
    kInsert, kPolyline, kVertex, kSeqend, kLwpolyline, kUnresolved = -1
};

Kind kindOfName(const std::string &t) {
    static const struct { const char *name; Kind kind; } names[] = {
        {"LINE", kLine},     {"POINT", kPoint},       {"CIRCLE", kCircle},
        {"ARC", kArc},       {"SOLID", kSolid},       {"TRACE", kSolid},
        {"3DFACE", kFace},   {"TEXT", kText},         {"ATTRIB", kAttrib},
        {"ATTDEF", kAttdef}, {"INSERT", kInsert},     {"POLYLINE", kPolyline},
        {"VERTEX", kVertex}, {"SEQEND", kSeqend},     {"LWPOLYLINE", kLwpolyline},
    };
    for (auto &n : names)
        if (t == n.name) return n.kind;
    return kUnknown;
}

const uint32_t kNoString = UINT32_MAX;

// The groups of one entity the preview reads, gathered in one pass.
struct Ent {
    uint32_t layer = kNoString;   // 8 (absent: layer 0)
    uint32_t text = kNoString;    // 1
    uint32_t name = kNoString;    // 2: block name, attribute tag
    uint32_t style = kNoString;   // 7
    int color = 256;              // 62
    bool invisible = false;       // 60
    bool paperSpace = false;      // 67: drawn on the paper-space layout, not in model space
    Pt p[4] = {{0, 0}, {0, 0}, {0, 0}, {0, 0}};   // 10..13
    bool has[4] = {false, false, false, false};
    double r[10] = {0};           // 40..49
    bool hasR[10] = {false};
    double angle[2] = {0, 0};     // 50, 51 (radians)
    bool hasAngle[2] = {false, false};
    int i66 = 0, i70 = 0, i71 = 0, i72 = 0, i73 = 0;
    bool has71 = false, has72 = false, has73 = false;

    void read(const Drawing &d, uint32_t rec) {
        const Group *g = d.groupsOf(rec);
        uint32_t n = d.records[rec].count;
        for (uint32_t k = 1; k < n; k++) {
            const Group &x = g[k];
            int code = x.code;
            if (code >= 10 && code <= 13) {
                if (x.kind == GKind::Point) {
                    p[code - 10] = {x.v[0], x.v[1]};
                    has[code - 10] = true;
                }
                continue;
            }
            switch (code) {
            case 1: if (x.kind == GKind::Str) text = x.s; break;
            case 2: if (x.kind == GKind::Str) name = x.s; break;
            case 7: if (x.kind == GKind::Str) style = x.s; break;
            case 8: if (x.kind == GKind::Str) layer = x.s; break;
            case 60: invisible = integer(x) == 1; break;
            case 67: paperSpace = integer(x) == 1; break;
            case 62: color = (int)integer(x); break;
            case 66: i66 = (int)integer(x); break;
            case 70: i70 = (int)integer(x); break;
            case 71: i71 = (int)integer(x); has71 = true; break;
            case 72: i72 = (int)integer(x); has72 = true; break;
            case 73: i73 = (int)integer(x); has73 = true; break;
            case 50: case 51:
                angle[code - 50] = real(x);
                hasAngle[code - 50] = true;
                break;
            default:
                if (code >= 40 && code <= 49) {
                    r[code - 40] = real(x);
                    hasR[code - 40] = true;
                }
                break;
            }
        }
    }
    static int64_t integer(const Group &x) {
        if (x.kind == GKind::Short || x.kind == GKind::Long) return x.i;
        if (x.kind == GKind::Real && std::isfinite(x.v[0])) return (int64_t)x.v[0];
        return 0;
    }
    static double real(const Group &x) {
        if (x.kind == GKind::Real || x.kind == GKind::Point) return x.v[0];
        if (x.kind == GKind::Short || x.kind == GKind::Long) return (double)x.i;
        return 0;
    }
};

struct LayerInfo {
    int color = 7;
    bool hidden = false;   // off (negative colour) or frozen
    bool zero = false;     // layer "0", which takes the insert's layer inside blocks
};

struct StyleInfo {
    TextFace face;
    double height = 0;     // 40: fixed height, 0 when none
    double width = 1;      // 41
    double oblique = 0;    // 50, radians
    int generation = 0;    // 71: 2 backwards, 4 upside down
};

// Where the walk is: the map into sink units and what BYBLOCK and layer 0
// mean at this depth.
struct Ctx {
    Xform m;
    int blockColor = 7;            // colour for BYBLOCK
    uint32_t blockLayer = kNoString;   // layer for entities on layer 0 (kNoString: layer 0 itself)
    bool inBlock = false;
    int depth = 0;
};

struct Vertex {
    Pt p;
    double startWidth, endWidth, bulge;
};

class Walker {
public:
    // limit: entities (and insert copies) visited before the walk stops, so
    // that a drawing whose blocks nest into billions of copies cannot hang
    // the preview; the caller reports it.
    Walker(const Drawing &d, Sink &sink, uint64_t limit) : d_(d), sink_(sink), limit_(limit) {}

    bool overLimit() const { return visits_ > limit_; }

    void walk(const std::vector<uint32_t> &list, const Ctx &ctx) {
        for (size_t i = 0; i < list.size() && !overLimit(); i++) {
            uint32_t rec = list[i];
            if (rec >= d_.records.size() || d_.records[rec].erased) continue;
            visits_++;
            Kind kind = kindOf(rec);
            if (kind == kUnknown || kind == kVertex || kind == kSeqend) continue;
            Ent e;
            e.read(d_, rec);
            if (e.invisible || (e.paperSpace && !ctx.inBlock)) continue;
            uint32_t layer = effectiveLayer(e, ctx);
            const LayerInfo &li = layerInfo(layer);
            if (kind == kPolyline) {
                // The vertices follow in the list; a list without them means
                // they follow the polyline in the record order.
                std::vector<uint32_t> verts;
                size_t j = i + 1;
                while (j < list.size() && kindOf(list[j]) == kVertex) verts.push_back(list[j++]);
                i = j - 1;
                if (verts.empty()) {
                    for (uint32_t k = rec + 1; k < d_.records.size(); k++) {
                        if (d_.records[k].space != d_.records[rec].space) continue;
                        if (kindOf(k) != kVertex) break;
                        verts.push_back(k);
                    }
                }
                if (li.hidden && !allLayers_) continue;
                sink_.color(resolveColor(e.color, li, ctx));
                polyline(e, verts, ctx);
                continue;
            }
            if (kind == kInsert) {
                insert(e, layer, li, ctx);
                continue;
            }
            if (li.hidden && !allLayers_) continue;
            sink_.color(resolveColor(e.color, li, ctx));
            switch (kind) {
            case kLine:
                sink_.line(ctx.m.apply(e.p[0]), ctx.m.apply(e.p[1]));
                break;
            case kPoint:
                sink_.dot(ctx.m.apply(e.p[0]));
                break;
            case kCircle:
                arc(e.p[0], e.r[0], 0, 2 * M_PI, ctx);
                break;
            case kArc: {
                double sweep = std::fmod(e.angle[1] - e.angle[0], 2 * M_PI);
                if (sweep <= 0) sweep += 2 * M_PI;
                arc(e.p[0], e.r[0], e.angle[0], sweep, ctx);
                break;
            }
            case kSolid: {
                Pt c4 = e.has[3] ? e.p[3] : e.p[2];
                // The host's corner order: 10, 11, 13, 12.
                fillQuad(ctx.m.apply(e.p[0]), ctx.m.apply(e.p[1]), ctx.m.apply(c4),
                         ctx.m.apply(e.p[2]));
                break;
            }
            case kFace: {
                Pt c[4] = {e.p[0], e.p[1], e.p[2], e.has[3] ? e.p[3] : e.p[2]};
                for (int k = 0; k < 4; k++)
                    if (!(e.i70 & (1 << k)))
                        sink_.line(ctx.m.apply(c[k]), ctx.m.apply(c[(k + 1) % 4]));
                break;
            }
            case kText:
                text(e, ctx);
                break;
            case kAttrib:
                if (!(e.i70 & 1)) text(e, ctx);
                break;
            case kAttdef:
                // Attribute definitions show their tag in model space only.
                if (!ctx.inBlock && !(e.i70 & 1)) {
                    e.text = e.name;
                    text(e, ctx);
                }
                break;
            case kLwpolyline:
                lwpolyline(rec, e, ctx);
                break;
            default:
                break;
            }
        }
    }

private:
    Kind kindOf(uint32_t rec) {
        const Record &r = d_.records[rec];
        if (r.count == 0) return kUnknown;
        const Group &g = d_.arena[r.first];
        if (g.kind != GKind::Str) return kUnknown;
        if (g.s >= kinds_.size()) kinds_.resize(g.s + 1, kUnresolved);
        int8_t &k = kinds_[g.s];
        if (k == kUnresolved) k = kindOfName(d_.str(g.s));
        return (Kind)k;
    }

    uint32_t effectiveLayer(const Ent &e, const Ctx &ctx) {
        if (ctx.inBlock && layerInfo(e.layer).zero) return ctx.blockLayer;
        return e.layer;
    }

    const LayerInfo &layerInfo(uint32_t layer) {
        if (layer == lastLayer_ && lastInfo_) return *lastInfo_;
        auto it = layers_.find(layer);
        if (it == layers_.end()) {
            LayerInfo li;
            std::string name = layer == kNoString ? "0" : d_.str(layer);
            li.zero = name == "0";
            uint32_t rec = d_.tableEntry("LAYER", name);
            if (rec != UINT32_MAX) {
                long c = d_.intOf(rec, 62, 7);
                li.hidden = c < 0 || (d_.intOf(rec, 70, 0) & 1);
                c = std::labs(c);
                li.color = c >= 1 && c <= 255 ? (int)c : 7;
            }
            it = layers_.emplace(layer, li).first;
        }
        lastLayer_ = layer;
        lastInfo_ = &it->second;
        return it->second;
    }

    static int resolveColor(int color, const LayerInfo &li, const Ctx &ctx) {
        if (color == 256) return li.color;
        if (color == 0) return ctx.blockColor;
        if (color < 0) color = -color;
        return color >= 1 && color <= 255 ? color : 7;
    }

    const StyleInfo &styleInfo(uint32_t style) {
        auto it = styles_.find(style);
        if (it != styles_.end()) return it->second;
        StyleInfo si;
        std::string name = style == kNoString ? "STANDARD" : d_.str(style);
        uint32_t rec = d_.tableEntry("STYLE", name);
        if (rec != UINT32_MAX) {
            si.face = textFace(d_.stringOf(rec, 3, "txt"));
            si.height = d_.realOf(rec, 40, 0);
            si.width = d_.realOf(rec, 41, 1);
            si.oblique = d_.realOf(rec, 50, 0);
            si.generation = (int)d_.intOf(rec, 71, 0);
        } else {
            si.face = textFace("txt");
        }
        return styles_.emplace(style, si).first->second;
    }

    // Arc of radius r about c from angle a0 through sweep (counter-clockwise).
    void arc(const Pt &c, double r, double a0, double sweep, const Ctx &ctx) {
        if (!(r > 0) || !std::isfinite(r)) return;
        double rs = r * ctx.m.maxScale();
        if (sink_.pixel() > 0 && rs < 0.5 * sink_.pixel()) {
            sink_.dot(ctx.m.apply(c));
            return;
        }
        int n = sink_.arcSegments(rs, sweep);
        Pt prev = ctx.m.apply(c.x + r * std::cos(a0), c.y + r * std::sin(a0));
        for (int k = 1; k <= n; k++) {
            double a = a0 + sweep * k / n;
            Pt next = ctx.m.apply(c.x + r * std::cos(a), c.y + r * std::sin(a));
            sink_.line(prev, next);
            prev = next;
        }
    }

    // A four-cornered area in sink units, corners in drawing order.  When
    // two opposite edges cross (a "bow tie") it is two triangles.
    void fillQuad(const Pt &a, const Pt &b, const Pt &c, const Pt &d) {
        Pt x;
        if (crossing(a, b, c, d, x)) {
            Pt t1[3] = {x, b, c}, t2[3] = {x, d, a};
            sink_.polygon(t1, 3);
            sink_.polygon(t2, 3);
        } else if (crossing(b, c, d, a, x)) {
            Pt t1[3] = {a, b, x}, t2[3] = {x, c, d};
            sink_.polygon(t1, 3);
            sink_.polygon(t2, 3);
        } else {
            Pt q[4] = {a, b, c, d};
            sink_.polygon(q, 4);
        }
    }

    // Whether segments p1-p2 and p3-p4 cross inside both; x is where.
    static bool crossing(const Pt &p1, const Pt &p2, const Pt &p3, const Pt &p4, Pt &x) {
        double d1x = p2.x - p1.x, d1y = p2.y - p1.y, d2x = p4.x - p3.x, d2y = p4.y - p3.y;
        double den = d1x * d2y - d1y * d2x;
        if (den == 0 || !std::isfinite(den)) return false;
        double t = ((p3.x - p1.x) * d2y - (p3.y - p1.y) * d2x) / den;
        double u = ((p3.x - p1.x) * d1y - (p3.y - p1.y) * d1x) / den;
        const double eps = 1e-9;
        if (t <= eps || t >= 1 - eps || u <= eps || u >= 1 - eps) return false;
        x = {p1.x + t * d1x, p1.y + t * d1y};
        return true;
    }

    void insert(const Ent &e, uint32_t layer, const LayerInfo &li, const Ctx &ctx) {
        if (ctx.depth >= kMaxDepth || e.name == kNoString) return;
        // A frozen (or off) layer hides the insert's entities on layer 0
        // and BYLAYER; entities on their own visible layers still show,
        // except under a frozen layer, which hides the whole insert.
        uint32_t lrec = d_.tableEntry("LAYER", layer == kNoString ? "0" : d_.str(layer));
        if (lrec != UINT32_MAX && (d_.intOf(lrec, 70, 0) & 1) && !allLayers_) return;
        auto it = d_.blockByName.find(upperName(d_.str(e.name)));
        if (it == d_.blockByName.end() || it->second >= d_.blocks.size()) return;
        const BlockDef &block = d_.blocks[it->second];
        // When drawing, copies whose block lies wholly outside the picture are passed over.
        const Box *box = sink_.pixel() > 0 ? &blockBox(it->second, ctx.depth) : nullptr;
        if (box && box->empty) return;
        Pt base{0, 0};
        if (block.header < d_.records.size()) {
            if (const Group *g = d_.find(block.header, 10))
                if (g->kind == GKind::Point) base = {g->v[0], g->v[1]};
        }
        double sx = e.hasR[1] ? e.r[1] : 1, sy = e.hasR[2] ? e.r[2] : 1;
        if (!std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0) return;
        double rot = e.hasAngle[0] ? e.angle[0] : 0;
        // MINSERT: rows and columns of copies; each copy counts towards the
        // walk's limit, so a huge array ends the walk with a message.
        int columns = std::max(1, e.i70), rows = std::max(1, e.i71);
        double colSpace = e.r[4], rowSpace = e.r[5];   // 44, 45

        Ctx inner;
        inner.inBlock = true;
        inner.depth = ctx.depth + 1;
        inner.blockLayer = (ctx.inBlock && li.zero) ? ctx.blockLayer : layer;
        inner.blockColor = resolveColor(e.color, layerInfo(inner.blockLayer), ctx);
        Xform place = ctx.m.times(translation(e.p[0].x, e.p[0].y)).times(rotation(rot));
        Xform shape = scaling(sx, sy).times(translation(-base.x, -base.y));
        for (int r = 0; r < rows && !overLimit(); r++) {
            for (int c = 0; c < columns && !overLimit(); c++) {
                inner.m = place.times(translation(c * colSpace, r * rowSpace)).times(shape);
                visits_++;
                if (box) {
                    Pt q[4] = {inner.m.apply(box->x0, box->y0), inner.m.apply(box->x1, box->y0),
                               inner.m.apply(box->x0, box->y1), inner.m.apply(box->x1, box->y1)};
                    double x0 = q[0].x, x1 = q[0].x, y0 = q[0].y, y1 = q[0].y;
                    for (const Pt &k : q) {
                        x0 = std::min(x0, k.x);
                        x1 = std::max(x1, k.x);
                        y0 = std::min(y0, k.y);
                        y1 = std::max(y1, k.y);
                    }
                    if (!sink_.mayShow(x0, y0, x1, y1)) continue;
                }
                walk(block.entities, inner);
            }
        }
    }

    // The box round everything a block holds, in its own coordinates,
    // whatever layers are shown; worked out once per block.
    struct Box {
        double x0, y0, x1, y1;
        bool empty;
    };
    const Box &blockBox(uint32_t index, int depth) {
        auto it = blockBoxes_.find(index);
        if (it != blockBoxes_.end()) return it->second;
        ExtentsSink ext;
        Walker w(d_, ext, limit_ > visits_ ? limit_ - visits_ : 0);
        w.allLayers_ = true;
        Ctx c;
        c.inBlock = true;
        c.depth = depth + 1;
        w.walk(d_.blocks[index].entities, c);
        visits_ += w.visits_;
        Box b{ext.minX, ext.minY, ext.maxX, ext.maxY, ext.empty()};
        return blockBoxes_.emplace(index, b).first->second;
    }

    void polyline(const Ent &e, const std::vector<uint32_t> &verts, const Ctx &ctx) {
        int flags = e.i70;
        if (flags & (16 | 64)) return;   // meshes are not drawn
        double defStart = e.r[0], defEnd = e.r[1];   // 40, 41
        std::vector<Vertex> vs;
        vs.reserve(verts.size());
        for (uint32_t v : verts) {
            if (d_.records[v].erased) continue;
            Ent ve;
            ve.read(d_, v);
            if ((flags & 4) && (ve.i70 & 16)) continue;   // spline frame points
            Vertex x;
            x.p = ve.p[0];
            x.startWidth = ve.hasR[0] ? ve.r[0] : defStart;
            x.endWidth = ve.hasR[1] ? ve.r[1] : defEnd;
            x.bulge = (flags & 8) ? 0 : ve.r[2];
            vs.push_back(x);
        }
        drawVertices(vs, (flags & 1) != 0, ctx);
    }

    void lwpolyline(uint32_t rec, const Ent &e, const Ctx &ctx) {
        double constWidth = e.r[3];   // 43
        std::vector<Vertex> vs;
        const Group *g = d_.groupsOf(rec);
        uint32_t n = d_.records[rec].count;
        for (uint32_t k = 0; k < n; k++) {
            const Group &x = g[k];
            if (x.code == 10 && (x.kind == GKind::Point || x.kind == GKind::Real)) {
                // A point group, or x alone with y following as group 20.
                vs.push_back({{x.v[0], x.kind == GKind::Point ? x.v[1] : 0}, constWidth, constWidth, 0});
            } else if (x.code == 20 && x.kind == GKind::Real && !vs.empty()) {
                vs.back().p.y = x.v[0];
            } else if (!vs.empty() && (x.code == 40 || x.code == 41 || x.code == 42)) {
                double v = Ent::real(x);
                if (x.code == 40) vs.back().startWidth = v;
                else if (x.code == 41) vs.back().endWidth = v;
                else vs.back().bulge = v;
            }
        }
        drawVertices(vs, (e.i70 & 1) != 0, ctx);
    }

    // One straight piece of a polyline with its widths at either end.
    struct Piece {
        Pt p0, p1;
        double w0, w1;
    };

    void drawVertices(const std::vector<Vertex> &vs, bool closed, const Ctx &ctx) {
        size_t n = vs.size();
        if (n < 2) return;
        size_t segs = closed ? n : n - 1;
        double scale = ctx.m.meanScale();
        double maxWidth = 0;
        for (size_t i = 0; i < segs; i++)
            maxWidth = std::max(maxWidth, std::max(vs[i].startWidth, vs[i].endWidth));
        bool wide = maxWidth > 0 && (sink_.pixel() == 0 || maxWidth * scale >= sink_.pixel());

        // Straight pieces, bulged segments cut into short ones.
        std::vector<Piece> pieces;
        pieces.reserve(segs);
        double rScale = ctx.m.maxScale();
        for (size_t i = 0; i < segs; i++) {
            const Vertex &a = vs[i], &b = vs[(i + 1) % n];
            double w0 = a.startWidth, w1 = a.endWidth;
            if (a.bulge == 0 || !std::isfinite(a.bulge) || samePt(a.p, b.p)) {
                pieces.push_back({a.p, b.p, w0, w1});
                continue;
            }
            // Arc through a and b, included angle 4 atan(bulge).
            double dx = b.p.x - a.p.x, dy = b.p.y - a.p.y, chord = std::hypot(dx, dy);
            double theta = 4 * std::atan(a.bulge);
            double r = chord / (2 * std::sin(std::fabs(theta) / 2));
            double h = r * std::cos(theta / 2);   // centre's distance from the chord
            double mx = (a.p.x + b.p.x) / 2, my = (a.p.y + b.p.y) / 2;
            double sgn = theta > 0 ? 1 : -1;
            Pt c{mx - sgn * h * dy / chord, my + sgn * h * dx / chord};
            double a0 = std::atan2(a.p.y - c.y, a.p.x - c.x);
            int k = sink_.arcSegments(r * rScale, std::fabs(theta));
            Pt prev = a.p;
            for (int s = 1; s <= k; s++) {
                double t = (double)s / k;
                Pt next = s == k ? b.p : Pt{c.x + r * std::cos(a0 + theta * t), c.y + r * std::sin(a0 + theta * t)};
                pieces.push_back({prev, next, w0 + (w1 - w0) * (t - 1.0 / k), w0 + (w1 - w0) * t});
                prev = next;
            }
        }

        if (!wide) {
            for (const Piece &p : pieces) sink_.line(ctx.m.apply(p.p0), ctx.m.apply(p.p1));
            return;
        }
        widePieces(pieces, closed, ctx);
    }

    // Wide pieces: each a quadrilateral, its long edges meeting the next
    // piece's in a mitre (as the host joins wide segments), or a bevel at
    // turns too sharp for one.
    void widePieces(std::vector<Piece> &all, bool closed, const Ctx &ctx) {
        std::vector<Piece> pieces;
        pieces.reserve(all.size());
        for (const Piece &p : all)
            if (!samePt(p.p0, p.p1)) pieces.push_back(p);
        size_t n = pieces.size();
        if (n == 0) return;
        double scale = ctx.m.meanScale(), widest = 0;
        for (const Piece &p : pieces) widest = std::max(widest, std::max(p.w0, p.w1) * scale);
        if (sink_.wideLines() && widest <= kNarrow) {
            narrowPieces(pieces, closed, ctx, scale);
            return;
        }
        struct Outline {
            Pt l0, l1, r0, r1;   // left and right corners at the start and the end
            Pt dir, normal;
        };
        std::vector<Outline> out(n);
        for (size_t i = 0; i < n; i++) {
            const Piece &p = pieces[i];
            double dx = p.p1.x - p.p0.x, dy = p.p1.y - p.p0.y, len = std::hypot(dx, dy);
            Outline &o = out[i];
            o.dir = {dx / len, dy / len};
            o.normal = {-o.dir.y, o.dir.x};
            double h0 = p.w0 / 2, h1 = p.w1 / 2;
            o.l0 = {p.p0.x + o.normal.x * h0, p.p0.y + o.normal.y * h0};
            o.r0 = {p.p0.x - o.normal.x * h0, p.p0.y - o.normal.y * h0};
            o.l1 = {p.p1.x + o.normal.x * h1, p.p1.y + o.normal.y * h1};
            o.r1 = {p.p1.x - o.normal.x * h1, p.p1.y - o.normal.y * h1};
        }
        std::vector<std::array<Pt, 3>> bevels;
        size_t joints = closed ? n : n - 1;
        for (size_t i = 0; i < joints; i++) {
            size_t j = (i + 1) % n;
            const Piece &p = pieces[i], &q = pieces[j];
            if (!samePt(p.p1, q.p0) || p.w1 <= 0 || q.w0 <= 0) continue;
            Outline &a = out[i], &b = out[j];
            double cross = a.dir.x * b.dir.y - a.dir.y * b.dir.x;
            double dot = a.dir.x * b.dir.x + a.dir.y * b.dir.y;
            if (std::fabs(cross) < 1e-9 && dot > 0) continue;   // straight on
            Pt lm, rm;
            double limit = 4 * std::max(p.w1, q.w0) / 2;
            if (meet(a.l0, a.l1, b.l0, b.l1, lm) && meet(a.r0, a.r1, b.r0, b.r1, rm) &&
                std::hypot(lm.x - p.p1.x, lm.y - p.p1.y) <= limit &&
                std::hypot(rm.x - p.p1.x, rm.y - p.p1.y) <= limit) {
                a.l1 = b.l0 = lm;
                a.r1 = b.r0 = rm;
            } else {
                bevels.push_back({p.p1, a.l1, b.l0});
                bevels.push_back({p.p1, a.r1, b.r0});
            }
        }
        for (size_t i = 0; i < n; i++) {
            const Outline &o = out[i];
            if (pieces[i].w0 <= 0 && pieces[i].w1 <= 0) {
                sink_.line(ctx.m.apply(pieces[i].p0), ctx.m.apply(pieces[i].p1));
                continue;
            }
            fillQuad(ctx.m.apply(o.l0), ctx.m.apply(o.l1), ctx.m.apply(o.r1), ctx.m.apply(o.r0));
        }
        for (auto &t : bevels) {
            Pt tri[3] = {ctx.m.apply(t[0]), ctx.m.apply(t[1]), ctx.m.apply(t[2])};
            sink_.polygon(tri, 3);
        }
    }

    // Narrow wide pieces, drawn by the sink directly; where a piece turns
    // sharply into the next, both ends are stretched to close the corner.
    void narrowPieces(const std::vector<Piece> &pieces, bool closed, const Ctx &ctx, double scale) {
        size_t n = pieces.size();
        auto turns = [&](size_t i, size_t j) {   // does piece i turn sharply into piece j?
            const Piece &p = pieces[i], &q = pieces[j];
            if (!samePt(p.p1, q.p0) || p.w1 <= 0 || q.w0 <= 0) return false;
            double ax = p.p1.x - p.p0.x, ay = p.p1.y - p.p0.y, bx = q.p1.x - q.p0.x, by = q.p1.y - q.p0.y;
            double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
            double cross = (ax * by - ay * bx) / (la * lb), dot = (ax * bx + ay * by) / (la * lb);
            return std::fabs(cross) > 0.5 || dot < 0;   // more than 30 degrees
        };
        for (size_t i = 0; i < n; i++) {
            const Piece &p = pieces[i];
            if (p.w0 <= 0 && p.w1 <= 0) {
                sink_.line(ctx.m.apply(p.p0), ctx.m.apply(p.p1));
                continue;
            }
            bool ext0 = (i > 0 || closed) && turns((i + n - 1) % n, i);
            bool ext1 = (i + 1 < n || closed) && turns(i, (i + 1) % n);
            sink_.wideLine(ctx.m.apply(p.p0), ctx.m.apply(p.p1), p.w0 * scale, p.w1 * scale, ext0, ext1);
        }
    }

    // Where the lines through a0-a1 and b0-b1 meet.
    static bool meet(const Pt &a0, const Pt &a1, const Pt &b0, const Pt &b1, Pt &x) {
        double d1x = a1.x - a0.x, d1y = a1.y - a0.y, d2x = b1.x - b0.x, d2y = b1.y - b0.y;
        double den = d1x * d2y - d1y * d2x;
        if (std::fabs(den) < 1e-12 * (std::fabs(d1x) + std::fabs(d1y)) * (std::fabs(d2x) + std::fabs(d2y)))
            return false;
        double t = ((b0.x - a0.x) * d2y - (b0.y - a0.y) * d2x) / den;
        x = {a0.x + t * d1x, a0.y + t * d1y};
        return std::isfinite(x.x) && std::isfinite(x.y);
    }

    void text(const Ent &e, const Ctx &ctx) {
        if (e.text == kNoString) return;
        const std::string &s = d_.str(e.text);
        if (s.empty()) return;
        const StyleInfo &st = styleInfo(e.style);
        double h = e.hasR[0] && e.r[0] > 0 ? e.r[0] : (st.height > 0 ? st.height : 0.2);
        double wf = e.hasR[1] && e.r[1] > 0 ? e.r[1] : (st.width > 0 ? st.width : 1);
        double rot = e.hasAngle[0] ? e.angle[0] : 0;
        double obl = e.hasAngle[1] ? e.angle[1] : st.oblique;
        int gen = e.has71 ? e.i71 : st.generation;
        if (!std::isfinite(h) || !std::isfinite(wf) || !std::isfinite(rot) || !std::isfinite(obl)) return;

        layoutText(st.face, s, shape_);
        double adv = shape_.advance;
        if (adv <= 0) return;

        int hj = e.i72, vj = e.i73;
        Pt anchor = e.p[0];
        double ox = 0, oy = 0;   // alignment offsets, text units
        if ((hj == 3 || hj == 5) && e.has[1]) {
            // Aligned (height follows the width) and fit (width factor follows).
            double dx = e.p[1].x - e.p[0].x, dy = e.p[1].y - e.p[0].y, dist = std::hypot(dx, dy);
            if (dist > 0) {
                rot = std::atan2(dy, dx);
                if (hj == 3) h = dist / (adv * wf);
                else wf = dist / (adv * h);
            }
        } else if (hj != 0 || vj != 0) {
            if (e.has[1]) anchor = e.p[1];
            if (hj == 1 || hj == 4) ox = -adv / 2;
            else if (hj == 2) ox = -adv;
            if (hj == 4) oy = -0.5;
            else if (vj == 1) oy = shape_.descent;
            else if (vj == 2) oy = -0.5;
            else if (vj == 3) oy = -1;
        }
        // Text units -> text plane: width factor, obliquing about the
        // baseline, alignment, mirroring; then rotation and placing.
        Xform local;
        local.a = h * wf;
        local.c = h * std::tan(obl);
        local.d = h;
        local.e = ox * h * wf;
        local.f = oy * h;
        if (gen & 2) local = scaling(-1, 1).times(local);
        if (gen & 4) local = scaling(1, -1).times(local);
        Xform m = ctx.m.times(translation(anchor.x, anchor.y)).times(rotation(rot)).times(local);

        // Text too small to read is a bar through its middle.
        double px = sink_.pixel();
        if (px > 0 && h * ctx.m.maxScale() < 1.5 * px) {
            sink_.line(m.apply(0, 0.5), m.apply(adv, 0.5));
            return;
        }
        if (!st.face.font) {
            // No font file: the text's box.
            Pt c[4] = {m.apply(0, 0), m.apply(adv, 0), m.apply(adv, 1), m.apply(0, 1)};
            for (int k = 0; k < 4; k++) sink_.line(c[k], c[(k + 1) % 4]);
        }
        const auto &pts = shape_.points;
        const auto &starts = shape_.strokeStarts;
        for (size_t s2 = 0; s2 < starts.size(); s2++) {
            size_t from = starts[s2], to = s2 + 1 < starts.size() ? starts[s2 + 1] : pts.size();
            if (to - from == 1) {
                sink_.dot(m.apply(pts[from][0], pts[from][1]));
                continue;
            }
            Pt prev = m.apply(pts[from][0], pts[from][1]);
            for (size_t k = from + 1; k < to; k++) {
                Pt next = m.apply(pts[k][0], pts[k][1]);
                sink_.line(prev, next);
                prev = next;
            }
        }
    }

    static constexpr int kMaxDepth = 32;
    static constexpr double kNarrow = 3;   // pixels: wide polylines up to this are drawn as wide lines

    const Drawing &d_;
    Sink &sink_;
    std::vector<int8_t> kinds_;   // by string id of the type name
    std::unordered_map<uint32_t, LayerInfo> layers_;
    std::unordered_map<uint32_t, StyleInfo> styles_;
    uint32_t lastLayer_ = kNoString - 1;
    const LayerInfo *lastInfo_ = nullptr;
    TextShape shape_;
    uint64_t visits_ = 0;
    uint64_t limit_;
    bool allLayers_ = false;   // draw whatever the layers say (for block boxes)
    std::unordered_map<uint32_t, Box> blockBoxes_;
};

// ---- the picture's frame and size

std::string tooComplex(const PreviewOptions &o) {
    return "drawing too complex to preview (its inserts make more than " + std::to_string(o.entityLimit) +
           " entities)";
}

struct Frame {
    double x0, y0, x1, y1;   // drawing units
    int width, height;       // pixels / points
};

bool computeFrame(const Drawing &d, const PreviewOptions &o, Frame &f, std::string &error) {
    if (o.width < 1 || o.width > kPreviewMaxSide || o.height < 0 || o.height > kPreviewMaxSide) {
        error = "picture size out of range (1 to " + std::to_string(kPreviewMaxSide) + " pixels a side)";
        return false;
    }
    double cx, cy, fw, fh;
    if (o.frame == PreviewFrame::View) {
        if (!(o.viewSize > 0) || !std::isfinite(o.viewSize) || !std::isfinite(o.viewCenter[0]) ||
            !std::isfinite(o.viewCenter[1])) {
            error = "no view to frame (VIEWSIZE must be above 0)";
            return false;
        }
        double aspect = o.viewAspect > 0 && std::isfinite(o.viewAspect)
                            ? o.viewAspect
                            : (o.height > 0 ? (double)o.width / o.height : 4.0 / 3);
        cx = o.viewCenter[0];
        cy = o.viewCenter[1];
        fh = o.viewSize;
        fw = fh * aspect;
    } else {
        ExtentsSink ext;
        Walker w(d, ext, o.entityLimit);
        w.walk(d.modelSpace, Ctx());
        if (w.overLimit()) {
            error = tooComplex(o);
            return false;
        }
        if (ext.empty()) {
            cx = cy = 0.5;
            fw = fh = 1;
        } else {
            cx = (ext.minX + ext.maxX) / 2;
            cy = (ext.minY + ext.maxY) / 2;
            double bw = ext.maxX - ext.minX, bh = ext.maxY - ext.minY;
            double big = std::max(bw, bh);
            if (!(big > 0)) big = std::max(1.0, std::max(std::fabs(cx), std::fabs(cy)) * 1e-3);
            double margin = big * std::max(0.0, o.margin);
            fw = std::max(bw, big * 1e-3) + 2 * margin;
            fh = std::max(bh, big * 1e-3) + 2 * margin;
        }
        if (!std::isfinite(fw) || !std::isfinite(fh)) {
            error = "drawing extents are too large to preview";
            return false;
        }
    }
    f.width = o.width;
    f.height = o.height;
    if (f.height == 0) {
        double h = std::round(o.width * fh / fw);
        f.height = (int)std::min<double>(kPreviewMaxSide, std::max(1.0, h));
    }
    // Fit the frame to the picture, centred.
    double s = std::min(f.width / fw, f.height / fh);
    fw = f.width / s;
    fh = f.height / s;
    f.x0 = cx - fw / 2;
    f.x1 = cx + fw / 2;
    f.y0 = cy - fh / 2;
    f.y1 = cy + fh / 2;
    return true;
}

std::string lowerExtension(const std::string &path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string ext = path.substr(dot);
    for (char &c : ext) c = (char)std::tolower((unsigned char)c);
    return ext;
}

// A fresh file beside path, for writing the picture before renaming it.
bool makeTempName(const std::string &path, std::string &tmp, std::string &error) {
    for (int attempt = 0; attempt < 100; attempt++) {
        tmp = path + ".tmp" + std::to_string((long)getpid()) + "-" + std::to_string(attempt);
        int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        if (fd >= 0) {
            close(fd);
            return true;
        }
        if (errno != EEXIST) break;
    }
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
}

// Draws the picture; false when the walk stopped at the entity limit.
bool draw(const Drawing &d, cairo_t *cr, cairo_surface_t *image, const Frame &f, const PreviewOptions &o) {
    bool light = o.background == PreviewBackground::Light;
    cairo_set_source_rgb(cr, light ? 1 : 0, light ? 1 : 0, light ? 1 : 0);
    cairo_paint(cr);
    cairo_set_line_width(cr, 1.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_tolerance(cr, 0.25);

    Ctx ctx;
    double s = f.width / (f.x1 - f.x0);
    // Drawing units -> picture: x right, y down from the frame's top left.
    ctx.m.a = s;
    ctx.m.d = -s;
    ctx.m.e = -f.x0 * s;
    ctx.m.f = f.y1 * s;
    CairoSink sink(cr, image, f.width, f.height, light);
    Walker w(d, sink, o.entityLimit);
    w.walk(d.modelSpace, ctx);
    sink.finish();
    return !w.overLimit();
}

} // namespace

bool writePreview(const Drawing &d, const std::string &path, std::string &error) {
    return writePreview(d, path, PreviewOptions(), error);
}

bool writePreview(const Drawing &d, const std::string &path, const PreviewOptions &options,
                  std::string &error) {
    std::string ext = lowerExtension(path);
    if (ext != ".png" && ext != ".svg" && ext != ".pdf") {
        error = "cannot tell the picture format of " + path + " (name it .png, .svg or .pdf)";
        return false;
    }
    Frame f;
    if (!computeFrame(d, options, f, error)) return false;
    std::string tmp;
    if (!makeTempName(path, tmp, error)) return false;

    cairo_surface_t *surface;
    if (ext == ".png")
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, f.width, f.height);
    else if (ext == ".svg")
        surface = cairo_svg_surface_create(tmp.c_str(), f.width, f.height);
    else
        surface = cairo_pdf_surface_create(tmp.c_str(), f.width, f.height);
    cairo_status_t status = cairo_surface_status(surface);
    bool complete = true;
    if (status == CAIRO_STATUS_SUCCESS) {
        cairo_t *cr = cairo_create(surface);
        complete = draw(d, cr, ext == ".png" ? surface : nullptr, f, options);
        status = cairo_status(cr);
        cairo_destroy(cr);
    }
    if (!complete) {
        cairo_surface_destroy(surface);
        std::remove(tmp.c_str());
        error = tooComplex(options);
        return false;
    }
    if (status == CAIRO_STATUS_SUCCESS) {
        if (ext == ".png") {
            cairo_surface_flush(surface);
            status = cairo_surface_write_to_png(surface, tmp.c_str());
        } else {
            cairo_surface_finish(surface);
            status = cairo_surface_status(surface);
        }
    }
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::remove(tmp.c_str());
        error = "cannot write " + path + ": " + cairo_status_to_string(status);
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool previewViewFromHeader(const Drawing &d, PreviewOptions &options) {
    // $VIEWCTR is a 10/20 point (as one point group or as two numbers);
    // $VIEWSIZE a 40.
    bool haveX = false, haveY = false, haveSize = false;
    double cx = 0, cy = 0, size = 0;
    for (const auto &var : d.headerVars) {
        if (var.first == "$VIEWCTR") {
            for (const Group &g : var.second) {
                if ((g.code == 10 || g.code == 12) && g.kind == GKind::Point) {
                    cx = g.v[0];
                    cy = g.v[1];
                    haveX = haveY = true;
                } else if ((g.code == 10 || g.code == 12) && g.kind == GKind::Real) {
                    cx = g.v[0];
                    haveX = true;
                } else if ((g.code == 20 || g.code == 22) && g.kind == GKind::Real) {
                    cy = g.v[0];
                    haveY = true;
                }
            }
        } else if (var.first == "$VIEWSIZE") {
            for (const Group &g : var.second)
                if (g.code == 40 && g.kind == GKind::Real) {
                    size = g.v[0];
                    haveSize = true;
                }
        }
    }
    if (!haveX || !haveY || !haveSize || !(size > 0) || !std::isfinite(size) || !std::isfinite(cx) ||
        !std::isfinite(cy))
        return false;
    options.viewCenter[0] = cx;
    options.viewCenter[1] = cy;
    options.viewSize = size;
    return true;
}

} // namespace platform
