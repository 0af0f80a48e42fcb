/*
 * run.cpp - the conversion run: from the plot file to the finished
 * drawing in two passes (limits, then drawing), with placing, zooming,
 * the undo group and the restoring of the host's state; the per-command
 * reset; and the small host routines the whole program shares.
 */
#include "driver/run.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "driver/dialogs.h"
#include "driver/run_internal.h"
#include "host/constants.h"
#include "hpgl/interp.h"
#include "hpgl/labels.h"
#include "hpgl/output.h"
#include "hpgl/pages.h"
#include "hpgl/parse.h"
#include "hpgl/plot_settings.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"
#include "printer/pcl.h"
#include "printer/printer.h"
#include "printer/state.h"

// ---- Values kept while the program is loaded ----------------------------

std::string plotFileName;
double userScale = 1.0;
std::string baseLayer;
std::string defaultStyleFont = "monotxt.shx";
const ConversionSettings settingsAtLoad = {0.0, 0.0, 1, 99, 90, 0, 2, 1, 0.025, 8, 0, 0, 0, 0, 0, 0, 0.0};
ConversionSettings settings = settingsAtLoad;

short acadVersion = 0;
double elevation = 0.0;
short userCancelled = 0;

PointSinkFn pointSink = pointDraw;
LabelSinkFn labelSink = labelDraw;
PolygonSinkFn polygonSink = polygonDraw;
TextSinkFn textSink = textDraw;

namespace {

unsigned long errorsReported = 0;   // grows with every reportError

// Files of other kinds that users hand to a plot converter, told by the
// bytes they begin with, so that a refusal can say what the file is.  The
// message is this table's, never the file's.
struct KnownFormat {
    const char *signature;
    size_t length;
    const char *refusal;
};
const KnownFormat knownFormats[] = {
    {"%PDF-", 5, "PDF is not supported"},
    {"\x89PNG\r\n\x1a\n", 8, "PNG pictures are not supported"},
    {"\xff\xd8\xff", 3, "JPEG pictures are not supported"},
    {"GIF8", 4, "GIF pictures are not supported"},
    {"II*\0", 4, "TIFF pictures are not supported"},
    {"MM\0*", 4, "TIFF pictures are not supported"},
    {"\x1f\x8b", 2, "gzip-compressed files are not supported (uncompress it first)"},
    {"PK\x03\x04", 4, "ZIP archives are not supported (unpack it first)"},
    {"AutoCAD Binary DXF", 18, "binary DXF drawings are not supported"},
    {"AC10", 4, "DWG drawings are not supported"},
    {"%!", 2, "PostScript is not supported (ghostscript prints it as PCL: gs -sDEVICE=ljet4)"},
};

// A DXF drawing in text form: its first group is 0 SECTION (after any 999
// comments).  It reads as text, but it is no page of text.
bool isTextDxf(const unsigned char *head, size_t n) {
    std::string text(reinterpret_cast<const char *>(head), n);
    size_t at = 0;
    auto line = [&]() {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string l = text.substr(at, end - at);
        at = end < text.size() ? end + 1 : end;
        size_t b = l.find_first_not_of(" \t"), e = l.find_last_not_of(" \t\r");
        return b == std::string::npos ? std::string() : l.substr(b, e - b + 1);
    };
    for (int groups = 0; groups < 8 && at < text.size(); groups++) {
        std::string code = line(), value = line();
        if (code == "999") continue;
        return code == "0" && value == "SECTION";
    }
    return false;
}

// Reads up to size bytes of the plot file's head into head (n of them;
// the file is left at its start) and gives the refusal of the known format
// they begin with, or null.
const char *signatureRefusal(unsigned char *head, size_t size, size_t &n) {
    plotInput.rewind();
    n = plotInput.read(head, size);
    plotInput.rewind();
    for (const KnownFormat &k : knownFormats)
        if (n >= k.length && std::memcmp(head, k.signature, k.length) == 0) return k.refusal;
    return nullptr;
}

// The refusal of a file of another kind that reads as text, or null.
const char *textFormatRefusal() {
    unsigned char head[512] = {0};
    size_t n;
    if (const char *refusal = signatureRefusal(head, sizeof head, n)) return refusal;
    if (isTextDxf(head, n)) return "DXF drawings are not supported as plots";
    return nullptr;
}

// The refusal of a file that is neither HPGL nor text.
const char *refusalOf() {
    unsigned char head[32] = {0};
    size_t n;
    const char *refusal = signatureRefusal(head, sizeof head, n);
    return refusal ? refusal : "Not HPGL or ASCII format";
}


}  // namespace

bool inLimitsPass() { return pointSink == pointLimits; }

void installLimitsSinks() {
    pointSink = pointLimits;
    labelSink = labelLimits;
    polygonSink = polygonLimits;
    textSink = textLimits;
}

void installDrawingSinks() {
    pointSink = pointDraw;
    labelSink = labelDraw;
    polygonSink = polygonDraw;
    textSink = textDraw;
}

void beginCommand() {
    beginPlotPages(true);   // no pages of an earlier plot
    polyClear();   // the buffer's nodes belong to the record being reset
    hpglState = hpglDefaults;
    printerState = printerDefaults;
    for (TypefaceEntry &row : typefaceTable) row.stylesMade = 0;
    getVarReal("ELEVATION", elevation);
    acadVersion = readAcadVersion();
    if (isBlank(baseLayer.c_str())) getVarString("CLAYER", baseLayer);
    char *p = static_cast<char *>(std::realloc(stmtBuf, 1024));
    if (p) {
        stmtBuf = p;
        stmtCap = 1024;
        std::memset(stmtBuf, 0, stmtCap);
    }
    parsePtr = stmtBuf;
    resetPenLayerCache();
    releaseWriterLists();
    resetPlotCommands();
}

// Zooms out to the smallest window that holds the current view and the
// plot's corners a (upper left) and b (lower right).  Without the view's
// variables nothing is decided.
short zoomToTakeIn(ads_point a, ads_point b) {
    ads_point screen, centre;
    double size;
    if (getVarPoint("SCREENSIZE", screen) != RTNORM || getVarPoint("VIEWCTR", centre) != RTNORM ||
        getVarReal("VIEWSIZE", size) != RTNORM || screen[Y] == 0.0)
        return 0;
    double h = size / 2.0;
    double w = size * (screen[X] / screen[Y]) / 2.0;
    double left = centre[X] - w, right = centre[X] + w;
    double bottom = centre[Y] - h, top = centre[Y] + h;
    if (a[X] < left || a[Y] > top || b[X] > right || b[Y] < bottom) {
        if (left < a[X]) a[X] = left;
        if (top > a[Y]) a[Y] = top;
        if (right > b[X]) b[X] = right;
        if (bottom < b[Y]) b[Y] = bottom;
        ads_printf("\nZooming to extents of plot.");
        ads_command(RTSTR, "._ZOOM", RTSTR, "W", RTPOINT, a, RTPOINT, b, RTNONE);
        return 1;
    }
    return 0;
}

short wantUndoGroup() {
    short undoCtl = 0;
    return getVarShort("UNDOCTL", undoCtl) == RTNORM && undoCtl > 2;
}

// Whether the first kilobyte of the plot file holds an ESC (the file is
// read again from its start afterwards).
static bool startsAsPrinterJob() {
    if (!plotFile) return false;
    plotFile->rewind();
    bool esc = false;
    for (int n = 0, c; n < 1024 && !esc && (c = plotFile->get()) != EOF; n++) esc = c == ESC;
    plotFile->rewind();
    return esc;
}

short runConversion() {
    HpglState &s = hpglState;
    userCancelled = 0;
    installLimitsSinks();
    s.inPolygonMode = 0;
    s.drawingScale = userScale * 1.0 / PLOTTER_UNITS_PER_INCH;

    if (!openPlotFile(plotFileName.c_str())) {
        reportError("opening file \"%s\"\n", plotFileName.c_str());
        return RTERROR;
    }

    // Tell the file's kind.  A read error closes the file: the run stops.
    if (isPclXlFile()) {
        ads_alert("PCL XL is not supported");
        closePlotFile();
        return RTNORM;
    }
    short hpgl = isHpglFile();
    if (!plotFile) return RTERROR;
    if (!hpgl) {
        ads_printf("\nNot HPGL format...");
        if (const char *refused = textFormatRefusal()) {
            ads_alert(refused);
            closePlotFile();
            return RTNORM;
        }
        short text = isTextFile();
        if (!plotFile) return RTERROR;
        if (!text) {
            ads_alert(refusalOf());
            closePlotFile();
            return RTNORM;
        }
        s.plainTextFile = 1;
        s.printerMode = 1;
        ads_point start;   // the page's first position, in the drawing
        ads_point_set(printerState.cursor, start);
        toDrawing(start);
        widenExtents(start);
        // A printer file is told by its escape sequences: no PCL job is
        // without them in its first kilobyte.
        ads_printf(startsAsPrinterJob() ? "PCL printer file..." : "plain ASCII text...");
    }

    resbuf echo;
    bool haveEcho = ads_getvar("CMDECHO", &echo) == RTNORM;
    resbuf quiet;
    quiet.rbnext = nullptr;
    quiet.restype = RTSHORT;
    quiet.resval.rint = 0;
    ads_setvar("CMDECHO", &quiet);
    auto restoreEcho = [&]() {
        if (haveEcho) ads_setvar("CMDECHO", &echo);
    };

    std::string savedColor;
    bool haveColor = getVarString("CECOLOR", savedColor) == RTNORM;
    createTextStyle(s.textStyle, "MONOTXT.SHX", 0.75, 0.0);
    std::snprintf(typefaceTable[0].plainFont, sizeof typefaceTable[0].plainFont, "%s",
                  defaultStyleFont.c_str());

    ads_printf("\nFinding plot limits, press <Ctrl><Break> to bypass...");
    runPass();
    flushPendingPolygon();   // the end of the file
    if (!plotFile) {   // an error has ended the run
        restoreEcho();
        releaseWriterLists();
        return RTERROR;
    }

    // The default, shown and taken by Enter: the last insertion point of
    // the session, 0,0 at first.
    static ads_point lastInsertion = {0.0, 0.0, 0.0};
    char dx[64] = "0", dy[64] = "0";
    if (ads_rtos(lastInsertion[X], -1, -1, dx) != RTNORM) std::snprintf(dx, sizeof dx, "%g", lastInsertion[X]);
    if (ads_rtos(lastInsertion[Y], -1, -1, dy) != RTNORM) std::snprintf(dy, sizeof dy, "%g", lastInsertion[Y]);
    std::string pointPrompt = std::string("Insertion point <") + dx + "," + dy + ">: ";
    ads_point where = {0.0, 0.0, 0.0};
    int answer = acadVersion >= 12 ? dragInsertionPoint(pointPrompt.c_str(), where)
                                   : ads_getpoint(nullptr, pointPrompt.c_str(), where);
    if (answer == RTNONE) {
        std::memcpy(where, lastInsertion, sizeof(ads_point));
        answer = RTNORM;
    }
    if (answer == RTNORM) std::memcpy(lastInsertion, where, sizeof(ads_point));
    if (answer == RTCAN || answer == RTERROR) {
        closePlotFile();
        restoreEcho();
        return RTNORM;
    }
    if (answer == RTNORM) std::memcpy(s.insertionPoint, where, sizeof(ads_point));
    s.havePosition = 0;

    // A file that ends in the other language (PCL after ESC%0A, HP-GL/2
    // after ESC%0B) is measured and drawn from its start's mode again.
    s.printerMode = s.plainTextFile;
    measurePlot(s.plotHeight, s.plotWidth);
    ads_point a = {s.insertionPoint[X], s.insertionPoint[Y], s.insertionPoint[Z]};
    ads_point b = {s.insertionPoint[X] + s.plotWidth, s.insertionPoint[Y] - s.plotHeight,
                   s.insertionPoint[Z]};
    zoomToTakeIn(a, b);

    ads_printf("\nCreating Drawing...");
    bool undoGroup = wantUndoGroup();
    if (undoGroup) ads_command(RTSTR, ".UNDO", RTSTR, "G", RTNONE);
    std::srand((unsigned)std::time(nullptr));

    installDrawingSinks();
    printerState = printerDefaults;
    resetForPass();   // the drawing pass starts where the limits pass did
    resetPlotCommands();
    unsigned long errorsBefore = errorsReported;
    runPass();
    flushPendingPolygon();   // the end of the file
    installDrawingSinks();   // a plot page left out drew with the limits sinks
    finishRasterPass();
    closePlotFile();
    releaseWriterLists();

    if (haveColor) ads_command(RTSTR, ".COLOR", RTSTR, savedColor.c_str(), RTNONE);
    ads_command(RTSTR, ".LAYER", RTSTR, "S", RTSTR, baseLayer.c_str(), RTSTR, "", RTNONE);
    if (undoGroup) ads_command(RTSTR, ".UNDO", RTSTR, "E", RTNONE);
    restoreEcho();
    if (userCancelled == 0 && errorsReported == errorsBefore) {
        clearProgressLine();
        ads_printf("Done!");
    }
    return 1;
}

short reportError(const char *format, ...) {
    char message[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    ads_printf("ERROR: %s\n", message);
    return countError();
}

short countError() {
    ++errorsReported;
    closePlotFile();
    ads_command(RTNONE);
    return (short)ads_retnil();
}

void clearProgressLine() { ads_printf("\r%55s\r", ""); }

short createTextStyle(const char *styleName, const char *fontFile, double widthFactor,
                      double obliqueAngle) {
    if (tableHasSymbol("STYLE", styleName)) return 0;
    char path[4096] = "";
    if (ads_findfile(fontFile, path) != RTNORM) {
        ads_printf("\nWarning, file %s not found", fontFile);
        return 0;
    }
    int status = ads_command(RTSTR, "._STYLE", RTSTR, styleName, RTSTR, path, RTREAL, 0.0, RTREAL,
                             widthFactor, RTREAL, obliqueAngle, RTSTR, "N", RTSTR, "N", RTSTR, "N",
                             RTNONE);
    ads_command(RTNONE);
    return status == RTNORM ? 1 : 0;
}

void measurePlot(double &height, double &width) {
    const HpglState &s = hpglState;
    const bool printer = s.plainTextFile == 1;
    const double *lowest = printer ? s.printExtMin : s.extMin;
    const double *highest = printer ? s.printExtMax : s.extMax;
    ads_point low = {lowest[X], lowest[Y], 0.0};
    ads_point high = {highest[X], highest[Y], 0.0};
    if (low[X] >= 1e37) low[X] = 0.0;
    if (low[Y] >= 1e37) low[Y] = 0.0;
    if (high[X] <= -1e37) high[X] = 0.0;
    if (high[Y] <= -1e37) high[Y] = 0.0;
    // A plot's extents are paper-frame points (only the scale enters), a
    // printer file's are drawing units already.
    if (printer || s.drawingScale == 0.0) {
        height = high[Y] - low[Y];
        width = high[X] - low[X];
        return;
    }
    double w = high[X] - low[X], h = high[Y] - low[Y];
    plotPagesSize(w, h);
    height = h * s.drawingScale;
    width = w * s.drawingScale;
}

short readAcadVersion() {
    resbuf rb;
    if (ads_getvar("ACADVER", &rb) != RTNORM) return 0;
    if (rb.restype != RTSTR || !rb.resval.rstring) return 0;
    std::string value = rb.resval.rstring;
    std::free(rb.resval.rstring);
    size_t one = value.find('1');
    if (one == std::string::npos) return 0;
    std::string two = value.substr(one, 2);
    return (short)std::atoi(two.c_str());
}

short tableHasSymbol(const char *table, const char *name) {
    if (!table || !name) return 0;
    resbuf *list = ads_tblsearch(table, name, 0);
    if (!list) return 0;
    ads_relrb(list);
    return 1;
}

// A system variable's value that is not text (a text value is freed and
// refused with RTERROR).
static int getVarNumber(const char *name, resbuf &rb) {
    int status = ads_getvar(name, &rb);
    if (status != RTNORM) return status;
    if (rb.restype == RTSTR) {
        std::free(rb.resval.rstring);
        return RTERROR;
    }
    return status;
}

int getVarShort(const char *name, short &out) {
    resbuf rb;
    int status = getVarNumber(name, rb);
    if (status != RTNORM) return status;
    out = rb.resval.rint;
    return status;
}

int getVarReal(const char *name, double &out) {
    resbuf rb;
    int status = getVarNumber(name, rb);
    if (status != RTNORM) return status;
    out = rb.restype == RTSHORT ? rb.resval.rint : rb.resval.rreal;
    return status;
}

int getVarPoint(const char *name, ads_point out) {
    resbuf rb;
    int status = getVarNumber(name, rb);
    if (status != RTNORM) return status;
    out[X] = rb.resval.rpoint[X];
    out[Y] = rb.resval.rpoint[Y];
    out[Z] = rb.restype == RTPOINT ? 0.0 : rb.resval.rpoint[Z];
    return status;
}

int getVarString(const char *name, std::string &out) {
    resbuf rb;
    int status = ads_getvar(name, &rb);
    if (status != RTNORM) return status;
    if (rb.restype != RTSTR) return RTERROR;
    out = rb.resval.rstring ? rb.resval.rstring : "";
    std::free(rb.resval.rstring);
    return status;
}
