/*
 * framework.cpp - the host command framework: the command table, the
 * argument helpers, the two ArgSources (an ads_command list, the user's
 * input) and ads_command / ads_cmd themselves.
 *
 * A command reads all its answers before it changes anything.  When an
 * ads_command list ends before the command does, the command returns
 * NeedMore; the answers so far are kept and the next ads_command call
 * adds its arguments and runs the command again from the start (prompts
 * already shown are not shown twice).  ads_command(RTNONE) alone, or a
 * new command word while nothing waits, ends the waiting.
 */
#include "platform/commands/framework.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "host/ads.h"
#include "platform/commands/running.h"
#include "platform/commands/undo_log.h"
#include "platform/session/messages.h"
#include "platform/session/session.h"

namespace platform {

namespace {

// The table is a function-local static, built at its first use, so a command may be registered at
// any point of start-up. Keys are upper case: registerCommand and findCommand both pass names
// through upper().
std::map<std::string, CommandFn> &registry() {
    static std::map<std::string, CommandFn> r;
    return r;
}

std::string upper(const std::string &s) {
    std::string out(s);
    for (char &c : out) c = (char)std::toupper((unsigned char)c);
    return out;
}

// Answers from an ads_command list.
class ListArgSource : public ArgSource {
public:
    // Both arguments are held by reference, so the Pending they belong to must outlive this
    // source. The echoed count lives there because a new source, starting at position 0, is made
    // for each run of the command.
    ListArgSource(const std::vector<Arg> &args, size_t &echoed) : args_(args), echoed_(echoed) {}
    bool next(const char *prompt, Arg &out) override {
        // The list is used up; the command answers this false with NeedMore and is run again once
        // more arguments arrive.
        if (pos_ >= args_.size()) return false;
        out = args_[pos_];
        // On a rerun the earlier answers are replayed silently. With two answers echoed in the
        // first run, positions 0 and 1 are skipped and the third is the first to be shown.
        if (pos_ >= echoed_) {
            if (commandEcho()) {
                hostOut(prompt ? prompt : "");
                hostOut(argText(out) + "\n");
                noteAnswerEchoed();
            }
            // Counted even with echo off, so turning echo on between two calls does not bring up
            // answers given before.
            echoed_ = pos_ + 1;
        }
        pos_++;
        return true;
    }
    size_t used() const { return pos_; }

private:
    const std::vector<Arg> &args_;
    size_t &echoed_;
    size_t pos_ = 0;
};

// Answers typed by the user (or the script) at the command's prompts.
class InputArgSource : public ArgSource {
public:
    bool next(const char *prompt, Arg &out) override {
        // After one failed read the source stays cancelled, and a command that asks again gets no
        // further prompt.
        if (cancelled) return false;
        InputItem item;
        int st = readAnswer(prompt ? prompt : "", AnswerMode::Point, item);
        if (st != RTNORM) {
            cancelled = true;
            return false;
        }
        out = Arg();
        if (item.kind == InputKind::Pick) {
            out.kind = Arg::Point;
            for (int k = 0; k < 3; k++) out.pt[k] = item.pt[k];
            // The text that came with the pick is kept beside the coordinates; argText prefers it
            // to formatted numbers.
            out.s = item.text;
        } else {
            out.kind = Arg::Str;
            out.s = item.text;
        }
        return true;
    }
    bool cancelled = false;
};

// A command started from a list, with what it needs to be run again from the start: its function,
// the answers so far without the command name, and how many of them have been echoed.
struct Pending {
    bool active = false;
    CommandFn fn = nullptr;
    std::string name;
    std::vector<Arg> args;
    size_t echoed = 0;
};

Pending pending;
// Above 0 while a command function runs, from a list or from input. runArgs uses it to tell a
// command called by another command from a further answer to a waiting one.
int commandDepth = 0;
long namedCommands = 0;
bool silentCommand = false;   // a program runs the command with CMDECHO 0

// Runs the command from its beginning over all answers collected so far. On NeedMore the record
// stays active with its arguments and the caller sees RTNORM; any other result closes it.
int runListed(Pending &p) {
    ListArgSource src(p.args, p.echoed);
    commandDepth++;
    // Saved and put back around the call, since a command may run another one while its own
    // setting still has to hold.
    bool wasSilent = silentCommand;
    silentCommand = !commandEcho();
    CmdResult r = p.fn(src);
    silentCommand = wasSilent;
    commandDepth--;
    if (r == CmdResult::NeedMore) return RTNORM;   // waits for the next ads_command
    p.active = false;
    p.args.clear();
    return r == CmdResult::Done ? RTNORM : RTERROR;
}

// Takes off leading "." and "_" so that "_.u" is recognised as U; runArgs opens no undo step for
// these commands.
bool isUndoCommand(const std::string &typed) {
    std::string n = upper(typed);
    while (!n.empty() && (n[0] == '.' || n[0] == '_')) n.erase(0, 1);
    return n == "UNDO" || n == "U";
}

// Shared end of ads_command and ads_cmd. An empty list cancels; with a command waiting at depth 0
// the whole list is taken as answers, even if its first string is a command name; otherwise the
// first argument names the command to start.
int runArgs(std::vector<Arg> args) {
    if (args.empty()) {
        // ads_command(RTNONE): cancels a command still waiting.
        cancelPendingCommand(commandEcho());
        return RTNORM;
    }
    // The depth test matters because the running command's own record is active too: without it, a
    // list issued from inside a command would be appended to the arguments that command is still
    // reading.
    if (pending.active && commandDepth == 0) {
        pending.args.insert(pending.args.end(), args.begin(), args.end());
        return runListed(pending);
    }
    if (args[0].kind != Arg::Str) {
        hostError("\nA host command needs its name first.\n");
        return RTERROR;
    }
    std::string name = args[0].s;
    CommandFn fn = findCommand(name);
    if (!fn) {
        hostError("\nUnknown command \"" + name + "\".  Type ? for list of commands.\n");
        return RTERROR;
    }
    namedCommands++;
    if (commandEcho()) {
        hostOut("\nCommand: " + name + "\n");
        noteAnswerEchoed();
    }
    // Reached once per named command. Continuation calls return above, so a command fed by several
    // calls stays within the one undo step opened here.
    if (!isUndoCommand(name)) undoBeginStep(name, false);
    // A command that runs a command keeps its own waiting state apart.
    Pending local;
    Pending &p = commandDepth == 0 ? pending : local;
    // Clears the echoed count along with the arguments, or the first answers of the new command
    // would not be echoed.
    p = Pending();
    p.active = true;
    p.fn = fn;
    p.name = name;
    p.args.assign(args.begin() + 1, args.end());
    return runListed(p);
}

} // namespace

// ---- the table ------------------------------------------------------------

void registerCommand(const char *name, CommandFn fn) {
    if (!name || !fn) return;
    // Registering a name again replaces the earlier function.
    registry()[upper(name)] = fn;
}

// Drops at most two prefix characters, in either order, before the lookup: "_.zoom" and "._zoom"
// both give ZOOM. Returns null for an unknown name or one made of prefixes alone.
CommandFn findCommand(const std::string &typedName) {
    std::string n = upper(typedName);
    // "." runs the built-in command even where a program redefined it,
    // "_" the English name in any language: both lead to the same table.
    size_t k = 0;
    while (k < n.size() && k < 2 && (n[k] == '.' || n[k] == '_')) k++;
    n.erase(0, k);
    if (n.empty()) return nullptr;
    auto it = registry().find(n);
    return it == registry().end() ? nullptr : it->second;
}

// ---- argument helpers -----------------------------------------------------

bool argReal(const Arg &a, double &out) {
    // A non-finite Real is still stored in out, so callers must go by the return value.
    switch (a.kind) {
    case Arg::Real:
    case Arg::Short:
        out = a.r;
        return std::isfinite(out);
    case Arg::Str: {
        std::string t = a.s;
        while (!t.empty() && std::isspace((unsigned char)t.back())) t.pop_back();
        size_t b = 0;
        while (b < t.size() && std::isspace((unsigned char)t[b])) b++;
        t.erase(0, b);
        if (t.empty()) return false;
        double v;
        // ads_distof is tried first so that the distance forms it accepts are read its way; strtod
        // then takes plain numbers it refused.
        if (ads_distof(t.c_str(), -1, &v) == RTNORM && std::isfinite(v)) {
            out = v;
            return true;
        }
        char *end = nullptr;
        v = std::strtod(t.c_str(), &end);
        // The whole text must be a number: "12abc" leaves end at "a" and fails, and "1e400"
        // overflows to infinity and fails too.
        if (end == t.c_str() || *end != '\0' || !std::isfinite(v)) return false;
        out = v;
        return true;
    }
    default:
        return false;
    }
}

// A point argument is copied before it is checked, so out may be overwritten even when the result
// is false.
bool argPoint(const Arg &a, double out[3]) {
    if (a.kind == Arg::Point) {
        for (int k = 0; k < 3; k++) out[k] = a.pt[k];
        return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
    }
    if (a.kind == Arg::Str) return parsePointText(a.s, nullptr, out);
    return false;
}

std::string argText(const Arg &a) {
    switch (a.kind) {
    case Arg::Str: return a.s;
    case Arg::Real: return numberText(a.r);
    // RTLONG values are also stored as Short, hence the conversion through long.
    case Arg::Short: return std::to_string((long)a.r);
    case Arg::Point:
        if (!a.s.empty()) return a.s;
        return numberText(a.pt[0]) + "," + numberText(a.pt[1]) + "," + numberText(a.pt[2]);
    case Arg::Ename: return "<Entity name: " + std::to_string(a.ename) + ">";
    }
    return a.s;
}

std::string distanceText(double v) {
    char buf[512];
    if (ads_rtos(v, -1, -1, buf) == RTNORM) return buf;
    return numberText(v);
}

// An empty answer gives the default with ok true; an unrecognised one also gives the default but
// with ok false, so the caller has to test ok to ask again. Blanks are not trimmed.
bool yesNo(const std::string &answer, bool dflt, bool &ok) {
    std::string u = upper(answer);
    ok = true;
    if (u.empty()) return dflt;
    if (u == "Y" || u == "YES") return true;
    if (u == "N" || u == "NO") return false;
    ok = false;
    return dflt;
}

// ---- running -----------------------------------------------------------------

void resetCommands() {
    pending = Pending();
    namedCommands = 0;
}

// Counts known commands started by name through ads_command or ads_cmd. Further answers to a
// waiting command and commands run from input do not add to it.
long hostCommandsRun() { return namedCommands; }

void registerBuiltinCommands() {
    registerLayerCommand();
    registerStyleCommand();
    registerLinetypeCommand();
    registerColorCommand();
    registerZoomCommand();
    registerUndoCommands();
    registerFileCommands();
    registerHatchCommand();
    registerPreviewCommand();
    registerHelpCommand();
}

void commandOut(const std::string &text) {
    if (!silentCommand) hostOut(text);
}

// Runs a command that reads its answers at prompts. Nothing is kept for a rerun here, so NeedMore
// ends the command. The raised depth gives lists issued by the command their own Pending.
void runCommandFromInput(CommandFn fn, const std::string &typedName) {
    (void)typedName;
    InputArgSource src;
    commandDepth++;
    bool wasSilent = silentCommand;
    silentCommand = false;
    CmdResult r = fn(src);
    silentCommand = wasSilent;
    commandDepth--;
    // When a read failed, cancelled is set and no message is added here.
    if (r == CmdResult::NeedMore && !src.cancelled) hostOut("*Cancel*\n");
}

// Drops the waiting command with its collected answers; echo decides whether the user is told.
void cancelPendingCommand(bool echo) {
    if (pending.active && echo) {
        hostOut("*Cancel*\n");
        noteAnswerEchoed();
    }
    pending = Pending();
}

bool commandPending() { return pending.active; }

} // namespace platform

using namespace platform;

// ---- ads_command / ads_cmd ------------------------------------------------

int ads_command(int type, ...) {
    std::vector<Arg> args;
    va_list ap;
    va_start(ap, type);
    int t = type;
    bool bad = false;
    // The list is pairs of type and value, closed by RTNONE or 0; without that end the loop would
    // read past the arguments.
    while (t != RTNONE && t != 0) {
        Arg a;
        switch (t) {
        case RTSTR: {
            const char *s = va_arg(ap, const char *);
            a.kind = Arg::Str;
            a.s = s ? s : "";
            break;
        }
        case RTREAL:
        case RTANG:
        case RTORINT:
            a.kind = Arg::Real;
            a.r = va_arg(ap, double);
            break;
        case RTSHORT:
            a.kind = Arg::Short;
            // A short is passed through "..." as an int, so it is fetched as int and then
            // narrowed: 70000 becomes 4464.
            a.r = (double)(short)va_arg(ap, int);
            break;
        case RTLONG:
            a.kind = Arg::Short;
            a.r = (double)va_arg(ap, long);
            break;
        case RTPOINT:
        case RT3DPOINT: {
            const ads_real *p = va_arg(ap, const ads_real *);
            a.kind = Arg::Point;
            if (p) {
                a.pt[0] = p[0];
                a.pt[1] = p[1];
                // The third coordinate of an RTPOINT is not read, as its array may hold just two
                // numbers.
                a.pt[2] = t == RT3DPOINT ? p[2] : 0;
            }
            break;
        }
        case RTENAME:
        case RTPICKS: {
            const long *n = va_arg(ap, const long *);
            a.kind = Arg::Ename;
            a.ename = n ? n[0] : 0;
            break;
        }
        default:
            // The size of an unknown argument is not known, so nothing after it can be fetched and
            // reading stops.
            bad = true;
            break;
        }
        if (bad) break;
        args.push_back(a);
        t = va_arg(ap, int);
    }
    va_end(ap);
    if (bad) {
        hostError("\nads_command: an argument of unknown type " + std::to_string(t) + "\n");
        // A bad list also ends a waiting command, without a message of its own.
        cancelPendingCommand(false);
        return RTERROR;
    }
    return runArgs(args);
}

// The same conversion for a linked list. A null list leaves no arguments, which runArgs treats as
// a cancel.
int ads_cmd(const struct resbuf *list) {
    std::vector<Arg> args;
    for (const resbuf *rb = list; rb; rb = rb->rbnext) {
        Arg a;
        switch (rb->restype) {
        case RTSTR:
            a.kind = Arg::Str;
            a.s = rb->resval.rstring ? rb->resval.rstring : "";
            break;
        case RTREAL:
        case RTANG:
        case RTORINT:
            a.kind = Arg::Real;
            a.r = rb->resval.rreal;
            break;
        case RTSHORT:
            a.kind = Arg::Short;
            a.r = rb->resval.rint;
            break;
        case RTLONG:
            a.kind = Arg::Short;
            a.r = (double)rb->resval.rlong;
            break;
        case RTPOINT:
        case RT3DPOINT:
            a.kind = Arg::Point;
            a.pt[0] = rb->resval.rpoint[0];
            a.pt[1] = rb->resval.rpoint[1];
            a.pt[2] = rb->restype == RT3DPOINT ? rb->resval.rpoint[2] : 0;
            break;
        case RTENAME:
        case RTPICKS:
            a.kind = Arg::Ename;
            a.ename = rb->resval.rlname[0];
            break;
        case RTNONE:
            // Goes on to the next node: here RTNONE is skipped, whereas in ads_command it ends the
            // list.
            continue;
        default:
            hostError("\nads_cmd: an argument of unknown type " + std::to_string(rb->restype) + "\n");
            cancelPendingCommand(false);
            return RTERROR;
        }
        args.push_back(a);
    }
    return runArgs(args);
}
