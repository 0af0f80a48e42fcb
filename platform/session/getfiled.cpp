/*
 * getfiled.cpp - ads_getfiled, the host's file dialog, answered from the
 * user's input: the next plain token is the chosen file name; an empty
 * answer takes the default name (cancels when there is none); Esc
 * (> cancel) or the end of the input cancels.  The answer is an RTSTR
 * that the caller frees.
 */
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/ads.h"
#include "platform/session/input.h"
#include "platform/session/session.h"

using namespace platform;

extern "C" int ads_getfiled(const char *title, const char *defaultName, const char *extension,
                            int flags, struct resbuf *result) {
    (void)extension;
    (void)flags;
    if (!result)
        return RTERROR;
    if (!batchSession())
        hostOut(std::string("\n") + (title ? title : "File") + " (file name, or > cancel): ");
    const InputItem &next = peekInput();
    std::string chosen;
    switch (next.kind) {
    case InputKind::Text:
        chosen = takeInput().text;
        break;
    case InputKind::Enter:
        takeInput();
        if (!defaultName || !*defaultName)
            return RTCAN;
        chosen = defaultName;
        break;
    case InputKind::Cancel:
        takeInput();
        return RTCAN;
    default:
        // Nothing that answers a file dialog: the user closed it.
        return RTCAN;
    }
    char *s = static_cast<char *>(std::malloc(chosen.size() + 1));
    if (!s)
        return RTERROR;
    std::memcpy(s, chosen.c_str(), chosen.size() + 1);
    result->restype = RTSTR;
    result->resval.rstring = s;
    if (batchSession() && commandEcho())
        hostOut(std::string("\n") + (title ? title : "File") + ": " + chosen);
    return RTNORM;
}
