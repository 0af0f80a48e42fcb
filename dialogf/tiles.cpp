/*
 * tiles.cpp - the dialog tile helpers (see tiles.h), the pieces the
 * callbacks of the main and settings dialogs are built from.
 */
#include "dialogf/tiles.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogf/convert.h"

// Moves numbers between dialog tiles and variables, finds tile keys in sorted lists and opens the
// help. A reader parses the packet's text, passes it through the range check, and then either
// stores the number and writes it back to the tile or moves the focus there. Key lookup rests on
// one comparison that ignores case and takes null as empty text. Nothing is kept between calls.
int compareKeys(const char *a, const char *b) {
    char la[256], lb[256];
    std::snprintf(la, sizeof la, "%s", a ? a : "");
    std::snprintf(lb, sizeof lb, "%s", b ? b : "");
    for (char *p = la; *p; ++p)
        *p = char(std::tolower((unsigned char)*p));
    for (char *p = lb; *p; ++p)
        *p = char(std::tolower((unsigned char)*p));
    return std::strcmp(la, lb);
}

// Binary search, so the list must stand in compareKeys order: there an underscore sorts before the
// letters, as these are lowered. With eight entries and the last one sought, mid goes 3, 5, 6, 7.
int findKey(const char *key, const char *const *list) {
    int n = 0;
    while (list[n])
        ++n;
    int lo = 0, hi = n - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = compareKeys(key, list[mid]);
        if (c < 0)
            hi = mid - 1;
        else if (c > 0)
            lo = mid + 1;
        else
            return mid;
    }
    return -1;
}

int setTileInt(ads_hdlg dialog, const char *key, short value) {
    char text[256];
    std::snprintf(text, sizeof text, "%d", value);
    return ads_set_tile(dialog, key, text);
}

int setTileReal(ads_hdlg dialog, const char *key, double value) {
    char text[256];
    if (ads_rtos(value, -1, -1, text) != RTNORM)
        return RTERROR;
    return ads_set_tile(dialog, key, text);
}

short checkRealRange(double value, double min, double max, short mode) {
    // Both bounds are inclusive, and a mode other than RangeMin or RangeMax tests both. A NaN
    // fails every comparison and is refused.
    bool ok = mode == RangeMin ? value >= min
              : mode == RangeMax ? value <= max
                                 : (value >= min && value <= max);
    if (ok)
        return 1;
    char text[256];
    if (mode == RangeMin)
        std::snprintf(text, sizeof text, "Value out of range\n\nMinimum: %g", min);
    else if (mode == RangeMax)
        std::snprintf(text, sizeof text, "Value out of range\n\nMaximum: %g", max);
    else
        std::snprintf(text, sizeof text, "Value out of range\n\nMinimum: %g, Maximum: %g", min, max);
    ads_alert(text);
    return 0;
}

// Every short is exact as a double, and %g writes it as %d would.
short checkIntRange(short value, short min, short max, short mode) {
    return checkRealRange(value, min, max, mode);
}

namespace {

// The text read as a decimal integer as atoi reads it, but a number beyond
// 16 bits sticks at the nearest 16-bit value instead of wrapping round
// (65537 must not pass for 1).
short readShort(const char *text) {
    errno = 0;
    long n = std::strtol(text ? text : "", nullptr, 10);
    if (n > SHRT_MAX)
        return SHRT_MAX;
    if (n < SHRT_MIN)
        return SHRT_MIN;
    return short(n);
}

} // namespace

int readTileInt(const ads_callback_packet *cpkt, const char *key, short &result, short min,
                short max, short mode) {
    // Typing 70000 gives 32767 here, which a maximum of 99 refuses, but which RangeMin alone lets
    // through and writes back to the tile.
    short n = readShort(cpkt->value);
    if (checkIntRange(n, min, max, mode)) {
        // Stored before the tile is rewritten, so the status returned from here on tells only of
        // the tile.
        result = n;
        return setTileInt(cpkt->dialog, key, n);
    }
    focusTile(cpkt->dialog, key);
    return RTERROR;
}

int readTileReal(const ads_callback_packet *cpkt, const char *key, double &result, double min,
                 double max, short mode) {
    ads_real d;
    // Text that is no number skips the range check, so the user sees no alert, only the focus
    // returning to the tile.
    if (ads_distof(cpkt->value, -1, &d) == RTNORM && checkRealRange(d, min, max, mode)) {
        result = d;
        return setTileReal(cpkt->dialog, key, d);
    }
    focusTile(cpkt->dialog, key);
    return RTERROR;
}

int focusTile(ads_hdlg dialog, const char *key) {
    ads_mode_tile(dialog, key, MODE_SETFOCUS);
    return ads_mode_tile(dialog, key, MODE_SETSEL);
}

int showHelp(const char *helpFile, const char *topic) {
    (void)helpFile;   // always "*": the program's own help file
    const char *app = ads_apppath();
    // The extension is left out of the parts, so .HLP takes its place.
    std::string file = pathPart(app ? app : "", 1 | 2 | 4) + ".HLP";
    struct resbuf *args = ads_buildlist(RTSTR, "acad_helpdlg", RTSTR, file.c_str(), RTSTR,
                                        topic ? topic : "", RTNONE);
    if (!args)
        return RTERROR;
    // Starts as null so that the release below runs only when the call handed back a list.
    struct resbuf *result = nullptr;
    int status = ads_invoke(args, &result);
    // The argument list is ours to free whether or not the call succeeded.
    ads_relrb(args);
    if (result)
        ads_relrb(result);
    return status;
}
