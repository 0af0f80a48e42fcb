/*
 * style.cpp - the STYLE command: makes or changes a text style and
 * makes it current.
 *
 *   Text style name (or ?) <STANDARD>:
 *   Font file <txt>:  Height <0.0000>:  Width factor <1.0000>:
 *   Obliquing angle <0>:  Backwards? <N>  Upside-down? <N>  Vertical? <N>
 *
 * The stand-in asks "Vertical?" for every font.  The obliquing angle is
 * typed in degrees and kept in the STYLE entry in radians, like every
 * angle the host interface speaks.  A font found in one of the host's
 * support folders is kept by its bare name ("romans"), as the host does,
 * so the saved drawing does not depend on where the host lives.
 */
#include <cctype>
#include <cmath>
#include <cstring>

#include "host/ads.h"
#include "host/constants.h"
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

std::string lower(const std::string &s) {
    std::string out(s);
    for (char &c : out) c = (char)std::tolower((unsigned char)c);
    return out;
}

// The font file as the STYLE entry keeps it.
std::string fontEntry(const std::string &typed) {
    char found[512];
    if (ads_findfile(typed.c_str(), found) != RTNORM) return typed;
    std::string path = found;
    size_t slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    for (const std::string &f : supportFolders()) {
        if (f == dir) {
            std::string b = lower(base);
            if (b.size() > 4 && b.compare(b.size() - 4, 4, ".shx") == 0) b.resize(b.size() - 4);
            return b;
        }
    }
    return typed;
}

bool fontExists(const std::string &typed) {
    char found[512];
    if (ads_findfile(typed.c_str(), found) == RTNORM) return true;
    // A bare font name is looked for with the font extension too.
    if (typed.find('.') == std::string::npos) return ads_findfile((typed + ".shx").c_str(), found) == RTNORM;
    return false;
}

CmdResult styleCommand(ArgSource &args) {
    Drawing &d = drawing();
    Arg a;
    std::string current = sysString("TEXTSTYLE", "STANDARD");
    std::string name;
    for (;;) {
        if (!args.next(("\nText style name (or ?) <" + current + ">: ").c_str(), a)) return CmdResult::NeedMore;
        name = argText(a);
        if (name.empty()) name = current;
        if (name == "?") {
            if (Table *t = d.table("STYLE"))
                for (uint32_t rec : t->entries)
                    if (!d.records[rec].erased)
                        commandOut("\nStyle name: " + d.stringOf(rec, 2) + "  Font files: " + d.stringOf(rec, 3));
            continue;
        }
        if (!validSymbolName(name)) {
            commandOut("\nInvalid style name.");
            continue;
        }
        break;
    }
    uint32_t rec = d.tableEntry("STYLE", name);
    commandOut(rec == UINT32_MAX ? "\nNew style." : "\nExisting style.");
    std::string font = rec == UINT32_MAX ? std::string("txt") : d.stringOf(rec, 3, "txt");
    double height = rec == UINT32_MAX ? 0.0 : d.realOf(rec, 40, 0);
    double width = rec == UINT32_MAX ? 1.0 : d.realOf(rec, 41, 1);
    double oblique = rec == UINT32_MAX ? 0.0 : d.realOf(rec, 50, 0);   // radians
    int gen = rec == UINT32_MAX ? 0 : (int)d.intOf(rec, 71, 0);
    int flags = rec == UINT32_MAX ? 0 : (int)d.intOf(rec, 70, 0);

    for (;;) {
        if (!args.next(("\nFont file <" + font + ">: ").c_str(), a)) return CmdResult::NeedMore;
        std::string f = argText(a);
        if (f.empty()) break;
        if (!fontExists(f)) {
            commandOut("\nCan't open file " + f);
            continue;
        }
        font = fontEntry(f);
        break;
    }
    for (;;) {
        if (!args.next(("\nHeight <" + distanceText(height) + ">: ").c_str(), a)) return CmdResult::NeedMore;
        if (argText(a).empty()) break;
        double v;
        if (argReal(a, v) && v >= 0) {
            height = v;
            break;
        }
        commandOut("\nRequires a non-negative number.");
    }
    for (;;) {
        if (!args.next(("\nWidth factor <" + distanceText(width) + ">: ").c_str(), a)) return CmdResult::NeedMore;
        if (argText(a).empty()) break;
        double v;
        if (argReal(a, v) && v > 0) {
            width = v;
            break;
        }
        commandOut("\nValue must be positive and nonzero.");
    }
    for (;;) {
        if (!args.next(("\nObliquing angle <" + numberText(oblique * 180 / PI) + ">: ").c_str(), a))
            return CmdResult::NeedMore;
        if (argText(a).empty()) break;
        double v;
        if (argReal(a, v) && v >= -85 && v <= 85) {
            oblique = v * PI / 180;
            break;
        }
        commandOut("\nValue must be between -85 and 85.");
    }
    struct YesNoPrompt {
        const char *question;
        int *field;
        int bit;
    } questions[] = {
        {"Backwards?", &gen, 2},
        {"Upside-down?", &gen, 4},
        {"Vertical?", &flags, 4},
    };
    for (const YesNoPrompt &q : questions) {
        for (;;) {
            bool dflt = (*q.field & q.bit) != 0;
            std::string prompt = std::string("\n") + q.question + (dflt ? " <Y> " : " <N> ");
            if (!args.next(prompt.c_str(), a)) return CmdResult::NeedMore;
            bool ok;
            bool yes = yesNo(argText(a), dflt, ok);
            if (!ok) {
                commandOut("\nPlease answer Y or N.");
                continue;
            }
            if (yes) *q.field |= q.bit;
            else *q.field &= ~q.bit;
            break;
        }
    }

    std::string kept = rec == UINT32_MAX ? name : d.stringOf(rec, 2);
    Group g[] = {strGroup(d, 0, "STYLE"), strGroup(d, 2, kept), intGroup(70, flags), realGroup(40, height),
                 realGroup(41, width), realGroup(50, oblique), intGroup(71, gen),
                 realGroup(42, height > 0 ? height : 0.2), strGroup(d, 3, font), strGroup(d, 4, "")};
    if (rec == UINT32_MAX) {
        d.addTableEntry("STYLE", g, sizeof g / sizeof g[0]);
    } else {
        undoNoteModify(rec);
        d.replaceGroups(rec, g, sizeof g / sizeof g[0]);
    }
    setDrawingModified(true);
    setSysStringValue("TEXTSTYLE", kept);
    commandOut("\n" + kept + " is now the current text style.");
    return CmdResult::Done;
}

} // namespace

void registerStyleCommand() { registerCommand("STYLE", styleCommand); }

} // namespace platform
