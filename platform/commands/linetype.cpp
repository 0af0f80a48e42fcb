/*
 * linetype.cpp - the LINETYPE command: lists the drawing's linetypes,
 * makes a new one from a dash pattern, or sets the linetype of new
 * entities (CELTYPE).
 *
 *   ?/Create/Set:
 *   C  Name of linetype to create:  [Linetype X exists.  Overwrite? <N>]
 *      Descriptive text:  Enter pattern (on next line):  A,<pattern>
 *   S  New entity linetype (or ?) <BYLAYER>:
 *   ?  the list
 *   (Enter) ends the command.
 *
 * The host keeps linetypes in library files and loads them into a drawing;
 * the stand-in keeps no library: Create makes the entry in the drawing
 * directly, which is what a program that defines its own patterns needs.
 * The pattern is the host's: numbers separated by commas, a positive one a
 * dash, a negative one a gap, 0 a dot, in drawing units, after the
 * alignment "A," that the prompt shows.  An "A" pattern begins with a dash
 * or a dot, has a gap second, and holds at most 12 numbers.
 *
 * The LTYPE entry: 0 LTYPE / 2 name / 70 0 / 3 text / 72 65 / 73 count /
 * 40 total length / 49 each element.
 */
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/ads.h"
#include "platform/commands/framework.h"
#include "platform/commands/running.h"
#include "platform/commands/undo_log.h"
#include "platform/drawing/database.h"
#include "platform/drawing/entities.h"
#include "platform/drawing/sysvars.h"
#include "platform/session/session.h"

namespace platform {

namespace {

const size_t kMaxElements = 12;

std::string upperText(std::string s) {
    for (char &c : s) c = (char)std::toupper((unsigned char)c);
    return s;
}

// The numbers of a pattern text; false when it is not one the host takes.
bool parsePattern(const std::string &text, std::vector<double> &out) {
    out.clear();
    std::string t = text;
    // The alignment may be typed again in front of the numbers.
    size_t b = t.find_first_not_of(" \t");
    if (b != std::string::npos && (t[b] == 'A' || t[b] == 'a')) {
        size_t comma = t.find(',', b);
        if (comma == std::string::npos) return false;
        t = t.substr(comma + 1);
    }
    size_t i = 0;
    while (i <= t.size()) {
        size_t j = t.find(',', i);
        if (j == std::string::npos) j = t.size();
        std::string item = t.substr(i, j - i);
        size_t s = item.find_first_not_of(" \t"), e = item.find_last_not_of(" \t");
        if (s == std::string::npos) return false;
        item = item.substr(s, e - s + 1);
        char *end = nullptr;
        double v = std::strtod(item.c_str(), &end);
        if (!end || *end != '\0' || !std::isfinite(v)) return false;
        out.push_back(v);
        i = j + 1;
    }
    if (out.size() < 2 || out.size() > kMaxElements) return false;
    if (out[0] < 0 || out[1] >= 0) return false;
    return true;
}

CmdResult linetypeCommand(ArgSource &args) {
    Drawing &d = drawing();
    Arg a;
    for (;;) {
        if (!args.next("\n?/Create/Set: ", a)) return CmdResult::NeedMore;
        std::string opt = upperText(argText(a));
        if (opt.empty()) return CmdResult::Done;
        if (opt == "?") {
            if (Table *t = d.table("LTYPE"))
                for (uint32_t rec : t->entries)
                    if (!d.records[rec].erased)
                        commandOut("\n" + d.stringOf(rec, 2) + "  " + d.stringOf(rec, 3));
            continue;
        }
        if (opt[0] == 'S') {
            for (;;) {
                std::string current = sysString("CELTYPE", "BYLAYER");
                if (!args.next(("\nNew entity linetype (or ?) <" + current + ">: ").c_str(), a))
                    return CmdResult::NeedMore;
                std::string lt = argText(a);
                if (lt.empty()) break;
                std::string u = upperText(lt);
                if (u != "BYLAYER" && u != "BYBLOCK" && d.tableEntry("LTYPE", lt) == UINT32_MAX) {
                    commandOut("\nLinetype " + lt + " not found.");
                    continue;
                }
                // Kept as the table spells it.
                setSysStringValue("CELTYPE", u == "BYLAYER" || u == "BYBLOCK"
                                                 ? u
                                                 : d.stringOf(d.tableEntry("LTYPE", lt), 2));
                break;
            }
            continue;
        }
        if (opt[0] != 'C') {
            commandOut("\nInvalid option keyword.");
            continue;
        }
        std::string name;
        for (;;) {
            if (!args.next("\nName of linetype to create: ", a)) return CmdResult::NeedMore;
            name = argText(a);
            if (name.empty()) break;
            if (!validSymbolName(name) || upperText(name) == "BYLAYER" || upperText(name) == "BYBLOCK" ||
                upperText(name) == "CONTINUOUS") {
                commandOut("\nInvalid linetype name.");
                continue;
            }
            break;
        }
        if (name.empty()) continue;
        uint32_t rec = d.tableEntry("LTYPE", name);
        if (rec != UINT32_MAX) {
            if (!args.next(("\nLinetype " + d.stringOf(rec, 2) + " exists.  Overwrite? <N> ").c_str(), a))
                return CmdResult::NeedMore;
            std::string yes = upperText(argText(a));
            if (yes.empty() || yes[0] != 'Y') continue;
        }
        if (!args.next("\nDescriptive text: ", a)) return CmdResult::NeedMore;
        std::string text = argText(a);
        std::vector<double> pattern;
        for (;;) {
            if (!args.next("\nEnter pattern (on next line):\nA,", a)) return CmdResult::NeedMore;
            if (parsePattern(argText(a), pattern)) break;
            commandOut("\nInvalid pattern: a dash or dot first, a gap second, at most 12 numbers.");
        }
        double total = 0;
        for (double v : pattern) total += std::fabs(v);
        std::vector<Group> g = {strGroup(d, 0, "LTYPE"),
                                strGroup(d, 2, rec == UINT32_MAX ? name : d.stringOf(rec, 2)),
                                intGroup(70, 0),
                                strGroup(d, 3, text),
                                intGroup(72, 65),
                                intGroup(73, (int64_t)pattern.size()),
                                realGroup(40, total)};
        for (double v : pattern) g.push_back(realGroup(49, v));
        if (rec == UINT32_MAX) {
            d.addTableEntry("LTYPE", g.data(), g.size());
        } else {
            undoNoteModify(rec);
            d.replaceGroups(rec, g.data(), g.size());
        }
        setDrawingModified(true);
    }
}

} // namespace

void registerLinetypeCommand() { registerCommand("LINETYPE", linetypeCommand); }

} // namespace platform
