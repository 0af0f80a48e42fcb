/*
 * help_command.cpp - HELP and ?: the commands a person can type at the
 * Command: prompt, and what each does.
 */
#include <string>

#include "platform/commands/framework.h"
#include "platform/session/messages.h"
#include "platform/session/request_loop.h"
#include "platform/session/session.h"

namespace platform {

namespace {

// The host's commands, in the order they are listed, with what each does.
const struct {
    const char *name;
    const char *meaning;
} kCommands[] = {
    {"LAYER", "make, set, colour, freeze, lock or list layers"},
    {"STYLE", "make or change a text style"},
    {"COLOR", "the colour of new entities"},
    {"ZOOM", "change the view: All, Center, Extents, Previous, Window, a scale"},
    {"HATCH", "hatch a closed boundary: user-defined lines (U) or a pattern"},
    {"UNDO", "undo control: Auto, Back, Control, End, Group, Mark, a number"},
    {"U", "take back the last command"},
    {"PREVIEW", "draw the drawing into a PNG, SVG or PDF picture"},
    {"SAVE", "save the drawing as DXF (QSAVE the same)"},
    {"END", "save the drawing and end the session"},
    {"QUIT", "end the session, discarding unsaved changes (after asking)"},
    {"HELP", "this list (also ?)"},
};

CmdResult helpCommand(ArgSource &) {
    std::string text = "\nCommands (a leading . or _ runs the built-in one):\n";
    // The program's own commands first, as it registered them.
    for (const std::string &name : registeredCommandNames()) {
        std::string meaning = name == "MERAVI" ? "convert a plot or print file into the drawing"
                                               : "a command of the loaded program";
        text += "  " + name + std::string(name.size() < 10 ? 10 - name.size() : 1, ' ') + meaning + "\n";
    }
    for (const auto &c : kCommands) {
        std::string name = c.name;
        text += "  " + name + std::string(name.size() < 10 ? 10 - name.size() : 1, ' ') + c.meaning + "\n";
    }
    text += "Enter or a blank at Command: does nothing; Ctrl+C cancels a prompt; Ctrl+D ends the session.";
    hostOut(text);
    return CmdResult::Done;
}

} // namespace

void registerHelpCommand() {
    registerCommand("HELP", helpCommand);
    registerCommand("?", helpCommand);
}

} // namespace platform
