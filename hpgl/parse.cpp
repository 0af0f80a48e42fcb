/*
 * parse.cpp - the parameter readers of HPGL statements, the skip
 * routines and the instruction table.
 *
 * Every reader takes a read position inside a zero-terminated statement
 * and moves it past what it consumes; the HPGL handlers pass parsePtr,
 * the PCL escape parser passes its own.  Number texts are copied into one
 * static buffer (ParseStr) and converted as atol / atof would; nothing is
 * allocated per statement or per number.
 */
#include "hpgl/parse.h"

#include <cstdlib>
#include <cstring>

#include "hpgl/clip.h"
#include "hpgl/curves.h"
#include "hpgl/interp.h"
#include "hpgl/labels.h"
#include "hpgl/linetypes.h"
#include "hpgl/marks.h"
#include "hpgl/reader.h"

const char numberChars[] = "+-.0123456789\"";
const char parmChars[] = " \t,+-.0123456789";

namespace {

enum { TEXT_BUFFER_SIZE = 512 };   // at most 511 characters and the zero
char parseStrBuffer[TEXT_BUFFER_SIZE];
char dupParmBuffer[TEXT_BUFFER_SIZE];

// Membership tables of the two sets the hot path uses.
struct CharClass {
    bool number[256];
    bool parm[256];
    CharClass() : number(), parm() {
        for (const char *s = numberChars; *s; ++s) number[(unsigned char)*s] = true;
        for (const char *s = parmChars; *s; ++s) parm[(unsigned char)*s] = true;
    }
};
const CharClass charClass;

inline bool inSet(const char *set, char c) {
    if (c == '\0') return false;
    if (set == numberChars) return charClass.number[(unsigned char)c];
    if (set == parmChars) return charClass.parm[(unsigned char)c];
    return std::strchr(set, c) != nullptr;
}

inline void skipSeparators(char *&position) {
    while (*position == ' ' || *position == '\t' || *position == ',') ++position;
}

// Powers of ten that a double holds exactly.
const double exactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

}  // namespace

const char *ParseStr(char *&position, const char *set) {
    if (!set) set = numberChars;
    if (isBlank(position)) return nullptr;
    if (!inSet(set, *position)) return nullptr;
    size_t n = 0;
    if (set == numberChars) {
        // The number readers' set, by table.
        const bool *number = charClass.number;
        const char *p = position;
        for (;;) {
            unsigned char c = (unsigned char)*p;
            if (!number[c]) break;
            if (n == TEXT_BUFFER_SIZE - 1) {
                ads_printf("\nParseStr - buffer full");
                break;
            }
            parseStrBuffer[n++] = (char)c;
            ++p;
        }
        parseStrBuffer[n] = '\0';
        position += p - position;
        return parseStrBuffer;
    }
    while (inSet(set, *position)) {
        if (n == TEXT_BUFFER_SIZE - 1) {
            ads_printf("\nParseStr - buffer full");
            break;
        }
        parseStrBuffer[n++] = *position++;
    }
    parseStrBuffer[n] = '\0';
    return parseStrBuffer;
}

const char *readNumberText(char *&position) {
    skipSeparators(position);
    if (isBlank(position)) return nullptr;
    const char *text = ParseStr(position, numberChars);
    if (!text) return nullptr;
    skipSeparators(position);
    return text;
}

short readParamChar(char *&position, char &out) {
    if (*position == '\0') return 0;
    out = *position++;
    return 1;
}

namespace {

// The number text at p read in place: the length of its run of number
// characters when the whole run can be taken without a copy (at most the
// 511 characters ParseStr would copy), after the separators before it;
// else 0, and the caller reads it the long way.
inline size_t numberInPlace(char *&p) {
    while (*p == ' ' || *p == '\t' || *p == ',') ++p;
    // The run is looked at no further than the buffer: a run of millions
    // of digits is then read a buffer at a time, each look costing the
    // buffer, not the rest of the run.
    size_t n = 0;
    while (n < TEXT_BUFFER_SIZE && charClass.number[(unsigned char)p[n]]) ++n;
    return n < TEXT_BUFFER_SIZE ? n : 0;
}

// Past a number read in place and the separators after it.
inline void afterNumber(char *&position, char *p, size_t n) {
    p += n;
    skipSeparators(p);
    position = p;
}

// numberTextValue of the n characters at text (number characters only).
double numberValue(const char *text, size_t n) {
    const char *s = text, *end = text + n;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = (*s++ == '-');
    unsigned long long mantissa = 0;
    int digits = 0, fractionDigits = 0;
    bool any = false;
    for (; s < end && *s >= '0' && *s <= '9'; ++s, any = true)
        if (digits || *s != '0') { mantissa = mantissa * 10 + (unsigned)(*s - '0'); ++digits; }
    if (s < end && *s == '.') {
        for (++s; s < end && *s >= '0' && *s <= '9'; ++s, any = true) {
            ++fractionDigits;
            if (digits || *s != '0') { mantissa = mantissa * 10 + (unsigned)(*s - '0'); ++digits; }
        }
    }
    if (s == end && any && digits <= 15 && fractionDigits <= 22) {
        double v = fractionDigits ? (double)mantissa / exactPowersOfTen[fractionDigits] : (double)mantissa;
        return negative ? -v : v;
    }
    char copy[TEXT_BUFFER_SIZE];
    std::memcpy(copy, text, n);
    copy[n] = '\0';
    return std::atof(copy);
}

}  // namespace

short readInt(char *&position, short &out) {
    char *p = position;
    size_t n = numberInPlace(p);
    const char *text = p;
    if (n > 0) afterNumber(position, p, n);
    else text = readNumberText(position);
    if (!text) return 0;
    // atol: optional sign, then decimal digits up to the first other
    // character; out-of-range values saturate as strtol does.
    const char *s = text;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = (*s++ == '-');
    unsigned long long magnitude = 0;
    const unsigned long long limit = 1ULL << 63;
    for (; *s >= '0' && *s <= '9'; ++s) {
        magnitude = magnitude * 10 + (unsigned)(*s - '0');
        if (magnitude > limit) magnitude = limit;
    }
    long long value;
    if (negative)
        value = magnitude >= limit ? (long long)(-9223372036854775807LL - 1) : -(long long)magnitude;
    else
        value = magnitude >= limit ? 9223372036854775807LL : (long long)magnitude;
    out = (short)(unsigned short)((unsigned long long)value & 0xFFFFu);
    return 1;
}

double numberTextValue(const char *text) {
    // Fast path: [sign] digits [. digits] and nothing else, at most 15
    // significant digits: the quotient of two exact doubles is the
    // correctly rounded value, the same as strtod gives.
    const char *s = text;
    bool negative = false;
    if (*s == '+' || *s == '-') negative = (*s++ == '-');
    unsigned long long mantissa = 0;
    int digits = 0, fractionDigits = 0;
    bool any = false;
    for (; *s >= '0' && *s <= '9'; ++s, any = true)
        if (digits || *s != '0') { mantissa = mantissa * 10 + (unsigned)(*s - '0'); ++digits; }
    if (*s == '.') {
        for (++s; *s >= '0' && *s <= '9'; ++s, any = true) {
            ++fractionDigits;
            if (digits || *s != '0') { mantissa = mantissa * 10 + (unsigned)(*s - '0'); ++digits; }
        }
    }
    if (*s == '\0' && any && digits <= 15 && fractionDigits <= 22) {
        double v = fractionDigits ? (double)mantissa / exactPowersOfTen[fractionDigits] : (double)mantissa;
        return negative ? -v : v;
    }
    return std::atof(text);
}

short readReal(char *&position, double &out) {
    char *p = position;
    skipSeparators(p);
    // The common number: a sign and at most 15 digits (exact as a double),
    // not followed by another number character.
    const char *s = p;
    bool negative = *s == '-';
    if (negative || *s == '+') ++s;
    const char *digits = s;
    unsigned long long value = 0;
    for (unsigned d; s - digits <= 15 && (d = (unsigned)(*s - '0')) < 10; ++s) value = value * 10 + d;
    if (s > digits && s - digits <= 15 && !charClass.number[(unsigned char)*s]) {
        out = negative ? -(double)value : (double)value;
        afterNumber(position, const_cast<char *>(s), 0);
        return 1;
    }
    if (size_t n = numberInPlace(p)) {
        out = numberValue(p, n);
        afterNumber(position, p, n);
        return 1;
    }
    const char *text = readNumberText(position);
    if (!text) return 0;
    out = numberTextValue(text);
    return 1;
}

short readPoint(char *&position, ads_point out) {
    if (!readReal(position, out[X])) return 0;
    if (!readReal(position, out[Y])) return 0;
    out[Z] = 0.0;
    return 1;
}

const char *DupParm() {
    size_t n = 0;
    while (inSet(parmChars, *parsePtr)) {
        if (n == TEXT_BUFFER_SIZE - 1) {
            ads_printf("\nBuffer overflow in DupParm");
            break;
        }
        dupParmBuffer[n++] = *parsePtr++;
    }
    dupParmBuffer[n] = '\0';
    return dupParmBuffer;
}

short skipInstruction() {
    DupParm();
    return 1;
}

// CO "text": a comment.  Its text, to the closing quote (or the end of the
// statement), is skipped: none of it is read as instructions.
static short instrCO() {
    char *p = parsePtr;
    while (*p == ' ' || *p == ',') ++p;
    char *close = *p == '"' ? std::strchr(p + 1, '"') : nullptr;
    parsePtr = close ? close + 1 : p + std::strlen(p);
    return 1;
}

// The accepted instructions in mnemonic order (the reader finds a row by
// its two letters, so the order is for the eye), each with what it does
// and, where its parameters are not plain numbers, their syntax.
const InstructionEntry instructionTable[] = {
    {"AA", instrAA},          // arc absolute
    {"AC", skipInstruction},  // anchor corner
    {"AD", instrAD},          // alternate font definition: its symbol set
    {"AF", skipInstruction},  // advance full page
    {"AP", skipInstruction},  // automatic pen pickup
    {"AR", instrAR},          // arc relative
    {"AT", instrAT},          // arc through three points, absolute
    {"BL", instrBL, SYNTAX_LABEL},     // buffer label: kept for PB
    {"BP", instrBP, SYNTAX_TEXT},      // baseline plot: parameters consumed
    {"BR", instrBR},          // Bézier, relative
    {"BZ", instrBZ},          // Bézier, absolute
    {"CA", instrCA},          // alternate character set
    {"CF", skipInstruction},  // character fill mode (labels are drawn as text)
    {"CI", instrCI},          // circle
    {"CO", instrCO, SYNTAX_TEXT},      // comment
    {"CP", instrCP},          // character plot
    {"CR", instrCR},          // colour range of PC
    {"CS", instrCS},          // standard character set
    {"DF", instrDF},          // default values: those of labels
    {"DI", instrDI},          // absolute character direction
    {"DR", instrDR},          // relative character direction
    {"DT", instrDT, SYNTAX_TEXT},      // define terminator
    {"DV", skipInstruction},  // define variable text path
    {"EA", instrEA},          // edge rectangle absolute
    {"EC", instrEC},          // enable cutter: integer consumed
    {"EP", instrEP},          // edge polygon
    {"ER", instrER},          // edge rectangle relative
    {"ES", skipInstruction},  // extra space
    {"EW", instrEW},          // edge wedge
    {"FI", skipInstruction},  // select primary font
    {"FP", instrFP},          // fill polygon
    {"FT", instrFT},          // fill type
    {"IN", instrIN},          // initialize
    {"IP", instrIP},          // input P1 & P2
    {"IR", instrIR},          // input P1 & P2 relative
    {"IW", instrIW},          // input window
    {"LA", skipInstruction},  // line attributes
    {"LB", instrLB, SYNTAX_LABEL},     // label text
    {"LO", instrLO},          // label origin
    {"LT", instrLT},          // line type
    {"MC", skipInstruction},
    {"NP", instrNP},          // number of pens: integer consumed
    {"OE", skipInstruction},  // output error (a query: nothing to answer it)
    {"OI", skipInstruction},  // output identification
    {"PA", instrPA},          // plot absolute
    {"PB", instrPB},          // print the buffered label
    {"PC", instrPC},          // pen color: parameters consumed
    {"PD", instrPD},          // pen down
    {"PE", instrPE, SYNTAX_ENCODED},   // polyline encoded
    {"PG", instrPG},          // new page: one digit consumed
    {"PM", instrPM},          // polygon mode
    {"PR", instrPR},          // plot relative
    {"PS", instrPS},          // plot size: the sheet, default P1 and P2
    {"PT", instrPW},          // pen thickness
    {"PU", instrPU},          // pen up
    {"PW", instrPW},          // pen width
    {"QL", skipInstruction},  // quality level
    {"RA", instrRA},          // fill rectangle absolute
    {"RO", instrRO},          // rotate: angle kept
    {"RR", instrRR},          // fill rectangle relative
    {"RT", instrRT},          // arc through three points, relative
    {"SA", instrSA},          // select alternate font
    {"SC", instrSC},          // scaling
    {"SD", instrSD},          // standard font definition
    {"SI", instrSI},          // absolute character size
    {"SL", instrSL},          // character slant
    {"SM", instrSM, SYNTAX_TEXT},   // symbol mode: one character
    {"SP", instrSP},          // select pen
    {"SR", instrSR},          // relative character size
    {"SS", instrSS},          // select standard font
    {"ST", skipInstruction},  // sort vectors
    {"SV", skipInstruction},  // screened vectors
    {"TL", instrTL},          // tick length
    {"TR", skipInstruction},  // transparency mode
    {"UC", skipInstruction},
    {"UL", instrUL},          // user-defined line type
    {"VA", skipInstruction},
    {"VN", skipInstruction},
    {"VS", skipInstruction},  // velocity select
    {"WG", instrWG},          // filled wedge
    {"WU", instrWU},          // pen width unit selection
    {"XT", instrXT},          // x tick
    {"YT", instrYT},          // y tick
    {nullptr, nullptr},
};
