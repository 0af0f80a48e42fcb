/*
 * write_header.cpp - the HEADER and CLASSES sections of a DXF file.
 */
#include "platform/dxf/writer.h"

namespace platform {
namespace dxf {

namespace {

// Header variables the writer computes or takes from the session.
bool computedHeaderVar(const std::string &n) {
    // Names in this table get no loaded groups from writeHeader(), so the value found in a loaded
    // file is dropped in favour of the session's or the writer's own. $INSUNITS and $MEASUREMENT
    // are left out on purpose of the lookup: without a computed value their loaded groups must
    // still be copied.
    static const char *const k[] = {"$ACADVER", "$DWGCODEPAGE", "$EXTMIN",  "$EXTMAX",
                                    "$HANDSEED", "$HANDLING",   "$CLAYER",  "$CECOLOR",
                                    "$CELTYPE",  "$ELEVATION",  "$TEXTSTYLE", "$TEXTSIZE",
                                    "$VIEWCTR",  "$VIEWSIZE"};
    for (const char *s : k)
        if (n == s) return true;
    return false;
}

} // namespace

// Writes one variable, or nothing at all. The named branches ignore loaded; any other name needs
// it, and with null it falls through silently. The extents, view and next free handle must be
// settled by survey(), computeView() and plan() beforehand.
void Writer::writeHeaderVar(const std::string &name, const std::vector<Group> *loaded) {
    if (name == "$ACADVER") {
        o_.lit(9, name);
        o_.lit(1, acadverOf(release_));
    } else if (name == "$DWGCODEPAGE") {
        o_.lit(9, name);
        // The name falls back to ANSI_1252 when the code page is not usable, so the variable
        // always has a value.
        o_.lit(3, codePage_.ok() ? codePage_.name() : std::string("ANSI_1252"));
    } else if (name == "$EXTMIN" || name == "$EXTMAX") {
        o_.lit(9, name);
        bool mn = name == "$EXTMIN";
        if (extents_.empty()) {
            // An empty drawing gets an inverted box, minimum 1e20 and maximum -1e20, the same
            // values writeObjects() gives a layout without extents.
            double e = mn ? 1e20 : -1e20;
            o_.point(10, e, e, e);
        } else {
            const double *v = mn ? extents_.lo : extents_.hi;
            o_.point(10, v[0], v[1], v[2]);
        }
    } else if (name == "$HANDSEED") {
        // plan() gave every added record its handle: next_ is free.
        o_.lit(9, name);
        o_.hex(5, next_);
    } else if (name == "$HANDLING") {
        // Leaving before the 9 group matters: a variable's name must not be written without its
        // value.
        if (r2000_) return;
        o_.lit(9, name);
        o_.integer(70, 1);
    } else if (name == "$CLAYER") {
        o_.lit(9, name);
        o_.str(8, hv_.clayer, r2000_);
    } else if (name == "$CECOLOR") {
        o_.lit(9, name);
        o_.integer(62, hv_.cecolor);
    } else if (name == "$CELTYPE") {
        o_.lit(9, name);
        o_.str(6, hv_.celtype, r2000_);
    } else if (name == "$ELEVATION") {
        o_.lit(9, name);
        o_.real(40, hv_.elevation);
    } else if (name == "$TEXTSTYLE") {
        o_.lit(9, name);
        o_.str(7, hv_.textstyle, r2000_);
    } else if (name == "$TEXTSIZE") {
        o_.lit(9, name);
        o_.real(40, hv_.textsize);
    } else if (name == "$VIEWCTR") {
        if (r2000_) return;
        o_.lit(9, name);
        o_.point(10, viewCtr_[0], viewCtr_[1], 0, true);
    } else if (name == "$VIEWSIZE") {
        if (r2000_) return;
        o_.lit(9, name);
        o_.real(40, viewHeight_);
    } else if ((name == "$INSUNITS" || name == "$MEASUREMENT") && r2000_ && hv_.insunits >= 0) {
        // What a drawing unit is, so that readers place the drawing at its size.
        o_.lit(9, name);
        o_.integer(70, name == "$INSUNITS" ? hv_.insunits : hv_.insunits == 4 ? 1 : 0);
    } else if (loaded) {
        // Before release 2000 a single group with a newer code drops the whole variable. The scan
        // runs ahead of the name so that no partial variable is left behind.
        if (!r2000_) {
            for (const Group &g : *loaded)
                if (newerOnlyCode(g.code)) return;
        }
        o_.str(9, name, r2000_);
        for (const Group &g : *loaded) writeGroup(plain_, g);
    }
}

void Writer::writeHeader() {
    o_.lit(0, "SECTION");
    o_.lit(2, "HEADER");
    // Their order in a file we write; a loaded file's own order is kept,
    // and what it lacked follows.
    static const char *const kOrder[] = {"$INSBASE",  "$EXTMIN",    "$EXTMAX",   "$LIMMIN",
                                         "$LIMMAX",   "$VIEWCTR",   "$VIEWSIZE", "$ELEVATION",
                                         "$TEXTSIZE", "$TEXTSTYLE", "$CLAYER",   "$CELTYPE",
                                         "$CECOLOR",  "$HANDLING",  "$HANDSEED"};
    static const char *const kUnits[] = {"$INSUNITS", "$MEASUREMENT"};
    writeHeaderVar("$ACADVER", nullptr);
    writeHeaderVar("$DWGCODEPAGE", nullptr);
    // Holds the names already dealt with; starting with these two keeps a loaded file's copies
    // from being written again.
    std::unordered_set<std::string> seen = {"$ACADVER", "$DWGCODEPAGE"};
    for (const auto &v : d_.headerVars) {
        // The first of several loaded entries with one name wins. The name is recorded even if the
        // variable is then left out, so the default pass below does not bring it back.
        if (!seen.insert(v.first).second) continue;
        if (!r2000_ && (v.first == "$ACADMAINTVER" || v.first == "$DWGCODEPAGE")) continue;
        // A computed variable keeps its place in the loaded order but takes its current value.
        writeHeaderVar(v.first, computedHeaderVar(v.first) ? nullptr : &v.second);
    }
    for (const char *n : kOrder) {
        std::string name = n;
        if (seen.count(name)) continue;
        if (name == "$INSBASE") {
            o_.lit(9, name);
            o_.point(10, 0, 0, 0);
        } else if (name == "$LIMMIN") {
            o_.lit(9, name);
            o_.point(10, 0, 0, 0, true);
        } else if (name == "$LIMMAX") {
            o_.lit(9, name);
            // The default limits, 0,0 to 12,9, match those writeObjects() gives its layouts.
            o_.point(10, 12, 9, 0, true);
        } else {
            // Names that release 2000 does not take, such as $VIEWCTR, return from here with
            // nothing written.
            writeHeaderVar(name, nullptr);
        }
    }
    // With no loaded groups to fall back on, these are written only for release 2000 and only when
    // hv_.insunits is not negative; otherwise the call does nothing.
    for (const char *n : kUnits)
        if (!seen.count(n)) writeHeaderVar(n, nullptr);
    o_.lit(0, "ENDSEC");
}

void Writer::writeClasses() {
    // The first loaded CLASSES section is copied pair by pair and ends the method, so a file never
    // gets two.
    for (const RawSection &s : d_.extraSections) {
        if (s.name != "CLASSES") continue;
        o_.lit(0, "SECTION");
        o_.lit(2, "CLASSES");
        for (const auto &p : s.pairs) o_.kept(p.first, p.second);
        o_.lit(0, "ENDSEC");
        return;
    }
    o_.lit(0, "SECTION");
    o_.lit(2, "CLASSES");
    // plan() sets this for release 2000 when no OBJECTS section was loaded. writeObjects() then
    // adds its own LAYOUT records, and this entry declares their class; otherwise the section
    // stays empty.
    if (ownObjects_) {
        o_.lit(0, "CLASS");
        o_.lit(1, "LAYOUT");
        o_.lit(2, "AcDbLayout");
        o_.lit(3, "ObjectDBX Classes");
        o_.integer(90, 0);
        o_.integer(280, 0);
        o_.integer(281, 0);
    }
    o_.lit(0, "ENDSEC");
}

} // namespace dxf
} // namespace platform
