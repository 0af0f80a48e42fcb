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

#include <memory>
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
// A script read as a stream, a line at a time, so that no script is ever
// held whole in memory: a file, a FIFO or standard input.  A host script is
// text: a NUL byte (a binary file, /dev/zero, /dev/urandom) or a line of
// more than a megabyte is refused.  The first 64 KiB are read ahead when
// the stream is opened, so what is plainly not a script is refused before
// anything runs; a fault further on ends the input at that line with the
// same message and status 1.
class ScriptStream {
public:
    // path "-": standard input, named "standard input" in messages.  Null
    // with error and status (2: cannot be opened, 1: not a script).
    static std::shared_ptr<ScriptStream> open(const std::string &path, std::string &error, int &status);
    ~ScriptStream();
    ScriptStream(const ScriptStream &) = delete;
    ScriptStream &operator=(const ScriptStream &) = delete;
    // The next line without its line end (and a CR before it): 1, 0 at the
    // end, -1 refused with error set.
    int next(std::string &line, std::string &error);

private:
    ScriptStream() = default;
    // Reads more into buf: >0 bytes read, 0 end, -1 a read error.
    long fill();
    int fd = -1;
    bool ownsFd = false;
    std::string label;     // "script file NAME" or "standard input"
    std::string buf;       // bytes read and not yet taken
    size_t pos = 0;        // the first byte of buf not yet taken
    bool atEnd = false;    // the source is at its end (or refused)
};

// Appends a script stream after the lines already queued: its lines are
// read as the queue runs dry.
void inputAddStream(std::shared_ptr<ScriptStream> stream);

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
