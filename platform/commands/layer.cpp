/*
 * layer.cpp - the LAYER command.
 *
 *   ?/Make/Set/New/ON/OFF/Color/Ltype/Freeze/Thaw/LOck/Unlock:
 *
 * The option prompt repeats until an empty answer ends the command.  All
 * answers are read into a plan first (new layers, colours, flags, the
 * current layer), checked against the drawing as the plan would leave it;
 * the plan is applied only when the command is complete, so a list that
 * ends early changes nothing.
 */
#include <cctype>
#include <map>
#include <vector>

#include "host/ads.h"
#include "platform/commands/framework.h"
#include "platform/commands/running.h"
#include "platform/commands/undo_log.h"
#include "platform/drawing/database.h"
#include "platform/drawing/entities.h"
#include "platform/session/session.h"
#include "platform/drawing/sysvars.h"

namespace platform {

namespace {

// One layer as the command would leave it. A record copied from the drawing and a layer planned by
// New or Make share this form, so the options edit both the same way.
struct LayerState {
    std::string name;
    // The sign carries on and off, so the colour survives turning a layer off: 3 becomes -3, and
    // On brings back 3.
    int color = 7;          // 62, negative when off
    std::string ltype = "CONTINUOUS";
    // The bits are independent: a frozen and locked layer holds 5, and thawing it leaves 4, still
    // locked.
    int flags = 0;          // 70: 1 frozen, 4 locked
    bool exists = false;    // in the drawing already
    // apply() writes back only layers with this set, so a layer that was merely looked up or
    // listed is not rewritten and gets no undo note.
    bool changed = false;
};

struct Plan {
    // The upper-case key makes "Walls" and "WALLS" one layer, while the state keeps its own
    // spelling. Map nodes do not move on insertion, so pointers handed out by lookup() and
    // create() stay good as more layers are added.
    std::map<std::string, LayerState> layers;   // by upper-case name
    std::string current;
    std::vector<std::string> order;             // new layers in the order made
};

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char may hold for non-ASCII bytes.
std::string upper(const std::string &s) {
    std::string out(s);
    for (char &c : out) c = (char)std::toupper((unsigned char)c);
    return out;
}

// Looks in the plan first, then in the drawing, and copies a layer found there into the plan.
// Later options therefore see the edits of earlier ones instead of the stored values. Returns null
// when neither has the name, and adds nothing then.
LayerState *lookup(Plan &p, const std::string &name) {
    std::string key = upper(name);
    auto it = p.layers.find(key);
    if (it != p.layers.end()) return &it->second;
    Drawing &d = drawing();
    uint32_t rec = d.tableEntry("LAYER", name);
    if (rec == UINT32_MAX) return nullptr;
    LayerState s;
    s.name = d.stringOf(rec, 2);
    s.color = (int)d.intOf(rec, 62, 7);
    s.ltype = d.stringOf(rec, 6, "CONTINUOUS");
    s.flags = (int)d.intOf(rec, 70, 0);
    s.exists = true;
    return &(p.layers[key] = s);
}

// An existing or already planned layer is returned untouched, so New with a known name does
// nothing, and a name repeated in one list enters the order only once. The caller checks the
// name's validity first.
LayerState *create(Plan &p, const std::string &name) {
    if (LayerState *s = lookup(p, name)) return s;
    LayerState s;
    s.name = name;
    s.changed = true;
    p.order.push_back(upper(name));
    return &(p.layers[upper(name)] = s);
}

// Splits at commas, trims spaces at both ends and drops empty items: "A, B,,C" gives A, B and C.
// Spaces inside a name stay.
std::vector<std::string> splitNames(const std::string &text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string n = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t a = 0, b = n.size();
        while (a < b && n[a] == ' ') a++;
        while (b > a && n[b - 1] == ' ') b--;
        n = n.substr(a, b - a);
        if (!n.empty()) out.push_back(n);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// The layers a name list means: "*" is every layer, an empty answer the
// current layer.
std::vector<LayerState *> layersOf(Plan &p, const std::string &answer) {
    std::vector<LayerState *> out;
    std::vector<std::string> names = splitNames(answer);
    // A text of only commas and spaces counts as empty too. The current layer is the planned one,
    // so after Make or Set it is the new choice, not the one in CLAYER.
    if (names.empty()) names.push_back(p.current);
    for (const std::string &n : names) {
        // The table holds only layers already in the drawing, so the planned new ones are added
        // from the order list. With "*,WALLS" a layer appears twice, which does no harm because
        // callers set a value outright and do not toggle it.
        if (n == "*") {
            Drawing &d = drawing();
            if (Table *t = d.table("LAYER"))
                for (uint32_t rec : t->entries)
                    if (!d.records[rec].erased)
                        if (LayerState *s = lookup(p, d.stringOf(rec, 2))) out.push_back(s);
            for (const std::string &k : p.order) out.push_back(&p.layers[k]);
            continue;
        }
        LayerState *s = lookup(p, n);
        if (!s) {
            // An unknown name is reported and skipped; the other names in the list still take
            // effect.
            commandOut("\nCannot find layer " + n + ".");
            continue;
        }
        out.push_back(s);
    }
    return out;
}

// Null outside 1 to 7, where the prompt then shows the number alone.
const char *colorName(int c) {
    static const char *names[] = {"red", "yellow", "green", "cyan", "blue", "magenta", "white"};
    return c >= 1 && c <= 7 ? names[c - 1] : nullptr;
}

// Works in three steps whose order matters: create the new layers, write the properties of changed
// ones, then set CLAYER, so that the current layer it names already exists.
void apply(Plan &p) {
    Drawing &d = drawing();
    for (const std::string &k : p.order) {
        LayerState &s = p.layers[k];
        uint32_t rec = layerOrCreate(d, s.name);
        s.exists = rec != UINT32_MAX;
        s.changed = true;   // its colour and flags are written below
    }
    for (auto &kv : p.layers) {
        LayerState &s = kv.second;
        if (!s.changed) continue;
        uint32_t rec = d.tableEntry("LAYER", s.name);
        // A layer that could not be created has no entry to write to and is passed over.
        if (rec == UINT32_MAX) continue;
        // The name is taken from the record, so the table's spelling is kept.
        Group g[] = {strGroup(d, 0, "LAYER"), strGroup(d, 2, d.stringOf(rec, 2)), intGroup(70, s.flags),
                     intGroup(62, s.color), strGroup(d, 6, s.ltype)};
        // The undo note must come before the groups are replaced, while the record still holds its
        // old contents.
        undoNoteModify(rec);
        d.replaceGroups(rec, g, sizeof g / sizeof g[0]);
        setDrawingModified(true);
    }
    // Compared without regard to case, so CLAYER is left alone when the choice did not really
    // change.
    if (upper(p.current) != upper(sysString("CLAYER", "0"))) setSysStringValue("CLAYER", p.current);
}

CmdResult layerCommand(ArgSource &args) {
    Plan p;
    p.current = sysString("CLAYER", "0");
    Arg a;
    for (;;) {
        if (!args.next("\n?/Make/Set/New/ON/OFF/Color/Ltype/Freeze/Thaw/LOck/Unlock: ", a))
            return CmdResult::NeedMore;
        std::string opt = upper(argText(a));
        if (opt.empty()) break;
        // Accepts any leading part of the keyword of at least minLen letters. LOCK needs two
        // because "L" alone means Ltype; "LO" is no prefix of LTYPE and so reaches Lock.
        auto is = [&](const char *full, size_t minLen) {
            std::string f = full;
            return opt.size() >= minLen && opt.size() <= f.size() && f.compare(0, opt.size(), opt) == 0;
        };
        if (opt == "?") {
            if (!args.next("\nLayer name(s) to list <*>: ", a)) return CmdResult::NeedMore;
            commandOut("\nLayer name          State    Color    Linetype");
            Drawing &d = drawing();
            if (Table *t = d.table("LAYER"))
                for (uint32_t rec : t->entries) {
                    if (d.records[rec].erased) continue;
                    LayerState *s = lookup(p, d.stringOf(rec, 2));
                    std::string line = "\n" + s->name;
                    // Pads to a fixed column under the heading, counting the leading newline. A
                    // name too long for its column still gets one space after it.
                    line.resize(std::max<size_t>(line.size() + 1, 21), ' ');
                    line += s->color < 0 ? "Off      " : "On       ";
                    line += std::to_string(s->color < 0 ? -s->color : s->color);
                    line.resize(std::max<size_t>(line.size() + 1, 39), ' ');
                    line += s->ltype;
                    commandOut(line);
                }
            commandOut("\n\nCurrent layer: " + p.current);
        } else if (is("MAKE", 1) || is("SET", 1)) {
            bool make = opt[0] == 'M';
            if (!args.next(("\nNew current layer <" + p.current + ">: ").c_str(), a)) return CmdResult::NeedMore;
            std::string name = argText(a);
            if (name.empty()) continue;
            LayerState *s = lookup(p, name);
            // Make differs from Set only here: a missing name is created, where Set reports it.
            // For a known name both just make it current.
            if (!s && make) {
                if (!validSymbolName(name)) {
                    commandOut("\nInvalid layer name.");
                    continue;
                }
                s = create(p, name);
            }
            if (!s) {
                commandOut("\nCannot find layer " + name + ".");
                continue;
            }
            // The flags are the planned ones, so a layer frozen earlier in this same command is
            // refused as well. Freeze has the matching check from the other side.
            if (s->flags & 1) {
                commandOut("\nCannot set current layer to a frozen layer.");
                continue;
            }
            p.current = s->name;
        } else if (is("NEW", 1)) {
            if (!args.next("\nNew layer name(s): ", a)) return CmdResult::NeedMore;
            for (const std::string &n : splitNames(argText(a))) {
                if (!validSymbolName(n)) {
                    commandOut("\nInvalid layer name: " + n);
                    continue;
                }
                create(p, n);
            }
        } else if (opt == "ON" || opt == "OFF") {
            bool on = opt == "ON";
            if (!args.next(on ? "\nLayer name(s) to turn On: " : "\nLayer name(s) to turn Off: ", a))
                return CmdResult::NeedMore;
            for (LayerState *s : layersOf(p, argText(a))) {
                // Taking the size first makes the option repeatable: turning off a layer that is
                // already off leaves it off.
                int c = s->color < 0 ? -s->color : s->color;
                s->color = on ? c : -c;
                s->changed = true;
            }
        } else if (is("COLOR", 1)) {
            int color = -1;
            while (color < 0) {
                if (!args.next("\nColor: ", a)) return CmdResult::NeedMore;
                if (a.kind == Arg::Short || a.kind == Arg::Real) {
                    // Only whole numbers from 1 to 255 pass: 5.0 is taken as 5, while 2.5 and 300
                    // give -1 and the prompt repeats. The range is tested before the cast, so the
                    // conversion cannot overflow.
                    color = a.r >= 1 && a.r <= 255 && a.r == (int)a.r ? (int)a.r : -1;
                } else {
                    color = parseColorText(argText(a));
                    // parseColorText can also yield 0 and 256, which are refused here as a layer's
                    // colour.
                    if (color == 0 || color == 256) color = -1;
                }
                if (color < 0) commandOut("\nInvalid color number.");
            }
            const char *cn = colorName(color);
            std::string prompt = "\nLayer name(s) for color " + std::to_string(color) +
                                 (cn ? std::string(" (") + cn + ")" : std::string()) + " <" + p.current + ">: ";
            if (!args.next(prompt.c_str(), a)) return CmdResult::NeedMore;
            for (LayerState *s : layersOf(p, argText(a))) {
                // A layer that is off stays off: with -3 stored and 5 chosen, the result is -5.
                s->color = s->color < 0 ? -color : color;
                s->changed = true;
            }
        } else if (is("LTYPE", 1)) {
            std::string lt;
            for (;;) {
                if (!args.next("\nLinetype (or ?) <CONTINUOUS>: ", a)) return CmdResult::NeedMore;
                lt = argText(a);
                // The default goes through the same table lookup as a typed name.
                if (lt.empty()) lt = "CONTINUOUS";
                uint32_t rec = drawing().tableEntry("LTYPE", lt);
                if (rec != UINT32_MAX) {
                    // Keeps the table's spelling, so the layer refers to the linetype exactly as
                    // it is defined.
                    lt = drawing().stringOf(rec, 2);
                    break;
                }
                commandOut("\nLinetype " + lt + " not found.  Use LINETYPE command to load it.");
            }
            std::string prompt = "\nLayer name(s) for linetype " + lt + " <" + p.current + ">: ";
            if (!args.next(prompt.c_str(), a)) return CmdResult::NeedMore;
            for (LayerState *s : layersOf(p, argText(a))) {
                s->ltype = lt;
                s->changed = true;
            }
        } else if (is("FREEZE", 1) || is("THAW", 1) || is("LOCK", 2) || is("UNLOCK", 1)) {
            char o = opt[0] == 'L' ? 'K' : opt[0];
            const char *prompt = o == 'F' ? "\nLayer name(s) to Freeze: "
                               : o == 'T' ? "\nLayer name(s) to Thaw: "
                               : o == 'K' ? "\nLayer name(s) to Lock: "
                                          : "\nLayer name(s) to Unlock: ";
            if (!args.next(prompt, a)) return CmdResult::NeedMore;
            for (LayerState *s : layersOf(p, argText(a))) {
                if (o == 'F') {
                    // An empty answer means the current layer, so pressing Enter at the Freeze
                    // prompt ends in this refusal. Other names in the list are still frozen.
                    if (upper(s->name) == upper(p.current)) {
                        commandOut("\nCannot freeze layer " + s->name + ".  It is the CURRENT layer.");
                        continue;
                    }
                    s->flags |= 1;
                } else if (o == 'T') {
                    s->flags &= ~1;
                } else if (o == 'K') {
                    s->flags |= 4;
                } else {
                    s->flags &= ~4;
                }
                s->changed = true;
            }
        } else {
            commandOut("\nInvalid option keyword.");
        }
    }
    // Reached only through the empty option answer. A rejected name or keyword merely printed a
    // message and went on, so the valid answers given around it are applied.
    apply(p);
    return CmdResult::Done;
}

} // namespace

void registerLayerCommand() { registerCommand("LAYER", layerCommand); }

} // namespace platform
