/*
 * script.h - the input queue behind input.h: script lines, the keyboard of
 * an interactive session, and the host's tokenising of them.
 *
 * The tokeniser follows the host's script convention.  A line is split at
 * blanks and the line end: every piece is one answer, an empty piece (two
 * blanks in a row, a blank at the line end, an empty line) is an Enter.
 * A piece that starts with a double quote runs to the closing quote and
 * may hold blanks; "" is an explicit Enter.  A line whose first non-blank
 * character is ";" is a comment and gives nothing; one starting with ">"
 * is a directive (input.h).  A prompt that takes a whole line (a string
 * prompt with cronly set) takes the rest of the current line instead.
 */
#ifndef MERAVI_PLATFORM_SCRIPT_H
#define MERAVI_PLATFORM_SCRIPT_H

#include <string>
#include <vector>

#include "platform/session/input.h"

namespace platform {

// Forgets all input (a new session).
void inputReset();
// Appends script lines (a trailing carriage return is dropped).
void inputAddLines(const std::vector<std::string> &lines);
// With the keyboard on, the queue reads more lines from standard input
// when it runs dry; end of input is end of standard input.
void inputUseKeyboard(bool on);
// After the end of the keyboard (Ctrl-D): read it again.
void inputKeyboardResume();
bool inputFromKeyboard();
// Reads a script file into lines.  False with error when it cannot be read.
bool readScriptFile(const std::string &path, std::vector<std::string> &lines, std::string &error);

// The rest of the current line as one answer (cronly prompts): a Text or
// Enter item, or the directive / End that stands there.
InputItem takeInputLine();
// The next item when it is already buffered, without waiting for the
// keyboard; null when nothing is buffered.  Used by ads_usrbrk.
const InputItem *peekBufferedInput();
// Drops everything left: from now on the input is at its end.
void inputDiscard();
// Drops what is left of the input up to and including script line n.
void inputDropThroughLine(int n);
// The script line the next item comes from (for messages).
int inputLineNumber();

} // namespace platform

#endif
