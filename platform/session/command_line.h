/*
 * command_line.h - the meravi command line: what it asks for, and the host
 * session (with the user's input in script form) that does it.
 *
 *   meravi FILE... [-o OUT.dxf | --output-dir DIR] [-j N] [options]
 *       converts each FILE the way a person would at the host: MERAVI,
 *       the main dialog (or the command-line prompts when dialogs are
 *       off), the settings dialogs for settings options, the insertion
 *       point; each drawing is saved beside its FILE (or in DIR, or to
 *       OUT when there is one FILE).  "-" is standard input; "-o -" is
 *       standard output.
 *   meravi --script F.scr [-o OUT.dxf]   plays a host script
 *   meravi                               an interactive host session
 *
 * parseCommandLine reads the words; prepareConversion makes the session
 * of one file (its output name, its checks, its input).  Several files
 * are converted one session each (batch.h).
 */
#ifndef MERAVI_PLATFORM_CMDLINE_H
#define MERAVI_PLATFORM_CMDLINE_H

#include <string>
#include <utility>
#include <vector>

#include "platform/session/session.h"

namespace platform {

// What the command line asks a conversion to use.
struct ConversionRequest {
    std::string plotFile;
    std::string scale;                 // as typed, or empty: the program's own value
    std::string insertionPoint;        // "X,Y[,Z]", or empty: 0,0
    bool dialogs = true;               // the host shows dialogs (ACADVER >= 12, CMDDIA 1)
    // Settings: tile key and value, in the order given.  Keys of the HPGL
    // settings dialog: slop, jiggle; every other key is the PCL dialog's.
    std::vector<std::pair<std::string, std::string>> settings;
};

// The input a person would type for the request (script form).
std::vector<std::string> conversionInput(const ConversionRequest &request);

struct CommandLine {
    SessionOptions options;            // the session of the one file (or the template of each)
    ConversionRequest request;         // the answers every conversion gives
    std::vector<std::string> files;    // the files to convert, "-" for standard input
    std::string output;                // -o, or empty
    std::string outputDir;             // --output-dir, or empty
    std::string scriptFile;            // --script, or empty
    int jobs = 1;                      // -j: files converted at once
    bool help = false;
    bool version = false;
    bool manPage = false;              // --man-page
    bool dialogs = true;               // ACADVER and CMDDIA as --set leaves them
    std::vector<std::string> settingOptions;   // the settings options given, as typed
    // Archives: what is converted, and what is left alone.
    bool transcript = false;           // --transcript: the host's command line even off a terminal
    bool recursive = false;            // --recursive: folders given are converted file by file
    std::vector<std::string> filesFrom;   // --files-from: lists of names ("-": standard input)
    bool nullSeparated = false;        // -0: the lists' names end in NUL bytes
    bool skipExisting = false;         // --skip-existing: a drawing that exists is kept, its file skipped
    bool newer = false;                // --newer: skipped unless the file is newer than its drawing
    bool noClobber = false;            // --no-clobber: an existing drawing is never written over
    std::string reportFile;            // --report: one JSON line per file
};

// Reads the command line.  0 when a session can start (or help or the
// version is asked for), 2 for a usage error, 1 when the one plot file
// cannot be read; error then says why.  With one file to convert, the
// session is prepared as well (prepareConversion into options).
int parseCommandLine(int argc, char *argv[], CommandLine &out, std::string &error);

// Makes the session that converts one file: the answers, the output name,
// the checks that keep inputs from being overwritten, and an input that
// the two passes can read twice (a pipe is kept in a temporary file
// first).  0, 1 (the file cannot be read) or 2 (a usage error).
int prepareConversion(const CommandLine &cl, const std::string &file, SessionOptions &out, std::string &error);

// The drawing a file's conversion is saved to ("-": standard output).
// Under --output-dir a file in a folder keeps its folders (a/b.plt ->
// DIR/a/b.dxf).
std::string outputFor(const CommandLine &cl, const std::string &file);
// A file name with its control characters written as C escapes (\t, \n,
// \x1B) and its backslashes doubled, so that a message shows it on one
// line as it stands.
std::string escapedName(const std::string &s);

// Why a file is not converted at all (--skip-existing, --newer,
// --no-clobber): "" when it is.  skipped tells a file left alone (status
// 0) from one refused (status 1).
std::string leftAlone(const CommandLine &cl, const std::string &file, bool &skipped);

// Whether the files are converted as a batch: one process each, with a
// summary at the end (several files, or an archive's options).
bool batchRun(const CommandLine &cl);

// The man page, from the same table as --help.
std::string manPage();

// The text of meravi --help and meravi --version.
std::string usageText();
std::string versionText();

} // namespace platform

#endif
