/*
 * request_loop.h - the functions a program registered (ads_defun / ads_regfunc)
 * and how the Command: prompt reaches them.
 */
#ifndef MERAVI_PLATFORM_LINK_H
#define MERAVI_PLATFORM_LINK_H

#include <string>
#include <vector>

namespace platform {

// Forgets every registered function (a new session).
void resetLink();
// Whether "C:" + word is registered with a handler.
bool hasRegisteredCommand(const std::string &word);
// The commands the program registered ("MERAVI" for "C:MERAVI"), in their order.
std::vector<std::string> registeredCommandNames();
// Runs the function registered as "C:" + word, if any.  True when one was
// found (and run).
bool runRegisteredCommand(const std::string &word);
// A Ctrl+C at the keyboard since the last call (interactive sessions).
bool takeInterrupt();
// The program's own file path for ads_apppath.
void setAppPath(const std::string &path);

} // namespace platform

#endif
