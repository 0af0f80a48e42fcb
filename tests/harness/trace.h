// What a conversion made, as a compact text trace of model space, one
// entity per line (a POLYLINE with its vertices on one line).  One writer
// for every test, with two levels of detail:
//
// Plot (the HPGL tests; numbers to 6 digits):
//   LINE PEN_1 0,-3 1,-3
//   ARC PEN_1 c=0,0 r=10 a=0,1.5708
//   CIRCLE PEN_2 c=1,1 r=0.5
//   POLYLINE PEN_1 closed=1 w=0 [0,0 1,0 1,1]
//   SOLID PEN_1 0,0 0,1 1,1 1,0          (corners 10 11 13 12)
//   HATCH PEN_1 U angle=45 spacing=0.1 double=0
//   TEXT PEN_1 "ABC" 0,0
//   INSERT PEN_1
// Page (the printer tests; numbers to 4 digits, page y growing downwards
// as negative drawing y):
//   TEXT 0 COURIER 1,-0.1 h=0.1111 'Hello'        (rot= obl= c= when set)
//   SOLID 0 1,-2 2,-2.5                           (corners 10 and 13; c= when not BYLAYER)
//   LINE 0 1,-3 2,-3
//   POLYLINE 0 closed=1 [1,-2 2,-2 2,-3 1,-3]
//   HATCH 0 DOTS scale=0.4375 angle=0            (U: angle= spacing= double=)
//   INSERT 0 at=0.5,-0.5 base=0.5,-0.5 {LINE 0 ... ; ...}
// Any other entity is its type and layer.
#ifndef MERAVI_TESTS_HARNESS_TRACE_H
#define MERAVI_TESTS_HARNESS_TRACE_H

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "platform/drawing/database.h"
#include "platform/session/session.h"

namespace harness {

enum class Detail { Plot, Page };

inline std::string num(double v, Detail detail) {
    if (std::fabs(v) < 5e-10) v = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, detail == Detail::Plot ? "%.6g" : "%.4g", v);
    return buf;
}

inline std::string pt(const double *v, Detail detail) { return num(v[0], detail) + "," + num(v[1], detail); }

inline double degrees(double radians) { return radians * 180.0 / M_PI; }

// One entity that is not part of a polyline or a hatch.
inline std::string entityLine(const platform::Drawing &d, uint32_t rec, Detail detail) {
    std::string type = d.typeOf(rec);
    std::string layer = d.stringOf(rec, 8);
    auto n = [&](double v) { return num(v, detail); };
    auto p = [&](int code) {
        auto g = d.find(rec, code);
        return g ? pt(g->v, detail) : std::string("?");
    };
    auto colour = [&]() {
        return d.find(rec, 62) && d.intOf(rec, 62) != 256 ? " c=" + std::to_string(d.intOf(rec, 62))
                                                          : std::string();
    };
    std::ostringstream out;
    if (type == "LINE") {
        out << "LINE " << layer << " " << p(10) << " " << p(11);
    } else if (type == "ARC" && detail == Detail::Plot) {
        out << "ARC " << layer << " c=" << p(10) << " r=" << n(d.realOf(rec, 40)) << " a=" << n(d.realOf(rec, 50))
            << "," << n(d.realOf(rec, 51));
    } else if (type == "CIRCLE" && detail == Detail::Plot) {
        out << "CIRCLE " << layer << " c=" << p(10) << " r=" << n(d.realOf(rec, 40));
    } else if (type == "SOLID") {
        if (detail == Detail::Plot)
            out << "SOLID " << layer << " " << p(10) << " " << p(11) << " " << p(13) << " " << p(12);
        else
            out << "SOLID " << layer << " " << p(10) << " " << p(13) << colour();
    } else if (type == "TEXT") {
        if (detail == Detail::Plot) {
            out << "TEXT " << layer << " \"" << d.stringOf(rec, 1) << "\" " << p(10);
        } else {
            out << "TEXT " << layer << " " << d.stringOf(rec, 7) << " " << p(10) << " h=" << n(d.realOf(rec, 40));
            double rot = degrees(d.realOf(rec, 50)), obl = degrees(d.realOf(rec, 51));
            if (std::fabs(rot) > 1e-9) out << " rot=" << n(rot);
            if (std::fabs(obl) > 1e-9) out << " obl=" << n(obl);
            out << colour() << " '" << d.stringOf(rec, 1) << "'";
        }
    } else {
        out << type << " " << layer;
    }
    return out.str();
}

inline std::string trace(Detail detail) {
    const platform::Drawing &d = platform::drawing();
    auto n = [&](double v) { return num(v, detail); };
    std::ostringstream out;
    bool inPolyline = false;
    for (uint32_t rec : d.modelSpace) {
        if (d.records[rec].erased) continue;
        std::string type = d.typeOf(rec);
        std::string layer = d.stringOf(rec, 8);
        if (type == "VERTEX") {
            auto g = d.find(rec, 10);
            out << (inPolyline ? " " : "") << (g ? pt(g->v, detail) : "?");
            inPolyline = true;
            continue;
        }
        if (type == "SEQEND") {
            out << "]\n";
            inPolyline = false;
            continue;
        }
        if (type == "POLYLINE") {
            out << "POLYLINE " << layer << " closed=" << d.intOf(rec, 70);
            if (detail == Detail::Plot) out << " w=" << n(d.realOf(rec, 40));
            out << " [";
            inPolyline = false;
            continue;
        }
        if (type == "INSERT") {
            // Plot: a line per hatch of the insert; Page: its last hatch.
            const platform::HatchInfo *last = nullptr;
            for (const platform::HatchInfo &h : d.hatches) {
                if (h.insert != rec) continue;
                last = &h;
                if (detail == Detail::Plot)
                    out << "HATCH " << layer << " " << h.pattern << " angle=" << n(degrees(h.angle))
                        << " spacing=" << n(h.spacing) << " double=" << (h.doubleHatch ? 1 : 0) << "\n";
            }
            if (last && detail == Detail::Page) {
                out << "HATCH " << layer << " " << last->pattern;
                if (last->pattern == "U")
                    out << " angle=" << n(degrees(last->angle)) << " spacing=" << n(last->spacing)
                        << " double=" << (last->doubleHatch ? 1 : 0);
                else
                    out << " scale=" << n(last->scale) << " angle=" << n(degrees(last->angle));
                out << "\n";
            }
            if (last) continue;
            if (detail == Detail::Plot) {
                out << "INSERT " << layer << "\n";
                continue;
            }
            out << "INSERT " << layer << " at=" << pt(d.find(rec, 10)->v, detail);
            auto it = d.blockByName.find(platform::upperName(d.stringOf(rec, 2)));
            if (it != d.blockByName.end()) {
                const platform::BlockDef &b = d.blocks[it->second];
                out << " base=" << pt(d.find(b.header, 10)->v, detail) << " {";
                bool first = true;
                for (uint32_t e : b.entities) {
                    out << (first ? "" : "; ") << entityLine(d, e, detail);
                    first = false;
                }
                out << "}";
            }
            out << "\n";
            continue;
        }
        out << entityLine(d, rec, detail) << "\n";
    }
    return out.str();
}

} // namespace harness

#endif
