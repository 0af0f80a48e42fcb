/*
 * undo.cpp - the UNDO and U commands over the undo log
 * (undo_log.h).
 *
 *   UNDO  Auto/Back/Control/End/Group/Mark/<number>:
 *   U     takes back the last step (a command, or a whole group)
 */
#include <cctype>
#include <cstdlib>

#include "platform/commands/framework.h"
#include "platform/commands/running.h"
#include "platform/commands/undo_log.h"
#include "platform/session/session.h"

namespace platform {

namespace {

// Turns the answers given to UNDO and U into calls on the undo log. undoCommand asks for an
// option, puts the answer in upper case and compares it with the short and the full keyword; the
// log functions do the work, and counts end in takeBackSteps, which U calls directly. A handler
// returns NeedMore when the argument source has no further answer and Done once an option was
// carried out. No state is kept here.
std::string upper(const std::string &s) {
    std::string out(s);
    for (char &c : out) c = (char)std::toupper((unsigned char)c);
    return out;
}

// The enabled test comes first so that a log switched off gets its own message. A count larger
// than the log does no harm, because undoSteps stops when the log is empty.
void takeBackSteps(int n) {
    if (!undoEnabled()) {
        commandOut("\nU command disabled. Use UNDO command to turn it on.");
        return;
    }
    std::string last;
    int done = undoSteps(n, last);
    if (done == 0) commandOut("\nEverything has been undone");
    else commandOut("\n" + upper(last));
}

CmdResult undoCommand(ArgSource &args) {
    Arg a;
    for (;;) {
        if (!args.next("\nAuto/Back/Control/End/Group/Mark/<number>: ", a)) return CmdResult::NeedMore;
        std::string t = upper(argText(a));
        if (t.empty()) {
            takeBackSteps(1);
            return CmdResult::Done;
        }
        if (t == "G" || t == "GROUP") {
            undoGroupBegin();
            return CmdResult::Done;
        }
        if (t == "E" || t == "END") {
            undoGroupEnd();
            return CmdResult::Done;
        }
        if (t == "M" || t == "MARK") {
            undoMark();
            return CmdResult::Done;
        }
        if (t == "B" || t == "BACK") {
            bool reached;
            undoBackToMark(reached);
            if (!reached) commandOut("\nEverything has been undone");
            return CmdResult::Done;
        }
        if (t == "A" || t == "AUTO") {
            if (!args.next("\nON/OFF <ON>: ", a)) return CmdResult::NeedMore;
            return CmdResult::Done;   // every command is its own step anyway
        }
        // Enter, All and One switch the log on; None switches it off, which also drops its steps.
        // A wrong keyword repeats only this inner question.
        if (t == "C" || t == "CONTROL") {
            for (;;) {
                if (!args.next("\nAll/None/One <All>: ", a)) return CmdResult::NeedMore;
                std::string c = upper(argText(a));
                if (c.empty() || c == "A" || c == "ALL" || c == "O" || c == "ONE") {
                    undoSetEnabled(true);
                    return CmdResult::Done;
                }
                if (c == "N" || c == "NONE") {
                    undoSetEnabled(false);
                    return CmdResult::Done;
                }
                commandOut("\nInvalid option keyword.");
            }
        }
        char *end = nullptr;
        long n = std::strtol(t.c_str(), &end, 10);
        // The whole text must be a number above zero: "3" takes back three steps, while "3X"
        // leaves end on the X and falls through.
        if (*end == '\0' && n > 0) {
            takeBackSteps((int)n);
            return CmdResult::Done;
        }
        if (a.kind == Arg::Short || a.kind == Arg::Real) {
            if (a.r >= 1) {
                // The cast drops the fraction, so 2.7 takes back two steps.
                takeBackSteps((int)a.r);
                return CmdResult::Done;
            }
        }
        commandOut("\nInvalid option keyword.");
    }
}

CmdResult uCommand(ArgSource &args) {
    (void)args;
    takeBackSteps(1);
    return CmdResult::Done;
}

} // namespace

void registerUndoCommands() {
    registerCommand("UNDO", undoCommand);
    registerCommand("U", uCommand);
}

} // namespace platform
