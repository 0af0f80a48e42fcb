/*
 * maindialog.cpp - the main dialog of MERAVI: the plot file's name, the
 * scale, the two settings dialogs and help.  Accepting starts the
 * conversion run.
 *
 * The dialog lives in the program's DCL file, named after the program's
 * own file (drive, directory and name in capitals; the host adds the
 * extension), loaded anew for every command.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dialogf/convert.h"
#include "dialogf/tiles.h"
#include "driver/dialogs.h"
#include "driver/run.h"

std::string helpTopic = "OVERVIEW";
int mainDclId = -1;

namespace {

// Sorted as compareKeys orders them; the callback switches on the index.
const char *const kMainKeys[] = {
    "accept", "cancel", "filebutton", "filename", "help", "hpgl_settings", "pcl_settings",
    "scale", nullptr,
};
enum { kAccept, kCancel, kFileButton, kFileName, kHelp, kHpglSettings, kPclSettings, kScale };

void showError(ads_hdlg dialog, const char *message, const char *tile) {
    ads_set_tile(dialog, "error", message);
    focusTile(dialog, tile);
}

} // namespace

// A number typed into a dialog is read in the drawing's current units, so
// that the text the dialog itself wrote there (1'-0" in architectural
// units) reads back as the same value; other text is read as a plain
// decimal number ("12abc" is 12), 0 when there is none.
double readTileNumber(const char *text) {
    ads_real v;
    if (text && ads_distof(text, -1, &v) == RTNORM)
        return v;
    double d = text ? std::strtod(text, nullptr) : 0.0;
    return std::isfinite(d) ? d : 0.0;
}

void setHelpTopic(const char *key) {
    helpTopic.assign(key ? key : "");
    if (helpTopic.size() > 254)
        helpTopic.resize(254);
}

int actingTileKey(ads_callback_packet *cpkt, const char *const *keys) {
    ads_set_tile(cpkt->dialog, "error", "");
    char key[256] = "";
    ads_get_attr_string(cpkt->tile, "key", key, sizeof key);
    if (compareKeys(key, "accept") != 0 && compareKeys(key, "cancel") != 0 &&
        compareKeys(key, "help") != 0)
        setHelpTopic(key);
    return findKey(key, keys);
}

void mainDialogCallback(ads_callback_packet *cpkt) {
    ads_hdlg dialog = cpkt->dialog;
    int index = actingTileKey(cpkt, kMainKeys);
    switch (index) {
    case kAccept:
        if (!fileExists(plotFileName.c_str()))
            showError(dialog, "Invalid or nonexistant filename", "filename");
        else if (!(userScale > 0))
            showError(dialog, "Scale must be greater than 0.0", "scale");
        else
            ads_done_dialog(dialog, 1);
        break;
    case kCancel:
        ads_done_dialog(dialog, 0);
        break;
    case kFileButton: {
        struct resbuf result;
        result.rbnext = nullptr;
        result.restype = RTSTR;
        result.resval.rstring = nullptr;
        if (ads_getfiled("Plot / Print / ASCII File", plotFileName.c_str(), "p??", 4, &result) ==
                RTNORM &&
            result.restype == RTSTR && result.resval.rstring) {
            plotFileName = result.resval.rstring;
            ads_set_tile(dialog, "filename", plotFileName.c_str());
        }
        if (result.restype == RTSTR)
            std::free(result.resval.rstring);
        break;
    }
    case kFileName:
        if (cpkt->value && fileExists(cpkt->value))
            plotFileName = cpkt->value;
        else
            showError(dialog, "Invalid or nonexistant file", "filename");
        break;
    case kHelp:
        if (showHelp("*", helpTopic.c_str()) != RTNORM) {
            ads_set_tile(dialog, "error", "Help not available");
            helpTopic = "OVERVIEW";
        }
        break;
    case kHpglSettings:
        hpglSettingsDialog();
        break;
    case kPclSettings:
        pclSettingsDialog();
        break;
    case kScale:
        userScale = readTileNumber(cpkt->value);
        if (!(userScale > 0))
            showError(dialog, "Scale must be greater than 0.0", "scale");
        else
            setTileReal(dialog, "scale", userScale);
        break;
    default:
        break;
    }
}

short mainDialog() {
    const char *app = ads_apppath();
    std::string dcl = pathPart(app ? app : "", 1 | 2 | 4);
    int id = -1;
    ads_load_dialog(dcl.c_str(), &id);
    if (id < 0) {
        ads_printf("\nUnable to load dcl file %s", dcl.c_str());
        return 0;
    }
    ads_hdlg dialog = nullptr;
    if (ads_new_dialog("meravi", id, mainDialogCallback, &dialog) != RTNORM) {
        ads_printf("\nUnable to create dialog");
        ads_unload_dialog(id);
        return 0;
    }
    ads_set_tile(dialog, "filename", plotFileName.c_str());
    setTileReal(dialog, "scale", userScale);
    ads_set_tile(dialog, "error", "");
    helpTopic = "OVERVIEW";
    int status = 0;
    mainDclId = id;
    ads_start_dialog(dialog, &status);
    mainDclId = -1;
    ads_unload_dialog(id);
    if (status != 0)
        return runConversion();
    return RTNORM;
}
