/*
 * zoom.cpp - the ZOOM command: changes the view (VIEWCTR, VIEWSIZE
 * and the *ACTIVE viewport entry).
 *
 *   All/Center/Dynamic/Extents/Left/Previous/Vmax/Window/<Scale(X/XP)>:
 *
 * Window takes two corners (a point typed as the first answer starts a
 * window too); Extents fits the drawing, All the drawing and the limits;
 * Center a point and a height; Previous goes back one view; a number is a
 * scale of the full limits view, "nX" of the current view.  The view is
 * VIEWSIZE high (drawing units) and SCREENSIZE's aspect wide.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "host/ads.h"
#include "platform/commands/framework.h"
#include "platform/commands/running.h"
#include "platform/commands/undo_log.h"
#include "platform/drawing/database.h"
#include "platform/drawing/entities.h"
#include "platform/session/messages.h"
#include "platform/session/session.h"
#include "platform/drawing/sysvars.h"

namespace platform {

namespace {

// Works out a new view, as a centre and a height, from the answers to the ZOOM prompt and stores
// it. zoomCommand picks a branch by the first answer and asks for more where needed; fitBox turns
// a box into a view, worldPoint converts point answers, and setView writes the result to the
// variables and the viewport record. Views that are replaced go onto previousViews, from which
// Previous takes them back. Running out of answers returns NeedMore before anything has been
// changed.
struct View {
    double cx, cy, size;
};
// Newest at the back; setView keeps at most ten.
std::vector<View> previousViews;

// Width divided by height. The 4:3 fallback covers a SCREENSIZE that is absent or not positive, so
// callers can divide by the result.
double aspect() {
    SysValue v;
    if (getSysValue("SCREENSIZE", v) && v.pt[1] > 0 && v.pt[0] > 0) return v.pt[0] / v.pt[1];
    return 4.0 / 3.0;
}

View currentView() {
    SysValue c;
    getSysValue("VIEWCTR", c);
    return View{c.pt[0], c.pt[1], sysReal("VIEWSIZE", 9)};
}

void setView(const View &v, bool remember) {
    // Previous passes false. If it saved the view it is leaving, repeated calls would swap between
    // two views instead of going further back.
    if (remember) {
        previousViews.push_back(currentView());
        if (previousViews.size() > 10) previousViews.erase(previousViews.begin());
    }
    setSysPoint("VIEWCTR", v.cx, v.cy, 0);
    setSysRealValue("VIEWSIZE", v.size);
    Drawing &d = drawing();
    uint32_t rec = d.tableEntry("VPORT", "*ACTIVE");
    if (rec != UINT32_MAX) {
        // Works on a copy of the groups: codes 12, 40 and 41 get the centre, height and aspect,
        // and the other groups go back as they were.
        std::vector<Group> g = d.groupsOf(rec);
        for (Group &x : g) {
            if (x.code == 12) {
                x.v[0] = v.cx;
                x.v[1] = v.cy;
            } else if (x.code == 40) {
                x.v[0] = v.size;
            } else if (x.code == 41) {
                x.v[0] = aspect();
            }
        }
        // Has to come before replaceGroups, because the log copies the groups as they are at this
        // moment.
        undoNoteModify(rec);
        d.replaceGroups(rec, g.data(), g.size());
    }
}

// The view that holds the box (world x, y) with a small margin.
bool fitBox(double x0, double y0, double x1, double y1, double margin, View &out) {
    double w = std::fabs(x1 - x0), h = std::fabs(y1 - y0);
    // The height must also leave room for the width: a box 40 wide and 10 high at aspect 2 needs
    // max(10, 20) = 20, and a margin of 0.02 makes that 20.4.
    double size = std::max(h, w / aspect()) * (1 + margin);
    // Written as a negated test so that NaN is refused too. A box without width and height gives 0
    // and fails, leaving out untouched; a box flat in one direction still works.
    if (!(size > 0) || !std::isfinite(size)) return false;
    out = View{(x0 + x1) / 2, (y0 + y1) / 2, size};
    return true;
}

// False for limits that are empty or reversed in either direction. The corners are filled in
// regardless, so callers must check the result before using them.
bool limitsBox(double mn[2], double mx[2]) {
    SysValue a, b;
    getSysValue("LIMMIN", a);
    getSysValue("LIMMAX", b);
    mn[0] = a.pt[0];
    mn[1] = a.pt[1];
    mx[0] = b.pt[0];
    mx[1] = b.pt[1];
    return mx[0] > mn[0] && mx[1] > mn[1];
}

// A point answer in the current UCS, as world x, y.
bool worldPoint(const Arg &a, double out[3]) {
    double p[3];
    if (!argPoint(a, p)) return false;
    resbuf from, to;
    from.restype = RTSHORT;
    from.resval.rint = 1;
    to.restype = RTSHORT;
    to.resval.rint = 0;
    // For ads_trans, code 1 is the current UCS and 0 the world; the zero as fourth argument says
    // that p is a point and not a displacement.
    ads_trans(p, &from, &to, 0, out);
    return true;
}

CmdResult zoomCommand(ArgSource &args) {
    Arg a;
    for (;;) {
        if (!args.next("\nAll/Center/Dynamic/Extents/Left/Previous/Vmax/Window/<Scale(X/XP)>: ", a))
            return CmdResult::NeedMore;
        std::string t = argText(a);
        for (char &c : t) c = (char)std::toupper((unsigned char)c);
        if (t.empty()) return CmdResult::Done;
        double first[3];
        // Typed text with a comma, such as "2,3", is taken as a point; no keyword here contains
        // one.
        bool pointFirst = a.kind == Arg::Point || (a.kind == Arg::Str && t.find(',') != std::string::npos);
        if (t == "W" || t == "WINDOW" || pointFirst) {
            if (pointFirst) {
                if (!worldPoint(a, first)) {
                    commandOut("\nInvalid point.");
                    continue;
                }
            } else {
                for (;;) {
                    if (!args.next("\nFirst corner: ", a)) return CmdResult::NeedMore;
                    if (worldPoint(a, first)) break;
                    commandOut("\nInvalid point.");
                }
            }
            double second[3];
            for (;;) {
                if (!args.next("\nOther corner: ", a)) return CmdResult::NeedMore;
                if (worldPoint(a, second)) break;
                commandOut("\nInvalid point.");
            }
            View v;
            // Two equal corners end the command here, before setView, so the view and the saved
            // views stay as they were.
            if (!fitBox(first[0], first[1], second[0], second[1], 0, v)) {
                commandOut("\nInvalid window.");
                return CmdResult::Done;
            }
            setView(v, true);
            return CmdResult::Done;
        }
        if (t == "E" || t == "EXTENTS" || t == "A" || t == "ALL") {
            double mn[3], mx[3], lmn[2], lmx[2];
            bool have = drawingExtents(mn, mx);
            bool all = t[0] == 'A';
            // Extents turns to the limits only when the drawing has no extents. All merges both
            // boxes, taking the smaller minimum and the larger maximum on each axis, or uses the
            // limits alone for an empty drawing.
            if (all || !have) {
                if (limitsBox(lmn, lmx)) {
                    if (!have) {
                        mn[0] = lmn[0]; mn[1] = lmn[1]; mx[0] = lmx[0]; mx[1] = lmx[1];
                        have = true;
                    } else {
                        mn[0] = std::min(mn[0], lmn[0]); mn[1] = std::min(mn[1], lmn[1]);
                        mx[0] = std::max(mx[0], lmx[0]); mx[1] = std::max(mx[1], lmx[1]);
                    }
                }
            }
            View v;
            // If the box cannot be fitted, as when everything lies on one point, the view moves to
            // its lower corner and keeps its height. With neither extents nor usable limits
            // nothing changes.
            if (have && fitBox(mn[0], mn[1], mx[0], mx[1], 0.02, v)) setView(v, true);
            else if (have) setView(View{mn[0], mn[1], currentView().size}, true);
            return CmdResult::Done;
        }
        if (t == "P" || t == "PREVIOUS") {
            if (previousViews.empty()) {
                commandOut("\nNo previous view saved.");
                return CmdResult::Done;
            }
            View v = previousViews.back();
            previousViews.pop_back();
            setView(v, false);
            return CmdResult::Done;
        }
        if (t == "C" || t == "CENTER") {
            double c[3];
            for (;;) {
                if (!args.next("\nCenter point: ", a)) return CmdResult::NeedMore;
                if (worldPoint(a, c)) break;
                commandOut("\nInvalid point.");
            }
            View cur = currentView();
            for (;;) {
                if (!args.next(("\nMagnification or Height <" + distanceText(cur.size) + ">: ").c_str(), a))
                    return CmdResult::NeedMore;
                std::string h = argText(a);
                // Enter keeps the current height, so only the centre moves.
                double size = cur.size;
                if (!h.empty()) {
                    // A final X makes the number a magnification: with a current height of 10,
                    // "2X" gives 5, while a plain "2" sets the height to 2.
                    bool times = std::toupper((unsigned char)h.back()) == 'X';
                    if (times) h.pop_back();
                    Arg n;
                    n.s = h;
                    double v;
                    // A string answer is read from h, which has lost its X; other kinds are read
                    // from the answer itself. Zero must be refused here because v may be a divisor
                    // below.
                    if ((a.kind == Arg::Str ? !argReal(n, v) : !argReal(a, v)) || !(v > 0)) {
                        commandOut("\nRequires a positive number.");
                        continue;
                    }
                    size = times ? cur.size / v : v;
                }
                setView(View{c[0], c[1], size}, true);
                return CmdResult::Done;
            }
        }
        if (t == "D" || t == "DYNAMIC" || t == "V" || t == "VMAX" || t == "L" || t == "LEFT") {
            // No screen to pick on: these show the whole drawing.
            double mn[3], mx[3];
            View v;
            if (drawingExtents(mn, mx) && fitBox(mn[0], mn[1], mx[0], mx[1], 0.02, v)) setView(v, true);
            return CmdResult::Done;
        }
        // A scale: "n" of the limits view, "nX" / "nXP" of the current view.
        std::string num = t;
        bool relative = false;
        // The length tests leave at least one character for the number, so "X" or "XP" alone is
        // not cut and ends as an invalid keyword.
        if (num.size() > 2 && num.compare(num.size() - 2, 2, "XP") == 0) {
            num.resize(num.size() - 2);
            relative = true;
        } else if (num.size() > 1 && num.back() == 'X') {
            num.pop_back();
            relative = true;
        }
        Arg n;
        n.s = num;
        double s;
        if ((a.kind == Arg::Str ? argReal(n, s) : argReal(a, s)) && s > 0) {
            View cur = currentView();
            if (relative) {
                // A larger scale means a smaller height: "2X" on a view 10 high gives 5.
                setView(View{cur.cx, cur.cy, cur.size / s}, true);
            } else {
                double lmn[2], lmx[2];
                // Starts as the current view so that unusable limits leave the current height as
                // the base. Only the height of the limits view is used; the centre stays where it
                // is.
                View full = cur;
                if (limitsBox(lmn, lmx)) fitBox(lmn[0], lmn[1], lmx[0], lmx[1], 0, full);
                setView(View{cur.cx, cur.cy, full.size / s}, true);
            }
            return CmdResult::Done;
        }
        commandOut("\nInvalid option keyword.");
    }
}

} // namespace

void registerZoomCommand() {
    registerCommand("ZOOM", zoomCommand);
}

} // namespace platform
