/*
 * session.h - the host session: system variables, the command line the
 * user sees, the exit status, the UCS, and the support folders.
 */
#ifndef MERAVI_PLATFORM_SESSION_H
#define MERAVI_PLATFORM_SESSION_H

#include <string>
#include <vector>

struct resbuf;

namespace platform {

struct SessionOptions {
    std::vector<std::string> scriptLines;   // the user's input, in script form
    std::string drawingIn;                  // DXF to open, or empty
    std::string drawingOut;                 // DXF to save at the end, or empty: none
    int dxfRelease = 12;                    // 12 or 2000
    bool interactive = false;               // keyboard input, prompts shown
    bool quiet = false;                     // -q: command line not echoed
    std::vector<std::pair<std::string, std::string>> setVars;   // --set NAME=VALUE
    std::string appPath;                    // the program's own file path
};

// Starts a session: empty (or loaded) drawing, variables at their
// defaults, input ready.  Returns false (with a message) on failure.
bool startSession(const SessionOptions &options);

// Writes text to the host's command line (standard output; captured for
// tests).  All host output goes through here.
void hostOut(const std::string &text);
// Test hook: everything written to the command line since the session start.
const std::string &transcript();

// The session's exit status: 0 ok, 1 a command failed or an alert nobody
// acknowledged, 2 usage.
void setExitStatus(int status);
int exitStatus();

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

// Folders searched by ads_findfile after the drawing's and the current
// folder: the program's folder, then the support folders (fonts, patterns).
std::vector<std::string> supportFolders();

} // namespace platform

#endif
