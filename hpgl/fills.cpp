/*
 * fills.cpp - rectangles (EA, ER, RA, RR), polygon edges (EP) and fills
 * (FP, FT): the polygon buffer becomes POLYLINEs (one per sub-polygon), a
 * SOLID, or a hatch made by the host's HATCH command inside temporary
 * boundaries (one per sub-polygon: holes and islands).
 *
 * The buffer is in the plot frame; points are mapped to the drawing as
 * they are written.  Fill spacing is read in user units (plotter units
 * while scaling is off) and kept in the plot frame.
 *
 * The entities are made by dialogf/emit.h: POLYLINEs in the line type in
 * force (boundaries in none), and SOLIDs.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "dialogf/emit.h"
#include "driver/run.h"
#include "hpgl/clip.h"
#include "hpgl/interp.h"
#include "hpgl/linetypes.h"
#include "hpgl/output.h"
#include "hpgl/parse.h"
#include "hpgl/paths.h"
#include "hpgl/plot_settings.h"
#include "hpgl/reader.h"
#include "hpgl/solidfill.h"
#include "hpgl/state.h"
#include "host/palette.h"
#include "printer/pcl.h"

namespace {

// An entity name that a vector can hold.
struct ads_name_holder {
    ads_name name;
};

// Fills the buffer with the rectangle from the pen to corner C (both in
// the plot frame): axis-parallel in user units, so in the plot frame too.
void bufferRectangle(const PlotPoint corner) {
    HpglState &s = hpglState;
    flushPendingPolygon();
    const double *a = s.penPos;
    PlotPoint p0 = {a[X], a[Y], 0.0};
    PlotPoint p1 = {a[X], corner[Y], 0.0};
    PlotPoint p2 = {corner[X], corner[Y], 0.0};
    PlotPoint p3 = {corner[X], a[Y], 0.0};
    polyStart(p0);
    polyAdd(p1);
    polyAdd(p2);
    polyAdd(p3);
    polyAdd(p0);
}

short rectAbsolute() {
    ads_point c;
    if (!readPoint(parsePtr, c)) return 0;
    PlotPoint corner;
    userToPlot(c[X], c[Y], corner);
    bufferRectangle(corner);
    return 1;
}

short rectRelative() {
    ads_point c;
    if (!readPoint(parsePtr, c)) return 0;
    double step[2];
    userStepToPlot(c[X], c[Y], step);
    PlotPoint corner = {hpglState.penPos[X] + step[0], hpglState.penPos[Y] + step[1], 0.0};
    bufferRectangle(corner);
    return 1;
}

// A plot-frame vertex in the drawing, at the elevation.
void toDrawingVertex(const PolyVertex &v, DrawingPoint out) {
    out[X] = v.x;
    out[Y] = v.y;
    out[Z] = 0.0;
    plotToDrawing(out);
    out[Z] = elevation;
}

// The same place: relative moves that come back to their start may miss
// it by a rounding step.
bool sameVertex(const PolyVertex &a, const PolyVertex &b) {
    const double eps = 1e-7;   // plotter units
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps;
}

short writeSolid(const std::vector<PolyVertex> &pts) {
    HpglState &s = hpglState;
    if (pts.size() < 3) return 0;
    flushPath();
    // The buffer's points round the outline: groups 10, 11, 13, 12.
    DrawingPoint c1, c2, c3, c4;
    toDrawingVertex(pts[0], c1);
    toDrawingVertex(pts[1], c2);
    toDrawingVertex(pts[2], c3);
    toDrawingVertex(pts.size() >= 4 ? pts[3] : pts[2], c4);
    if (emitSolid(c1, c2, c4, c3, s.layer) != RTNORM) {
        reportError("creating SOLID");
        return 0;
    }
    return 1;
}

// An edge that the input window cuts: the pieces inside are drawn as open
// polylines and true is returned; false when the whole edge is inside.
bool edgeClipped(const std::vector<PolyVertex> &pts, short closed) {
    double low[2], high[2];
    if (!clipWindow(low, high)) return false;
    PointList points;
    for (const PolyVertex &v : pts) {
        DrawingPoint p;
        toDrawingVertex(v, p);
        points.push_back({p[X], p[Y]});
    }
    bool inside = true;
    for (const PathPoint &p : points)
        if (!insideWindowBox(p, low, high)) inside = false;
    if (inside) return false;
    if (closed && !points.empty()) points.push_back(points.front());
    strokePolyline(points);
    return true;
}

// The three parts of a POLYLINE on the HPGL layer: the header (false
// when refused), one VERTEX from the plot frame, the SEQEND (false when
// refused).
bool polylineHeader(short closed, double width, const char *linetype) {
    return emitPolylineHeader(hpglState.layer, linetype, lineTypeRunsOn(), closed != 0, width) == RTNORM;
}

void polylineVertex(const PolyVertex &v) {
    DrawingPoint p;
    toDrawingVertex(v, p);
    if (settings.slop > 0.0) {
        ads_point q;
        jigglePoint(q, p, settings.slop);
        writeVertex(q);
    } else {
        writeVertex(p);
    }
}

bool polylineEnd() { return emitSeqend(hpglState.layer) == RTNORM; }

// One POLYLINE through the points; 0 when the header or SEQEND was
// refused, else the number of points walked.  An edge (not a hatch's
// boundary) is cut by the input window and drawn in the line type in
// force.
long writePlotFramePolyline(const std::vector<PolyVertex> &pts, short closed, double width, bool edge = true) {
    flushPath();
    if (edge && edgeClipped(pts, closed)) return (long)pts.size();
    const char *linetype = edge ? currentLinetype() : nullptr;
    if (!polylineHeader(closed, width, linetype)) return 0;
    long walked = 0;
    for (const PolyVertex &v : pts) {
        polylineVertex(v);
        ++walked;
    }
    if (!polylineEnd()) return 0;
    return walked;
}

double penWidthInDrawing() { return hpglState.penWidth * hpglState.plottedSize; }

// A ring's points without a last one that repeats the first; true when
// that repeat was there (the ring is closed by its own points).
bool withoutRepeat(std::vector<PolyVertex> &pts) {
    if (pts.size() >= 3 && sameVertex(pts.front(), pts.back())) {
        pts.pop_back();
        return true;
    }
    return false;
}

// Whether a ring encloses anything: its points are not all on one line
// (a rectangle of no width; a ring that crosses itself may still have a
// signed area of 0).
bool enclosesArea(const std::vector<PolyVertex> &pts) {
    if (pts.size() < 3) return false;
    const PolyVertex &a = pts[0];
    size_t far = 0;
    double best = 0;
    for (size_t i = 1; i < pts.size(); i++) {
        double d = std::hypot(pts[i].x - a.x, pts[i].y - a.y);
        if (d > best) best = d, far = i;
    }
    if (!(best > 1e-9)) return false;
    double ux = (pts[far].x - a.x) / best, uy = (pts[far].y - a.y) / best;
    for (const PolyVertex &p : pts)
        if (std::fabs((p.x - a.x) * uy - (p.y - a.y) * ux) > 1e-9) return true;
    return false;
}

// The distance between hatch lines in drawing units: FT's spacing, or 1%
// of the P1-P2 diagonal when none was given.
double hatchSpacing() {
    const HpglState &s = hpglState;
    double plot = s.fillSpacing;
    if (plot <= 0.0) plot = 0.01 * std::hypot(s.p2[X] - s.p1[X], s.p2[Y] - s.p1[Y]) * s.plottedSize;
    return plot * s.drawingScale;
}

// The areas of a solid fill as SOLID strips (solid_fills): one sweep over
// all their edges, so holes stay open.
short writeSolidStrips(const std::vector<std::vector<PolyVertex>> &areas, short colour = NO_COLOUR) {
    HpglState &s = hpglState;
    std::vector<PointList> rings;
    for (const std::vector<PolyVertex> &pts : areas) {
        PointList ring;
        for (const PolyVertex &v : pts) {
            DrawingPoint p;
            toDrawingVertex(v, p);
            ring.push_back({p[X], p[Y]});
        }
        rings.push_back(ring);
    }
    short made = 0;
    for (const std::array<PathPoint, 4> &q : solidStrips(rings)) {
        // Round the outline: groups 10, 11, 13, 12.
        ads_point c1 = {q[0].x, q[0].y, elevation}, c2 = {q[1].x, q[1].y, elevation},
                  c3 = {q[2].x, q[2].y, elevation}, c4 = {q[3].x, q[3].y, elevation};
        if (emitSolid(c1, c2, c4, c3, s.layer, colour) != RTNORM) {
            reportError("creating SOLID");
            return 0;
        }
        made = 1;
    }
    return made;
}

// The HATCH command draws in CECOLOR: a fill of a colour of its own (a
// shade, a pen's PC colour) sets it for the one command.
class HatchColour {
public:
    explicit HatchColour(short colour) {
        if (colour == NO_COLOUR || getVarString("CECOLOR", old_) != RTNORM) return;
        set_ = setColour(colour == 256 ? std::string("BYLAYER") : std::to_string(colour));
    }
    ~HatchColour() {
        if (set_) setColour(old_);
    }
    HatchColour(const HatchColour &) = delete;
    HatchColour &operator=(const HatchColour &) = delete;

private:
    static bool setColour(const std::string &value) {
        resbuf rb;
        rb.restype = RTSTR;
        rb.resval.rstring = const_cast<char *>(value.c_str());
        return ads_setvar("CECOLOR", &rb) == RTNORM;
    }
    std::string old_;
    bool set_ = false;
};

// The colour of a shade (FT10): the pen's ink (its PC colour, else its
// layer's; white on screen is black on paper) mixed with the paper's white
// in the shade's part, as the nearest colour of the host's palette.  A
// full shade is the pen itself (NO_COLOUR); the palest never becomes paper.
short shadeColour(double percent) {
    short ink;
    long rgb;
    if (percent >= 100) return NO_COLOUR;
    unsigned char c[3] = {0, 0, 0};
    if (penInk(ink, rgb)) {
        c[0] = (unsigned char)(rgb >> 16), c[1] = (unsigned char)(rgb >> 8), c[2] = (unsigned char)rgb;
    } else {
        short n = penColor();
        if (n > 0 && n < 256 && n != 7)
            for (int k = 0; k < 3; k++) c[k] = ACI_RGB[n][k];
    }
    unsigned char mixed[3];
    for (int k = 0; k < 3; k++) mixed[k] = (unsigned char)std::lround(255 - percent / 100.0 * (255 - c[k]));
    short n = nearestAci(mixed[0], mixed[1], mixed[2]);
    if (n == 256) return 7;     // black ink
    if (n == 0) return 254;     // the palest grey, not paper
    return n;
}

// A ring cut to the window (plot frame), Sutherland-Hodgman.
std::vector<PolyVertex> clipRing(const std::vector<PolyVertex> &pts, const double low[2], const double high[2]) {
    PointList in;
    for (const PolyVertex &v : pts) in.push_back({v.x, v.y});
    PointList out = clipPolygonTo(in, low, high);
    std::vector<PolyVertex> ring;
    for (const PathPoint &p : out) ring.push_back({p.x, p.y, 0.0});
    return ring;
}

}  // namespace

namespace {

// The run of an encoded polyline being drawn.  Its POLYLINE goes out with
// the second point (a run of one point makes nothing), and each further
// point as a VERTEX when it arrives; only a run that an input window may
// cut is held whole and drawn at its end, as the polygon hook would.
struct EncodedRun {
    long points = 0;
    bool whole = false;       // held: an input window is in force
    bool refused = false;     // the header was refused: the points go nowhere
    PolyVertex first = {0.0, 0.0, 0.0};
    std::vector<PolyVertex> held;
};
EncodedRun encodedRun;

}  // namespace

void encodedRunPoint(const PolyVertex &point) {
    EncodedRun &r = encodedRun;
    if (r.points == 0) {
        double low[2], high[2];
        r.whole = clipWindow(low, high);
        r.refused = false;
    }
    ++r.points;
    if (r.whole) {
        r.held.push_back(point);
        return;
    }
    if (r.points == 1) {
        r.first = point;
        return;
    }
    if (r.points == 2) {
        flushPath();
        r.refused = !polylineHeader(0, penWidthInDrawing(), currentLinetype());
        if (!r.refused) polylineVertex(r.first);
    }
    if (!r.refused) polylineVertex(point);
}

void encodedRunEnd() {
    EncodedRun &r = encodedRun;
    if (r.whole) {
        if (r.held.size() >= 2) writePlotFramePolyline(r.held, 0, penWidthInDrawing());
        r.held.clear();
        if (r.held.capacity() > (1u << 16)) std::vector<PolyVertex>().swap(r.held);
    } else if (r.points >= 2 && !r.refused) {
        polylineEnd();
    }
    r.points = 0;
}

int writePlotPolyline(const std::vector<PolyVertex> &points, short closed, double width) {
    std::vector<PolyVertex> pts = points;
    if (closed) withoutRepeat(pts);
    if (pts.size() < 2) return RTERROR;
    return writePlotFramePolyline(pts, closed, width) > 0 ? RTNORM : RTERROR;
}

int writeVertex(const ads_point point) { return emitVertex(point, hpglState.layer); }

// The edge of the buffer: one POLYLINE per sub-polygon of two points or
// more.  closed 0 (encoded polylines) writes each run open, as it is;
// closed 1 (EP, EA, ER) closes a sub-polygon whose last point repeats its
// first, or whose pen was down when it was closed.
short polygonDraw(short closed) {
    long walked = 0;
    bool failed = false;
    for (PolyRing &ring : polygonRings()) {
        std::vector<PolyVertex> &pts = ring.points;
        short flag = 0;
        if (closed) {
            bool repeat = withoutRepeat(pts);
            flag = repeat || ring.closeDrawn ? 1 : 0;
            if (pts.size() == 2 && flag) flag = 0;   // a closed pair is one line there and back
        }
        if (pts.size() < 2) continue;
        long n = writePlotFramePolyline(pts, flag, penWidthInDrawing());
        if (n == 0) failed = true;
        walked += n;
    }
    if (failed || walked == 0) return 0;
    return (short)(walked > 32767 ? 32767 : walked);
}

short fillPolygon() {
    HpglState &s = hpglState;
    if (inLimitsPass()) return polygonSink(0);
    s.polygonPending = 0;
    flushPath();
    std::vector<PolyRing> rings = polygonRings();
    std::vector<std::vector<PolyVertex>> areas;
    double low[2], high[2];
    bool clipping = clipWindowPlot(low, high);
    for (PolyRing &ring : rings) {
        withoutRepeat(ring.points);
        if (clipping) ring.points = clipRing(ring.points, low, high);
        // A ring that encloses nothing (a rectangle of no width) fills nothing.
        if (enclosesArea(ring.points)) areas.push_back(ring.points);
    }
    if (areas.empty()) return 0;
    // A shade (FT10) of 0 per cent is white: nothing is drawn.  A full one
    // is a solid fill.  Others are solid in a colour of the shade where
    // solids are wanted (--solid-fills, a host with solid hatches), and
    // else a grid whose lines come closer as the shade grows.
    bool shade = s.fillType == 10 && s.fillShade < 100;
    if (s.fillType == 10 && s.fillShade <= 0) return 0;
    bool solidFill = s.fillType <= 2 || (s.fillType == 10 && !shade);
    short colour = shade ? shadeColour(s.fillShade) : NO_COLOUR;
    if (areas.size() == 1 && solidFill && areas[0].size() <= 4) return writeSolid(areas[0]);
    if ((solidFill || shade) && settings.solidFills) {
        short made = writeSolidStrips(areas, colour);
        if (made || !plotFile) return made;
        // No strips (too many): the hatch below fills it.
    }
    // A host of a release with solid hatches fills the solid fill types so.
    bool solidHatch = (solidFill || shade) && acadVersion >= 13;
    double spacing = hatchSpacing();
    if (shade && !solidHatch) {
        // The grid of a full shade is the default spacing (1% of P1-P2).
        const double diagonal = std::hypot(s.p2[X] - s.p1[X], s.p2[Y] - s.p1[Y]);
        spacing = 0.01 * diagonal * s.plottedSize * s.drawingScale * 100.0 / s.fillShade;
        colour = NO_COLOUR;
    }
    if (colour == NO_COLOUR) {
        short ink;
        long rgb;
        if (penInk(ink, rgb)) colour = ink;
    }

    std::vector<ads_name_holder> boundaries;
    for (const std::vector<PolyVertex> &pts : areas) {
        if (writePlotFramePolyline(pts, 1, penWidthInDrawing(), false) == 0) continue;
        ads_name_holder h;
        if (ads_entlast(h.name) == RTNORM) boundaries.push_back(h);
    }
    if (boundaries.empty()) return 0;
    ads_command(RTSTR, "._LAYER", RTSTR, "S", RTSTR, s.layer, RTSTR, "", RTNONE);
    ads_printf("\rHatching...");
    double angle = shade ? (double)s.rotation : s.fillAngle + s.rotation;
    HatchColour inColour(colour);
    resbuf *args = solidHatch ? ads_buildlist(RTSTR, "_.HATCH", RTSTR, "SOLID", RTNONE)
                              : ads_buildlist(RTSTR, "_.HATCH", RTSTR, "U", RTREAL, angle, RTREAL, spacing,
                                              RTSTR, s.fillType == 3 ? "N" : "Y", RTNONE);
    if (args) {
        resbuf *tail = args;
        while (tail->rbnext) tail = tail->rbnext;
        for (ads_name_holder &h : boundaries) {
            tail->rbnext = ads_buildlist(RTENAME, h.name, RTNONE);
            while (tail->rbnext) tail = tail->rbnext;
        }
        tail->rbnext = ads_buildlist(RTSTR, "", RTNONE);
        ads_cmd(args);
        ads_relrb(args);
    }
    for (ads_name_holder &h : boundaries) ads_entdel(h.name);
    clearProgressLine();
    return 1;
}

// A rectangle instruction given more than one corner (RA0,0,4000,4000)
// makes a rectangle from the pen to each, as other plotters' readers do:
// the pen stays where it is, so the last corner is not the only one.
short instrEA() {
    while (rectAbsolute()) polygonSink(1);
    return 1;
}

short instrER() {
    while (rectRelative()) polygonSink(1);
    return 1;
}

short instrRA() {
    while (rectAbsolute()) fillPolygon();
    return 1;
}

short instrRR() {
    while (rectRelative()) fillPolygon();
    return 1;
}

short instrEP() {
    hpglState.polygonPending = 0;
    polygonSink(1);
    return 1;
}

short instrFP() {
    fillPolygon();
    return 1;
}

short instrFT() {
    HpglState &s = hpglState;
    short type;
    if (!readInt(parsePtr, type)) {
        s.fillType = 1;
        return 1;
    }
    s.fillType = type;
    double spacing;
    if (type == 10) {
        // FT10,level: a shade, per cent.
        if (readReal(parsePtr, spacing) && std::isfinite(spacing)) s.fillShade = std::clamp(spacing, 0.0, 100.0);
        return 1;
    }
    if (readReal(parsePtr, spacing)) {
        // User units along x (plotter units while scaling is off); 0 is
        // the default, 1% of the P1-P2 diagonal.
        double step[2];
        userStepToPlot(spacing, 0.0, step);
        s.fillSpacing = std::fabs(step[0]);
        double angle;
        if (readReal(parsePtr, angle)) s.fillAngle = angle;
    }
    return 1;
}
