/*
 * messages.h - the command line as the stand-in shows it: prompts, echoed
 * answers, error lines, and the typed-answer reader behind ads_getstring,
 * ads_getreal, ads_getpoint and the host commands' own prompts.
 */
#ifndef MERAVI_PLATFORM_MESSAGES_H
#define MERAVI_PLATFORM_MESSAGES_H

#include <string>

#include "platform/session/input.h"

namespace platform {

// How a prompt takes its answer.
enum class AnswerMode {
    Word,    // up to the first blank (the host's string prompts, commands)
    Line,    // the rest of the line (string prompts with cronly set)
    Point,   // a word, or a "> pick"
};

// Shows prompt, takes the answer and echoes it as a person would see it.
// RTNORM with the answer in out (Text, Enter or Pick), RTCAN when the user
// cancelled or the input ended.  Items that do not belong at a prompt
// (dialog actions outside a dialog) are reported and skipped.
int readAnswer(const std::string &prompt, AnswerMode mode, InputItem &out);

// Writes a line that explains a failure to standard error too (and to the
// command line).
void hostError(const std::string &text);
// Every message on standard error is one line, "meravi: FILE: message"
// (the file the session converts), or "meravi: message" when no file is
// involved: the text's lines are joined, an alert's "** **" dropped.
std::string diagnosticLine(const std::string &text);
void writeDiagnostic(const std::string &text);
// The file the session's messages name ("" for none), kept by session.cpp.
std::string diagnosticSubject();
// A message went to standard error (the first one is the report's).
void noteDiagnostic(const std::string &line);
// A dialog tile was given a value from the input (an alert that follows
// names the command-line option that gave it).
// An answer that may name a file to convert: an untitled drawing a
// conversion then fills takes the file's name (SAVE's default).
void noteFileAnswer(const std::string &answer);
// What the program said the file is: "hpgl", "pcl", "text", "refused".
void noteFileKind(const std::string &kind);
void noteTileAnswer(const std::string &key, const std::string &value);
// A warning of the program (an unsupported instruction, a font not found):
// to standard error as hostError, but each text once, and at most a few
// texts of one kind (format); the rest are counted and the count said
// when the session ends.
void hostWarning(const std::string &kind, const std::string &text);
// The command line's echo already shows on standard error (a terminal
// both go to, or -o - sending the echo there): an error is not written
// twice.
bool errorsEchoed();
// The user's input was taken (the warning counts of one pass end there).
void noteAnswerTaken();

// A person typed a line at the keyboard: the terminal has shown it and its
// line end, so the next output starts on a fresh line, and a program that
// echoes the keys it read one by one (the insertion point drag) is not
// shown them twice.
void noteKeyboardLine(const std::string &line);
// An answer was echoed and its line ended.
void noteAnswerEchoed();

// Control characters other than line end, carriage return and tab (a
// file's bytes in a message) in the host's caret form ("^[" for Esc), and
// bytes that are no well-formed UTF-8 character (or are a C1 control) as
// "\x9B", so that no byte of a file reaches a terminal as a control
// sequence.
bool hasControlCharacters(const char *p, size_t n);
std::string visibleText(const std::string &text);

// The command line's state, kept by session.cpp.
void markLineFresh();                       // an answer's line has ended
std::string currentOutputLine();            // the command line's text since its last line end
void setTypedEcho(const std::string &line); // what the terminal just showed
bool dialogShown();                         // a dialog is on screen
bool generatedSession();                    // input made from the meravi command line
// Ends the session early with the status, saying why on standard error
// (the caller has shown it on the command line): the rest of the input
// is dropped and nothing is saved.
void abortSession(int status, const std::string &why);

// The name ads_getinput gives (the anonymous block just named, a keyword).
void setLastKeyword(const std::string &word);

// The user break that "> break N" armed: reset by a new session.
void resetBreak();
void armBreak(int polls);

// Parses "x,y[,z]" (also "@dx,dy" relative to base, "d<angle"), each number
// in the current linear units.  False when the text is not a point.
bool parsePointText(const std::string &text, const double *base, double out[3]);

// Formats a number as the host echoes it: the shortest text that reads back
// as the same double.
std::string numberText(double v);

} // namespace platform

#endif
