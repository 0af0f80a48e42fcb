/*
 * reader.cpp - the printer reader: cuts printer input into escape
 * sequences and text runs, executes the sequences group by group, and
 * hands the text runs to the layout (text.cpp).
 *
 * It is entered by the HPGL pass loop in two ways: at the top of every
 * pass of a printer file (line mode: text runs end with their line), and
 * when an HPGL statement begins with ESC (escape mode: one sequence, or
 * everything up to ESC%#B once ESC%#A has switched the file to PCL).
 * In both modes a sequence runs from its ESC up to and including its
 * first terminator (a capital letter or "@"); binary data that follows a
 * sequence (raster rows, downloads) is read or skipped by its handler
 * straight from the file.
 */
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dialogf/emit.h"
#include "driver/run.h"
#include "host/constants.h"
#include "hpgl/interp.h"
#include "hpgl/output.h"
#include "hpgl/parse.h"
#include "hpgl/reader.h"
#include "hpgl/state.h"
#include "printer/charset.h"
#include "printer/pcl.h"
#include "printer/printer.h"
#include "printer/state.h"

namespace {


// Scratch of the escape parser, valid during one sequence.
std::string sequence;          // the sequence text, ESC first
char *readPos = nullptr;       // read position in it
bool firstGroup = true;        // the group being run is the sequence's first

// Progress: a spinning character every tenth sequence or text run.
long progressCount = 0;
const char spinner[] = "|/-\\";
int spinnerAt = 0;

// A sequence ends after its terminator: a capital letter, or "@" (as in
// ESC&d@, underline off).
bool isTerminator(int c) { return (c >= 'A' && c <= 'Z') || c == '@'; }

void skipSeparators(char *&p) {
    while (*p == ' ' || *p == '\t' || *p == ',') ++p;
}

// A signed value moves the cursor relative to where it stands.
bool valueIsRelative() {
    char *p = readPos;
    skipSeparators(p);
    return *p == '+' || *p == '-';
}

// The value of a group, read as a real; reading nothing, or a number too
// large to be finite, gives no value.
struct GroupValue {
    bool present = false;
    double real = 0.0;
    short integer = 0;   // its leading integer part, low 16 bits
};

GroupValue readValue() {
    GroupValue v;
    double real = 0.0;
    if (!readReal(readPos, real) || !std::isfinite(real)) return v;
    v.present = true;
    v.real = real;
    double whole = std::trunc(real);
    long long n = std::fabs(whole) < 9.0e18 ? (long long)whole : 0;
    v.integer = (short)(unsigned short)(n & 0xFFFF);
    return v;
}

short roundedShort(double value) {
    double r = std::round(value);
    if (r > SHRT_MAX) return SHRT_MAX;
    if (r < SHRT_MIN) return SHRT_MIN;
    return (short)r;
}

// Cursor positioning of ESC&a and ESC*p; terminator t, upper case.
void moveCursor(char t, const GroupValue &v, bool relative) {
    PrinterState &ps = printerState;
    double *target = nullptr;
    double inches = 0.0;
    switch (t) {
    case 'C': target = &ps.cursor[X]; inches = v.real / ps.pitch; break;
    case 'H': target = &ps.cursor[X]; inches = v.real / 720.0; break;
    case 'X': target = &ps.cursor[X]; inches = v.real / ps.unitsPerInch; break;
    case 'R': target = &ps.cursor[Y]; inches = v.real / ps.linesPerInch; break;
    case 'V': target = &ps.cursor[Y]; inches = v.real / 720.0; break;
    case 'Y': target = &ps.cursor[Y]; inches = v.real / ps.unitsPerInch; break;
    case 'P': ps.printDirection = roundedShort(v.real); return;
    default: return;
    }
    *target = relative ? *target + inches : inches;
}

// Puts the HPGL pen where a drawing point is, so that relative HPGL
// moves after ESC%1B start at the printer's cursor.
void penAtDrawingPoint(const ads_point drawing) {
    PlotPoint p = {drawing[X], drawing[Y], drawing[Z]};
    if (!drawingToPlot(p) || !std::isfinite(p[X]) || !std::isfinite(p[Y])) return;
    hpglState.penPos[X] = p[X];
    hpglState.penPos[Y] = p[Y];
}

// Skips the data that follows a sequence.
void skipData(const GroupValue &v) { skipPlotData(dataByteCount(v.real)); }

void groupAmpersand(char p, char t, const GroupValue &v, bool relative) {
    PrinterState &ps = printerState;
    switch (p) {
    case 'A':
        if (v.present) moveCursor(t, v, relative);
        break;
    case 'D':
        if (t == 'D') {
            ps.underlineOn = 1;
            ps.underlineStartX = ps.cursor[X];
        } else if (t == '@') {
            if (ps.underlineOn) drawUnderline();
            ps.underlineOn = 0;
        }
        break;
    case 'L':
        // Values that would divide by zero (or make no sense) leave the
        // old spacing.
        if (t == 'C') {
            if (v.present && v.real > 0) ps.linesPerInch = 48.0 / v.real;
        } else if (t == 'D') {
            if (v.present && v.real > 0) ps.linesPerInch = v.real;
        } else if (t == 'E') {
            if (v.present && v.real >= 0) ps.topMargin = v.real / ps.linesPerInch;
        } else if (t == 'A') {
            // Page size: a code this reader does not know leaves the page.
            double w, h;
            if (v.present && pageSizeInches(v.integer, ps.orientation, w, h)) {
                ps.pageSizeCode = v.integer;
                ps.pageWidth = w;
                ps.pageHeight = h;
            }
        } else if (t == 'O') {
            double w, h;
            if (v.present && v.integer >= 0 && v.integer <= 3 &&
                pageSizeInches(ps.pageSizeCode, v.integer, w, h)) {
                ps.orientation = v.integer;
                ps.pageWidth = w;
                ps.pageHeight = h;
            }
        }
        break;
    case 'F':
        // The cursor stack: 0 pushes the cursor, 1 pops it.  Pushes past
        // its depth and pops of an empty stack do nothing.
        if (t == 'S' && v.integer == 0 && ps.stackDepth < CURSOR_STACK_SIZE) {
            ads_point_set(ps.cursor, ps.cursorStack[ps.stackDepth]);
            ++ps.stackDepth;
        } else if (t == 'S' && v.integer == 1 && ps.stackDepth > 0) {
            --ps.stackDepth;
            ads_point_set(ps.cursorStack[ps.stackDepth], ps.cursor);
        }
        break;
    case 'T':
        if (t == 'P' && v.present) ps.textMethod = v.integer;   // text parsing method
        break;
    case 'P':
        if (t == 'X') skipData(v);   // transparent print data
        break;
    case 'U':
        if (t == 'D' && v.present && v.real > 0) ps.unitsPerInch = v.real;
        break;
    case 'N':   // alphanumeric ID
    case 'B':   // AppleTalk configuration
        if (t == 'W') skipData(v);
        break;
    default:
        break;
    }
}

void groupParen(char p, char t, char rawT, const GroupValue &v) {
    PrinterState &ps = printerState;
    if (p == 'S') {
        switch (t) {
        case 'B': if (v.present) ps.strokeWeight = roundedShort(v.real); break;
        case 'H': if (v.present && v.real > 0) ps.pitch = v.real; break;
        case 'S': if (v.present) ps.fontStyle = roundedShort(v.real); break;
        case 'T':
            if (v.present) {
                ps.typeface = roundedShort(v.real);
                ps.typefaceIndex = typefaceIndexFor(ps.typeface);
            }
            break;
        case 'V': if (v.present && v.real > 0) ps.pointSize = v.real; break;
        case 'W': skipData(v); break;   // character or font download
        default: break;
        }
    } else if (p == 'F') {
        if (rawT == 'W') skipData(v);   // symbol set download
    }
}

void groupStar(char p, char t, const GroupValue &v, bool relative) {
    PrinterState &ps = printerState;
    switch (p) {
    case 'B':
        if (t == 'M') {
            ps.compression = v.integer;
        } else if (t == 'W') {
            long count = dataByteCount(v.real);
            ps.rowBytes = (short)std::min<long>(count, SHRT_MAX);
            transferRasterRow(count);
        } else if (t == 'Y') {
            if (v.present) skipRasterRows(std::lround(std::fmax(0.0, std::fmin(v.real, 1e9))));
        } else if (t == 'V') {
            transferRasterPlane(dataByteCount(v.real));   // one plane of a colour row
        }
        break;
    case 'C':
        switch (t) {
        case 'A': rectWidth = v.integer / ps.unitsPerInch; break;
        case 'X': rectWidth = v.integer / 300.0; break;
        case 'B': rectHeight = v.integer / ps.unitsPerInch; break;
        case 'Y': rectHeight = v.integer / 300.0; break;
        case 'H': rectWidth = v.integer / 720.0; break;
        case 'V': rectHeight = v.integer / 720.0; break;
        case 'G': ps.fillId = v.integer; break;
        case 'P': fillRectangle(v.integer); break;
        case 'W': skipData(v); break;   // user-defined pattern
        default: break;
        }
        break;
    case 'P':
        if (v.present) moveCursor(t, v, relative);
        break;
    case 'R':
        if (t == 'A') {
            setRasterLeft(v.integer);
            beginRasterBlock();
        }
        else if (t == 'B' || t == 'C') endRasterBlock();
        else if (t == 'S') ps.rasterWidth = v.integer;
        else if (t == 'T') ps.rasterHeight = v.integer;
        else if (t == 'U' && v.present) setSimpleColour(v.integer);
        break;
    case 'T':
        if (t == 'R' && v.integer > 0) ps.rasterResolution = v.integer;
        break;
    case 'V':
        if (t == 'N') ps.sourceTransparency = v.integer;
        else if (t == 'O') ps.patternTransparency = v.integer;
        else if (t == 'T') ps.fillPattern = v.integer;
        else if (t == 'W') configureImageData(dataByteCount(v.real));
        else if (t == 'A' || t == 'B' || t == 'C') setColourComponent(t - 'A', v.real);
        else if (t == 'I' && v.present) assignColourIndex(v.integer);
        break;
    case 'G':   // PCL3GUI raster configuration
        if (t == 'W') configureRasterData(dataByteCount(v.real));
        break;
    case 'I':   // viewing illuminant
    case 'L':   // colour lookup tables
    case 'M':   // dither matrix
    case 'O':   // driver configuration
        if (t == 'W') skipData(v);
        break;
    default:
        break;
    }
}

} // namespace

long dataByteCount(double value) {
    if (!std::isfinite(value) || value <= 0) return 0;
    if (value > (double)LONG_MAX / 2) return LONG_MAX / 2;
    return std::lround(value);
}

// The parameters of a plotter's device control (ESC.I81;;17:, ESC.M500:)
// up to and including their colon: numbers and semicolons only, so that a
// sequence without parameters leaves the instructions behind it alone.
static void skipDeviceControlParameters() {
    for (;;) {
        if (!plotFile) return;
        int c = readPlotChar();
        if (c == ':' || c == EOF) return;
        if (!std::isdigit(c) && c != ';' && c != ' ') {
            unreadPlotChar();
            return;
        }
    }
}

short runEscapeGroup(char groupChar, char paramChar) {
    char g = (char)std::toupper((unsigned char)groupChar);
    char p = (char)std::toupper((unsigned char)paramChar);
    PrinterState &ps = printerState;

    switch (g) {
    case 'E':   // printer reset: it ends a raster picture and its colours
        if (firstGroup) {
            endRasterBlock();
            setSimpleColour(1);
        }
        break;
    case '9':
        ps.leftMargin = 0.0;
        break;
    case '=':   // half line feed, once per sequence
        if (firstGroup) ps.cursor[Y] += 0.5 / ps.linesPerInch;
        break;
    case 'Y':
    case 'Z':
        break;
    case '.':   // plotter device control: the rest is dropped
        while (*readPos) ++readPos;
        skipDeviceControlParameters();
        return 1;
    case '%': {
        GroupValue v = readValue();
        (void)v;
        char t = (char)std::toupper((unsigned char)*readPos);
        if (t == 'A') {
            hpglState.printerMode = 1;
            // The page's own text and pictures are not in a plot pen's colour.
            setInkColour(NO_COLOUR, -1);
            ps.pclInJob = 1;
            // The cursor counts in the extents while the pen is down; the
            // HPGL pen itself does not move.
            if (hpglState.penDown == 1) {
                ads_point at;   // the cursor where it is drawn
                ads_point_set(ps.cursor, at);
                toDrawing(at);
                widenExtents(at);
            }
            if (paramChar == '1') {
                ads_point_set(hpglState.drawPos, ps.cursor);
                toPage(ps.cursor);
            }
        } else if (t == 'B') {
            // Entering HP-GL/2 ends a raster picture.
            endRasterBlock();
            hpglState.printerMode = 0;
            ps.pclInJob = 1;
            applyPenInk();
            if (paramChar == '1') {
                ads_point_set(ps.cursor, hpglState.drawPos);
                toDrawing(hpglState.drawPos);
                hpglState.havePosition = 1;
                penAtDrawingPoint(hpglState.drawPos);
            }
            if (*readPos) ++readPos;
            return 1;
        }
        break;
    }
    case '&': {
        bool relative = valueIsRelative();
        GroupValue v = readValue();
        char t = (char)std::toupper((unsigned char)*readPos);
        groupAmpersand(p, t, v, relative);
        break;
    }
    case '(':
    case ')': {
        if (g == '(' && std::isdigit((unsigned char)paramChar)) {
            // ESC(#X selects a symbol set; its value begins with the
            // parameter character.
            std::string digits(1, paramChar);
            while (std::isdigit((unsigned char)*readPos) && digits.size() < 8) digits += *readPos++;
            while (std::isdigit((unsigned char)*readPos)) ++readPos;
            int id = symbolSetId(std::atof(digits.c_str()), *readPos);
            if (id >= 0) ps.symbolSet = id;
            break;
        }
        GroupValue v = readValue();
        char rawT = *readPos;
        char t = (char)std::toupper((unsigned char)rawT);
        if (g == '(') groupParen(p, t, rawT, v);
        else if (p == 'S' && t == 'W') skipData(v);
        break;
    }
    case '*': {
        bool relative = valueIsRelative();
        GroupValue v = readValue();
        char t = (char)std::toupper((unsigned char)*readPos);
        groupStar(p, t, v, relative);
        break;
    }
    default:
        ads_printf("Unsupported PCL Escape code: \"%c\"\n", groupChar);
        break;
    }

    firstGroup = false;
    if (!readPos || *readPos == '\0') return 1;
    char c = *readPos++;
    return isTerminator(c) ? 1 : 0;
}

// Job-control lines (PJL, "@PJL ..." after ESC%-12345X) that print
// drivers put before the page: they are for the printer, not on the page.
static std::string withoutJobCommands(const std::string &run) {
    size_t start = 0;
    while (run.compare(start, 4, "@PJL") == 0) {
        size_t end = run.find('\n', start);
        start = end == std::string::npos ? run.size() : end + 1;
    }
    return start == 0 ? run : run.substr(start);
}

// True when a group of the family (g, p) ending in letter t is followed by
// data bytes in the file: raster rows and planes, configuration and
// palette data, downloads, transparent print data.
static bool groupCarriesData(char g, char p, char t) {
    char pu = (char)std::toupper((unsigned char)p);
    char tu = (char)std::toupper((unsigned char)t);
    switch (g) {
    case '*':
        if (pu == 'B') return tu == 'W' || tu == 'V';
        return tu == 'W' && std::strchr("VGCMLIO", pu) && pu != '\0';
    case '(':
        if (pu == 'S') return tu == 'W';
        return pu == 'F' && t == 'W';
    case ')':
        return pu == 'S' && tu == 'W';
    case '&':
        if (pu == 'P') return tu == 'X';
        return (pu == 'N' || pu == 'B') && tu == 'W';
    default:
        return false;
    }
}

// True when a job-control line of the run switches the printer to
// HP-GL/2 ("@PJL ENTER LANGUAGE = HPGL2"), as plotter (RTL) jobs begin.
static bool entersHpgl(const std::string &run) {
    size_t start = 0;
    while (start < run.size()) {
        size_t end = run.find('\n', start);
        if (end == std::string::npos) end = run.size();
        std::string line;
        for (size_t i = start; i < end; ++i)
            if (run[i] != ' ' && run[i] != '\t' && run[i] != '\r')
                line += (char)std::toupper((unsigned char)run[i]);
        for (const char *language : {"@PJLENTERLANGUAGE=HPGL2", "@PJLENTERLANGUAGE=HPGL/2",
                                     "@PJLENTERLANGUAGE=HP-GL/2"})
            if (line == language) return true;
        start = end + 1;
    }
    return false;
}

// Sets up the parser for a sequence held in `sequence` and runs its groups.
static void executeSequence() {
    char g = sequence[1];
    char p = sequence.size() > 2 ? sequence[2] : '\0';
    readPos = &sequence[0] + (sequence.size() > 2 ? 3 : 2);
    firstGroup = true;
    // Every call either finishes or moves the read position on, so the
    // loop ends within the sequence.
    while (!runEscapeGroup(g, p)) {
    }
}

// Reads the next piece of input into `sequence` (which may already hold
// the start of a sequence that goes on): a text run up to the next ESC
// (in line mode also up to a line feed), or a sequence up to and including
// its first terminator.  A group whose letter carries data (ESC*b#W and
// the like) ends the piece at that letter, whatever its case, so that the
// data is read by its handler and never taken for more groups; continues
// tells that the letter was lower case.  False at the end of the file
// with nothing read, or on a read error.
static bool readPiece(bool lineMode, bool &continues) {
    continues = false;
    for (;;) {
        if (!plotFile) return false;
        int c = readPlotChar();
        if (c == EOF) {
            if (plotFile->error()) return false;
            break;
        }
        if (c == ESC && !sequence.empty()) {
            unreadPlotChar();
            break;
        }
        sequence.push_back((char)c);
        if (sequence[0] == ESC) {
            if (sequence.size() > 3 && std::isalpha(c) &&
                groupCarriesData(sequence[1], sequence[2], (char)c)) {
                continues = std::islower(c) != 0;
                break;
            }
            if (sequence.size() > 1 && isTerminator(c)) break;
            // A plotter's device control is ESC . and one character.
            if (sequence.size() == 3 && sequence[1] == '.') break;
            if (lineMode && c == '\n') break;
        } else if (lineMode && c == '\n') {
            break;
        }
    }
    return !sequence.empty();
}

short readPrinterInput() {
    if (!plotFile) return 0;
    bool lineMode = hpglState.plainTextFile != 0;
    // At the top of a printer file's pass the reader starts the file in
    // PCL; otherwise the HPGL loop has just consumed the ESC that begins
    // the sequence, and it goes back into the input.
    bool passStart = lineMode && plotFile->tell() == 0;
    // PrinterState is set back to its defaults for each pass: the raster
    // decoder (seed rows, colours, palette) starts again with it, also when
    // the PCL comes inside an HP-GL file.
    if (!printerState.passBegun) {
        resetRaster();
        printerState.passBegun = 1;
    }
    if (passStart) {
        hpglState.printerMode = 1;
        resetRaster();
        progressCount = 0;
    } else {
        unreadPlotChar();   // the ESC
    }

    for (;;) {
        sequence.clear();
        bool continues = false;
        if (!readPiece(lineMode, continues)) {
            // End of the file or a read error: a raster picture still
            // open ends here, so the drawing keeps what was read of it.
            endRasterBlock();
            flushPrinterText();
            return 0;
        }

        if (sequence[0] == ESC) {
            if (sequence.size() == 1) break;   // a lone ESC
            executeSequence();
            // A group that carried data and ended in a lower-case letter:
            // the sequence goes on after the data, in the same family.
            while (continues && plotFile) {
                char g = sequence[1], p = sequence[2];
                sequence.assign(1, (char)ESC);
                sequence.push_back(g);
                sequence.push_back(p);
                if (!readPiece(lineMode, continues) || sequence.size() <= 3) break;
                executeSequence();
            }
        } else {
            printTextRun(withoutJobCommands(sequence));
            // The job goes on in HP-GL/2: the pass loop reads it.
            if (sequence.compare(0, 4, "@PJL") == 0 && entersHpgl(sequence))
                hpglState.printerMode = 0;
        }

        if (progressCount++ % 10 == 0) {
            ads_printf("\r%c", spinner[spinnerAt]);
            spinnerAt = (spinnerAt + 1) % 4;
            if (ads_usrbrk()) {
                userCancelled = 1;
                ads_printf("\nCancelled\n");
                endRasterBlock();   // what was drawn of a picture stays whole
                break;
            }
        }
        if (!plotFile) {   // an error report closed the file
            endRasterBlock();
            flushPrinterText();
            return 0;
        }
        if (hpglState.printerMode != 1) break;
    }

    flushPrinterText();
    // The rest of the HPGL statement that led here is dropped.
    if (parsePtr && stmtBuf && parsePtr >= stmtBuf && parsePtr < stmtBuf + stmtCap) *parsePtr = '\0';
    return 1;
}
