/*
 * reader.cpp - plot file input: the one statement reader, the pass loop
 * that executes statements through the instruction table, the format
 * tests, and the byte services of the printer reader.
 *
 * One reader cuts the file into statements for the passes and for the
 * format test alike: a statement ends at ";" or a line feed, and where an
 * instruction's row in the table says its parameters are a label or
 * encoded data, the statement is carried on over line ends.  The file is
 * read in blocks; runs of plain bytes are copied into the statement
 * buffer at once.  The statement buffer is reused from statement to
 * statement and only ever grows.  Instructions are found by their two
 * letters in a 26 x 26 table.
 */
#include "hpgl/reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "driver/run.h"
#include "host/constants.h"
#include "hpgl/input.h"
#include "hpgl/interp.h"
#include "hpgl/output.h"
#include "hpgl/pages.h"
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
// How much encoded data the statement takes at a time.
const size_t ENCODED_CHUNK = 1 << 16;
// The format test reads no further than this into the file.
const long long DETECT_PREFIX = 1 << 20;
const long long UNBOUNDED = PlotInput::UNBOUNDED;

// The statement being read: its length, and how it ended.
size_t stmtLen = 0;
// END_MORE: encoded data that goes on; the reader takes it a chunk at a
// time (moreEncodedData), so that a long run does not fill the memory.
enum EndKind { END_TERMINATOR, END_LINEFEED, END_ESC, END_EOF, END_SPLIT, END_MORE };
EndKind stmtEnd = END_TERMINATOR;
int heldChar = NONE;   // character that begins the next statement
int lastChar = NONE;   // character read last

inline bool isDigit(int c) { return c >= '0' && c <= '9'; }
inline bool isLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline int upper(int c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// The statements are read from the input's window where they lie
// (input.h); the printer reader, when an ESC hands it the file, reads the
// same input on from there, and this reader goes on after what it read.
PlotInput &input = plotInput;

inline int nextByte() {
    if (heldChar != NONE) {
        int c = heldChar;
        heldChar = NONE;
        return c;
    }
    return input.get();
}

// From the top of the file, reading at most `limit` bytes.
void beginReading(long long limit) {
    input.rewind();
    input.limit(limit);
    heldChar = NONE;
    lastChar = NONE;
    stmtLen = 0;
    stmtEnd = END_TERMINATOR;
}

// ---- The bytes that cut statements: made from statementByte (parse.h)
// at compile time.

struct ByteRoles {
    StatementByte of[256];
};
constexpr ByteRoles makeByteRoles() {
    ByteRoles r{};
    for (int c = 0; c < 256; ++c) r.of[c] = statementByte((unsigned char)c);
    return r;
}
constexpr ByteRoles byteRoles = makeByteRoles();

// The role of a byte read (c may be EOF: then BYTE_ESCAPE's next, which no
// byte has).
constexpr unsigned char BYTE_END_OF_FILE = BYTE_ESCAPE + 1;
inline unsigned roleOf(int c) { return (unsigned)c < 256 ? (unsigned)byteRoles.of[c] : BYTE_END_OF_FILE; }

// The bytes that are not text, for the vector test of plain runs.
struct SpecialList {
    unsigned char bytes[256];
    int count;
};
constexpr SpecialList makeSpecialList() {
    SpecialList l{};
    for (int c = 0; c < 256; ++c)
        if (byteRoles.of[c] != BYTE_TEXT) l.bytes[l.count++] = (unsigned char)c;
    return l;
}
constexpr SpecialList specialBytes = makeSpecialList();
// The vector test compares each byte with every one of them.
static_assert(specialBytes.count <= 8, "the vector test compares each byte with every special one");

// The byte of a role that one byte has, for the tests of the motion lane
// below, which compare with it.
constexpr unsigned char byteOf(StatementByte role) {
    unsigned char found = 0;
    int count = 0;
    for (int c = 0; c < 256; ++c)
        if (byteRoles.of[c] == role) found = (unsigned char)c, ++count;
    return count == 1 ? found : throw "a role of more than one byte";
}
constexpr unsigned char TERMINATOR_BYTE = byteOf(BYTE_TERMINATOR);
constexpr unsigned char LINE_FEED_BYTE = byteOf(BYTE_LINE_FEED);
constexpr unsigned char DROPPED_BYTE = byteOf(BYTE_DROPPED);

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

// Copies the bytes at from to `to` up to the first byte that is not text
// or n bytes, whichever comes first; the count copied.  Sixteen bytes at a
// time where sixteen are there to read and room for sixteen is there to
// write: bytes past the special one may be written too (within the n of
// room), they lie beyond the statement's end.
inline size_t plainRun(const unsigned char *from, char *to, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    __m128i special[specialBytes.count];
    for (int k = 0; k < specialBytes.count; ++k) special[k] = _mm_set1_epi8((char)specialBytes.bytes[k]);
    while (i + 16 <= n) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(from + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(to + i), v);
        __m128i hit = _mm_cmpeq_epi8(v, special[0]);
        for (int k = 1; k < specialBytes.count; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, special[k]));
        unsigned mask = (unsigned)_mm_movemask_epi8(hit);
        if (mask) return i + (size_t)__builtin_ctz(mask);
        i += 16;
    }
#endif
    for (unsigned char b; i < n && byteRoles.of[b = from[i]] == BYTE_TEXT; ++i) to[i] = (char)b;
    return i;
}

// How the bytes of encoded data are cut: kept (text), dropped (line
// ends), or left to the tests of the statement reader (its terminator,
// ESC).
enum { ENCODED_KEEP, ENCODED_DROP, ENCODED_STOP };
struct EncodedBytes {
    unsigned char kind[256];
};
constexpr EncodedBytes makeEncodedBytes() {
    EncodedBytes e{};
    for (int c = 0; c < 256; ++c) {
        StatementByte r = byteRoles.of[c];
        e.kind[c] = r == BYTE_TEXT ? ENCODED_KEEP : r == BYTE_LINE_FEED || r == BYTE_DROPPED ? ENCODED_DROP : ENCODED_STOP;
    }
    return e;
}
constexpr EncodedBytes encodedBytes = makeEncodedBytes();

inline void store(int c) {
    if (stmtLen + 1 >= stmtCap && !reserve(stmtLen + 1)) return;   // no memory: dropped
    stmtBuf[stmtLen++] = (char)c;
}

// The instruction table by its two letters: the index of each mnemonic's
// row, or -1.
struct Dispatch {
    short index[26 * 26];
    Dispatch() {
        std::fill(std::begin(index), std::end(index), (short)-1);
        for (short i = 0; instructionTable[i].mnemonic; ++i) {
            const char *m = instructionTable[i].mnemonic;
            if (m[0] < 'A' || m[0] > 'Z' || m[1] < 'A' || m[1] > 'Z' || m[2]) continue;
            short &slot = index[(m[0] - 'A') * 26 + (m[1] - 'A')];
            if (slot < 0) slot = i;
        }
    }
};

const Dispatch &dispatch() {
    static const Dispatch table;
    return table;
}

// The letter's place in the alphabet in either case, or -1.
inline int letterIndex(char c) {
    unsigned u = (unsigned)(upper((unsigned char)c) - 'A');
    return u < 26 ? (int)u : -1;
}

// The table row of a two-character mnemonic in either case, or null.
inline const InstructionEntry *rowFor(char first, char second) {
    int a = letterIndex(first), b = letterIndex(second);
    if (a < 0 || b < 0) return nullptr;
    short index = dispatch().index[a * 26 + b];
    return index < 0 ? nullptr : &instructionTable[index];
}

// A statement that begins with an instruction whose parameters are text or
// data is never split: the split would cut into them.
bool beginsWithTextInstruction() {
    if (stmtLen < 2) return false;
    const InstructionEntry *row = rowFor(stmtBuf[0], stmtBuf[1]);
    return row && row->syntax != SYNTAX_NUMBERS;
}

// A label's carriage returns move its pen: a statement that begins with a
// label keeps them.
bool beginsWithLabel() {
    if (stmtLen < 2) return false;
    const InstructionEntry *row = rowFor(stmtBuf[0], stmtBuf[1]);
    return row && row->syntax == SYNTAX_LABEL;
}

// How the reader goes on.
enum CutMode {
    CUT_STATEMENT,   // a new statement: up to ";" or a line feed, both ignored while
                     // nothing is stored; a long one splits at a letter after a digit
    CUT_LINE,        // the rest of a line: up to ";" or a line feed
    CUT_ENCODED,     // encoded data: up to ";", line feeds dropped, a chunk at a time
};

// The one statement reader: reads on into stmtBuf from stmtLen.  In every
// mode a carriage return is dropped (but in a label), and an ESC is stored and ends the
// statement (the pass hands the input to the printer reader there).  The
// common byte - none of those, in a statement short of the split length -
// takes the first test only.
void cut(CutMode mode) {
    if (!stmtBuf) reserve(0);
    const size_t fastLimit = mode == CUT_STATEMENT ? SPLIT_LENGTH
                             : mode == CUT_ENCODED  ? stmtLen + ENCODED_CHUNK - 1
                                                    : std::numeric_limits<size_t>::max();
    int prev = lastChar;
    int c;
    for (;; prev = c) {
        if (mode == CUT_ENCODED && stmtLen > fastLimit) {
            c = prev;
            stmtEnd = END_MORE;
            break;
        }
        if (mode == CUT_ENCODED && heldChar == NONE) {
            // Encoded data: its bytes stored and its line ends dropped in
            // one loop, up to a byte the tests below must see.
            const unsigned char *from = input.bytes();
            size_t at = input.at, end = input.end;
            size_t limit = std::min(fastLimit + 1, stmtCap - 1);   // stmtLen stays below both
            char *to = stmtBuf;
            size_t len = stmtLen;
            const unsigned char *kind = encodedBytes.kind;
            while (at < end && len < limit) {
                unsigned char b = from[at];
                unsigned k = kind[b];
                if (k == ENCODED_STOP) break;
                to[len] = (char)b;   // a line end is written over by the next byte
                len += k == ENCODED_KEEP;
                ++at;
            }
            if (at > input.at) prev = from[at - 1];
            input.at = at;
            stmtLen = len;
        } else if (heldChar == NONE && input.at < input.end && stmtLen <= fastLimit && stmtLen + 1 < stmtCap) {
            // The run of plain bytes that the first test below would store
            // one by one, copied at once.
            size_t room = stmtCap - 1 - stmtLen;
            if (fastLimit - stmtLen + 1 < room) room = fastLimit - stmtLen + 1;
            const unsigned char *from = input.bytes() + input.at;
            size_t n = input.end - input.at < room ? input.end - input.at : room;
            char *to = stmtBuf + stmtLen;
            size_t i = plainRun(from, to, n);
            if (i > 0) {
                stmtLen += i;
                input.at += i;
                prev = from[i - 1];
            }
        }
        c = nextByte();
        unsigned role = roleOf(c);
        if (role == BYTE_TEXT && stmtLen <= fastLimit && stmtLen + 1 < stmtCap) {
            stmtBuf[stmtLen++] = (char)c;
            continue;
        }
        if (role == BYTE_END_OF_FILE) { stmtEnd = END_EOF; break; }
        if (role == BYTE_ESCAPE) { store(c); stmtEnd = END_ESC; break; }
        if (mode == CUT_STATEMENT && stmtLen > SPLIT_LENGTH && hpglState.printerMode != 1 &&
            isDigit(prev) && isLetter(c) && !beginsWithTextInstruction()) {
            heldChar = c;
            stmtEnd = END_SPLIT;
            break;
        }
        if (role == BYTE_TERMINATOR) {
            if (mode == CUT_STATEMENT && stmtLen == 0) continue;
            stmtEnd = END_TERMINATOR;
            break;
        }
        if (role == BYTE_LINE_FEED) {
            if (mode == CUT_ENCODED || (mode == CUT_STATEMENT && stmtLen == 0)) continue;
            stmtEnd = END_LINEFEED;
            break;
        }
        if (role == BYTE_DROPPED && !beginsWithLabel()) continue;
        store(c);
    }
    lastChar = c;
    if (stmtBuf) stmtBuf[stmtLen] = '\0';
}

void readStatement() {
    stmtLen = 0;
    cut(CUT_STATEMENT);
}

// The user's break is polled before every statement the ordinary way
// reads, and before the commonest statements (those the reader takes
// from the block itself, below) every LANE_POLL_STATEMENTS of them or
// every LANE_POLL_BYTES of the file, whichever comes first: a break is
// still answered within a fraction of a millisecond.
const unsigned LANE_POLL_STATEMENTS = 1024;
const long long LANE_POLL_BYTES = 1 << 16;
unsigned laneSincePoll = 0;      // statements taken from the block since the last poll
long long lastPollAt = 0;        // the file offset at the last poll

// false when the user broke off (which is noted and said).
bool pollBreak() {
    laneSincePoll = 0;
    lastPollAt = input.tell();
    if (ads_usrbrk()) {
        userCancelled = 1;
        ads_printf("\nCancelled\n");
        return false;
    }
    return true;
}

// The next statement of a read loop, after a poll for the user's break:
// false when the user broke off or the read failed (reported; a statement
// cut off by a read error is not executed).
static bool readNextStatement() {
    if (!pollBreak()) return false;
    readStatement();
    if (input.error()) {
        reportError("reading file");
        return false;
    }
    return true;
}

// ---- The commonest statements, taken from the block ----------------------
//
// PU, PD, PA and PR with plain decimal numbers (either case; a sign, at
// most 15 digits, a point among them or not; separated by blanks, tabs and
// commas; up to ";", a line feed or a carriage return and line feed) are
// most of a large plot.  The reader takes such a statement straight from
// the block: it checks the whole statement and reads its numbers first,
// then moves the pen pair by pair as the instruction and the stray pairs
// after it do when the statement is executed.  Anything else - a longer
// number, one that runs on into another sign or point, an odd count, a
// byte the statement reader would drop or store specially, a statement
// that runs past the block - is read the ordinary way, and so is every
// statement while the label terminator is a character such a statement
// holds (the executor would skip it).

// The numbers of the statement taken; grows with the longest one (which
// lies within a block).
std::vector<double> laneValues(64);

struct LaneBytes {
    bool separator[256];   // " \t,": what the number readers skip
    bool ender[256];       // what may follow a number: a separator, or a byte that ends or is dropped
    bool blocked[256];     // label terminators that keep the lane shut
};
constexpr LaneBytes makeLaneBytes() {
    LaneBytes l{};
    for (const char *c = " \t,"; *c; ++c) l.separator[(unsigned char)*c] = l.ender[(unsigned char)*c] = true;
    for (int c = 0; c < 256; ++c) {
        StatementByte r = byteRoles.of[c];
        if (r == BYTE_TERMINATOR || r == BYTE_LINE_FEED || r == BYTE_DROPPED) l.ender[c] = true;
    }
    for (const char *c = "Pp0123456789+-"; *c; ++c) l.blocked[(unsigned char)*c] = true;
    return l;
}
constexpr LaneBytes laneBytes = makeLaneBytes();

// The eight bytes at p as a little-endian word.
inline uint64_t load8(const unsigned char *p) {
    uint64_t x;
    std::memcpy(&x, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    x = __builtin_bswap64(x);
#endif
    return x;
}

// How many of the eight bytes at p are decimal digits before the first
// that is not (8: all of them).
inline unsigned digitRun8(const unsigned char *p) {
    const uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL, high = 0x8080808080808080ULL;
    uint64_t x = load8(p);
    uint64_t atLeast0 = (x & low7) + 0x5050505050505050ULL;   // high bit: (byte & 0x7F) >= '0'
    uint64_t above9 = ((x & low7) + 0x4646464646464646ULL) | x;   // high bit: byte > '9'
    uint64_t notDigit = ~(atLeast0 & ~above9) & high;
    return notDigit ? (unsigned)__builtin_ctzll(notDigit) / 8 : 8;
}

// The value of the first n (1 to 8) bytes at p, all digits.
inline uint64_t eightDigits(const unsigned char *p, unsigned n) {
    uint64_t x = load8(p) << (8 * (8 - n));   // the digits at the top, zeros before them
    x = ((x & 0x0F0F0F0F0F0F0F0FULL) * 2561) >> 8;
    x = ((x & 0x00FF00FF00FF00FFULL) * 6553601) >> 16;
    return ((x & 0x0000FFFF0000FFFFULL) * 42949672960001ULL) >> 32;
}

// The run of digits at b[i..end) as a number (modulo 2^64), i moved past it.
inline uint64_t readDigits(const unsigned char *b, size_t &i, size_t end) {
    unsigned length = i + 8 <= end ? digitRun8(b + i) : 8;
    if (length < 8) {
        uint64_t value = length ? eightDigits(b + i, length) : 0;
        i += length;
        return value;
    }
    uint64_t value = 0;
    for (unsigned d; i < end && (d = (unsigned)b[i] - '0') < 10; ++i) value = value * 10 + d;
    return value;
}

// Powers of ten up to 10^15, whole and as (exact) doubles.
struct LaneTens {
    uint64_t whole[16];
    double exact[16];
    LaneTens() {
        uint64_t t = 1;
        for (int k = 0; k < 16; ++k, t *= 10) {
            whole[k] = t;
            exact[k] = (double)t;
        }
    }
};
const LaneTens laneTens;

// The statement at b[pos..end) when it is one the lane takes: its count
// of numbers (in laneValues), the mnemonic's second letter in lower case,
// the offset past its end and the byte that ended it; -1 when it is not.
int scanMotion(const unsigned char *b, size_t pos, size_t end, size_t &next, char &letter, int &ended) {
    if (end - pos < 3 || (b[pos] | 0x20) != 'p') return -1;
    unsigned char l = (unsigned char)(b[pos + 1] | 0x20);
    if (l != 'u' && l != 'd' && l != 'a' && l != 'r') return -1;
    const bool *separator = laneBytes.separator, *ender = laneBytes.ender;
    size_t i = pos + 2;
    int n = 0;
    for (;;) {
        while (i < end && separator[b[i]]) ++i;
        if (i >= end) return -1;
        unsigned char c = b[i];
        if (c == TERMINATOR_BYTE || c == LINE_FEED_BYTE) {
            ended = c;
            next = i + 1;
            break;
        }
        if (c == DROPPED_BYTE) {
            if (i + 1 >= end || b[i + 1] != LINE_FEED_BYTE) return -1;
            ended = LINE_FEED_BYTE;
            next = i + 2;
            break;
        }
        bool negative = c == '-';
        if (negative || c == '+') ++i;
        size_t first = i;
        uint64_t value = readDigits(b, i, end);
        size_t whole = i - first;
        double v;
        if (i < end && b[i] == '.') {
            // A fraction: at most 15 digits in all, so that the digits are
            // an exact double and their quotient by an exact power of ten
            // is the number correctly rounded, as the number readers give it.
            size_t point = ++i;
            uint64_t fraction = readDigits(b, i, end);
            size_t places = i - point;
            if (whole + places == 0 || whole + places > 15) return -1;
            value = value * laneTens.whole[places] + fraction;
            v = places ? (double)value / laneTens.exact[places] : (double)value;
        } else {
            if (whole == 0 || whole > 15) return -1;
            v = (double)value;
        }
        if (i >= end || !ender[b[i]]) return -1;
        if ((size_t)n == laneValues.size()) laneValues.resize(2 * laneValues.size());
        laneValues[n++] = negative ? -v : v;
    }
    if (n & 1) return -1;
    letter = (char)l;
    return n;
}

// Takes the next statement from the block when the lane may: 1 when it
// was taken (and executed), 0 when it is to be read the ordinary way, -1
// when the user broke off.  sink: what the pass makes of a pair read.
int takeMotionStatement(void (*sink)(double, double)) {
    if (heldChar != NONE || !stmtBuf) return 0;
    const unsigned char *b = input.bytes();
    size_t pos = input.at, end = input.end;
    // The ends of statements that nothing stands between, and carriage
    // returns, are skipped as the statement reader skips them.
    while (pos < end && (b[pos] == TERMINATOR_BYTE || b[pos] == LINE_FEED_BYTE || b[pos] == DROPPED_BYTE)) ++pos;
    input.at = pos;
    if (laneBytes.blocked[(unsigned char)hpglState.labelTerminator]) return 0;
    size_t next;
    char letter;
    int ended;
    int n = scanMotion(b, pos, end, next, letter, ended);
    if (n < 0 || input.error()) return 0;
    if (++laneSincePoll >= LANE_POLL_STATEMENTS || input.start + (long long)pos - lastPollAt >= LANE_POLL_BYTES) {
        if (!pollBreak()) return -1;
    }
    input.at = next;
    stmtLen = 0;
    stmtBuf[0] = '\0';
    parsePtr = stmtBuf;
    stmtEnd = ended == TERMINATOR_BYTE ? END_TERMINATOR : END_LINEFEED;
    lastChar = ended;
    HpglState &s = hpglState;
    switch (letter) {
    case 'u': s.penDown = 0; break;
    case 'd': s.penDown = 1; break;
    case 'a': s.relative = 0; break;
    default: s.relative = 1; break;
    }
    for (int k = 0; k < n; k += 2) {
        sink(laneValues[k], laneValues[k + 1]);
        if (!plotFile || (k == 0 && userCancelled)) break;
    }
    return 1;
}

// A label whose terminator was not in its statement, which a ";" or a
// line feed ended: a label's text runs to its terminator, ";" and line
// ends included.  When the terminator follows within LABEL_LOOKAHEAD
// bytes, before any ESC and before another LB at the start of a statement
// (the sign of a label that has no terminator), the label runs on to it
// (line ends kept as line feeds) and the rest of the terminator's line is
// read as instructions.  Otherwise nothing is read and reading goes on
// where it was: the label ends where its statement did.
void followLabel(char terminator) {
    if (!plotFile || !stmtBuf || heldChar != NONE) return;
    if (stmtEnd != END_LINEFEED && stmtEnd != END_TERMINATOR) return;
    // The byte that ended the statement (lastChar) is the terminator itself.
    if (lastChar == (unsigned char)terminator) return;
    // Carriage returns are not counted: the lookahead may take twice the
    // bytes and a little more.
    size_t ahead = input.ahead(2 * LABEL_LOOKAHEAD + 2);
    const unsigned char *from = input.bytes() + input.at;
    size_t kept = 0, i = 0;
    bool found = false;
    bool statementStart = true;   // only blanks since a ";" or a line end
    while (kept < LABEL_LOOKAHEAD && i < ahead) {
        unsigned char c = from[i++];
        StatementByte role = byteRoles.of[c];
        if (role == BYTE_ESCAPE) break;
        if (role == BYTE_DROPPED) continue;
        ++kept;
        if ((char)c == terminator) {
            found = true;
            break;
        }
        if (statementStart && upper(c) == 'L' && i < ahead && upper(from[i]) == 'B') break;
        if (role == BYTE_TERMINATOR || role == BYTE_LINE_FEED) statementStart = true;
        else if (c != ' ') statementStart = false;
    }
    if (!found) return;
    store(lastChar);   // the label's text goes on over it
    for (size_t k = 0; k < i; ++k) store(from[k]);
    input.at += i;
    cut(CUT_LINE);
}

// Carries the statement on as the syntax of the instruction at parsePtr
// asks: a label over ";" and line ends to its terminator, encoded data over line
// ends to its ";".  parsePtr stays on the same character.
void followSyntax(InstructionSyntax syntax) {
    if (!parsePtr) return;
    if (stmtEnd != END_LINEFEED && !(syntax == SYNTAX_LABEL && stmtEnd == END_TERMINATOR)) return;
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

short moreEncodedData() {
    if (!plotFile || stmtEnd != END_MORE || !stmtBuf) return 0;
    // What has been read of the statement goes; the rest moves to the front.
    size_t from = parsePtr && parsePtr >= stmtBuf && parsePtr <= stmtBuf + stmtLen ? size_t(parsePtr - stmtBuf) : stmtLen;
    std::memmove(stmtBuf, stmtBuf + from, stmtLen - from);
    stmtLen -= from;
    stmtBuf[stmtLen] = '\0';
    parsePtr = stmtBuf;
    size_t before = stmtLen;
    cut(CUT_ENCODED);
    parsePtr = stmtBuf;
    return stmtLen > before;
}

void runPass() {
    ads_printf("\n");
    if (!plotFile) return;
    beginReading(UNBOUNDED);
    userCancelled = 0;
    if (hpglState.plainTextFile == 1) {
        readPrinterInput();
        if (!plotFile || userCancelled) {
            ads_printf("\r \r");
            return;
        }
    }
    laneSincePoll = 0;
    lastPollAt = 0;
    beginPlotPages(inLimitsPass());
    while (userCancelled == 0 && plotFile) {
        // A plot page left out reads with the limits sinks (pages.cpp).
        void (*readSink)(double, double) = pointSink == pointLimits ? pointLimitsRead
                                           : pointSink == pointDraw ? pointDrawRead
                                                                    : nullptr;
        if (readSink) {
            int taken = takeMotionStatement(readSink);
            if (taken < 0) break;
            if (taken > 0) continue;
        }
        if (!readNextStatement()) break;
        bool atEnd = stmtEnd == END_EOF;
        // A last statement that the file ends without a terminator is
        // executed like any other.
        parsePtr = stmtBuf;
        while (plotFile && !isBlank(parsePtr)) {
            executeInstruction(parsePtr);
            if (userCancelled) break;
        }
        if (plotFile && input.error()) {
            reportError("reading file");
            break;
        }
        if (atEnd || (plotFile && stmtEnd == END_EOF)) break;
    }
    // A break during the last statements taken from the block is answered.
    if (plotFile && userCancelled == 0 && laneSincePoll > 0) pollBreak();
    ads_printf("\r \r");
}

short executeInstruction(char *p) {
    if (isBlank(p)) return 0;
    while (*p == ' ') ++p;
    if (*p == hpglState.labelTerminator && *p != '\0') ++p;
    if (byteRoles.of[(unsigned char)*p] == BYTE_ESCAPE) {
        parsePtr = p;
        if (plotFile) readPrinterInput();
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
    // A label's leading blanks are its text.
    if (!row || row->syntax != SYNTAX_LABEL)
        while (*parsePtr == ' ') ++parsePtr;
    if (!row) {
        // Said in each pass; the host counts a warning once per pass.
        char mnemonic[3] = {p[0], p[0] ? p[1] : '\0', '\0'};
        reportUnknownInstruction(mnemonic);
        DupParm();
        return 1;
    }
    if (row->syntax != SYNTAX_NUMBERS) followSyntax(row->syntax);
    if (row->handler) row->handler();
    return 1;
}

// Mnemonics are case-sensitive here: callers pass upper-case ones.
short findInstruction(const char *mnemonic) {
    const char *m = mnemonic;
    if (m[0] < 'A' || m[0] > 'Z' || m[1] < 'A' || m[1] > 'Z' || m[2]) return -1;
    return dispatch().index[(m[0] - 'A') * 26 + (m[1] - 'A')];
}

namespace {

// How a statement counts in the format test.
// KIND_REPEAT: instructions whose unknown mnemonics have all been counted
// before, which do not count again.
enum StatementKind { KIND_UNKNOWN, KIND_HPGL, KIND_ESCAPE, KIND_NEUTRAL, KIND_REPEAT };

// The mnemonics that the table does not hold and that have been counted
// once in the format test, by their two letters.
bool unknownSeen[26 * 26];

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
    // Blanks between statements (";  \n") separate them: no instruction.
    if (!text[std::strspn(text, " \t\r")]) return KIND_NEUTRAL;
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

}  // namespace

void reportUnknownInstruction(const char *mnemonic) {
    char shown[3];
    size_t n = 0;
    for (const char *p = mnemonic; *p && n < 2; ++p) shown[n++] = (char)upper((unsigned char)*p);
    shown[n] = '\0';
    ads_printf("\nUnsupported Opcode: %s...", shown);
}

namespace {


struct DetectionCount {
    int statements = 0, recognised = 0, unrecognised = 0, mnemonics = 0;
    // The unknown statements, reported once the file is known to be HPGL:
    // the words of a text file, or the bytes of a file of no known kind,
    // are no unsupported instructions.
    std::vector<std::pair<std::string, bool>> unknown;
    void add(StatementKind kind, const char *text, bool escape) {
        ++statements;
        if (kind == KIND_HPGL || kind == KIND_ESCAPE) {
            ++recognised;
            if (kind == KIND_HPGL) ++mnemonics;
        } else if (kind == KIND_UNKNOWN) {
            unknown.emplace_back(std::string(text, std::strlen(text) < 16 ? std::strlen(text) : 16), escape);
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
        if (!readNextStatement()) break;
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
        // The rest of a long run of encoded data is read past, a chunk at
        // a time.
        while (stmtEnd == END_MORE) {
            parsePtr = stmtBuf + stmtLen;
            moreEncodedData();
        }
        escape = stmtEnd == END_ESC;
        if (stmtEnd == END_EOF) break;
    }
    input.limit(UNBOUNDED);
    // A file whose recognised statements are only escape sequences is a
    // printer file: its text would be lost on the HPGL path.
    bool hpgl = count.recognised > count.unrecognised && count.mnemonics > 0;
    // The unknown instructions are said by the passes that meet them.
    return hpgl;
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
    input.rewind();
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
        while (left > 0 && (c = input.get()) != EOF && c != '\n') {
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
    input.clearError();   // the format tests read it again and report
    return result;
}

short isTextFile() {
    if (!plotFile) return 0;
    input.rewind();
    unsigned char head[1024];
    size_t n = 0;
    for (; n < sizeof head; ++n) {
        int c = input.get();
        if (c == EOF) {
            if (input.error()) {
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

int readPlotChar() { return plotFile ? input.get() : EOF; }

void unreadPlotChar() {
    if (plotFile) input.unget();
}

short readPlotBytes(unsigned char *buffer, long count) {
    if (!plotFile) return 0;
    size_t n = count > 0 ? input.read(buffer, (size_t)count) : 0;
    if (input.error()) {
        reportError("reading file");
        return 0;
    }
    if ((long)n < count) {
        reportError("Unexpected End of File encountered");
        return 0;
    }
    return (short)(count > 32767 ? 32767 : count);
}

// Skips the whole count: data blocks of 64 KB and more stay in step.
void skipPlotBytes(long count) {
    if (!plotFile || count <= 0) return;
    input.skip(count);
}
