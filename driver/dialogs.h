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

// The dialogs' default callbacks.
void mainDialogCallback(ads_callback_packet *cpkt);
void hpglSettingsCallback(ads_callback_packet *cpkt);
void pclSettingsCallback(ads_callback_packet *cpkt);

// Shared by the dialogs' callbacks: a number typed into a tile (current
// units, else a plain decimal number, else 0; never infinite or NaN), and
// the help topic taken from a tile key (at most 254 characters).
double readTileNumber(const char *text);
void setHelpTopic(const char *key);
// The common start of every dialog callback: clears the "error" tile,
// finds the acting tile's key in the dialog's sorted key list and, unless
// the tile is accept, cancel or help, makes the key the help topic.
// Returns the key's index in the list, or -1.
int actingTileKey(ads_callback_packet *cpkt, const char *const *keys);

// The DCL file id of the main dialog on screen (-1 when none); the
// settings dialogs are made from the same loaded file.
extern int mainDclId;

// Pieces of the drag.  Points in the current UCS, sizes in drawing units.
void drawPlotOutline(ads_point corner, double height, double width, short colour,
                     double halfSize);
void drawApertureBox(const ads_point point, double halfSize, short colour);
// Cuts text in place at commas; 1 when it holds x,y[,z] in current units.
short parseTypedPoint(char *text, ads_point result);
void applyRunningSnaps(ads_point result, const ads_point picked);

#endif
