/*
 * trace.h - raster pictures back to vectors.  A picture's dots of one
 * colour, as a plain bitmap, become either the outlines of the inked
 * regions (closed polylines with bulges, holes apart) or the centre lines
 * of its strokes (lines, arcs, circles and polylines with their width).
 *
 * Everything here is pure: it takes a bitmap and options and returns
 * shapes.  Shapes are in the picture frame: dots, x to the right, y up,
 * (0, 0) the top-left corner of the bitmap, so that every y of the picture
 * is 0 or less and bulges have the drawing's sense.  traceToDrawing maps
 * them to drawing units; the raster output (trace_output.cpp) makes the
 * entities.
 *
 * Defined in: trace_outline.cpp (traceOutlines, the bulge fitting),
 * trace_thin.cpp (thinBitmap, inkDistance), trace_centre.cpp
 * (traceCentrelines, traceBitmap, the fitting of lines and circles).
 */
#ifndef MERAVI_PRINTER_TRACE_H
#define MERAVI_PRINTER_TRACE_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// One colour of a picture: width x height dots, rows top to bottom, each
// row (width + 7) / 8 bytes with the leftmost dot in the top bit, as PCL
// sends them.  dot and origin say where it stands in the drawing.
struct TraceBitmap {
    long width = 0, height = 0;       // dots
    std::vector<uint8_t> bits;        // height rows of rowBytes() bytes
    double dot = 1;                   // drawing units per dot
    double originX = 0, originY = 0;  // drawing units: the top-left corner

    size_t rowBytes() const { return (size_t)(width + 7) / 8; }
    void resize(long w, long h) {
        width = w;
        height = h;
        bits.assign(rowBytes() * (size_t)h, 0);
    }
    bool at(long x, long y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        return (bits[(size_t)y * rowBytes() + (size_t)(x >> 3)] >> (7 - (x & 7))) & 1;
    }
    void set(long x, long y) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        bits[(size_t)y * rowBytes() + (size_t)(x >> 3)] |= (uint8_t)(0x80 >> (x & 7));
    }
    // Dots x0 .. x0 + n - 1 of row y set (clipped to the bitmap).
    void setRun(long y, long x0, long n);
};

// Whether row y of bm holds no ink (trace_thin.cpp).
bool blankRow(const TraceBitmap &bm, long y);
// The box of bm's ink: the rows [top, bottom) from the first to the last
// that hold ink, and the bytes across [first, last) that hold ink in any
// of them (trace_thin.cpp).  No ink: top == bottom.
struct InkSpan {
    long top = 0, bottom = 0;
    size_t first = 0, last = 0;
};
InkSpan inkSpan(const TraceBitmap &bm);
// Row y of bm as 64-bit words, the leftmost dot in the top bit of the
// first (all blank outside the bitmap).
void rowWords(const TraceBitmap &bm, long y, std::vector<uint64_t> &out);
// Sets in out (of bm's size) every dot of the 8-connected regions of bm
// that hold a seed (x, y).
void fillRegions(const TraceBitmap &bm, const std::vector<std::pair<long, long>> &seeds, TraceBitmap &out);

enum class TraceMode { Off, Outline, Centreline, Auto };

struct TraceOptions {
    TraceMode mode = TraceMode::Off;
    long despeckle = 0;     // regions of fewer dots than this are dropped (0, 1: none)
    double strokeWidth = 6; // dots: auto takes ink no wider than this for strokes
    double tolerance = 0.5; // dots: how far a fitted line, arc or bulge may stray
};

// A point of the picture frame (dots, y up).
struct TracePoint {
    double x = 0, y = 0;
};

// A vertex of a polyline: its point and the bulge of the segment that
// starts there (tan of a quarter of the arc's included angle; positive
// counter-clockwise, 0 straight).
struct TraceVertex {
    TracePoint p;
    double bulge = 0;
};

enum class ShapeKind { Line, Arc, Circle, Polyline };

// One traced shape.
//   Line:     a, b
//   Arc:      centre, radius, startAngle to endAngle counter-clockwise (radians)
//   Circle:   centre, radius
//   Polyline: vertices, closed
// width: dots (a stroke's measured width; 0 for an outline).
struct TraceShape {
    ShapeKind kind = ShapeKind::Polyline;
    TracePoint a, b;
    TracePoint centre;
    double radius = 0, startAngle = 0, endAngle = 0;
    std::vector<TraceVertex> vertices;
    bool closed = false;
    double width = 0;
};

// An inked region's outline: its boundary and the boundaries of its holes
// (closed polylines; filled by the even-odd rule).
struct TraceRegion {
    std::vector<TraceShape> loops;   // loops[0] the outside, then the holes
};

struct TraceResult {
    std::vector<TraceRegion> regions;   // outlines
    std::vector<TraceShape> strokes;    // centre lines
    bool ok = true;                     // false: the tracer failed (no memory)
};

// ---- trace_outline.cpp --------------------------------------------------------

// The outlines of every inked region of bm (potrace), curves as bulges
// within tolerance, else short straight segments.
TraceResult traceOutlines(const TraceBitmap &bm, const TraceOptions &options);

// A cubic Bezier (picture frame) as polyline vertices within tolerance:
// appends the vertices from p0 up to (not including) p3, each with the
// bulge of its segment.
void bezierToBulges(TracePoint p0, TracePoint p1, TracePoint p2, TracePoint p3, double tolerance,
                    std::vector<TraceVertex> &out);

// ---- trace_thin.cpp ------------------------------------------------------------

// A grid of one byte a dot with a blank border of one dot all round:
// (width + 2) x (height + 2), dot (x, y) of the bitmap at (x + 1, y + 1).
struct TraceGrid {
    long width = 0, height = 0;   // with the border
    std::vector<uint8_t> v;
    uint8_t &at(long x, long y) { return v[(size_t)y * (size_t)width + (size_t)x]; }
    uint8_t at(long x, long y) const { return v[(size_t)y * (size_t)width + (size_t)x]; }
};
TraceGrid gridOf(const TraceBitmap &bm);

// Thins the set dots of g (1) to lines one dot wide, in place, keeping
// their connections (Guo and Hall, "Parallel thinning with
// two-subiteration algorithms", CACM 32(3), 1989).
void thinGrid(TraceGrid &g);

// ---- trace_centre.cpp ----------------------------------------------------------

// The centre lines of the strokes of bm: lines, arcs, circles, polylines,
// each with the stroke's measured width.
TraceResult traceCentrelines(const TraceBitmap &bm, const TraceOptions &options);

// What options.mode asks for: outlines, centre lines, or (auto) centre
// lines for the regions no wider than strokeWidth and outlines for the rest.
TraceResult traceBitmap(const TraceBitmap &bm, const TraceOptions &options);

// The circle nearest to points (least squares of x^2 + y^2 + D x + E y + F);
// false when they lie on a line.
bool fitCircle(const std::vector<TracePoint> &points, TracePoint &centre, double &radius);

// Drops the points of a polyline that lie within tolerance of the line
// through their neighbours kept (Douglas and Peucker).
std::vector<TracePoint> simplifyPolyline(const std::vector<TracePoint> &points, double tolerance);

// The fit of one chain of stroke points: a Line, an Arc, a Circle (closed
// chains) or a simplified Polyline, of the stroke's width (dots).  A free
// end (freeStart, freeEnd: the stroke stops there, no junction) may stray
// from the fit for as many points as the stroke is wide.
TraceShape fitStroke(const std::vector<TracePoint> &points, bool closed, double tolerance, double width = 0,
                     bool freeStart = false, bool freeEnd = false);

#endif
