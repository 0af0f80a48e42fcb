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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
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
// How far a label is followed over line ends to find its terminator.
const size_t LABEL_LOOKAHEAD = 4096;
// The format test reads no further than this into the file.
const long long DETECT_PREFIX = 1 << 20;
const long long UNBOUNDED = std::numeric_limits<long long>::max();

// The statement being read: its length, and how it ended.
size_t stmtLen = 0;
enum EndKind { END_TERMINATOR, END_LINEFEED, END_ESC, END_EOF, END_SPLIT };
EndKind stmtEnd = END_TERMINATOR;
int heldChar = NONE;   // character that begins the next statement
int lastChar = NONE;   // character read last
long long bytesLeft = UNBOUNDED;   // what the reader may still take from the file

inline bool isDigit(int c) { return c >= '0' && c <= '9'; }
inline bool isLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline int upper(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

inline int nextByte() {
    if (heldChar != NONE) {
        int c = heldChar;
        heldChar = NONE;
        return c;
    }
    if (bytesLeft <= 0) return EOF;
    --bytesLeft;
    return getc_unlocked(plotFile);
}

// From the top of the file, reading at most `limit` bytes.
void beginReading(long long limit) {
    rewind(plotFile);
    heldChar = NONE;
    lastChar = NONE;
    stmtLen = 0;
    stmtEnd = END_TERMINATOR;
    bytesLeft = limit;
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

// The table row of a two-character mnemonic in either case, or null.
const InstructionEntry *rowFor(char first, char second) {
    char mnemonic[3] = {(char)upper((unsigned char)first), (char)upper((unsigned char)second), '\0'};
    short index = findInstruction(mnemonic);
    return index < 0 ? nullptr : &instructionTable[index];
}

// A statement that begins with an instruction whose parameters are text or
// data is never split: the split would cut into them.
bool beginsWithTextInstruction() {
    if (stmtLen < 2) return false;
    const InstructionEntry *row = rowFor(stmtBuf[0], stmtBuf[1]);
    return row && row->syntax != SYNTAX_NUMBERS;
}

// How the reader goes on.
enum CutMode {
    CUT_STATEMENT,   // a new statement: up to ";" or a line feed, both ignored while
                     // nothing is stored; a long one splits at a letter after a digit
    CUT_LINE,        // the rest of a line: up to ";" or a line feed
    CUT_ENCODED,     // encoded data: up to ";", line feeds dropped
};

// The one statement reader: reads on into stmtBuf from stmtLen.  In every
// mode a carriage return is dropped, and an ESC is stored and ends the
// statement (the pass hands the input to the printer reader there).  The
// common byte - none of those, in a statement short of the split length -
// takes the first test only.
void cut(CutMode mode) {
    if (!stmtBuf) reserve(0);
    const size_t fastLimit = mode == CUT_STATEMENT ? SPLIT_LENGTH : std::numeric_limits<size_t>::max();
    int prev = lastChar;
    int c;
    for (;; prev = c) {
        c = nextByte();
        if (c > ESC && c != ';' && stmtLen <= fastLimit && stmtLen + 1 < stmtCap) {
            stmtBuf[stmtLen++] = (char)c;
            continue;
        }
        if (c == EOF) { stmtEnd = END_EOF; break; }
        if (c == ESC) { store(c); stmtEnd = END_ESC; break; }
        if (mode == CUT_STATEMENT && stmtLen > SPLIT_LENGTH && hpglState.printerMode != 1 &&
            isDigit(prev) && isLetter(c) && !beginsWithTextInstruction()) {
            heldChar = c;
            stmtEnd = END_SPLIT;
            break;
        }
        if (c == ';') {
            if (mode == CUT_STATEMENT && stmtLen == 0) continue;
            stmtEnd = END_TERMINATOR;
            break;
        }
        if (c == '\n') {
            if (mode == CUT_ENCODED || (mode == CUT_STATEMENT && stmtLen == 0)) continue;
            stmtEnd = END_LINEFEED;
            break;
        }
        if (c == '\r') continue;
        store(c);
    }
    lastChar = c;
    if (stmtBuf) stmtBuf[stmtLen] = '\0';
}

void readStatement() {
    stmtLen = 0;
    cut(CUT_STATEMENT);
}

// A label whose terminator was not in its statement, which a line feed
// ended: when the terminator follows within LABEL_LOOKAHEAD bytes, before
// any ";" or ESC, the label runs over those line ends (kept as line feeds)
// and the rest of the terminator's line is read as instructions.
// Otherwise nothing is read and reading goes on where it was.
void followLabel(char terminator) {
    if (!plotFile || stmtEnd != END_LINEFEED || !stmtBuf) return;
    FILE *f = plotFile;
    long resume = ftell(f);
    if (resume < 0) return;
    long long leftBefore = bytesLeft;
    std::string more;
    bool found = false;
    while (more.size() < LABEL_LOOKAHEAD) {
        int c = nextByte();
        if (c == EOF || c == ESC || c == ';') break;
        if (c == '\r') continue;
        more.push_back((char)c);
        if ((char)c == terminator) {
            found = true;
            break;
        }
    }
    if (!found) {
        clearerr(f);
        fseek(f, resume, SEEK_SET);
        bytesLeft = leftBefore;
        return;
    }
    store('\n');
    for (char ch : more) store((unsigned char)ch);
    cut(CUT_LINE);
}

// Carries the statement on as the syntax of the instruction at parsePtr
// asks: a label over line ends to its terminator, encoded data over line
// ends to its ";".  parsePtr stays on the same character.
void followSyntax(InstructionSyntax syntax) {
    if (stmtEnd != END_LINEFEED || !parsePtr) return;
    size_t at = size_t(parsePtr - stmtBuf);
    if (syntax == SYNTAX_ENCODED) {
        cut(CUT_ENCODED);
    } else if (syntax == SYNTAX_LABEL) {
        char terminator = hpglState.labelTerminator;
        if (std::memchr(parsePtr, terminator, std::strlen(parsePtr))) return;
        followLabel(terminator);
    } else {
        return;
    }
    parsePtr = stmtBuf + at;
}

}  // namespace

void runPass() {
    ads_printf("\n");
    if (!plotFile) return;
    beginReading(UNBOUNDED);
    userCancelled = 0;
    if (hpglState.plainTextFile == 1) {
        readPrinterInput(plotFile);
        if (!plotFile || userCancelled) {
            ads_printf("\r \r");
            return;
        }
    }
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
    const InstructionEntry *row = rowFor(p[0], p[1]);
    parsePtr = p[1] == '\0' ? p + 1 : p + 2;
    while (*parsePtr == ' ') ++parsePtr;
    if (!row) {
        DupParm();
        return 1;
    }
    if (row->syntax != SYNTAX_NUMBERS) followSyntax(row->syntax);
    if (row->handler) row->handler();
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

// How a statement counts in the format test.
// KIND_REPEAT: instructions whose unknown mnemonics have all been counted
// before, which do not count again.
enum StatementKind { KIND_UNKNOWN, KIND_HPGL, KIND_ESCAPE, KIND_NEUTRAL, KIND_REPEAT };

// The mnemonics that the table does not hold and that have been counted
// once in the format test, by their two letters.
bool unknownSeen[26 * 26];

inline int letterIndex(char c) { return upper((unsigned char)c) - 'A'; }

// A label that its statement ended before its terminator (at a ";", or
// with no terminator near): the following statements up to the terminator
// are its text, not statements of their own.
bool labelOpen = false;

// Whether the text from p to its end reads as a run of instructions: each
// a mnemonic followed by parameter characters.  An instruction whose
// parameters are text or data takes the rest; when that rest is the end of
// the statement, the reader carries it on as it does in a pass.  A line of
// plain text such as "FIRST LINE" begins with a known mnemonic but does not
// read on as instructions, so a text file is not taken for a plot and its
// text is not lost.  A mnemonic that the table does not hold makes the
// text unknown the first time only: a file of valid HPGL that uses one
// instruction the program does not know, many times, is still HPGL (and a
// text whose lines all begin "PAGE" does not become HPGL by it).
StatementKind readsAsInstructions(char *p, bool lastPiece) {
    bool any = false;
    int unknown[8], unknownCount = 0;   // the new unknown mnemonics met
    bool anyUnknown = false;
    while (*p) {
        while (*p == ' ' || *p == '\t' || *p == ',') ++p;
        if (!*p) break;
        if (*p == ETX) {   // a label terminator before the next instruction
            ++p;
            continue;
        }
        if (!isLetter((unsigned char)p[0]) || !isLetter((unsigned char)p[1])) return KIND_UNKNOWN;
        const InstructionEntry *row = rowFor(p[0], p[1]);
        if (!row) {
            int key = letterIndex(p[0]) * 26 + letterIndex(p[1]);
            anyUnknown = true;
            if (!unknownSeen[key]) {
                if (unknownCount == 8) return KIND_UNKNOWN;
                unknown[unknownCount++] = key;
            }
            p += 2;
            while (*p && std::strchr(" \t,+-.0123456789\"", *p)) ++p;
            continue;
        }
        any = true;
        p += 2;
        if (row->syntax != SYNTAX_NUMBERS) {
            if (lastPiece) {
                size_t at = size_t(p - stmtBuf);
                parsePtr = p;
                followSyntax(row->syntax);
                p = stmtBuf + at;
            }
            if (row->syntax == SYNTAX_LABEL && lastPiece)
                labelOpen = !std::memchr(p, hpglState.labelTerminator, std::strlen(p));
            break;
        }
        while (*p && std::strchr(" \t,+-.0123456789\"", *p)) ++p;
    }
    if (!anyUnknown) return any ? KIND_HPGL : KIND_UNKNOWN;
    for (int i = 0; i < unknownCount; ++i) unknownSeen[unknown[i]] = true;
    return unknownCount > 0 ? KIND_UNKNOWN : KIND_REPEAT;
}

StatementKind classifyPiece(char *text, bool lastPiece) {
    while (*text == ' ') ++text;
    size_t n = std::strlen(text);
    if (n >= 3 && text[2] == ':') return KIND_HPGL;
    if (text[0] == ETX) return KIND_ESCAPE;   // a label terminator, not a mnemonic
    // Printer job language lines of wrapped HP-GL/2 files.
    if (n >= 4 && text[0] == '@' && upper(text[1]) == 'P' && upper(text[2]) == 'J' && upper(text[3]) == 'L')
        return KIND_NEUTRAL;
    return readsAsInstructions(text, lastPiece);
}

// Where the piece of a statement that begins at p ends, for the count: a
// run of instructions without terminators counts as one statement per
// letter after a digit, the way the reader splits a long one; a piece that
// begins with an instruction whose parameters are text or data runs to
// the end.
char *pieceEnd(char *p) {
    char *q = p;
    while (*q == ' ') ++q;
    if (q[0] && q[1]) {
        const InstructionEntry *row = rowFor(q[0], q[1]);
        if (row && row->syntax != SYNTAX_NUMBERS) return p + std::strlen(p);
    }
    for (; *q; ++q)
        if (q > p && isDigit((unsigned char)q[-1]) && isLetter((unsigned char)*q)) return q;
    return q;
}

// The escape statements the printer reader takes.
bool knownEscape(char second) { return second != '\0' && std::strchr("%&()*.EYZ", second); }

void reportUnknown(const char *text, bool escape) {
    char shown[11];
    size_t n = 0;
    if (escape) shown[n++] = (char)ESC;
    for (const char *p = text; *p && n < 10; ++p) shown[n++] = (char)upper((unsigned char)*p);
    shown[n] = '\0';
    ads_printf("\nUnsupported Opcode: %s...", shown);
}

struct DetectionCount {
    int statements = 0, recognised = 0, unrecognised = 0, mnemonics = 0;
    void add(StatementKind kind, const char *text, bool escape) {
        ++statements;
        if (kind == KIND_HPGL || kind == KIND_ESCAPE) {
            ++recognised;
            if (kind == KIND_HPGL) ++mnemonics;
        } else if (kind == KIND_UNKNOWN) {
            reportUnknown(text, escape);
            ++unrecognised;
        }
    }
};

}  // namespace

// Reads the first ten statements (of the first megabyte at most) with the
// statement reader of the passes, and tells HPGL when more of them are
// known than not.  An escape statement (a statement that follows an ESC)
// counts when the printer reader knows it.
short isHpglFile() {
    if (!plotFile) return 0;
    beginReading(DETECT_PREFIX);
    DetectionCount count;
    bool escape = false;   // the statement follows an ESC
    labelOpen = false;
    std::fill(std::begin(unknownSeen), std::end(unknownSeen), false);
    userCancelled = 0;
    while (count.statements < 10) {
        if (ads_usrbrk()) {
            userCancelled = 1;
            ads_printf("\nCancelled\n");
            break;
        }
        readStatement();
        if (ferror_unlocked(plotFile)) {
            reportError("reading file");
            break;
        }
        bool endsAtEsc = stmtEnd == END_ESC;
        if (endsAtEsc) stmtBuf[--stmtLen] = '\0';   // the ESC begins the next statement
        if (escape) {
            count.add(knownEscape(stmtBuf[0]) ? KIND_ESCAPE : KIND_UNKNOWN, stmtBuf, true);
        } else if (isBlank(stmtBuf)) {
            count.add(KIND_NEUTRAL, stmtBuf, false);
        } else {
            size_t at = 0;
            if (labelOpen) {
                const void *t = std::memchr(stmtBuf, hpglState.labelTerminator, stmtLen);
                at = t ? size_t(static_cast<const char *>(t) - stmtBuf) + 1 : stmtLen;
                labelOpen = !t;
            }
            while (at < stmtLen && count.statements < 10) {
                char *end = pieceEnd(stmtBuf + at);
                size_t upto = size_t(end - stmtBuf);
                bool last = upto >= stmtLen;
                char keep = *end;
                *end = '\0';
                StatementKind kind = classifyPiece(stmtBuf + at, last);
                if (!last) stmtBuf[upto] = keep;
                if (kind != KIND_REPEAT) count.add(kind, stmtBuf + at, false);
                at = last ? stmtLen : upto;
            }
        }
        escape = endsAtEsc;
        if (stmtEnd == END_EOF) break;
    }
    bytesLeft = UNBOUNDED;
    // A file whose recognised statements are only escape sequences is a
    // printer file: its text would be lost on the HPGL path.
    return count.recognised > count.unrecognised && count.mnemonics > 0;
}

namespace {

// Whether a job language line (its text after "@PJL") switches to PCL XL:
// ENTER LANGUAGE = PCLXL, in any case and spacing.
bool entersPclXl(const std::string &line) {
    std::string compact;
    for (char ch : line)
        if (ch != ' ' && ch != '\t' && ch != '\r') compact.push_back((char)upper((unsigned char)ch));
    return compact.find("ENTERLANGUAGE=PCLXL") != std::string::npos;
}

}  // namespace

short isPclXlFile() {
    if (!plotFile) return 0;
    rewind(plotFile);
    // The job header: universal exits (ESC%-12345X) and job language lines;
    // the first other line is the data stream, whose PCL XL header reads
    // ") HP-PCL XL;" or "( HP-PCL XL;" (the byte order).  A line is judged
    // by its first 256 bytes, and the header by the first 64 KB.
    const char exitSequence[] = "\x1b%-12345X";
    const size_t exitLength = sizeof exitSequence - 1;
    size_t left = 1 << 16;
    bool result = false;
    std::string line;
    for (bool more = true; more && left > 0;) {
        line.clear();
        int c = EOF;
        while (left > 0 && (c = getc_unlocked(plotFile)) != EOF && c != '\n') {
            --left;
            if (line.size() < 256) line.push_back((char)c);
        }
        if (left > 0 && c == EOF) more = false;
        if (left > 0) --left;
        size_t at = 0;
        while (line.compare(at, exitLength, exitSequence) == 0) at += exitLength;
        if (line.size() >= at + 4 && line[at] == '@' && upper((unsigned char)line[at + 1]) == 'P' &&
            upper((unsigned char)line[at + 2]) == 'J' && upper((unsigned char)line[at + 3]) == 'L') {
            if (entersPclXl(line.substr(at + 4))) {
                result = true;
                break;
            }
            continue;
        }
        if (at == line.size()) continue;   // nothing but exits: the header goes on
        result = (line[at] == '(' || line[at] == ')') && line.compare(at + 1, 11, " HP-PCL XL;") == 0;
        break;
    }
    if (ferror(plotFile)) clearerr(plotFile);   // the format tests read it again and report
    return result;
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
    // A PCL printer file, which may hold raster data from its start.
    // PCL XL (binary PCL 6) is not read.
    if (n > 0 && head[0] == ESC) return !isPclXlFile();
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
