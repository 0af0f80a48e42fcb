/*
 * walker.h - the preview's walk over the drawing database.  The walker
 * resolves layers, colours and inserts and turns every entity into three
 * kinds of primitive - line segments, filled polygons and dots - handed to
 * a Sink in the sink's own coordinates: picture coordinates (pixels, y
 * down) for the painter (painter.cpp); a block's own coordinates for the
 * box of what it draws (ExtentsSink), by which inserts outside the picture
 * are culled.  The picture's frame is not measured here but by the
 * drawing's extents walker (platform/drawing/extents.h), as ZOOM Extents
 * and the DXF header are.  Not for use outside platform/preview/.
 */
#ifndef MERAVI_PLATFORM_PREVIEW_WALKER_H
#define MERAVI_PLATFORM_PREVIEW_WALKER_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "host/constants.h"
#include "platform/drawing/database.h"

namespace platform {
namespace preview {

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

// Collects the bounding box of everything drawn, in the units of the walk.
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
        return std::max(4, (int)std::ceil(sweep / (2 * PI) * 128));
    }
    double pixel() const override { return 0; }
};

// Walks model space into sink, toSink mapping drawing units into the
// sink's; false when the walk stopped after limit entities (and insert
// copies), so that a drawing whose blocks nest into billions of copies
// cannot hang the preview.
bool walkModelSpace(const Drawing &d, Sink &sink, const Xform &toSink, uint64_t limit);

} // namespace preview
} // namespace platform

#endif
