/*
 * framework.h - host commands (LAYER, STYLE, COLOR, ZOOM, UNDO, HATCH, U,
 * SAVE, QUIT ...) and the way they take their answers.
 *
 * A command is run with an ArgSource that hands out its answers in the
 * host's prompt order: from an ads_command argument list, or from the
 * user's input at the Command: prompt.  A command reads every answer it
 * needs before it changes anything; when the source runs dry it returns
 * CmdResult::NeedMore and the stand-in keeps the answers so far, waiting
 * for the next ads_command call (ads_command(RTNONE) cancels it).
 */
#ifndef MERAVI_PLATFORM_COMMANDS_H
#define MERAVI_PLATFORM_COMMANDS_H

#include <string>

namespace platform {

struct Arg {
    enum Kind { Str, Real, Short, Point, Ename } kind = Str;
    std::string s;          // Str (also the typed text of any answer from input)
    double r = 0;           // Real, Short
    double pt[3] = {0, 0, 0};
    long ename = 0;         // Ename: record index + 1
};

class ArgSource {
public:
    virtual ~ArgSource() = default;
    // Shows the prompt (when echo is on) and takes the next answer; false
    // when no answer is available.
    virtual bool next(const char *prompt, Arg &out) = 0;
};

enum class CmdResult { Done, NeedMore, Failed };

typedef CmdResult (*CommandFn)(ArgSource &args);

// Registers a built-in command under its English name (upper case).  The
// "." and "_" prefixes are accepted and ignored when looking it up.
void registerHelpCommand();   // help_command.cpp: HELP and ?
void registerCommand(const char *name, CommandFn fn);
CommandFn findCommand(const std::string &typedName);

// A host command's own message ("New style.", "Cannot find layer X."):
// shown when the command was typed, or run by a program with CMDECHO on.
void commandOut(const std::string &text);

// Argument helpers for command implementations.
bool argReal(const Arg &a, double &out);      // a number, or a text that reads as one
bool argPoint(const Arg &a, double out[3]);   // a point, or a text "x,y[,z]"
std::string argText(const Arg &a);            // the answer as typed text

} // namespace platform

#endif
