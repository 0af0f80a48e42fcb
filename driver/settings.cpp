/*
 * settings.cpp - the HPGL and PCL settings dialogs, opened from the main
 * dialog.  Each tile's action stores its value at once, so OK and Cancel
 * differ only in the status they return; the settings last while the
 * program is loaded.
 */
#include <climits>
#include <cstdlib>
#include <string>

#include "dialogf/tiles.h"
#include "driver/dialogs.h"
#include "driver/run.h"

namespace {

// The callback switches on the index that actingTileKey finds in this table, so the strings and
// the enum below must keep the same order: "jiggle" stands at index 4 and kHJiggle is 4. A key
// added to one must go into the other at the same place; the closing null has no enumerator.
const char *const kHpglKeys[] = {"accept", "cancel", "help", "hpgl_linetype_names", "jiggle", "join_lines", "slop",
                                 "solid_fills", "user_units", nullptr};
enum { kHAccept, kHCancel, kHHelp, kHLinetypeNames, kHJiggle, kHJoinLines, kHSlop, kHSolidFills, kHUserUnits };

// Paired by position with the enum that follows, as the HPGL table is: "trace_auto" is entry 12
// and kPTraceAuto is 12. A key out of step would store its value in another tile's setting.
const char *const kPclKeys[] = {
    "accept", "cancel", "default_style", "ending_page", "help", "line_width", "page_horiz",
    "page_vert", "raster_mode", "replace_styles", "solid_threshold", "starting_page",
    "trace_auto", "trace_centreline", "trace_despeckle", "trace_off", "trace_outline", "trace_width",
    "trans_color", nullptr,
};
enum {
    kPAccept, kPCancel, kPDefaultStyle, kPEndingPage, kPHelp, kPLineWidth, kPPageHoriz,
    kPPageVert, kPRasterMode, kPReplaceStyles, kPSolidThreshold, kPStartingPage,
    kPTraceAuto, kPTraceCentreline, kPTraceDespeckle, kPTraceOff, kPTraceOutline, kPTraceWidth, kPTransColor
};

// The radio buttons of raster tracing, by settings.traceMode.
const char *const kTraceKeys[] = {"trace_off", "trace_outline", "trace_centreline", "trace_auto"};

// An integer toggle value, held to 16 bits without wrapping round.
short readFlag(const char *text) {
    // A null text reads as 0. Without the clamp a large value could wrap to a false 0: 65536 cast
    // straight to short gives 0, while here it becomes 32767 and still counts as set.
    long n = std::strtol(text ? text : "", nullptr, 10);
    return short(n > SHRT_MAX ? SHRT_MAX : n < SHRT_MIN ? SHRT_MIN : n);
}

// Asks for the topic that runSettingsDialog left in helpTopic. After a failure the topic falls
// back to OVERVIEW, so the next press of Help in the same dialog asks for that instead.
void showHelpOrError(ads_hdlg dialog) {
    if (showHelp("*", helpTopic.c_str()) != RTNORM) {
        ads_set_tile(dialog, "error", "Help not available");
        helpTopic = "OVERVIEW";
    }
}

// Reads a roughness value: 0 or more, else the message and the focus.
void readRoughness(ads_callback_packet *cpkt, const char *key, double &setting,
                   const char *message) {
    double v = readTileNumber(cpkt->value);
    // A negative number leaves the setting at its last accepted value; the user is sent back to
    // the tile to correct it.
    if (v < 0) {
        ads_set_tile(cpkt->dialog, "error", message);
        focusTile(cpkt->dialog, key);
        return;
    }
    setting = v;
    // The stored number is written back, so the tile shows what was understood and not the raw
    // typing.
    setTileReal(cpkt->dialog, key, v);
}

// Shared by both dialogs: loads the tiles, then hands control to the callback until it closes the
// dialog. Gives 1 after OK, and 0 after Cancel or when the dialog cannot be created.
short runSettingsDialog(const char *name, CLIENTFUNC callback, void (*fill)(ads_hdlg),
                        const char *topic) {
    ads_hdlg dialog = nullptr;
    if (ads_new_dialog(name, mainDclId, callback, &dialog) != RTNORM) {
        ads_printf("\nUnable to create dialog");
        return 0;
    }
    // Tiles and help topic are set before ads_start_dialog, which does not return until the dialog
    // has ended.
    fill(dialog);
    ads_set_tile(dialog, "error", "");
    helpTopic = topic;
    int status = 0;
    // The status is the number the callback passed to ads_done_dialog: 1 for accept, 0 for cancel.
    ads_start_dialog(dialog, &status);
    return status != 0 ? 1 : 0;
}

void fillHpgl(ads_hdlg dialog) {
    setTileReal(dialog, "slop", settings.slop);
    setTileReal(dialog, "jiggle", settings.jiggle);
    ads_set_tile(dialog, "user_units", settings.userUnits ? "1" : "0");
    setTileInt(dialog, "solid_fills", settings.solidFills);
    setTileInt(dialog, "join_lines", settings.joinLines);
    setTileInt(dialog, "hpgl_linetype_names", settings.hpglLinetypeNames);
}

void fillPcl(ads_hdlg dialog) {
    ads_set_tile(dialog, "default_style", defaultStyleFont.c_str());
    setTileInt(dialog, "starting_page", settings.startingPage);
    setTileInt(dialog, "ending_page", settings.endingPage);
    setTileInt(dialog, "solid_threshold", settings.solidThreshold);
    // The two radio buttons mirror one setting: pageVert 0 sets page_horiz to "1" and page_vert to
    // "0".
    ads_set_tile(dialog, "page_horiz", settings.pageVert == 0 ? "1" : "0");
    setTileInt(dialog, "page_vert", settings.pageVert);
    // A toggle for a setting that counts from 1: mode 2 shows as on, mode 1 as off. The callback
    // turns it back the same way.
    ads_set_tile(dialog, "raster_mode", settings.rasterMode == 2 ? "1" : "0");
    setTileInt(dialog, "replace_styles", settings.replaceStyles);
    setTileReal(dialog, "line_width", settings.lineWidth);
    setTileInt(dialog, "trans_color", settings.transColor);
    // With traceMode 2 only trace_centreline gets "1"; the other three are switched off
    // explicitly.
    for (int mode = 0; mode < 4; ++mode)
        ads_set_tile(dialog, kTraceKeys[mode], settings.traceMode == mode ? "1" : "0");
    setTileInt(dialog, "trace_despeckle", settings.traceDespeckle);
    setTileReal(dialog, "trace_width", settings.traceWidth);
}

} // namespace

void hpglSettingsCallback(ads_callback_packet *cpkt) {
    ads_hdlg dialog = cpkt->dialog;
    int index = actingTileKey(cpkt, kHpglKeys);
    switch (index) {
    case kHAccept: ads_done_dialog(dialog, 1); break;
    case kHCancel: ads_done_dialog(dialog, 0); break;
    case kHHelp: showHelpOrError(dialog); break;
    case kHJiggle:
        readRoughness(cpkt, "jiggle", settings.jiggle, "Jiggle must be greater than 0.0");
        break;
    case kHSlop:
        readRoughness(cpkt, "slop", settings.slop, "Slop must be greater than 0.0");
        break;
    // The toggles are reduced to 0 or 1, whatever non-zero number the tile reports.
    case kHUserUnits: settings.userUnits = readFlag(cpkt->value) != 0 ? 1 : 0; break;
    case kHSolidFills: settings.solidFills = readFlag(cpkt->value) != 0 ? 1 : 0; break;
    case kHJoinLines: settings.joinLines = readFlag(cpkt->value) != 0 ? 1 : 0; break;
    case kHLinetypeNames: settings.hpglLinetypeNames = readFlag(cpkt->value) != 0 ? 1 : 0; break;
    default: break;
    }
}

void pclSettingsCallback(ads_callback_packet *cpkt) {
    ads_hdlg dialog = cpkt->dialog;
    int index = actingTileKey(cpkt, kPclKeys);
    switch (index) {
    case kPAccept: ads_done_dialog(dialog, 1); break;
    case kPCancel: ads_done_dialog(dialog, 0); break;
    case kPHelp: showHelpOrError(dialog); break;
    case kPDefaultStyle: {
        // Only a font file the host can find is taken; anything else is
        // passed over without a word.
        static char found[4096];
        // The path in found serves only the test; the name is kept as typed, and runConversion
        // copies it into typeface row 0 at its next run.
        if (cpkt->value && ads_findfile(cpkt->value, found) == RTNORM)
            defaultStyleFont = cpkt->value;
        break;
    }
    case kPStartingPage:
        readTileInt(cpkt, "starting_page", settings.startingPage, 1, 99, RangeBoth);
        break;
    case kPEndingPage:
        readTileInt(cpkt, "ending_page", settings.endingPage, 1, 99, RangeBoth);
        break;
    case kPSolidThreshold:
        readTileInt(cpkt, "solid_threshold", settings.solidThreshold, 0, 100, RangeBoth);
        break;
    // For the radio buttons the acting key alone decides, so the tile's value is not read.
    case kPPageHoriz: settings.pageVert = 0; break;
    case kPPageVert: settings.pageVert = 1; break;
    case kPRasterMode: settings.rasterMode = readFlag(cpkt->value) != 0 ? 2 : 1; break;
    // Unlike the other toggles, this one keeps the number itself, clamped to 16 bits.
    case kPReplaceStyles: settings.replaceStyles = readFlag(cpkt->value); break;
    case kPLineWidth:
        readTileReal(cpkt, "line_width", settings.lineWidth, 0.0001, 1.0, RangeBoth);
        break;
    case kPTransColor:
        readTileInt(cpkt, "trans_color", settings.transColor, 1, 256, RangeBoth);
        break;
    // These numbers are also indexes into kTraceKeys, by which fillPcl picks the button to light;
    // a new mode needs its place in both.
    case kPTraceOff: settings.traceMode = 0; break;
    case kPTraceOutline: settings.traceMode = 1; break;
    case kPTraceCentreline: settings.traceMode = 2; break;
    case kPTraceAuto: settings.traceMode = 3; break;
    case kPTraceDespeckle:
        readTileInt(cpkt, "trace_despeckle", settings.traceDespeckle, 0, 10000, RangeBoth);
        break;
    case kPTraceWidth:
        // Zero is allowed here, unlike for line_width, because it selects the default stroke
        // width.
        readTileReal(cpkt, "trace_width", settings.traceWidth, 0.0, 1000.0, RangeBoth);
        break;
    default: break;
    }
}

short hpglSettingsDialog() {
    return runSettingsDialog("hpgl", hpglSettingsCallback, fillHpgl, "HPGL_SETTINGS");
}

short pclSettingsDialog() {
    return runSettingsDialog("pcl", pclSettingsCallback, fillPcl, "PCL_SETTINGS");
}
