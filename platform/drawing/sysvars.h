/*
 * sysvars.h - the host's system variables: the table, typed access, and
 * reading a value typed as text (the command line's --set, a script's
 * "> set").
 *
 * The public face is session.h (getSysVar, setSysVar, sysReal ...) and
 * ads_getvar / ads_setvar; this header adds what the rest of the stand-in
 * needs: resetting the table for a new session, text parsing, and the hook
 * through which the undo log learns of a change.
 */
#ifndef MERAVI_PLATFORM_SYSVARS_H
#define MERAVI_PLATFORM_SYSVARS_H

#include <string>
#include <vector>

namespace platform {

// A variable's value, typed as the host keeps it.
struct SysValue {
    short type = 0;          // RTSHORT, RTREAL, RTSTR, RTPOINT, RT3DPOINT, RTLONG
    long i = 0;              // RTSHORT, RTLONG
    double r = 0;            // RTREAL
    double pt[3] = {0, 0, 0};
    std::string s;           // RTSTR
};

// Every variable back at its default (a new session).
void resetSysVars();

// True when the table knows the name (case-insensitive).
bool sysVarExists(const std::string &name);

// Reads text typed for the variable ("1", "0.5", "2,3", "BYLAYER") and
// sets it, bypassing the read-only mark (the session owner may set any
// variable).  False with a message in error when the text does not fit.
bool setSysVarText(const std::string &name, const std::string &text, std::string &error);

// Typed access without resbufs.  false when the name is unknown.
bool getSysValue(const std::string &name, SysValue &out);
// force: also read-only variables (host-internal changes such as ZOOM).
// False with error when the value is refused.
bool setSysValue(const std::string &name, const SysValue &value, bool force, std::string *error = nullptr);

// Convenience setters used by host commands.
void setSysPoint(const std::string &name, double x, double y, double z = 0);
void setSysRealValue(const std::string &name, double v);
void setSysShortValue(const std::string &name, int v);
void setSysStringValue(const std::string &name, const std::string &v);

// The undo log's hook: called with the old value before a variable changes.
typedef void (*SysVarChangeHook)(const std::string &name, const SysValue &oldValue);
void setSysVarChangeHook(SysVarChangeHook hook);

// A colour as typed or kept in CECOLOR: "BYLAYER" 256, "BYBLOCK" 0, a
// number 1..255 (anything after it, as in "1 (red)", is ignored) or one of
// the seven standard names.  -1 when the text is no colour.
int parseColorText(const std::string &text);
// CECOLOR's text for a colour number: "BYLAYER", "BYBLOCK" or the number.
std::string colorText(int color);

// Names of all variables (for listings and tests).
std::vector<std::string> sysVarNames();

} // namespace platform

#endif
