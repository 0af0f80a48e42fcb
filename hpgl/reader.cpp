/*
 * reader.cpp - plot file input: cutting the file into statements, the
 * pass loop that executes them through the instruction table, the two
 * format tests, and the byte services of the printer reader.
 *
 * The file is read a byte at a time from the run's large stdio buffer
 * (getc_unlocked); the statement buffer is reused from statement to
 * statement and only ever grows.
 */
#include "hpgl/reader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "driver/run.h"
#include "host/constants.h"
#include "hpgl/interp.h"
#include "hpgl/parse.h"
#include "hpgl/state.h"
#include "printer/printer.h"

char *stmtBuf = nullptr;
size_t stmtCap = 0;
char *parsePtr = nullptr;

namespace {

const int NONE = -2;          // no character held back / read yet
const size_t SPLIT_LENGTH = 0x4000;   // long statements split after this
const size_t STEP = 1024;

// The statement being read: its length, and how it ended.
size_t stmtLen = 0;
enum EndKind { END_TERMINATOR, END_LINEFEED, END_ESC, END_EOF, END_SPLIT };
EndKind stmtEnd = END_TERMINATOR;
int heldChar = NONE;   // character that begins the next statement
int lastChar = NONE;   // character read last

inline bool isDigit(int c) { return c >= '0' && c <= '9'; }
inline bool isLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline int upper(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

inline int nextByte() {
    if (heldChar != NONE) {
        int c = heldChar;
        heldChar = NONE;
        return c;
    }
    return getc_unlocked(plotFile);
}

// Makes room for one more byte and the terminating zero.  The buffer grows
// in steps of 1024 bytes, or by half its size once it is large, so that a
// long statement costs linear time.
bool reserve(size_t needed) {
    if (needed < stmtCap) return true;
    size_t grow = stmtCap / 2 > STEP ? (stmtCap / 2 / STEP) * STEP : STEP;
    size_t cap = stmtCap + grow;
    while (cap <= needed) cap += grow;
    // parsePtr follows the statement when the block moves.
    bool hadParse = stmtBuf && parsePtr && parsePtr >= stmtBuf && parsePtr <= stmtBuf + stmtCap;
    size_t offset = hadParse ? size_t(parsePtr - stmtBuf) : 0;
    char *p = static_cast<char *>(std::realloc(stmtBuf, cap));
    if (!p) return false;
    stmtBuf = p;
    stmtCap = cap;
    if (hadParse) parsePtr = stmtBuf + offset;
    return true;
}

inline void store(int c) {
    if (stmtLen + 1 >= stmtCap && !reserve(stmtLen + 1)) return;   // no memory: dropped
    stmtBuf[stmtLen++] = (char)c;
}

// Reads one statement into stmtBuf (see runPass).  The common byte - not a
// terminator, ESC or CR, in a statement short of the split length - takes
// the first test only.
void readStatement() {
    stmtLen = 0;
    if (!stmtBuf) reserve(0);
    FILE *f = plotFile;
    int prev = lastChar;
    int c;
    if (heldChar != NONE) {
        c = heldChar;
        heldChar = NONE;
    } else {
        c = getc_unlocked(f);
    }
    for (;; prev = c, c = getc_unlocked(f)) {
        if (c > ESC && c != ';' && stmtLen <= SPLIT_LENGTH && stmtLen + 1 < stmtCap) {
            stmtBuf[stmtLen++] = (char)c;
            continue;
        }
        if (c == EOF) { stmtEnd = END_EOF; break; }
        if (c == ESC) { store(c); stmtEnd = END_ESC; break; }
        if (stmtLen > SPLIT_LENGTH && hpglState.printerMode != 1 &&
            !(stmtBuf[0] == 'L' && stmtBuf[1] == 'B') && isDigit(prev) && isLetter(c)) {
            heldChar = c;
            stmtEnd = END_SPLIT;
            break;
        }
        if (c == '\n' || c == ';') {
            if (stmtLen == 0) continue;
            stmtEnd = c == ';' ? END_TERMINATOR : END_LINEFEED;
            break;
        }
        if (c == '\r') continue;
        store(c);
    }
    lastChar = c;
    if (stmtBuf) stmtBuf[stmtLen] = '\0';
}

// Statement text for detection: the first characters only are kept (the
// test looks at the first ten), the rest is read and dropped.
const size_t DETECT_KEEP = 4096;

// How far a label is followed over line ends to find its terminator.
const size_t LABEL_LOOKAHEAD = 4096;

}  // namespace

short extendStatement() {
    if (!plotFile || stmtEnd != END_LINEFEED || !stmtBuf) return 0;
    size_t before = stmtLen;
    FILE *f = plotFile;
    for (;;) {
        int c = heldChar != NONE ? nextByte() : getc_unlocked(f);
        lastChar = c;
        if (c > ESC && c != ';' && stmtLen + 1 < stmtCap) {
            stmtBuf[stmtLen++] = (char)c;
            continue;
        }
        if (c == EOF) { stmtEnd = END_EOF; break; }
        if (c == ESC) { store(c); stmtEnd = END_ESC; break; }
        if (c == ';') { stmtEnd = END_TERMINATOR; break; }
        if (c == '\n' || c == '\r') continue;
        store(c);
    }
    stmtBuf[stmtLen] = '\0';
    if (stmtEnd == END_EOF && ferror_unlocked(plotFile)) return 0;   // runPass reports it
    return stmtLen > before;
}

short extendLabel(char terminator) {
    if (!plotFile || stmtEnd != END_LINEFEED || !stmtBuf) return 0;
    FILE *f = plotFile;
    long resume = ftell(f);
    if (resume < 0) return 0;
    // Look ahead for the terminator, a few lines at most and not past a
    // ";": a label that has one there spans those lines; one that has none
    // ends at its line feed, and reading goes back to where it was.
    std::string more;
    bool found = false;
    int c = EOF;
    while (more.size() < LABEL_LOOKAHEAD) {
        c = getc_unlocked(f);
        if (c == EOF || c == ESC || c == ';') break;
        if (c == '\r') continue;
        more.push_back((char)c);
        if (c == terminator) { found = true; break; }
    }
    if (!found) {
        clearerr(f);
        fseek(f, resume, SEEK_SET);
        return 0;
    }
    store('\n');
    for (char ch : more) store((unsigned char)ch);
    // The rest of the line after the terminator is read as instructions.
    for (;;) {
        c = getc_unlocked(f);
        if (c == EOF) { stmtEnd = END_EOF; break; }
        if (c == ESC) { store(c); stmtEnd = END_ESC; break; }
        if (c == ';') { stmtEnd = END_TERMINATOR; break; }
        if (c == '\n') { stmtEnd = END_LINEFEED; break; }
        if (c == '\r') continue;
        store(c);
    }
    lastChar = c;
    stmtBuf[stmtLen] = '\0';
    return 1;
}

void runPass() {
    ads_printf("\n");
    if (!plotFile) return;
    rewind(plotFile);
    userCancelled = 0;
    if (hpglState.plainTextFile == 1) {
        readPrinterInput(plotFile);
        if (!plotFile || userCancelled) {
            ads_printf("\r \r");
            return;
        }
    }
    heldChar = NONE;
    lastChar = NONE;
    while (userCancelled == 0 && plotFile) {
        if (ads_usrbrk()) {
            userCancelled = 1;
            ads_printf("\nCancelled\n");
            break;
        }
        readStatement();
        if (ferror_unlocked(plotFile)) {
            // A statement cut off by a read error is not executed.
            reportError("reading file");
            break;
        }
        bool atEnd = stmtEnd == END_EOF;
        // A last statement that the file ends without a terminator is
        // executed like any other.
        parsePtr = stmtBuf;
        while (plotFile && !isBlank(parsePtr)) {
            executeInstruction(parsePtr);
            if (userCancelled) break;
        }
        if (plotFile && ferror_unlocked(plotFile)) {
            reportError("reading file");
            break;
        }
        if (atEnd || (plotFile && stmtEnd == END_EOF)) break;
    }
    ads_printf("\r \r");
}

short executeInstruction(char *p) {
    if (isBlank(p)) return 0;
    while (*p == ' ') ++p;
    if (*p == hpglState.labelTerminator && *p != '\0') ++p;
    if (*p == ESC) {
        parsePtr = p;
        if (plotFile) readPrinterInput(plotFile);
        *p = '\0';
        parsePtr = p;
        return 1;
    }
    if (isDigit(*p) || *p == '-' || *p == '+' || *p == '.') {
        if (isDigit(*p) && p[1] != '\0' && p[2] == ':') {
            p += 3;
            parsePtr = p;
        } else {
            // Stray numbers: coordinate pairs that follow an instruction's
            // own pair, taken with the pen state and mode it left.
            parsePtr = p;
            while (!isBlank(p) && *p != '\0' && std::strchr(numberChars, *p)) {
                char *before = parsePtr;
                pointSink(nullptr);
                if (!plotFile) return 1;
                if (parsePtr == before) ++parsePtr;   // always make progress
                p = parsePtr;
            }
        }
    }
    if (isBlank(p)) {
        parsePtr = p;
        return 1;
    }
    char mnemonic[3];
    mnemonic[0] = (char)upper((unsigned char)p[0]);
    mnemonic[1] = (char)upper((unsigned char)p[1]);
    mnemonic[2] = '\0';
    parsePtr = p[1] == '\0' ? p + 1 : p + 2;
    while (*parsePtr == ' ') ++parsePtr;
    short index = findInstruction(mnemonic);
    if (index < 0) {
        DupParm();
        return 1;
    }
    if (instructionTable[index].handler) instructionTable[index].handler();
    return 1;
}

namespace {

// A mnemonic as a number that sorts as its zero-terminated bytes do.
inline unsigned mnemonicKey(const char *m) {
    unsigned c0 = (unsigned char)m[0];
    unsigned c1 = c0 ? (unsigned char)m[1] : 0;
    unsigned c2 = c1 ? (unsigned char)m[2] : 0;
    return (c0 << 16) | (c1 << 8) | (c2 ? 1u : 0u);
}

}  // namespace

short findInstruction(const char *mnemonic) {
    static short count = -1;
    static unsigned keys[128];
    if (count < 0) {
        short n = 0;
        while (instructionTable[n].mnemonic && n < 128) {
            keys[n] = mnemonicKey(instructionTable[n].mnemonic);
            ++n;
        }
        count = n;
    }
    // Bisection over the sorted table.
    const unsigned key = mnemonicKey(mnemonic);
    int low = 0, high = count - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        if (key < keys[middle]) high = middle - 1;
        else if (key > keys[middle]) low = middle + 1;
        else return (short)middle;
    }
    return -1;
}

namespace {

// Whether an upper-cased statement reads as a run of known instructions:
// each a mnemonic of the table followed by parameter characters, up to the
// end.  Instructions whose parameters are free text or data (a label, PE
// data, a terminator or symbol character, a quoted title) take the rest.
// A line of plain text such as "FIRST LINE" or "PAGE 2" begins with a known
// mnemonic but does not read on as instructions, so a text file is not
// taken for a plot and its text is not lost.
bool readsAsInstructions(const char *text) {
    const char *p = text;
    bool any = false;
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == ',') ++p;
        if (!*p) break;
        if (*p == ETX) { ++p; continue; }   // a label terminator before the next instruction
        if (!isLetter((unsigned char)p[0]) || !isLetter((unsigned char)p[1])) return false;
        char mnemonic[3] = {p[0], p[1], '\0'};
        if (findInstruction(mnemonic) < 0) return false;
        any = true;
        p += 2;
        if (std::strstr("LB PE DT SM BP", mnemonic)) return true;
        while (*p && std::strchr(" \t,+-.0123456789\"", *p)) ++p;
    }
    return any;
}

// How a detection statement counts.
enum StatementKind { KIND_UNKNOWN, KIND_HPGL, KIND_ESCAPE, KIND_NEUTRAL };

StatementKind classifyStatement(const char *text) {
    while (*text == ' ') ++text;
    size_t n = std::strlen(text);
    if (n >= 3 && text[2] == ':') return KIND_HPGL;
    if (text[0] == ETX) return KIND_ESCAPE;   // a label terminator, not a mnemonic
    if (text[0] == ESC) {
        return text[1] != '\0' && std::strchr("%&()*.EYZ", text[1]) ? KIND_ESCAPE : KIND_UNKNOWN;
    }
    // Printer job language lines of wrapped HP-GL/2 files.
    if (std::strncmp(text, "@PJL", 4) == 0) return KIND_NEUTRAL;
    return readsAsInstructions(text) ? KIND_HPGL : KIND_UNKNOWN;
}

}  // namespace

short isKnownStatement(const char *text) {
    StatementKind kind = classifyStatement(text);
    return kind == KIND_HPGL || kind == KIND_ESCAPE;
}

short isHpglFile() {
    if (!plotFile) return 0;
    rewind(plotFile);
    int recognised = 0, unrecognised = 0, mnemonics = 0;
    int last = NONE, held = NONE;
    bool atEnd = false;
    std::string stmt;
    stmt.reserve(1000);
    for (int number = 1; number <= 10 && !atEnd; ++number) {
        stmt.clear();
        size_t length = 0;       // characters of the statement, kept or not
        if (last == ESC) { stmt.push_back((char)ESC); length = 1; }
        bool pe = false;         // PE data runs over line feeds up to ";"
        bool label = false;      // label text runs up to its terminator
        userCancelled = 0;
        while (userCancelled == 0) {
            if (ads_usrbrk()) {
                userCancelled = 1;
                ads_printf("\nCancelled\n");
                break;
            }
            int prev = last;
            int c;
            if (held != NONE) { c = held; held = NONE; }
            else c = plotFile ? getc_unlocked(plotFile) : EOF;
            last = c;
            if (c == EOF) {
                atEnd = true;
                if (plotFile && ferror(plotFile)) reportError("reading file");
                break;
            }
            if (c == ESC) break;
            if (label) {
                if (c == ETX) break;
                if (c != '\n' && c != '\r' && stmt.size() < DETECT_KEEP) stmt.push_back((char)c);
                ++length;
                continue;
            }
            bool beginsEsc = !stmt.empty() && stmt[0] == (char)ESC;
            bool beginsLb = stmt.size() >= 2 && stmt[0] == 'L' && stmt[1] == 'B';
            if (!beginsEsc && !beginsLb && !pe && isDigit(prev) && isLetter(c)) {
                held = c;
                break;
            }
            if (c == '\n' || c == ';') {
                if (length == 0) continue;
                if (c == '\n' && pe) continue;
                break;
            }
            if (c == '\r') continue;
            if (stmt.size() < DETECT_KEEP) stmt.push_back((char)c);
            ++length;
            if (!pe && stmt.size() >= 2) {
                size_t b = stmt.find_first_not_of(' ');
                if (b != std::string::npos && b + 2 == stmt.size()) {
                    int m0 = upper(stmt[b]), m1 = upper(stmt[b + 1]);
                    pe = m0 == 'P' && m1 == 'E';
                    label = m0 == 'L' && m1 == 'B';
                }
            }
        }
        if (isBlank(stmt.c_str())) continue;
        for (char &ch : stmt) ch = (char)upper((unsigned char)ch);
        StatementKind kind = classifyStatement(stmt.c_str());
        if (kind == KIND_HPGL || kind == KIND_ESCAPE) {
            ++recognised;
            if (kind == KIND_HPGL) ++mnemonics;
        } else if (kind == KIND_UNKNOWN) {
            ads_printf("\nUnsupported Opcode: %.10s...", stmt.c_str());
            ++unrecognised;
        }
    }
    // A file whose recognised statements are only escape sequences is a
    // printer file: its text would be lost on the HPGL path.  (For the
    // count, a label runs up to its terminator and PE data up to its ";",
    // over line ends.)
    return recognised > unrecognised && mnemonics > 0;
}

short isTextFile() {
    if (!plotFile) return 0;
    rewind(plotFile);
    unsigned char head[1024];
    size_t n = 0;
    for (; n < sizeof head; ++n) {
        int c = getc_unlocked(plotFile);
        if (c == EOF) {
            if (ferror(plotFile)) {
                reportError("reading file");
                return 1;
            }
            break;
        }
        head[n] = (unsigned char)c;
    }
    if (n > 0 && head[0] == ESC) {
        // A PCL printer file, which may hold raster data from its start;
        // PCL XL (binary PCL 6) is not read.
        std::string start(reinterpret_cast<const char *>(head), n);
        std::string compact;
        for (char ch : start)
            if (ch != ' ') compact.push_back((char)upper((unsigned char)ch));
        if (compact.find("LANGUAGE=PCLXL") != std::string::npos ||
            start.find(") HP-PCL XL") != std::string::npos)
            return 0;
        return 1;
    }
    for (size_t i = 0; i < n && i < 100; ++i)
        if (head[i] < 7) return 0;
    return 1;
}

int readPlotChar() { return plotFile ? getc_unlocked(plotFile) : EOF; }

void unreadPlotChar(int c) {
    if (plotFile && c != EOF) ungetc(c, plotFile);
}

short readPlotBytes(unsigned char *buffer, long count) {
    if (!plotFile) return 0;
    long n = 0;
    for (; n < count; ++n) {
        int c = getc_unlocked(plotFile);
        if (c == EOF) break;
        buffer[n] = (unsigned char)c;
    }
    if (ferror(plotFile)) {
        reportError("reading file");
        return 0;
    }
    if (n < count) {
        reportError("Unexpected End of File encountered");
        return 0;
    }
    return (short)(count > 32767 ? 32767 : count);
}

// Skips the whole count: data blocks of 64 KB and more stay in step.
void skipPlotBytes(long count) {
    if (!plotFile || count <= 0) return;
    fseek(plotFile, count, SEEK_CUR);
}
