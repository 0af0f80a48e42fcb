/*
 * dialogs.h - the main dialog, the settings dialogs and the insertion
 * point drag.
 */
#ifndef MERAVI_DRIVER_DIALOGS_H
#define MERAVI_DRIVER_DIALOGS_H

#include <string>

#include "host/ads.h"

extern std::string helpTopic;

short mainDialog();
short hpglSettingsDialog();
short pclSettingsDialog();
short dragInsertionPoint(const char *prompt, ads_point result);

#endif
