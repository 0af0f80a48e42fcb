/*
 * STUB - placeholder definitions so that the tree links while the real
 * implementation is being written.  The owner deletes this file.
 */
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "driver/dialogs.h"
std::string helpTopic;

short mainDialog() { return 0; }
short hpglSettingsDialog() { return 0; }
short pclSettingsDialog() { return 0; }
short dragInsertionPoint(const char *prompt, ads_point result) { return 0; }
