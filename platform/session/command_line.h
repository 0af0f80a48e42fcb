/*
 * command_line.h - the meravi command line: what it asks for, and the host
 * session (with the user's input in script form) that does it.
 *
 *   meravi FILE [-o OUT.dxf] [--scale S] [--at X,Y] [settings ...]
 *       converts FILE the way a person would at the host: MERAVI, the
 *       main dialog (or the command-line prompts when dialogs are off),
 *       the settings dialogs for settings options, the insertion point;
 *       the drawing is saved to OUT (FILE's name with .dxf by default).
 *   meravi --script F.scr [-o OUT.dxf]   plays a host script
 *   meravi                               an interactive host session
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
    SessionOptions options;
    bool help = false;
};

// Reads the command line.  0 when a session can start (or help is asked
// for), 2 for a usage error, 1 when the plot file cannot be read; error
// then says why.
int parseCommandLine(int argc, char *argv[], CommandLine &out, std::string &error);

// The text of meravi --help.
std::string usageText();

} // namespace platform

#endif
