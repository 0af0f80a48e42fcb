/*
 * color.cpp - the COLOR command: the colour of entities made from now
 * on (CECOLOR).
 *
 *   New entity color <BYLAYER>:
 *
 * Takes a number 1..255, BYLAYER, BYBLOCK or one of the seven standard
 * colour names.
 */
#include "platform/commands/framework.h"
#include "platform/commands/running.h"
#include "platform/session/session.h"
#include "platform/drawing/sysvars.h"

namespace platform {

namespace {

CmdResult colorCommand(ArgSource &args) {
    Arg a;
    std::string current = sysString("CECOLOR", "BYLAYER");
    for (;;) {
        if (!args.next(("\nNew entity color <" + current + ">: ").c_str(), a)) return CmdResult::NeedMore;
        std::string text = argText(a);
        if (text.empty()) return CmdResult::Done;
        int c = -1;
        if (a.kind == Arg::Short || a.kind == Arg::Real) {
            c = a.r >= 0 && a.r <= 256 && a.r == (int)a.r ? (int)a.r : -1;
        } else {
            c = parseColorText(text);
        }
        if (c < 0) {
            commandOut("\nInvalid color.");
            continue;
        }
        setSysStringValue("CECOLOR", colorText(c));
        return CmdResult::Done;
    }
}

} // namespace

void registerColorCommand() {
    registerCommand("COLOR", colorCommand);
    registerCommand("COLOUR", colorCommand);
}

} // namespace platform
