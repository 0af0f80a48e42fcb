/*
 * undo_log.h - the undo log behind UNDO and U.
 *
 * The log is a list of steps.  A step begins with each command typed at
 * the Command: prompt (a registered function such as MERAVI is one step
 * with everything it does) and with each host command a program runs
 * through ads_command outside such a function; while an undo group is
 * open (UNDO Group ... UNDO End) nothing begins a new step, so the whole
 * group is taken back at once.
 * A step remembers the first record made after it began (everything
 * added later is taken back by erasing it), the old groups of records
 * changed in place (entmod, LAYER Color ...), entities erased or
 * unerased, and the old values of system variables changed.
 */
#ifndef MERAVI_PLATFORM_COMMANDS_UNDO_H
#define MERAVI_PLATFORM_COMMANDS_UNDO_H

#include <cstdint>
#include <string>

namespace platform {

void undoReset();
// A command begins (name as typed).  topLevel: typed at the Command:
// prompt; otherwise run by a program through ads_command, which begins no
// step of its own while a registered function runs (the function's whole
// work is one step, as its undo group makes it) or a group is open.
void undoBeginStep(const std::string &name, bool topLevel);
// A registered function (C:...) runs / has returned.
void undoFunctionRunning(bool running);
// Called before a record's groups change in place / its erased mark flips.
void undoNoteModify(uint32_t rec);
void undoNoteErase(uint32_t rec);

bool undoGroupOpen();
void undoGroupBegin();
void undoGroupEnd();
void undoMark();
// Takes back steps.  Returns how many were taken back; names the last.
int undoSteps(int count, std::string &lastName);
// Back to the last mark (or everything).  Returns the steps taken back.
int undoBackToMark(bool &reachedMark);
bool undoEnabled();
void undoSetEnabled(bool on);

} // namespace platform

#endif
