/*
 * save_quit_end.cpp - SAVE, QUIT and END: the drawing to a DXF file, and the
 * end of an interactive session.
 *
 *   SAVE  File name <NAME.dxf>:        saves, the session goes on
 *   QUIT  Really want to discard all changes to drawing? <N>
 *   END   saves to the drawing's name and ends the session
 *
 * The stand-in's drawings are DXF files: a name without the .dxf
 * extension gets it, so SAVE never writes over a plot file or anything
 * else that is not a drawing.
 */
#include <strings.h>
#include <sys/stat.h>

#include "platform/commands/framework.h"
#include "platform/commands/running.h"
#include "platform/dxf/dxf.h"
#include "platform/drawing/entities.h"
#include "platform/session/messages.h"
#include "platform/session/session.h"
#include "platform/drawing/sysvars.h"

namespace platform {

void quitSession();   // session.cpp: the input is over, nothing more is saved

namespace {

std::string defaultName() {
    const std::string &out = sessionOptions().drawingOut;
    if (!out.empty()) return out;
    return sysString("DWGNAME", "UNNAMED") + ".dxf";
}

std::string asDxfName(std::string name) {
    if (name.size() < 4 || strcasecmp(name.c_str() + name.size() - 4, ".dxf") != 0) name += ".dxf";
    return name;
}

bool saveTo(const std::string &path) {
    std::string error;
    if (!saveSessionDrawing(path, sessionOptions().dxfRelease, error)) {
        hostError("\nCannot save " + path + ": " + error + "\n");
        setExitStatus(1);
        return false;
    }
    setDrawingModified(false);
    size_t slash = path.rfind('/');
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    setSysStringValue("DWGNAME", base.substr(0, base.size() - 4));
    setSysStringValue("SAVENAME", path);
    setSysShortValue("DWGTITLED", 1);
    hostOut("\nSaved " + path + ".");
    // A person who saw a mistake (a mistyped file name, a refused answer)
    // and went on to save the work ends the session well.
    if (!batchSession()) setExitStatus(0);
    return true;
}

// A question whose answer is Y or N, N by default, asked until it is one
// of them.  False when the answer is still to come.
bool askNo(ArgSource &args, const char *prompt, bool &yes) {
    for (;;) {
        Arg a;
        if (!args.next(prompt, a)) return false;
        bool ok;
        yes = yesNo(argText(a), false, ok);
        if (ok) return true;
        commandOut("\nPlease answer Y or N.");
    }
}

// Whether a file stands at path already that is not the drawing's own
// (the file it was opened from, is to be saved to, or was last saved as):
// SAVE asks before it replaces that.
bool someOtherFile(const std::string &path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    const SessionOptions &o = sessionOptions();
    for (const std::string &own : {o.drawingOut, o.drawingIn, sysString("SAVENAME", "")}) {
        struct stat os;
        if (!own.empty() && ::stat(own.c_str(), &os) == 0 && os.st_dev == st.st_dev && os.st_ino == st.st_ino)
            return false;
    }
    return true;
}

CmdResult saveCommand(ArgSource &args) {
    Arg a;
    std::string dflt = defaultName();
    if (!args.next(("\nFile name <" + dflt + ">: ").c_str(), a)) return CmdResult::NeedMore;
    std::string name = argText(a);
    if (name.empty()) name = dflt;
    name = asDxfName(name);
    if (someOtherFile(name)) {
        bool yes;
        if (!askNo(args, "\nA drawing with this name already exists. Replace it? <N> ", yes)) return CmdResult::NeedMore;
        if (!yes) return CmdResult::Done;
    }
    return saveTo(name) ? CmdResult::Done : CmdResult::Failed;
}

CmdResult quitCommand(ArgSource &args) {
    if (drawingModified()) {
        bool yes;
        if (!askNo(args, "\nReally want to discard all changes to drawing? <N> ", yes)) return CmdResult::NeedMore;
        if (!yes) return CmdResult::Done;
    }
    quitSession();
    return CmdResult::Done;
}

CmdResult endCommand(ArgSource &args) {
    (void)args;
    if (!saveTo(asDxfName(defaultName()))) return CmdResult::Failed;
    quitSession();
    return CmdResult::Done;
}

} // namespace

void registerFileCommands() {
    registerCommand("SAVE", saveCommand);
    registerCommand("QSAVE", saveCommand);
    registerCommand("QUIT", quitCommand);
    registerCommand("END", endCommand);
}

} // namespace platform
