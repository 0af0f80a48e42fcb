/*
 * tiles.h - the dialog tile helpers: key lookup in sorted key lists,
 * numbers written to and read from tiles with range checks, focus, help.
 * Plain functions on their arguments; no state.
 */
#ifndef MERAVI_DIALOGF_TILES_H
#define MERAVI_DIALOGF_TILES_H

#include "host/ads.h"

// Range modes of checkIntRange / checkRealRange and the readers.
enum { RangeMin = 1, RangeMax = 2, RangeBoth = 0 };

// Byte order of the lower-case texts (keys of at most 255 characters).
int compareKeys(const char *a, const char *b);
// Index of key in a sorted list ending with a null entry, or -1.
int findKey(const char *key, const char *const *list);

int setTileInt(ads_hdlg dialog, const char *key, short value);
// The value in the drawing's current units; RTERROR when it cannot be formatted.
int setTileReal(ads_hdlg dialog, const char *key, double value);

// 1 in range; 0 after the "Value out of range" alert.
short checkRealRange(double value, double min, double max, short mode);
short checkIntRange(short value, short min, short max, short mode);

// Read the packet's value, check it, store it and rewrite the tile; on
// failure the tile gets the focus, the result is unchanged and RTERROR
// is returned.
int readTileInt(const ads_callback_packet *cpkt, const char *key, short &result, short min,
                short max, short mode);
int readTileReal(const ads_callback_packet *cpkt, const char *key, double &result, double min,
                 double max, short mode);

// Focus to the tile and its text selected: the status of the second call.
int focusTile(ads_hdlg dialog, const char *key);
// helpFile "*": the program's own help file.  Status of ads_invoke.
int showHelp(const char *helpFile, const char *topic);

#endif
