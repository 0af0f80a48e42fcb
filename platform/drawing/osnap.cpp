/*
 * osnap.cpp - ads_osnap: object snaps on the drawing's lines, arcs,
 * circles and polyline segments (see osnap.h for the rules).
 */
#include "platform/drawing/osnap.h"

#include <array>
#include <cctype>
#include <cmath>

#include "host/ads.h"
#include "platform/drawing/database.h"
#include "platform/session/session.h"

namespace platform {

namespace {

const double kTwoPi = 6.283185307179586476925286766559;
// One slack for three uses: a fraction of a segment's length for t and u, radians for an arc's
// angle, drawing units for the edges of the aperture.
const double kEps = 1e-9;

struct ModeName {
    const char *name;
    int bits;
};
// The first entry that begins with the given word wins. Three letters are enough to tell the modes
// apart; "cen" fits two entries, but both carry the same bit. A name with 0 bits is accepted and
// adds nothing, so "end,none" still means endpoint.
const ModeName kModes[] = {
    {"endpoint", SnapEnd}, {"midpoint", SnapMid}, {"center", SnapCen}, {"centre", SnapCen},
    {"node", SnapNod}, {"quadrant", SnapQua}, {"intersection", SnapInt}, {"insertion", SnapIns},
    {"perpendicular", SnapPer}, {"tangent", SnapTan}, {"nearest", SnapNea}, {"quick", SnapQui},
    {"none", 0}, {"off", 0},
};

// std::fmod keeps the sign of its argument, so a negative angle needs one more turn: -90 degrees
// comes out as 270.
double norm(double a) {
    a = std::fmod(a, kTwoPi);
    return a < 0 ? a + kTwoPi : a;
}

// Arcs run counter-clockwise from start to end, across angle 0 where need be: 350 to 10 degrees
// sweeps 20. Equal ends mean a full turn, not an empty arc.
double sweep(const SnapShape &s) {
    double sw = norm(s.end - s.start);
    return sw == 0 ? kTwoPi : sw;
}

// The angle is measured from the arc's start, so an arc across 0 needs no case of its own: on one
// from 350 to 10 degrees, 5 lies 15 into a sweep of 20. The angle may come in any turn, as atan2
// or a sum gives it.
bool onArc(const SnapShape &s, double angle) {
    if (s.kind != SnapShape::Arc)
        return true;
    return norm(angle - s.start) <= sweep(s) + kEps;
}

// Gives the point on the full circle; whether an arc reaches that angle is for the caller to ask
// onArc.
void polar(const SnapShape &s, double angle, double out[2]) {
    out[0] = s.c[0] + s.r * std::cos(angle);
    out[1] = s.c[1] + s.r * std::sin(angle);
}

double dist(const double a[2], const double b[2]) {
    return std::hypot(a[0] - b[0], a[1] - b[1]);
}

struct Box {
    double x0, y0, x1, y1;
    bool holds(const double p[2]) const {
        return p[0] >= x0 - kEps && p[0] <= x1 + kEps && p[1] >= y0 - kEps && p[1] <= y1 + kEps;
    }
};

// Points where segment a-b meets the circle of s (arcs filtered by angle).
void segmentCircle(const double a[2], const double b[2], const SnapShape &s,
                   std::vector<std::array<double, 2>> &out) {
    // Puts a + t (b - a) into the circle's equation, which gives A t^2 + B t + C = 0. From (-2,0)
    // to (2,0) over a unit circle at the origin: A = 16, B = -16, C = 3, disc = 64, so t is 0.25
    // and 0.75, the points (-1,0) and (1,0).
    double dx = b[0] - a[0], dy = b[1] - a[1];
    double fx = a[0] - s.c[0], fy = a[1] - s.c[1];
    double A = dx * dx + dy * dy, B = 2 * (fx * dx + fy * dy), C = fx * fx + fy * fy - s.r * s.r;
    // A segment of no length would divide by zero below.
    if (A == 0)
        return;
    double disc = B * B - 4 * A * C;
    if (disc < 0)
        return;
    double root = std::sqrt(disc);
    for (double t : {(-B - root) / (2 * A), (-B + root) / (2 * A)}) {
        // The roots are for the endless line; only t from 0 to 1 lies between a and b.
        if (t < -kEps || t > 1 + kEps)
            continue;
        std::array<double, 2> p{a[0] + t * dx, a[1] + t * dy};
        if (onArc(s, std::atan2(p[1] - s.c[1], p[0] - s.c[0])))
            out.push_back(p);
        // A line that just touches the circle has two equal roots; the point is reported once.
        if (disc == 0)
            break;
    }
}

bool segmentSegment(const double a[2], const double b[2], const double c[2], const double d[2],
                    double out[2]) {
    double rx = b[0] - a[0], ry = b[1] - a[1], sx = d[0] - c[0], sy = d[1] - c[1];
    // The cross product of the two directions, zero when they are parallel. Segments lying on one
    // another therefore give no point, and neither does one of no length.
    double den = rx * sy - ry * sx;
    if (std::fabs(den) < 1e-15)
        return false;
    // t runs along a-b and u along c-d; both must lie in 0..1 for the segments themselves to meet.
    // (0,0)-(4,0) with (1,-1)-(1,1): den = 8, t = 0.25, u = 0.5, and the point is (1,0).
    double t = ((c[0] - a[0]) * sy - (c[1] - a[1]) * sx) / den;
    double u = ((c[0] - a[0]) * ry - (c[1] - a[1]) * rx) / den;
    if (t < -kEps || t > 1 + kEps || u < -kEps || u > 1 + kEps)
        return false;
    out[0] = a[0] + t * rx;
    out[1] = a[1] + t * ry;
    return true;
}

void circleCircle(const SnapShape &p, const SnapShape &q, std::vector<std::array<double, 2>> &out) {
    double d = dist(p.c, q.c);
    // No common point: the same centre (which would also divide by zero), circles too far apart,
    // or one wholly inside the other.
    if (d == 0 || d > p.r + q.r + kEps || d < std::fabs(p.r - q.r) - kEps)
        return;
    // a is the way from p's centre towards q's to the chord the circles share, h half that chord.
    // Two radii of 5 with centres 6 apart give a = 3 and h = 4.
    double a = (p.r * p.r - q.r * q.r + d * d) / (2 * d);
    double h2 = p.r * p.r - a * a;
    // For circles that just touch, rounding can take h2 a little below zero; it then counts as
    // zero and gives a single point.
    double h = h2 > 0 ? std::sqrt(h2) : 0;
    double mx = p.c[0] + a * (q.c[0] - p.c[0]) / d, my = p.c[1] + a * (q.c[1] - p.c[1]) / d;
    for (double sgn : {1.0, -1.0}) {
        std::array<double, 2> pt{mx + sgn * h * (q.c[1] - p.c[1]) / d,
                                 my - sgn * h * (q.c[0] - p.c[0]) / d};
        if (onArc(p, std::atan2(pt[1] - p.c[1], pt[0] - p.c[0])) &&
            onArc(q, std::atan2(pt[1] - q.c[1], pt[0] - q.c[0])))
            out.push_back(pt);
        if (h == 0)
            break;
    }
}

bool isRound(const SnapShape &s) {
    return s.kind == SnapShape::Arc || s.kind == SnapShape::Circle;
}

// Does the shape pass through the aperture box?
bool touches(const SnapShape &s, const Box &box) {
    // In order around the box, so that each corner and the next, modulo 4, make an edge.
    double corners[4][2] = {{box.x0, box.y0}, {box.x1, box.y0}, {box.x1, box.y1}, {box.x0, box.y1}};
    switch (s.kind) {
    case SnapShape::Point:
    case SnapShape::Insertion:
        return box.holds(s.a);
    case SnapShape::Segment: {
        // A segment wholly inside the box crosses no edge, so its ends are tried first.
        if (box.holds(s.a) || box.holds(s.b))
            return true;
        double p[2];
        for (int i = 0; i < 4; ++i)
            if (segmentSegment(s.a, s.b, corners[i], corners[(i + 1) % 4], p))
                return true;
        return false;
    }
    case SnapShape::Circle:
    case SnapShape::Arc: {
        // In the same way a short arc inside the box is found by its ends.
        if (s.kind == SnapShape::Arc) {
            double e[2];
            polar(s, s.start, e);
            if (box.holds(e))
                return true;
            polar(s, s.end, e);
            if (box.holds(e))
                return true;
        }
        // The box's edges are tried as segments against the curve, so a pick at the centre of a
        // large circle does not touch it.
        std::vector<std::array<double, 2>> hits;
        for (int i = 0; i < 4; ++i)
            segmentCircle(corners[i], corners[(i + 1) % 4], s, hits);
        return !hits.empty();
    }
    }
    return false;
}

// Points and insertions fall through all the branches and add nothing. segmentCircle wants the
// segment first, hence the swapped order in the third branch.
void intersections(const SnapShape &p, const SnapShape &q, std::vector<std::array<double, 2>> &out) {
    if (p.kind == SnapShape::Segment && q.kind == SnapShape::Segment) {
        double x[2];
        if (segmentSegment(p.a, p.b, q.a, q.b, x))
            out.push_back({x[0], x[1]});
    } else if (p.kind == SnapShape::Segment && isRound(q)) {
        segmentCircle(p.a, p.b, q, out);
    } else if (isRound(p) && q.kind == SnapShape::Segment) {
        segmentCircle(q.a, q.b, p, out);
    } else if (isRound(p) && isRound(q)) {
        circleCircle(p, q, out);
    }
}

} // namespace

// Reads a comma-separated list in any case, with spaces ignored: "END, mid" gives SnapEnd |
// SnapMid. Empty words are skipped, so an empty text succeeds with modes 0. On false, modes holds
// what was read before the unknown word.
bool parseSnapModes(const std::string &text, int &modes) {
    modes = 0;
    size_t i = 0;
    while (i <= text.size()) {
        size_t comma = text.find(',', i);
        if (comma == std::string::npos)
            comma = text.size();
        std::string word;
        for (size_t k = i; k < comma; ++k)
            if (!std::isspace((unsigned char)text[k]))
                word += char(std::tolower((unsigned char)text[k]));
        // When no comma is left this goes past text.size() and ends the loop.
        i = comma + 1;
        if (word.empty())
            continue;
        bool found = false;
        for (const ModeName &m : kModes) {
            std::string name = m.name;
            // The host takes a mode by its first three letters or more.
            if (word.size() >= 3 && name.compare(0, word.size(), word) == 0) {
                modes |= m.bits;
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

// Takes the shapes that pass through the aperture, offers the points the modes ask for on each,
// and keeps the one nearest the pick. The point itself may lie outside the aperture: a long line
// touched near one end still gives its midpoint. Perpendicular and tangent need from and are
// passed over when it is null. out is written only when a point is found.
bool findSnap(const std::vector<SnapShape> &shapes, const double pick[2], double halfSize,
              int modes, const double *from, double out[3]) {
    Box box{pick[0] - halfSize, pick[1] - halfSize, pick[0] + halfSize, pick[1] + halfSize};
    // Pointers into shapes, which must stay unchanged while they are in use.
    std::vector<const SnapShape *> hit;
    for (const SnapShape &s : shapes)
        if (touches(s, box))
            hit.push_back(&s);
    bool found = false;
    double best = 0;
    // Distance is measured in x and y only; z just goes along. On a tie the point offered first
    // stays.
    auto offer = [&](double x, double y, double z) {
        double p[2] = {x, y};
        double d = dist(p, pick);
        if (!found || d < best) {
            found = true;
            best = d;
            out[0] = x;
            out[1] = y;
            out[2] = z;
        }
    };
    for (const SnapShape *sp : hit) {
        const SnapShape &s = *sp;
        double p[2];
        switch (s.kind) {
        case SnapShape::Point:
            if (modes & SnapNod)
                offer(s.a[0], s.a[1], s.z);
            break;
        case SnapShape::Insertion:
            if (modes & SnapIns)
                offer(s.a[0], s.a[1], s.z);
            break;
        case SnapShape::Segment: {
            if (modes & SnapEnd) {
                offer(s.a[0], s.a[1], s.z);
                offer(s.b[0], s.b[1], s.z);
            }
            if (modes & SnapMid)
                offer((s.a[0] + s.b[0]) / 2, (s.a[1] + s.b[1]) / 2, s.z);
            double dx = s.b[0] - s.a[0], dy = s.b[1] - s.a[1], len2 = dx * dx + dy * dy;
            if ((modes & SnapNea) && len2 > 0) {
                double t = ((pick[0] - s.a[0]) * dx + (pick[1] - s.a[1]) * dy) / len2;
                // Past either end the nearest point of the segment is that end.
                t = t < 0 ? 0 : t > 1 ? 1 : t;
                offer(s.a[0] + t * dx, s.a[1] + t * dy, s.z);
            }
            if ((modes & SnapPer) && from && len2 > 0) {
                // The foot of the perpendicular is not clamped: off the segment there is no snap.
                // From (3,5) to (0,0)-(4,0), t = 12 / 16 = 0.75 and the foot is (3,0).
                double t = ((from[0] - s.a[0]) * dx + (from[1] - s.a[1]) * dy) / len2;
                if (t >= -kEps && t <= 1 + kEps)
                    offer(s.a[0] + t * dx, s.a[1] + t * dy, s.z);
            }
            break;
        }
        case SnapShape::Arc:
        case SnapShape::Circle: {
            bool arc = s.kind == SnapShape::Arc;
            if ((modes & SnapEnd) && arc) {
                polar(s, s.start, p);
                offer(p[0], p[1], s.z);
                polar(s, s.end, p);
                offer(p[0], p[1], s.z);
            }
            if ((modes & SnapMid) && arc) {
                // Half the sweep on from the start, since the mean of the two angles fails across
                // 0: an arc from 350 to 10 degrees has its middle at 0, not 180.
                polar(s, s.start + sweep(s) / 2, p);
                offer(p[0], p[1], s.z);
            }
            if (modes & SnapCen)
                offer(s.c[0], s.c[1], s.z);
            if (modes & SnapQua)
                for (int q = 0; q < 4; ++q) {
                    double angle = q * kTwoPi / 4;
                    if (onArc(s, angle)) {
                        polar(s, angle, p);
                        offer(p[0], p[1], s.z);
                    }
                }
            if (modes & SnapNea) {
                double angle = std::atan2(pick[1] - s.c[1], pick[0] - s.c[0]);
                if (onArc(s, angle)) {
                    polar(s, angle, p);
                    offer(p[0], p[1], s.z);
                } else {
                    // The pick's direction misses the arc, so the nearer of its ends is the
                    // nearest point.
                    polar(s, s.start, p);
                    double e[2];
                    polar(s, s.end, e);
                    if (dist(p, pick) <= dist(e, pick))
                        offer(p[0], p[1], s.z);
                    else
                        offer(e[0], e[1], s.z);
                }
            }
            if ((modes & SnapPer) && from) {
                double angle = std::atan2(from[1] - s.c[1], from[0] - s.c[0]);
                // The line from the point through the centre meets the circle square on twice, on
                // the near side and on the far one.
                for (double a : {angle, angle + kTwoPi / 2})
                    if (onArc(s, a)) {
                        polar(s, a, p);
                        offer(p[0], p[1], s.z);
                    }
            }
            if ((modes & SnapTan) && from) {
                double d = dist(from, s.c);
                // From inside the circle there is no tangent, and r / d above 1 has no arc cosine.
                if (d > s.r) {
                    double base = std::atan2(from[1] - s.c[1], from[0] - s.c[0]);
                    // The angle at the centre between the direction to from and that to a tangent
                    // point, where the radius meets the tangent at a right angle. With r = 1 and d
                    // = 2 it is 60 degrees to either side.
                    double alpha = std::acos(s.r / d);
                    for (double a : {base + alpha, base - alpha})
                        if (onArc(s, a)) {
                            polar(s, a, p);
                            offer(p[0], p[1], s.z);
                        }
                }
            }
            break;
        }
        }
    }
    if (modes & SnapInt) {
        std::vector<std::array<double, 2>> pts;
        for (size_t i = 0; i < hit.size(); ++i)
            for (size_t j = i + 1; j < hit.size(); ++j)
                intersections(*hit[i], *hit[j], pts);
        // Two shapes that both touch the aperture may cross far away from it, so unlike the other
        // points a crossing must lie in the box. It then competes with the points already offered.
        for (const auto &q : pts)
            if (box.holds(q.data()))
                offer(q[0], q[1], hit.empty() ? 0 : hit[0]->z);
    }
    return found;
}

// Builds the list afresh from the drawing's model space at each call, so it shows the records as
// they are at that moment.
std::vector<SnapShape> drawingSnapShapes() {
    Drawing &d = drawing();
    std::vector<SnapShape> shapes;
    // False when the record lacks the group or it is not a point; out and z are then left as they
    // were.
    auto point = [&](uint32_t rec, int code, double out[2], double *z) {
        auto g = d.find(rec, code);
        if (!g || g->kind != GKind::Point)
            return false;
        out[0] = g->v[0];
        out[1] = g->v[1];
        if (z)
            *z = g->v[2];
        return true;
    };
    for (uint32_t rec : d.modelSpace) {
        const Record &r = d.records[rec];
        if (r.erased || r.subEntity)
            continue;
        std::string type = d.typeOf(rec);
        // A LINE, like a straight polyline segment below, sets no kind and relies on SnapShape's
        // default.
        SnapShape s;
        if (type == "LINE") {
            if (point(rec, 10, s.a, &s.z) && point(rec, 11, s.b, nullptr))
                shapes.push_back(s);
        } else if (type == "CIRCLE" || type == "ARC") {
            if (!point(rec, 10, s.c, &s.z))
                continue;
            s.r = d.realOf(rec, 40);
            if (type == "ARC") {
                s.kind = SnapShape::Arc;
                // The angles go in unconverted, and norm and sweep take them as radians.
                s.start = d.realOf(rec, 50);
                s.end = d.realOf(rec, 51);
            } else {
                s.kind = SnapShape::Circle;
            }
            shapes.push_back(s);
        } else if (type == "POINT") {
            s.kind = SnapShape::Point;
            if (point(rec, 10, s.a, &s.z))
                shapes.push_back(s);
        } else if (type == "INSERT" || type == "TEXT") {
            s.kind = SnapShape::Insertion;
            if (point(rec, 10, s.a, &s.z))
                shapes.push_back(s);
        } else if (type == "POLYLINE") {
            // The vertices follow their POLYLINE record up to its SEQEND.
            struct V {
                double p[2];
                double bulge;
            };
            std::vector<V> vs;
            double z = 0;
            // The whole polyline takes its height from its own record, 0 when that has no point;
            // s.a only receives the x and y, which are not used.
            point(rec, 10, s.a, &z);
            for (uint32_t k = rec + 1; k < d.records.size(); ++k) {
                if (d.typeOf(k) != "VERTEX")
                    break;
                // An erased vertex does not end the run: its neighbours are joined directly.
                if (d.records[k].erased)
                    continue;
                V v;
                if (point(k, 10, v.p, nullptr)) {
                    v.bulge = d.realOf(k, 42);
                    vs.push_back(v);
                }
            }
            size_t n = vs.size();
            bool closed = d.intOf(rec, 70) & 1;
            // n vertices make n segments when closed, the last one leading back to the first
            // through the modulo below, and n - 1 when open.
            size_t segs = n < 2 ? 0 : closed ? n : n - 1;
            for (size_t i = 0; i < segs; ++i) {
                const V &p = vs[i], &q = vs[(i + 1) % n];
                SnapShape seg;
                seg.z = z;
                double dx = q.p[0] - p.p[0], dy = q.p[1] - p.p[1], len = std::hypot(dx, dy);
                // A zero bulge or a zero length would divide by zero in the arc's formulas.
                if (p.bulge == 0 || len == 0) {
                    seg.a[0] = p.p[0];
                    seg.a[1] = p.p[1];
                    seg.b[0] = q.p[0];
                    seg.b[1] = q.p[1];
                } else {
                    // A bulge b is tan(sweep / 4), positive counter-clockwise.
                    double b = p.bulge, half = len / 2;
                    // The centre's distance from the chord's midpoint, to the left of p-q when
                    // positive. From (0,0) to (2,0) with bulge 0.5: half = 1, off = 0.75, the
                    // centre is (1, 0.75) and r = 1.25. A bulge above 1 makes off negative, for an
                    // arc of more than half a turn.
                    double off = half * (1 - b * b) / (2 * b);
                    seg.kind = SnapShape::Arc;
                    seg.c[0] = (p.p[0] + q.p[0]) / 2 - off * dy / len;
                    seg.c[1] = (p.p[1] + q.p[1]) / 2 + off * dx / len;
                    seg.r = half * (1 + b * b) / (2 * std::fabs(b));
                    double a1 = std::atan2(p.p[1] - seg.c[1], p.p[0] - seg.c[0]);
                    double a2 = std::atan2(q.p[1] - seg.c[1], q.p[0] - seg.c[0]);
                    // SnapShape arcs run counter-clockwise, so a negative bulge swaps the ends.
                    seg.start = b > 0 ? a1 : a2;
                    seg.end = b > 0 ? a2 : a1;
                }
                shapes.push_back(seg);
            }
        }
    }
    return shapes;
}

} // namespace platform
