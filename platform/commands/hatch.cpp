/*
 * hatch.cpp - the HATCH command: its prompts, the selection of the
 * boundary, and the hatch block it leaves in the drawing (see hatch.h;
 * the geometry is in hatch_geometry.cpp).
 *
 * Like every host command it reads all its answers before it changes
 * anything, so an ads_command list that ends early leaves the drawing as
 * it was and the command waits for the rest.  An answer the command
 * cannot use (a spacing of 0, an unknown pattern) ends it without a
 * hatch: a program's answer list must not slide into the next prompts.
 */
#include "platform/commands/hatch.h"

#include <cctype>
#include <cstdlib>
#include <cmath>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "host/ads.h"
#include "host/constants.h"
#include "platform/commands/framework.h"
#include "platform/commands/running.h"
#include "platform/drawing/budget.h"
#include "platform/drawing/entities.h"
#include "platform/session/messages.h"
#include "platform/session/session.h"
#include "platform/drawing/sysvars.h"

namespace platform {

namespace {

// Vertices of the loop a circle boundary is saved as (its hatch lines are
// clipped to the true circle).
const int kCircleLoopVertices = 128;

// The answers HATCH offers as defaults: the last ones given this session.
struct Remembered {
    std::string pattern;        // empty before the first hatch: no default
    double userAngle = 0;       // degrees
    double spacing = 1;         // drawing units
    bool doubleHatch = false;
    double scale = 1;
    double patternAngle = 0;    // degrees
};
Remembered remembered;

// The standard pattern file, read once per session.
struct PatternFile {
    bool loaded = false;
    std::string path;
    std::vector<hatch::Pattern> patterns;
};
PatternFile patternFile;

hatch::HatchLimits limits;

std::string upper(std::string s) {
    for (char &c : s) c = (char)std::toupper((unsigned char)c);
    return s;
}

std::string trim(const std::string &s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace((unsigned char)s[b])) b++;
    while (e > b && std::isspace((unsigned char)s[e - 1])) e--;
    return s.substr(b, e - b);
}

// The host's release, as ACADVER names it ("12", "15.0").
int hostRelease() { return std::atoi(sysString("ACADVER", "12").c_str()); }

std::string distanceText(double v) {
    char buf[512];   // ads_rtos writes up to 127 characters and the terminator
    if (ads_rtos(v, -1, -1, buf) == RTNORM) return buf;
    return numberText(v);
}

bool fileReadable(const std::string &path) {
    std::ifstream in(path);
    return (bool)in;
}

const std::vector<hatch::Pattern> &standardPatterns() {
    if (patternFile.loaded) return patternFile.patterns;
    patternFile.loaded = true;
    std::string path;
    char found[512];
    if (ads_findfile("acad.pat", found) == RTNORM) {
        path = found;
    } else {
        for (const std::string &dir : supportFolders()) {
            for (const char *n : {"acad.pat", "ACAD.PAT"}) {
                if (fileReadable(dir + n)) {
                    path = dir + n;
                    break;
                }
            }
            if (!path.empty()) break;
        }
    }
    if (path.empty()) {
        hostError("\nCannot find the pattern file acad.pat.\n");
        return patternFile.patterns;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::vector<std::string> problems;
    patternFile.patterns = hatch::parsePatternFile(ss.str(), problems);
    patternFile.path = path;
    for (const std::string &p : problems) hostError("\n" + path + ": " + p + "\n");
    return patternFile.patterns;
}

// ---- the selection ------------------------------------------------------------

// A model-space entity the selection can hold: its record, or UINT32_MAX.
uint32_t selectable(const Drawing &d, long name) {
    if (name <= 0 || (unsigned long)name > d.records.size()) return UINT32_MAX;
    uint32_t rec = (uint32_t)(name - 1);
    const Record &r = d.records[rec];
    if (r.erased || r.subEntity || r.space != Space::Model) return UINT32_MAX;
    return rec;
}

uint32_t lastEntity(const Drawing &d) {
    for (size_t i = d.modelSpace.size(); i-- > 0;) {
        uint32_t rec = d.modelSpace[i];
        if (!d.records[rec].erased && !d.records[rec].subEntity) return rec;
    }
    return UINT32_MAX;
}

// ---- boundaries -----------------------------------------------------------------

// The points of the arc from a to b whose bulge (tan of a quarter of its
// sweep, counter-clockwise when positive) is given, after a and before b,
// at most 5 degrees apart.
void addBulgePoints(hatch::Vec2 a, hatch::Vec2 b, double bulge, hatch::Loop &loop) {
    double chord = std::hypot(b.x - a.x, b.y - a.y);
    if (bulge == 0 || !std::isfinite(bulge) || chord == 0) return;
    double sweep = 4 * std::atan(bulge);
    // The centre lies left of a-b for a counter-clockwise arc.
    double off = chord / 2 / std::tan(sweep / 2);
    double cx = (a.x + b.x) / 2 - (b.y - a.y) / chord * off;
    double cy = (a.y + b.y) / 2 + (b.x - a.x) / chord * off;
    double r = std::hypot(a.x - cx, a.y - cy);
    double a0 = std::atan2(a.y - cy, a.x - cx);
    int steps = (int)std::ceil(std::fabs(sweep) / (PI / 36));
    for (int k = 1; k < steps; ++k) {
        double t = a0 + sweep * k / steps;
        loop.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
    }
}

// The closed loop of a 2D polyline: its VERTEX records follow it in model
// space up to the SEQEND.  Bulged segments are followed as their arcs.
bool polylineLoop(const Drawing &d, uint32_t rec, hatch::Loop &loop, double &z) {
    long flags = d.intOf(rec, 70, 0);
    if (flags & (16 | 64)) return false;   // meshes and polyface meshes bound no area
    const std::vector<uint32_t> &ms = d.modelSpace;
    size_t i = d.modelSpaceIndex(rec);
    if (i >= ms.size()) return false;
    bool haveZ = false;
    std::vector<hatch::Vec2> points;
    std::vector<double> bulges;   // 42 of each vertex: its segment's
    if (auto g = d.find(rec, 10)) {
        z = g->v[2];
        haveZ = true;
    }
    for (size_t k = i + 1; k < ms.size() && d.records[ms[k]].subEntity; k++) {
        uint32_t v = ms[k];
        std::string t = d.typeOf(v);
        if (t == "SEQEND") break;
        if (t != "VERTEX" || d.records[v].erased) continue;
        if (d.intOf(v, 70, 0) & 16) continue;   // spline frame control point
        auto p = d.find(v, 10);
        if (!p) continue;
        if (!haveZ) {
            z = p->v[2];
            haveZ = true;
        }
        points.push_back({p->v[0], p->v[1]});
        bulges.push_back(d.realOf(v, 42, 0.0));
    }
    bool closedFlag = (flags & 1) != 0;
    bool endsAtStart = points.size() >= 2 && points.front().x == points.back().x && points.front().y == points.back().y;
    if (endsAtStart) {
        points.pop_back();
        bulges.pop_back();
    }
    for (size_t k = 0; k < points.size(); ++k) {
        loop.push_back(points[k]);
        if (k + 1 < points.size() || closedFlag || endsAtStart)
            addBulgePoints(points[k], points[(k + 1) % points.size()], bulges[k], loop);
    }
    return (closedFlag || endsAtStart) && loop.size() >= 3;
}

bool lwpolylineLoop(const Drawing &d, uint32_t rec, hatch::Loop &loop, double &z) {
    const std::vector<Group> g = d.groupsOf(rec);
    for (size_t i = 0; i < g.size(); i++)
        if (g[i].code == 10) loop.push_back({g[i].v[0], g[i].v[1]});
    z = d.realOf(rec, 38, 0);
    bool closedFlag = (d.intOf(rec, 70, 0) & 1) != 0;
    bool endsAtStart = loop.size() >= 2 && loop.front().x == loop.back().x && loop.front().y == loop.back().y;
    if (endsAtStart) loop.pop_back();
    return (closedFlag || endsAtStart) && loop.size() >= 3;
}

// Adds what a selected entity bounds to the boundary (and to the loops to
// record).  False when it bounds no area.
bool addBoundary(const Drawing &d, uint32_t rec, hatch::Boundary &b,
                 std::vector<std::vector<std::array<double, 2>>> &loops, double &z, bool &haveZ) {
    std::string t = d.typeOf(rec);
    hatch::Loop loop;
    double ez = 0;
    if (t == "POLYLINE") {
        if (!polylineLoop(d, rec, loop, ez)) return false;
    } else if (t == "LWPOLYLINE") {
        if (!lwpolylineLoop(d, rec, loop, ez)) return false;
    } else if (t == "CIRCLE") {
        auto c = d.find(rec, 10);
        double r = d.realOf(rec, 40, 0);
        if (!c || !(r > 0)) return false;
        hatch::Circle circle;
        circle.center = {c->v[0], c->v[1]};
        circle.radius = r;
        b.circles.push_back(circle);
        loop = hatch::circleLoop(circle, kCircleLoopVertices);
        ez = c->v[2];
        std::vector<std::array<double, 2>> saved;
        for (const hatch::Vec2 &p : loop) saved.push_back({p.x, p.y});
        loops.push_back(saved);
        if (!haveZ) z = ez, haveZ = true;
        return true;
    } else {
        return false;
    }
    std::vector<std::array<double, 2>> saved;
    for (const hatch::Vec2 &p : loop) saved.push_back({p.x, p.y});
    loops.push_back(saved);
    b.loops.push_back(std::move(loop));
    if (!haveZ) z = ez, haveZ = true;
    return true;
}

// ---- the hatch block --------------------------------------------------------------

struct Made {
    uint32_t insert = UINT32_MAX;
    int32_t block = -1;
};

// Block "*X<n>" (BLOCK 0/8/2/70/10, LINE 0/8/10/11/[62], POINT 0/8/10/[62],
// ENDBLK 0/8) and its INSERT (0/8/[62]/2/10) in model space.
Made makeHatchBlock(Drawing &d, const hatch::HatchResult &res, double z) {
    Made m;
    std::string layer = sysString("CLAYER", "0");
    if (layerOrCreate(d, layer) == UINT32_MAX) layer = "0";
    int color = parseColorText(sysString("CECOLOR", "BYLAYER"));

    std::string name;
    do {
        name = "*X" + std::to_string(++d.anonymousCounter);
    } while (d.blockByName.count(name));

    int32_t idx = (int32_t)d.blocks.size();
    d.blocks.emplace_back();
    Group head[] = {strGroup(d, 0, "BLOCK"), strGroup(d, 8, "0"), strGroup(d, 2, name), intGroup(70, 1),
                    pointGroup(10, 0, 0, 0)};
    uint32_t headRec = d.addRecord(head, 5, Space::Block, idx);
    std::vector<uint32_t> ents;
    ents.reserve(res.lines.size() + res.dots.size());
    // On layer 0 inside the block the pieces take the INSERT's layer; with
    // an INSERT of its own colour they are BYBLOCK (62 0) to take that too.
    bool byBlock = color >= 0 && color != 256;
    Group lineG[] = {strGroup(d, 0, "LINE"), strGroup(d, 8, "0"), pointGroup(10, 0, 0, 0), pointGroup(11, 0, 0, 0),
                     intGroup(62, 0)};
    for (const hatch::Segment &s : res.lines) {
        lineG[2].v[0] = s.a.x, lineG[2].v[1] = s.a.y;
        lineG[3].v[0] = s.b.x, lineG[3].v[1] = s.b.y;
        ents.push_back(d.addRecord(lineG, byBlock ? 5 : 4, Space::Block, idx));
    }
    Group pointG[] = {strGroup(d, 0, "POINT"), strGroup(d, 8, "0"), pointGroup(10, 0, 0, 0), intGroup(62, 0)};
    for (const hatch::Vec2 &p : res.dots) {
        pointG[2].v[0] = p.x, pointG[2].v[1] = p.y;
        ents.push_back(d.addRecord(pointG, byBlock ? 4 : 3, Space::Block, idx));
    }
    // A solid fill: SOLID 0/8/10/11/12/13/[62], corners 10 11 13 12 in
    // outline order.
    Group solidG[] = {strGroup(d, 0, "SOLID"),     strGroup(d, 8, "0"),         pointGroup(10, 0, 0, 0),
                      pointGroup(11, 0, 0, 0),     pointGroup(12, 0, 0, 0),     pointGroup(13, 0, 0, 0),
                      intGroup(62, 0)};
    for (const std::array<hatch::Vec2, 4> &q : res.solids) {
        const int slot[4] = {2, 3, 5, 4};   // 10, 11, 13, 12
        for (int k = 0; k < 4; ++k) solidG[slot[k]].v[0] = q[k].x, solidG[slot[k]].v[1] = q[k].y;
        ents.push_back(d.addRecord(solidG, byBlock ? 7 : 6, Space::Block, idx));
    }
    Group end[] = {strGroup(d, 0, "ENDBLK"), strGroup(d, 8, "0")};
    uint32_t endRec = d.addRecord(end, 2, Space::Block, idx);
    BlockDef &b = d.blocks[(size_t)idx];
    b.header = headRec;
    b.endblk = endRec;
    b.name = name;
    b.entities = std::move(ents);
    d.blockByName[upperName(name)] = (uint32_t)idx;

    std::vector<Group> ins = {strGroup(d, 0, "INSERT"), strGroup(d, 8, layer)};
    if (color >= 0 && color != 256) ins.push_back(intGroup(62, color));
    ins.push_back(strGroup(d, 2, name));
    ins.push_back(pointGroup(10, 0, 0, z));
    m.insert = d.addRecord(ins.data(), ins.size(), Space::Model, -1);
    d.modelSpace.push_back(m.insert);
    m.block = idx;
    setDrawingModified(true);
    return m;
}

// An exploded hatch ("*" before the pattern name): the lines themselves,
// on the current layer in the current colour.
void makeExplodedHatch(Drawing &d, const hatch::HatchResult &res, double z) {
    std::string layer = sysString("CLAYER", "0");
    if (layerOrCreate(d, layer) == UINT32_MAX) layer = "0";
    int color = parseColorText(sysString("CECOLOR", "BYLAYER"));
    bool withColor = color >= 0 && color != 256;
    Group lineG[] = {strGroup(d, 0, "LINE"), strGroup(d, 8, layer), pointGroup(10, 0, 0, z),
                     pointGroup(11, 0, 0, z), intGroup(62, color)};
    for (const hatch::Segment &s : res.lines) {
        lineG[2].v[0] = s.a.x, lineG[2].v[1] = s.a.y;
        lineG[3].v[0] = s.b.x, lineG[3].v[1] = s.b.y;
        d.modelSpace.push_back(d.addRecord(lineG, withColor ? 5 : 4, Space::Model, -1));
    }
    Group pointG[] = {strGroup(d, 0, "POINT"), strGroup(d, 8, layer), pointGroup(10, 0, 0, z), intGroup(62, color)};
    for (const hatch::Vec2 &p : res.dots) {
        pointG[2].v[0] = p.x, pointG[2].v[1] = p.y;
        d.modelSpace.push_back(d.addRecord(pointG, withColor ? 4 : 3, Space::Model, -1));
    }
    Group solidG[] = {strGroup(d, 0, "SOLID"),     strGroup(d, 8, layer),       pointGroup(10, 0, 0, z),
                      pointGroup(11, 0, 0, z),     pointGroup(12, 0, 0, z),     pointGroup(13, 0, 0, z),
                      intGroup(62, color)};
    for (const std::array<hatch::Vec2, 4> &q : res.solids) {
        const int slot[4] = {2, 3, 5, 4};   // 10, 11, 13, 12
        for (int k = 0; k < 4; ++k) solidG[slot[k]].v[0] = q[k].x, solidG[slot[k]].v[1] = q[k].y;
        d.modelSpace.push_back(d.addRecord(solidG, withColor ? 7 : 6, Space::Model, -1));
    }
    setDrawingModified(true);
}

// What object selection says about each answer: part of the command's
// echo, silent while CMDECHO is 0.
void selectionNote(const char *text) {
    if (commandEcho()) hostOut(text);
}

// ---- the command ------------------------------------------------------------------

// Reads a positive number (Enter: dflt).  False with a message when the
// answer is no positive number.
bool positiveAnswer(const Arg &a, double dflt, double &out) {
    if (a.kind == Arg::Str && trim(a.s).empty()) {
        out = dflt;
        return true;
    }
    double v;
    if (!argReal(a, v)) {
        hostError("\nRequires numeric distance or two points.\n");
        return false;
    }
    if (!(v > 0)) {
        hostError("\nValue must be positive and nonzero.\n");
        return false;
    }
    out = v;
    return true;
}

bool angleAnswer(const Arg &a, double dflt, double &out) {
    if (a.kind == Arg::Str && trim(a.s).empty()) {
        out = dflt;
        return true;
    }
    double v;
    if (!argReal(a, v)) {
        hostError("\nRequires valid numeric angle or second point.\n");
        return false;
    }
    out = v;
    return true;
}

// The pattern as the user named it.
struct PatternChoice {
    std::string typed;                       // as typed (upper case), remembered for next time
    std::string name;                        // without style and "*"
    bool exploded = false;                   // "*name": lines, not a block
    bool user = false;                       // "U": user-defined
    bool solid = false;                      // "SOLID": a solid fill (release 13 on)
    const hatch::Pattern *pattern = nullptr; // the predefined pattern
};

// Asks for the pattern ("?" lists them); false, with the command's result
// in r, when the command ends here.
bool askPattern(ArgSource &args, PatternChoice &pc, CmdResult &r) {
    Arg a;
    std::string &typed = pc.typed;
    for (;;) {
        std::string prompt = "\nPattern (? or name/U,style)";
        if (!remembered.pattern.empty()) prompt += " <" + remembered.pattern + ">";
        prompt += ": ";
        if (!args.next(prompt.c_str(), a)) return r = CmdResult::NeedMore, false;
        typed = upper(trim(argText(a)));
        if (typed.empty()) {
            if (remembered.pattern.empty()) return r = CmdResult::Done, false;
            typed = remembered.pattern;
        }
        if (typed != "?") break;
        const std::vector<hatch::Pattern> &all = standardPatterns();
        std::string list = "\nPatterns in " + (patternFile.path.empty() ? std::string("acad.pat") : patternFile.path) + ":";
        for (const hatch::Pattern &p : all) list += "\n" + p.name + " - " + p.description;
        hostOut(list + "\n");
    }
    // "name,style": N (normal), O (outermost), I (ignore).
    std::string &name = pc.name;
    name = typed;
    size_t comma = name.find(',');
    if (comma != std::string::npos) {
        std::string style = trim(name.substr(comma + 1));
        name = trim(name.substr(0, comma));
        if (!(style.empty() || style == "N" || style == "O" || style == "I")) {
            hostError("\nInvalid hatch style " + style + ".\n");
            return r = CmdResult::Failed, false;
        }
    }
    pc.exploded = !name.empty() && name[0] == '*';
    if (pc.exploded) name.erase(0, 1);
    pc.user = name == "U";
    // A release with solid fills (13 on) knows SOLID, which asks nothing
    // more; release 12 knows only the pattern file's names.
    pc.solid = name == "SOLID" && hostRelease() >= 13;
    if (!pc.user && !pc.solid) {
        pc.pattern = hatch::findPattern(standardPatterns(), name);
        if (!pc.pattern) {
            hostError("\nPattern " + name + " not found.\n");
            return r = CmdResult::Failed, false;
        }
    }
    return true;
}

// Asks for the pattern's parameters into next: angle, spacing and double
// for "U", scale and angle for a predefined pattern.
bool askParameters(ArgSource &args, bool user, Remembered &next, CmdResult &r) {
    Arg a;
    if (user) {
        if (!args.next(("\nAngle for crosshatch lines <" + numberText(remembered.userAngle) + ">: ").c_str(), a))
            return r = CmdResult::NeedMore, false;
        if (!angleAnswer(a, remembered.userAngle, next.userAngle)) return r = CmdResult::Failed, false;
        if (!args.next(("\nSpacing between lines <" + distanceText(remembered.spacing) + ">: ").c_str(), a))
            return r = CmdResult::NeedMore, false;
        if (!positiveAnswer(a, remembered.spacing, next.spacing)) return r = CmdResult::Failed, false;
        if (!args.next(remembered.doubleHatch ? "\nDouble hatch area? <Y> " : "\nDouble hatch area? <N> ", a))
            return r = CmdResult::NeedMore, false;
        bool ok;
        next.doubleHatch = yesNo(trim(argText(a)), remembered.doubleHatch, ok);
        if (!ok) {
            hostError("\nYes or No, please.\n");
            return r = CmdResult::Failed, false;
        }
    } else {
        if (!args.next(("\nScale for pattern <" + distanceText(remembered.scale) + ">: ").c_str(), a))
            return r = CmdResult::NeedMore, false;
        if (!positiveAnswer(a, remembered.scale, next.scale)) return r = CmdResult::Failed, false;
        if (!args.next(("\nAngle for pattern <" + numberText(remembered.patternAngle) + ">: ").c_str(), a))
            return r = CmdResult::NeedMore, false;
        if (!angleAnswer(a, remembered.patternAngle, next.patternAngle)) return r = CmdResult::Failed, false;
    }
    return true;
}

// "Select objects:" until an empty answer: picked entities and "L"ast.
bool askSelection(ArgSource &args, Drawing &d, std::vector<uint32_t> &selection, CmdResult &r) {
    Arg a;
    std::unordered_set<uint32_t> chosen(selection.begin(), selection.end());   // finds a duplicate at once
    for (;;) {
        if (!args.next("\nSelect objects: ", a)) return r = CmdResult::NeedMore, false;
        uint32_t rec = UINT32_MAX;
        if (a.kind == Arg::Ename) {
            rec = selectable(d, a.ename);
        } else {
            std::string t = upper(trim(argText(a)));
            if (t.empty() && a.kind == Arg::Str) break;
            if (t == "L" || t == "LAST") {
                rec = lastEntity(d);
                if (rec == UINT32_MAX) {
                    selectionNote("0 found\n");
                    continue;
                }
            } else {
                selectionNote("*Invalid selection*\n");
                continue;
            }
        }
        if (rec == UINT32_MAX) {
            selectionNote("*Invalid selection*\n");
            continue;
        }
        if (!chosen.insert(rec).second) {
            selectionNote("1 found (1 duplicate)\n");
        } else {
            selection.push_back(rec);
            selectionNote("1 found\n");
        }
    }
    return true;
}

// The hatch of a selection that bounds nothing.
CmdResult noBoundary() {
    hostWarning("Valid hatch boundary not found.", "\nValid hatch boundary not found.\n");
    return CmdResult::Failed;
}

// Adds computed hatch geometry to the drawing: the entities themselves for
// an exploded hatch, else an anonymous block of them, its INSERT and the
// HatchInfo that remembers how it was made.
CmdResult placeHatch(Drawing &d, const hatch::HatchResult &result, double z, bool exploded,
                     HatchInfo &info) {
    if (exploded) {
        makeExplodedHatch(d, result, z);
        return CmdResult::Done;
    }
    Made m = makeHatchBlock(d, result, z);
    info.insert = m.insert;
    info.block = m.block;
    info.elevation = z;
    d.hatches.push_back(std::move(info));
    return CmdResult::Done;
}

// Computes the hatch of the selection and adds it to the drawing: an
// anonymous block of its lines and the INSERT of it (with its HatchInfo),
// or the lines themselves for an exploded pattern.
CmdResult makeHatch(Drawing &d, const PatternChoice &pc, const Remembered &next,
                    const std::vector<uint32_t> &selection) {
    hatch::Boundary boundary;
    HatchInfo info;
    double z = 0;
    bool haveZ = false;
    for (uint32_t rec : selection) addBoundary(d, rec, boundary, info.loops, z, haveZ);
    if (info.loops.empty()) {
        return noBoundary();
    }

    // The pattern is laid out in the current UCS: its origin and x axis.
    const Ucs &ucs = currentUcs();
    hatch::Vec2 base{ucs.origin[0], ucs.origin[1]};
    // A block hatch adds its BLOCK, ENDBLK and INSERT records to the work.
    const uint64_t records = pc.exploded ? 0 : 3;
    std::vector<hatch::Family> families;
    if (pc.solid) {
        info.pattern = "SOLID";
        hatch::HatchResult result;
        result.solids = hatch::solidStrips(boundary, kCircleLoopVertices);
        if (!budgetTake(result.solids.size() + records)) {
            budgetTake(UINT64_MAX);   // says why, once, and stops the session
            return CmdResult::Failed;
        }
        if (result.solids.empty()) {
            return noBoundary();
        }
        return placeHatch(d, result, z, pc.exploded, info);
    }
    if (pc.user) {
        info.pattern = "U";
        info.angle = next.userAngle * PI / 180 + ucs.angle;
        info.spacing = next.spacing;
        info.doubleHatch = next.doubleHatch;
        families = hatch::userFamilies(info.angle, info.spacing, info.doubleHatch, base);
    } else {
        info.pattern = pc.pattern->name;
        info.angle = next.patternAngle * PI / 180 + ucs.angle;
        info.scale = next.scale;
        families = hatch::familiesFor(*pc.pattern, info.scale, info.angle, base);
    }
    // The conversion's work budget bounds the lines before they are made.
    hatch::HatchLimits bounded = limits;
    uint64_t left = budgetLeft();
    if (left != UINT64_MAX) bounded.budget = (size_t)(left > records ? left - records : 0);
    hatch::HatchResult result;
    hatch::HatchStatus st = hatch::computeHatch(boundary, families, bounded, result);
    if (st == hatch::HatchStatus::OverBudget ||
        (st == hatch::HatchStatus::Ok && !budgetTake(result.lines.size() + result.dots.size() + records))) {
        budgetTake(UINT64_MAX);   // says why, once, and stops the session
        return CmdResult::Failed;
    }
    if (st == hatch::HatchStatus::TooDense) {
        hostWarning("Hatch spacing too dense, or dash size too small.", "\nHatch spacing too dense, or dash size too small.\n");
        return CmdResult::Failed;
    }
    if (st != hatch::HatchStatus::Ok) {
        return noBoundary();
    }
    return placeHatch(d, result, z, pc.exploded, info);
}


// HATCH: the pattern, its parameters, the boundary, then the hatch.
CmdResult hatchCommand(ArgSource &args) {
    Drawing &d = drawing();
    CmdResult r;
    PatternChoice pc;
    if (!askPattern(args, pc, r)) return r;
    Remembered next = remembered;
    next.pattern = pc.typed;
    if (!pc.solid && !askParameters(args, pc.user, next, r)) return r;
    std::vector<uint32_t> selection;
    if (!askSelection(args, d, selection, r)) return r;
    remembered = next;
    return makeHatch(d, pc, next, selection);
}

} // namespace

void registerHatchCommand() {
    remembered = Remembered();
    patternFile = PatternFile();
    limits = hatch::HatchLimits();
    registerCommand("HATCH", hatchCommand);
}

hatch::HatchLimits &hatchLimits() { return limits; }

std::vector<hatch::Family> hatchFamilies(const HatchInfo &info) {
    if (upperName(info.pattern) == "U")
        return hatch::userFamilies(info.angle, info.spacing, info.doubleHatch, {0, 0});
    const hatch::Pattern *p = hatch::findPattern(standardPatterns(), info.pattern);
    if (!p) return {};
    return hatch::familiesFor(*p, info.scale, info.angle, {0, 0});
}

} // namespace platform
