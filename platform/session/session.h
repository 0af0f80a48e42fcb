/*
 * session.h - the host session: system variables, the command line the
 * user sees, the exit status, the UCS, and the support folders.
 */
#ifndef MERAVI_PLATFORM_SESSION_H
#define MERAVI_PLATFORM_SESSION_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct resbuf;

namespace platform {

class ScriptStream;

struct SessionOptions {
    std::vector<std::string> scriptLines;   // the user's input, in script form
    std::shared_ptr<ScriptStream> scriptStream;   // more of it, read as it is played (--script, a pipe)
    std::string drawingIn;                  // DXF to open, or empty
    std::string drawingOut;                 // DXF to save at the end, or empty: none
    int dxfRelease = 0;                     // --dxf 12 or 2000; 0: the drawing's own (12 for a new one)
    bool interactive = false;               // keyboard input, prompts shown
    bool quiet = false;                     // -q: command line not echoed
    // The command line is echoed only where a person reads it: a terminal,
    // or anywhere with --transcript.  Standard output stays empty otherwise.
    bool showCommandLine = true;
    bool pipedScript = false;               // the input is a script piped into standard input
    std::vector<std::pair<std::string, std::string>> setVars;   // --set NAME=VALUE
    std::string appPath;                    // the program's own file path
    bool generated = false;                 // the input was made from the meravi command line
    int generatedLines = 0;                 // how many of scriptLines were made so (the rest: --script)
    std::string previewOut;                 // --preview: picture of the result, or empty
    std::string previewBackground;          // --preview-background: "white", "black" or empty (black)
    std::string inputName;                  // the file converted, as the user named it ("-": standard input)
    bool verbose = false;                   // -v: the details of each conversion on standard error
    std::string units;                      // --units: "in", "mm", or empty (not said)
    std::string programInput;               // the name the program opens the file by (plot_input.h)
    double plotScale = 1;                   // drawing units per plotted inch asked for (the -v extents)
    // The work budget of each conversion (budget.h): -1 the default for
    // inputBytes (the size of the file to convert), 0 no limit, else the
    // number of entities.
    long long maxEntities = -1;
    uint64_t inputBytes = 0;
    // When set, the session writes files only inside this folder (SAVE,
    // END, PREVIEW, the drawing and the picture at its end): a sandbox for
    // scripts nobody has read, such as a fuzzer's.
    std::string writeFolder;
    // The settings options of the command line: the dialog tile each one
    // sets and the option's name, so that a value a dialog refuses is
    // reported as the option's.
    std::vector<std::pair<std::string, std::string>> tileOptions;
    // --force: a save may replace a read-only drawing.
    bool force = false;
    // --max-output: the most bytes a saved DXF may have (0: no limit; -1:
    // the default, dxf.h).
    long long maxOutput = -1;
};

// Whether the session may write a file at path (see writeFolder); false
// with the reason in why.
bool writeAllowed(const std::string &path, std::string &why);

// The work budget each conversion of the session starts with (0: none).
uint64_t sessionBudget();

// Starts a session: empty (or loaded) drawing, variables at their
// defaults, input ready.  Returns false (with a message) on failure.
bool startSession(const SessionOptions &options);

// Writes text to the host's command line (standard output; captured for
// tests).  All host output goes through here.
void hostOut(const std::string &text);
// Test hook: everything written to the command line since the session start.
const std::string &transcript();
// Bounds the transcript (the executable keeps only the first megabyte: it
// is for tests, and a long conversion writes many progress lines).
void setTranscriptLimit(size_t bytes);

// The session's exit status: 0 ok, 1 a command failed or an alert nobody
// acknowledged, 2 usage.
void setExitStatus(int status);
int exitStatus();

// Saves the drawing as DXF with the header taken from the session's
// system variables (current layer, colour, style, view ...).
bool saveSessionDrawing(const std::string &path, int release, std::string &error);

// The options the session was started with.
const SessionOptions &sessionOptions();

bool batchSession();     // no person at the keyboard
bool commandEcho();      // CMDECHO != 0 (and not quiet)

// System variables by name (upper case), typed as the host keeps them.
bool getSysVar(const std::string &name, resbuf &out);
bool setSysVar(const std::string &name, const resbuf &value);
double sysReal(const std::string &name, double dflt = 0);
int sysShort(const std::string &name, int dflt = 0);
std::string sysString(const std::string &name, const std::string &dflt = "");

// The current UCS: origin (world) and x-axis angle (radians, about world z).
struct Ucs {
    double origin[3] = {0, 0, 0};
    double angle = 0;
};
Ucs &currentUcs();

// ---- Driving a session in-process -----------------------------------------
//
// ads_link plays a session and then ends the process; tests (and anything
// else that wants to stay in control) use these instead:
//
//   platform::SessionOptions o;
//   o.scriptLines = {"TEST"};
//   platform::startSession(o);
//   ads_defun("C:TEST", 0); ads_regfunc(testCommand, 0);   // what RQXLOAD does
//   platform::playInput();                                  // runs TEST
//   ... look at platform::drawing(), platform::transcript(), exitStatus()
//   platform::finishSession();                              // saves drawingOut, if set
//
// Plays the input to its end: each word typed at the Command: prompt runs
// a registered function (C:WORD, through the handler of ads_regfunc) or a
// built-in host command.  Returns exitStatus().
int playInput();
// Appends input lines (script form) to what is left of the input.
void addInput(const std::vector<std::string> &lines);
// Runs one word at the Command: prompt now, as if typed (answers for its
// prompts come from the input).  False when no such command exists.
bool runCommandWord(const std::string &word);
// Ends the session as ads_link does, without ending the process: saves the
// drawing to drawingOut (unless the session failed before it changed the
// drawing, or was aborted) and writes the preview.  Returns exitStatus().
int finishSession();

// The dialog runner tells the session when a dialog is on screen, so that
// an alert raised inside a dialog of a session generated from the meravi
// command line ends the session as a usage error (status 2).
void noteDialogShown(bool shown);
// The session was ended early (an alert no one can acknowledge); the rest
// of the input is dropped and nothing is saved.
bool sessionAborted();

// Folders searched by ads_findfile after the drawing's and the current
// folder: the program's folder, then the support folders (fonts, patterns).
std::vector<std::string> supportFolders();
// Folders that hold the program's own resources (its dialog definitions
// and help) when they are not beside the path the program names: the
// executable's folder, share/meravi of its installation and of the
// configured install prefix, and the source tree's resources/.
std::vector<std::string> resourceFolders();

} // namespace platform

#endif
