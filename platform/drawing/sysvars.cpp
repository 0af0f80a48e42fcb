/*
 * sysvars.cpp - the host's system variables.
 *
 * One table holds every variable the stand-in knows, with its type, its
 * default and whether a program may set it through ads_setvar.  A few
 * values are computed when read (EXTMIN/EXTMAX from the drawing, UCSORG
 * from the current UCS, DBMOD, CDATE).  Everything reaches the table
 * through getSysValue / setSysValue, so the undo log sees every change.
 */
#include "platform/drawing/sysvars.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

#include "host/ads.h"
#include "platform/drawing/database.h"
#include "platform/drawing/entities.h"
#include "platform/session/session.h"

namespace platform {

namespace {

// One row of the constant table below. The default is kept as text so that initTable can read it
// with the same parser as typed input, and the type decides which SysValue field carries the
// value.
struct VarDef {
    const char *name;
    short type;
    const char *dflt;   // default as typed text
    bool readOnly;      // refused by ads_setvar
};

// The table: name, type, default, read-only.  Release 12 names and types.
const VarDef varDefs[] = {
    {"ACADPREFIX", RTSTR, "", true},
    {"ACADVER", RTSTR, "12", true},
    {"ANGBASE", RTREAL, "0", false},
    {"ANGDIR", RTSHORT, "0", false},
    {"APERTURE", RTSHORT, "10", false},
    {"AREA", RTREAL, "0", true},
    {"ATTMODE", RTSHORT, "1", false},
    {"AUNITS", RTSHORT, "0", false},
    {"AUPREC", RTSHORT, "0", false},
    {"BLIPMODE", RTSHORT, "1", false},
    {"CDATE", RTREAL, "0", true},
    {"CECOLOR", RTSTR, "BYLAYER", false},
    {"CELTYPE", RTSTR, "BYLAYER", false},
    {"CLAYER", RTSTR, "0", false},
    {"CMDACTIVE", RTSHORT, "0", true},
    {"CMDDIA", RTSHORT, "1", false},
    {"CMDECHO", RTSHORT, "1", false},
    {"CVPORT", RTSHORT, "2", false},
    {"DATE", RTREAL, "0", true},
    {"DBMOD", RTSHORT, "0", true},
    {"DIMSCALE", RTREAL, "1", false},
    {"DRAGMODE", RTSHORT, "2", false},
    {"DWGNAME", RTSTR, "UNNAMED", true},
    {"DWGPREFIX", RTSTR, "", true},
    {"DWGTITLED", RTSHORT, "0", true},
    {"ELEVATION", RTREAL, "0", false},
    {"ERRNO", RTSHORT, "0", false},
    {"EXPERT", RTSHORT, "0", false},
    {"EXTMAX", RT3DPOINT, "-1e20,-1e20,-1e20", true},
    {"EXTMIN", RT3DPOINT, "1e20,1e20,1e20", true},
    {"FILEDIA", RTSHORT, "1", false},
    {"FILLMODE", RTSHORT, "1", false},
    {"GRIDMODE", RTSHORT, "0", false},
    {"HANDLES", RTSHORT, "1", true},
    {"HIGHLIGHT", RTSHORT, "1", false},
    {"LIMMAX", RTPOINT, "12,9", false},
    {"LIMMIN", RTPOINT, "0,0", false},
    {"LTSCALE", RTREAL, "1", false},
    {"LUNITS", RTSHORT, "2", false},
    {"LUPREC", RTSHORT, "4", false},
    {"MENUECHO", RTSHORT, "0", false},
    {"MIRRTEXT", RTSHORT, "1", false},
    {"ORTHOMODE", RTSHORT, "0", false},
    {"OSMODE", RTSHORT, "0", false},
    {"PDMODE", RTSHORT, "0", false},
    {"PDSIZE", RTREAL, "0", false},
    {"PERIMETER", RTREAL, "0", true},
    {"PICKBOX", RTSHORT, "3", false},
    {"PLATFORM", RTSTR, "Meravi stand-in host (Linux)", true},
    {"PLINEWID", RTREAL, "0", false},
    {"QTEXTMODE", RTSHORT, "0", false},
    {"REGENMODE", RTSHORT, "1", false},
    {"SAVENAME", RTSTR, "", true},
    {"SAVETIME", RTSHORT, "120", false},
    {"SCREENSIZE", RTPOINT, "800,600", true},
    {"SNAPMODE", RTSHORT, "0", false},
    {"TARGET", RT3DPOINT, "0,0,0", true},
    {"TEXTEVAL", RTSHORT, "0", false},
    {"TEXTSIZE", RTREAL, "0.2", false},
    {"TEXTSTYLE", RTSTR, "STANDARD", false},
    {"THICKNESS", RTREAL, "0", false},
    {"TILEMODE", RTSHORT, "1", false},
    {"TRACEWID", RTREAL, "0.05", false},
    {"UCSNAME", RTSTR, "", true},
    {"UCSORG", RT3DPOINT, "0,0,0", true},
    {"UCSXDIR", RT3DPOINT, "1,0,0", true},
    {"UCSYDIR", RT3DPOINT, "0,1,0", true},
    {"UNDOCTL", RTSHORT, "5", true},
    {"UNITMODE", RTSHORT, "0", false},
    {"USERI1", RTSHORT, "0", false},
    {"USERI2", RTSHORT, "0", false},
    {"USERI3", RTSHORT, "0", false},
    {"USERI4", RTSHORT, "0", false},
    {"USERI5", RTSHORT, "0", false},
    {"USERR1", RTREAL, "0", false},
    {"USERR2", RTREAL, "0", false},
    {"USERR3", RTREAL, "0", false},
    {"USERR4", RTREAL, "0", false},
    {"USERR5", RTREAL, "0", false},
    {"USERS1", RTSTR, "", false},
    {"USERS2", RTSTR, "", false},
    {"USERS3", RTSTR, "", false},
    {"USERS4", RTSTR, "", false},
    {"USERS5", RTSTR, "", false},
    {"VIEWCTR", RT3DPOINT, "6,4.5,0", true},
    {"VIEWDIR", RT3DPOINT, "0,0,1", true},
    {"VIEWSIZE", RTREAL, "9", true},
    {"WORLDUCS", RTSHORT, "1", true},
};

// The live state of one variable. def points into the static varDefs array, so it stays valid when
// the table is rebuilt, while value starts at the parsed default and is replaced by setSysValue.
struct VarSlot {
    const VarDef *def;
    SysValue value;
};

// Built on first use, so it can be reached whatever the order of static construction. It starts
// empty, and slotOf fills it before the first lookup.
std::map<std::string, VarSlot> &table() {
    static std::map<std::string, VarSlot> t;
    return t;
}

// Holds a single hook, null when nobody listens. It survives resetSysVars, which rebuilds only the
// table.
SysVarChangeHook changeHook = nullptr;

// The cast to unsigned char matters: toupper is undefined for negative char values, which bytes
// above 127 can be.
std::string upper(const std::string &s) {
    std::string out(s);
    for (char &c : out) c = (char)std::toupper((unsigned char)c);
    return out;
}

// The second loop stops at a, so a text of blanks alone gives an empty string and b - a never
// wraps below zero.
std::string trim(const std::string &s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace((unsigned char)s[a])) a++;
    while (b > a && std::isspace((unsigned char)s[b - 1])) b--;
    return s.substr(a, b - a);
}

// Accepts text only when strtod consumes all of it, blanks at the ends aside: " 2.5 " gives 2.5,
// "2.5x" and "" fail. The finite test refuses "inf", "nan" and overflowing text such as "1e999".
// out is written only on success.
bool parseNumber(const std::string &text, double &out) {
    std::string t = trim(text);
    if (t.empty()) return false;
    char *end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// Turns text into a value of exactly the given type, checking form but not the ranges in
// checkValue. Only the fields of that type are written, so callers pass a fresh SysValue, and its
// contents count only when the result is true.
bool parseTypedValue(short type, const std::string &text, SysValue &out, std::string &error) {
    out.type = type;
    switch (type) {
    case RTSTR:
        // A string is taken as it stands, with blanks and letter case kept.
        out.s = text;
        return true;
    case RTSHORT:
    case RTLONG: {
        double v;
        // The number is read as a double first, so "3.0" and "1e2" count as the integers 3 and
        // 100, while "3.5" is refused.
        if (!parseNumber(text, v) || v != std::floor(v) ||
            (type == RTSHORT && (v < -32768 || v > 32767))) {
            error = "an integer is required";
            return false;
        }
        out.i = (long)v;
        return true;
    }
    case RTREAL: {
        double v;
        if (!parseNumber(text, v)) {
            error = "a number is required";
            return false;
        }
        out.r = v;
        return true;
    }
    case RTPOINT:
    case RT3DPOINT: {
        double p[3] = {0, 0, 0};
        size_t start = 0;
        int n = 0;
        // Each pass reads one piece up to the next comma or the end. "12,9" gives p = {12, 9, 0}
        // with n = 2; "5" ends with n = 1 and is refused below; "1,2," fails on the empty piece
        // after its last comma.
        for (;;) {
            size_t comma = text.find(',', start);
            std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            // The count is tested first, so a fourth coordinate is refused before p[3] could be
            // touched.
            if (n >= 3 || !parseNumber(piece, p[n])) {
                error = "a point x,y or x,y,z is required";
                return false;
            }
            n++;
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        if (n < 2) {
            error = "a point x,y or x,y,z is required";
            return false;
        }
        out.pt[0] = p[0];
        out.pt[1] = p[1];
        // A 2D variable accepts a typed third coordinate but drops it, so its stored z stays 0.
        out.pt[2] = type == RTPOINT ? 0 : p[2];
        return true;
    }
    }
    error = "unsupported type";
    return false;
}

// Defaults go straight into the slots, without checkValue or the change hook. Filling the table
// therefore looks nothing up in the drawing and reports no change. Clearing the map invalidates
// every VarSlot pointer obtained earlier from slotOf.
void initTable() {
    auto &t = table();
    t.clear();
    for (const VarDef &d : varDefs) {
        VarSlot slot;
        slot.def = &d;
        std::string err;
        parseTypedValue(d.type, d.dflt, slot.value, err);
        t.emplace(d.name, slot);
    }
}

// The gate for lookups by name: it fills an empty table and folds the name to upper case. Names in
// varDefs must be upper case themselves, or they could not be found. The pointer stays valid until
// the table is rebuilt; an unknown name gives null.
VarSlot *slotOf(const std::string &name) {
    auto &t = table();
    if (t.empty()) initTable();
    auto it = t.find(upper(name));
    return it == t.end() ? nullptr : &it->second;
}

// Range checks that ads_setvar applies (the host refuses values out of
// range with RTERROR).
bool checkValue(const std::string &name, const SysValue &v, std::string &error) {
    // Only v.i is compared, so this list is for integer variables. A real one listed here would be
    // tested by its unused i, which coerce leaves at 0.
    struct Range { const char *name; long lo, hi; };
    static const Range ranges[] = {
        {"ANGDIR", 0, 1},   {"APERTURE", 1, 50}, {"ATTMODE", 0, 2}, {"AUNITS", 0, 4},
        {"AUPREC", 0, 8},   {"BLIPMODE", 0, 1},  {"CMDDIA", 0, 1},  {"CMDECHO", 0, 1},
        {"DRAGMODE", 0, 2}, {"EXPERT", 0, 4},    {"FILEDIA", 0, 1}, {"FILLMODE", 0, 1},
        {"GRIDMODE", 0, 1}, {"HIGHLIGHT", 0, 1}, {"LUNITS", 1, 5},  {"LUPREC", 0, 8},
        {"MENUECHO", 0, 15}, {"MIRRTEXT", 0, 1}, {"ORTHOMODE", 0, 1}, {"OSMODE", 0, 2047},
        {"PICKBOX", 0, 32767}, {"QTEXTMODE", 0, 1}, {"REGENMODE", 0, 1}, {"SNAPMODE", 0, 1},
        {"TEXTEVAL", 0, 1}, {"TILEMODE", 0, 1},  {"UNITMODE", 0, 1},
    };
    // The name is compared exactly, so callers pass the upper-case spelling from varDefs and a
    // value that coerce has already converted.
    for (const Range &r : ranges) {
        if (name == r.name && (v.i < r.lo || v.i > r.hi)) {
            error = "value out of range " + std::to_string(r.lo) + " to " + std::to_string(r.hi);
            return false;
        }
    }
    // UINT32_MAX is the answer of tableEntry for a name it does not find. The current layer must
    // exist in the drawing at the time it is set.
    if (name == "CLAYER" && drawing().tableEntry("LAYER", v.s) == UINT32_MAX) {
        error = "layer " + v.s + " does not exist";
        return false;
    }
    if (name == "TEXTSTYLE" && drawing().tableEntry("STYLE", v.s) == UINT32_MAX) {
        error = "text style " + v.s + " does not exist";
        return false;
    }
    // BYLAYER and BYBLOCK are accepted in any letter case without a lookup; other names need an
    // entry in the LTYPE table.
    if (name == "CELTYPE") {
        std::string u = upper(v.s);
        if (u != "BYLAYER" && u != "BYBLOCK" && drawing().tableEntry("LTYPE", v.s) == UINT32_MAX) {
            error = "linetype " + v.s + " does not exist";
            return false;
        }
    }
    if (name == "CECOLOR" && parseColorText(v.s) < 0) {
        error = "not a colour: " + v.s;
        return false;
    }
    if ((name == "TEXTSIZE" || name == "PDSIZE" || name == "LTSCALE" || name == "DIMSCALE") &&
        !(v.r >= 0)) {
        error = "value must be positive";
        return false;
    }
    return true;
}

// Converts a value to the variable's own type (a short given for a real,
// a 3D point for a 2D one ...).  False when the types do not fit.
bool coerce(short want, const SysValue &in, SysValue &out) {
    // Clearing out first leaves the fields of other types at zero. It also means that in and out
    // must be different objects, since in is read afterwards.
    out = SysValue();
    out.type = want;
    switch (want) {
    case RTSTR:
        // Strings and numbers are never converted into each other here; text for a numeric
        // variable has to go through parseTypedValue.
        if (in.type != RTSTR) return false;
        out.s = in.s;
        return true;
    case RTSHORT:
    case RTLONG:
        if (in.type == RTSHORT || in.type == RTLONG) {
            out.i = in.i;
        } else if (in.type == RTREAL && std::isfinite(in.r) && in.r == std::floor(in.r)) {
            // A real fits an integer variable only when it is whole: 3.0 becomes 3, 3.5 is refused
            // instead of being rounded.
            out.i = (long)in.r;
        } else {
            return false;
        }
        // Tested after the conversion, so it catches both a long and a real that are too big:
        // 40000 is refused for a short but fits a long.
        if (want == RTSHORT && (out.i < -32768 || out.i > 32767)) return false;
        return true;
    case RTREAL:
        if (in.type == RTREAL) out.r = in.r;
        else if (in.type == RTSHORT || in.type == RTLONG) out.r = (double)in.i;
        else return false;
        return std::isfinite(out.r);
    case RTPOINT:
    case RT3DPOINT:
        if (in.type != RTPOINT && in.type != RT3DPOINT) return false;
        // All three coordinates must be finite, even when a 2D variable is wanted and z is then
        // set to 0.
        for (int k = 0; k < 3; k++) {
            if (!std::isfinite(in.pt[k])) return false;
            out.pt[k] = in.pt[k];
        }
        if (want == RTPOINT) out.pt[2] = 0;
        return true;
    }
    return false;
}

// 2440587.5 is the Julian date of the Unix epoch, and a day has 86400 seconds. A clock reading of
// 43200 seconds thus gives 2440588.0, which is noon, where Julian days begin.
double julianNow() {
    std::time_t now = std::time(nullptr);
    return 2440587.5 + (double)now / 86400.0;
}

} // namespace

// Discards all values, including those set with force. The change hook is not called, so a
// listener does not learn of the reset.
void resetSysVars() { initTable(); }

bool sysVarExists(const std::string &name) { return slotOf(name) != nullptr; }

// Copies the stored value first and then overwrites it for the computed variables. The computed
// result goes only into out, never back into the table, so a value stored for UCSORG, for
// instance, has no effect on what is read.
bool getSysValue(const std::string &nameIn, SysValue &out) {
    VarSlot *slot = slotOf(nameIn);
    if (!slot) return false;
    out = slot->value;
    // From here on the table's own spelling is used, so the comparisons work whatever letter case
    // the caller typed.
    const std::string name = slot->def->name;
    if (name == "EXTMIN" || name == "EXTMAX") {
        double mn[3], mx[3];
        // When drawingExtents reports no box, the stored value stands. By default that is an
        // inverted box, with EXTMIN at 1e20 and EXTMAX at -1e20.
        if (drawingExtents(mn, mx)) {
            const double *p = name == "EXTMIN" ? mn : mx;
            for (int k = 0; k < 3; k++) out.pt[k] = p[k];
        }
    } else if (name == "UCSORG") {
        for (int k = 0; k < 3; k++) out.pt[k] = currentUcs().origin[k];
    } else if (name == "UCSXDIR") {
        // The UCS is a rotation about z, so its axes follow from the angle alone. At a quarter
        // turn UCSXDIR is (0,1,0) and UCSYDIR is (-1,0,0), up to rounding.
        out.pt[0] = std::cos(currentUcs().angle);
        out.pt[1] = std::sin(currentUcs().angle);
        out.pt[2] = 0;
    } else if (name == "UCSYDIR") {
        out.pt[0] = -std::sin(currentUcs().angle);
        out.pt[1] = std::cos(currentUcs().angle);
        out.pt[2] = 0;
    } else if (name == "WORLDUCS") {
        const Ucs &u = currentUcs();
        // The comparison with zero is exact: the slightest offset or turn makes WORLDUCS 0.
        out.i = (u.origin[0] == 0 && u.origin[1] == 0 && u.origin[2] == 0 && u.angle == 0) ? 1 : 0;
    } else if (name == "DBMOD") {
        out.i = drawingModified() ? 1 : 0;
    } else if (name == "CDATE" || name == "DATE") {
        double jd = julianNow();
        if (name == "DATE") {
            out.r = jd;
        } else {
            std::time_t now = std::time(nullptr);
            std::tm tmv;
            localtime_r(&now, &tmv);
            // Packs local time into the decimal form YYYYMMDD.HHMMSS. tm_year counts from 1900 and
            // tm_mon from 0, hence the two corrections. A time of 13:45:30 adds 0.13 + 0.0045 +
            // 0.00003 = 0.13453 to the day number.
            out.r = (tmv.tm_year + 1900) * 10000.0 + (tmv.tm_mon + 1) * 100.0 + tmv.tm_mday +
                    tmv.tm_hour / 100.0 + tmv.tm_min / 10000.0 + tmv.tm_sec / 1000000.0;
        }
    }
    return true;
}

// The setters in this file all end here. The steps run in a fixed order: find, read-only test,
// conversion, range check, normal spelling, hook, store. A refusal at any step returns before the
// hook and the store, so the variable keeps its old value and nothing is reported as changed.
bool setSysValue(const std::string &nameIn, const SysValue &value, bool force, std::string *error) {
    std::string localError;
    // Binds to the caller's string or to a local one, so the code below can write a message
    // without testing for null.
    std::string &err = error ? *error : localError;
    VarSlot *slot = slotOf(nameIn);
    if (!slot) {
        err = "unknown variable " + nameIn;
        return false;
    }
    if (!force && slot->def->readOnly) {
        err = std::string(slot->def->name) + " is read-only";
        return false;
    }
    SysValue v;
    if (!coerce(slot->def->type, value, v)) {
        err = std::string("wrong type of value for ") + slot->def->name;
        return false;
    }
    // force lifts only the read-only mark; ranges and the existence of layers, styles and
    // linetypes are checked for forced changes as well.
    if (!checkValue(slot->def->name, v, err)) return false;
    if (slot->def->type == RTSTR && (std::string(slot->def->name) == "CLAYER" ||
                                     std::string(slot->def->name) == "TEXTSTYLE")) {
        // Keep the table's own spelling of the name.
        const char *tbl = std::string(slot->def->name) == "CLAYER" ? "LAYER" : "STYLE";
        uint32_t rec = drawing().tableEntry(tbl, v.s);
        if (rec != UINT32_MAX) v.s = drawing().stringOf(rec, 2);
    }
    // checkValue has already refused text that is no colour, so -1 cannot reach colorText. This
    // stores one form for each colour: "red" and "1 (red)" both become "1", and "bylayer" becomes
    // "BYLAYER".
    if (std::string(slot->def->name) == "CECOLOR") v.s = colorText(parseColorText(v.s));
    // Must come before the assignment, because the hook receives a reference to the stored value,
    // which the next line overwrites. It is called even when the new value equals the old one.
    if (changeHook) changeHook(slot->def->name, slot->value);
    slot->value = v;
    return true;
}

// The variable's declared type decides how the text is read: "1" becomes an integer for OSMODE, a
// real for LTSCALE and a string for USERS1. Reading and setting are separate steps, so either can
// supply the message, which then gets the variable's name in front.
bool setSysVarText(const std::string &name, const std::string &text, std::string &error) {
    VarSlot *slot = slotOf(name);
    if (!slot) {
        error = "unknown system variable " + name;
        return false;
    }
    SysValue v;
    if (!parseTypedValue(slot->def->type, text, v, error)) {
        error = std::string(slot->def->name) + ": " + error;
        return false;
    }
    if (!setSysValue(name, v, true, &error)) {
        error = std::string(slot->def->name) + ": " + error;
        return false;
    }
    return true;
}

// Serves 2D variables too, since coerce drops z for them. Like the three setters below, it ignores
// the result of setSysValue: an unknown name or a refused value leaves everything as it was,
// without a message.
void setSysPoint(const std::string &name, double x, double y, double z) {
    SysValue v;
    v.type = RT3DPOINT;
    v.pt[0] = x;
    v.pt[1] = y;
    v.pt[2] = z;
    setSysValue(name, v, true);
}

// Also works on an integer variable if r is whole, through coerce.
void setSysRealValue(const std::string &name, double r) {
    SysValue v;
    v.type = RTREAL;
    v.r = r;
    setSysValue(name, v, true);
}

// An int beyond the range of a short is refused by coerce for a short variable, not cut down to
// fit.
void setSysShortValue(const std::string &name, int i) {
    SysValue v;
    v.type = RTSHORT;
    v.i = i;
    setSysValue(name, v, true);
}

void setSysStringValue(const std::string &name, const std::string &s) {
    SysValue v;
    v.type = RTSTR;
    v.s = s;
    setSysValue(name, v, true);
}

// Replaces the previous hook, if there was one; null turns the reports off.
void setSysVarChangeHook(SysVarChangeHook hook) { changeHook = hook; }

// Reads varDefs and not the map, so the names come in the order of the table and the call does not
// fill it.
std::vector<std::string> sysVarNames() {
    std::vector<std::string> out;
    for (const VarDef &d : varDefs) out.push_back(d.name);
    return out;
}

int parseColorText(const std::string &textIn) {
    std::string t = upper(trim(textIn));
    if (t.empty()) return -1;
    if (t == "BYLAYER") return 256;
    if (t == "BYBLOCK") return 0;
    static const char *names[] = {"RED", "YELLOW", "GREEN", "CYAN", "BLUE", "MAGENTA", "WHITE"};
    // The position in the list gives the number, RED being 1 and WHITE 7, so the order of the
    // names must not change.
    for (int k = 0; k < 7; k++)
        if (t == names[k]) return k + 1;
    if (!std::isdigit((unsigned char)t[0])) return -1;
    size_t n = 0;
    long v = 0;
    while (n < t.size() && std::isdigit((unsigned char)t[n]) && v < 100000) v = v * 10 + (t[n++] - '0');
    // Something after the number must be a blank (as in "1 (red)").
    if (n < t.size() && t[n] != ' ') return -1;
    // 256 and 0 are the numeric forms of BYLAYER and BYBLOCK. The digit loop stops once v reaches
    // 100000, so a long row of digits cannot overflow; what it did read is refused here or by the
    // test for a blank above.
    if (v == 256) return 256;
    if (v == 0) return 0;
    if (v < 1 || v > 255) return -1;
    return (int)v;
}

// The reverse of parseColorText for the numbers it can return, except -1, which callers must rule
// out first.
std::string colorText(int color) {
    if (color == 256) return "BYLAYER";
    if (color == 0) return "BYBLOCK";
    return std::to_string(color);
}

// ---- session.h access ---------------------------------------------------

static void toResbuf(const SysValue &v, resbuf &out) {
    out.rbnext = nullptr;
    out.restype = v.type;
    switch (v.type) {
    case RTSTR: {
        // The string is a malloc'd copy, independent of the table, and the receiver of the resbuf
        // has to free it. If the allocation fails, rstring is null, which ads_getvar turns into
        // RTERROR.
        char *s = (char *)std::malloc(v.s.size() + 1);
        if (s) std::memcpy(s, v.s.c_str(), v.s.size() + 1);
        out.resval.rstring = s;
        break;
    }
    case RTSHORT: out.resval.rint = (short)v.i; break;
    case RTLONG: out.resval.rlong = v.i; break;
    case RTREAL: out.resval.rreal = v.r; break;
    default:
        out.resval.rpoint[0] = v.pt[0];
        out.resval.rpoint[1] = v.pt[1];
        out.resval.rpoint[2] = v.pt[2];
        break;
    }
}

// Reads this one resbuf and does not follow rbnext. The value is copied, so the caller keeps
// ownership of the string. Types other than those listed are refused.
static bool fromResbuf(const resbuf &in, SysValue &out) {
    out = SysValue();
    out.type = in.restype;
    switch (in.restype) {
    case RTSTR:
        // A std::string must not be built from a null pointer, so a missing string is refused
        // here.
        if (!in.resval.rstring) return false;
        out.s = in.resval.rstring;
        return true;
    case RTSHORT: out.i = in.resval.rint; return true;
    case RTLONG: out.i = in.resval.rlong; return true;
    // No variable has the type RTANG, so an angle is passed on as a plain real, which coerce
    // understands.
    case RTREAL: case RTANG: out.type = RTREAL; out.r = in.resval.rreal; return true;
    case RTPOINT: case RT3DPOINT:
        for (int k = 0; k < 3; k++) out.pt[k] = in.resval.rpoint[k];
        // The third number of a 2D point may hold anything. Setting it to 0 keeps a leftover NaN
        // from making coerce refuse the point.
        if (in.restype == RTPOINT) out.pt[2] = 0;
        return true;
    }
    return false;
}

// For a string variable each successful call hands out a new copy that the caller must free. On
// failure out is untouched.
bool getSysVar(const std::string &name, resbuf &out) {
    SysValue v;
    if (!getSysValue(name, v)) return false;
    toResbuf(v, out);
    return true;
}

// Sets with force, so host code can change read-only variables this way, unlike a program calling
// ads_setvar.
bool setSysVar(const std::string &name, const resbuf &value) {
    SysValue v;
    if (!fromResbuf(value, v)) return false;
    return setSysValue(name, v, true);
}

// dflt is returned for an unknown name and for a variable that holds a string or a point; integers
// are widened.
double sysReal(const std::string &name, double dflt) {
    SysValue v;
    if (!getSysValue(name, v)) return dflt;
    if (v.type == RTREAL) return v.r;
    if (v.type == RTSHORT || v.type == RTLONG) return (double)v.i;
    return dflt;
}

int sysShort(const std::string &name, int dflt) {
    SysValue v;
    if (!getSysValue(name, v)) return dflt;
    if (v.type == RTSHORT || v.type == RTLONG) return (int)v.i;
    // The cast cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (v.type == RTREAL) return (int)v.r;
    return dflt;
}

// Numbers are not turned into text: a numeric variable gives dflt.
std::string sysString(const std::string &name, const std::string &dflt) {
    SysValue v;
    if (!getSysValue(name, v) || v.type != RTSTR) return dflt;
    return v.s;
}

} // namespace platform

// ---- ads_getvar / ads_setvar ---------------------------------------------

int ads_getvar(const char *name, struct resbuf *result) {
    if (!name || !result) return RTERROR;
    platform::SysValue v;
    if (!platform::getSysValue(name, v)) return RTERROR;
    platform::toResbuf(v, *result);
    // A null string here means that the copy in toResbuf could not be allocated.
    if (v.type == RTSTR && !result->resval.rstring) return RTERROR;
    return RTNORM;
}

int ads_setvar(const char *name, const struct resbuf *value) {
    if (!name || !value) return RTERROR;
    platform::SysValue v;
    if (!platform::fromResbuf(*value, v)) return RTERROR;
    std::string error;
    // Without force, a read-only variable is refused. The message in error is dropped, so the
    // program sees the same RTERROR for an unknown name, a wrong type and a value out of range.
    if (!platform::setSysValue(name, v, false, &error)) return RTERROR;
    return RTNORM;
}
