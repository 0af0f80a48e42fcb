/*
 * running.h - how the stand-in runs host commands: from the Command:
 * prompt with the user's answers, or from ads_command with an argument
 * list that may end before the command does (the command then waits for
 * the next ads_command).
 */
#ifndef MERAVI_PLATFORM_COMMANDS_RUN_H
#define MERAVI_PLATFORM_COMMANDS_RUN_H

#include <string>

#include "platform/commands/framework.h"

namespace platform {

// Forgets a waiting command (a new session).
void resetCommands();
// Registers the built-in commands of every platform/cmd_*.cpp file (and
// HATCH); called at each session start, harmless when repeated.
void registerBuiltinCommands();
// Runs a command typed at the Command: prompt; its answers come from the
// user's input.
void runCommandFromInput(CommandFn fn, const std::string &typedName);
// Drops a command still waiting for answers (echo: show "*Cancel*").
void cancelPendingCommand(bool echo);
bool commandPending();
// How many named host commands programs ran through ads_command since the
// session started (a conversion that got past telling the file's kind runs
// some).
long hostCommandsRun();

// Registration functions of the command files.
void registerLayerCommand();
void registerStyleCommand();
void registerLinetypeCommand();
void registerColorCommand();
void registerZoomCommand();
void registerUndoCommands();    // UNDO and U
void registerFileCommands();    // SAVE, QUIT, END
// HATCH lives in platform/hatch*.cpp.
void registerHatchCommand();
// PREVIEW lives in platform/preview/command.cpp.
void registerPreviewCommand();

// A distance as the host shows defaults in prompts: in the current units
// and precision (LUNITS, LUPREC).
std::string distanceText(double v);

// An answer list of a yes/no prompt: true for Y/YES, false for N/NO; dflt
// for an empty answer.  False in ok when the text is neither.
bool yesNo(const std::string &answer, bool dflt, bool &ok);

} // namespace platform

#endif
