/*
 * run_internal.h - the two decisions of the conversion run that depend
 * on the host's view and undo settings, for tests.
 */
#ifndef MERAVI_DRIVER_RUN_INTERNAL_H
#define MERAVI_DRIVER_RUN_INTERNAL_H

#include "host/ads.h"

// Zooms out to the smallest window that holds the current view and the
// plot's corners a (upper left) and b (lower right), when the plot sticks
// out of the view.  1 when it zoomed.  Nothing is decided (0) when the
// view's variables cannot be read.
short zoomToTakeIn(ads_point a, ads_point b);

// 1 when UNDOCTL can be read and is above 2: the drawing pass is then one
// undo group.
short wantUndoGroup();

#endif
