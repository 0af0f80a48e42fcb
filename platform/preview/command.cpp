/*
 * command.cpp - the PREVIEW command: a picture of the drawing as
 * the host shows it, written to a PNG, SVG or PDF file.
 *
 *   Frame Extents/View <Extents>:
 *   Background Dark/Light <Dark>:
 *   Picture file <NAME.png>:
 *
 * Extents frames everything drawn; View the current view (VIEWCTR,
 * VIEWSIZE, SCREENSIZE's aspect).  A file name that does not end in .png,
 * .svg or .pdf gets ".png", so PREVIEW never writes over a plot file or a
 * drawing.
 */
#include <strings.h>

#include <cstring>

#include "platform/commands/framework.h"
#include "platform/commands/running.h"
#include "platform/drawing/database.h"
#include "platform/session/messages.h"
#include "platform/preview/preview.h"
#include "platform/session/session.h"
#include "platform/drawing/sysvars.h"

namespace platform {

namespace {

bool endsWith(const std::string &name, const char *ext) {
    size_t n = std::char_traits<char>::length(ext);
    return name.size() >= n && strcasecmp(name.c_str() + name.size() - n, ext) == 0;
}

std::string pictureName(std::string name) {
    if (!endsWith(name, ".png") && !endsWith(name, ".svg") && !endsWith(name, ".pdf")) name += ".png";
    return name;
}

// Asks a keyword prompt until the answer is empty (the default) or one of
// the two keywords, by any leading part; 0 for the first, 1 for the second.
bool keyword(ArgSource &args, const char *prompt, const char *first, const char *second, int dflt,
             int &out) {
    for (;;) {
        Arg a;
        if (!args.next(prompt, a)) return false;
        std::string text = argText(a);
        if (text.empty()) {
            out = dflt;
            return true;
        }
        if (strncasecmp(text.c_str(), first, text.size()) == 0 && text.size() <= std::strlen(first)) {
            out = 0;
            return true;
        }
        if (strncasecmp(text.c_str(), second, text.size()) == 0 && text.size() <= std::strlen(second)) {
            out = 1;
            return true;
        }
        hostOut("\nInvalid option keyword.");
    }
}

CmdResult previewCommand(ArgSource &args) {
    int frame = 0, background = 0;
    if (!keyword(args, "\nFrame Extents/View <Extents>: ", "Extents", "View", 0, frame)) return CmdResult::NeedMore;
    if (!keyword(args, "\nBackground Dark/Light <Dark>: ", "Dark", "Light", 0, background))
        return CmdResult::NeedMore;
    std::string dflt = sysString("DWGNAME", "UNNAMED") + ".png";
    Arg a;
    if (!args.next(("\nPicture file <" + dflt + ">: ").c_str(), a)) return CmdResult::NeedMore;
    std::string name = argText(a);
    name = pictureName(name.empty() ? dflt : name);

    PreviewOptions o;
    o.background = background ? PreviewBackground::Light : PreviewBackground::Dark;
    if (frame == 1) {
        o.frame = PreviewFrame::View;
        SysValue v;
        if (getSysValue("VIEWCTR", v)) {
            o.viewCenter[0] = v.pt[0];
            o.viewCenter[1] = v.pt[1];
        }
        o.viewSize = sysReal("VIEWSIZE", 0);
        if (getSysValue("SCREENSIZE", v) && v.pt[0] > 0 && v.pt[1] > 0) o.viewAspect = v.pt[0] / v.pt[1];
    }
    std::string error;
    if (!writeAllowed(name, error) || !writePreview(drawing(), name, o, error)) {
        hostError("\nCannot write the preview " + name + ": " + error + "\n");
        setExitStatus(1);
        return CmdResult::Failed;
    }
    return CmdResult::Done;
}

} // namespace

void registerPreviewCommand() { registerCommand("PREVIEW", previewCommand); }

} // namespace platform
