/*
 * parse.h - parameter readers of HPGL statements (also used by the PCL
 * escape parser), the skip routines and the instruction table.
 *
 * Every reader takes a reference to a read position and moves it past
 * what it consumes.
 */
#ifndef MERAVI_HPGL_PARSE_H
#define MERAVI_HPGL_PARSE_H

#include "host/ads.h"
#include "host/constants.h"

extern const char numberChars[];  // "+-.0123456789\""
extern const char parmChars[];    // " \t,+-.0123456789"

// 1 when the text is missing or has no character above 26 (as a signed
// byte): control characters and bytes of 128 and above are blank, ESC is
// not.
inline short isBlank(const char *text) {
    if (!text) return 1;
    for (; *text; ++text)
        if ((signed char)*text > 26) return 0;
    return 1;
}
const char *ParseStr(char *&position, const char *set);
const char *readNumberText(char *&position);
short readParamChar(char *&position, char &out);
short readInt(char *&position, short &out);
short readReal(char *&position, double &out);
short readPoint(char *&position, ads_point out);
const char *DupParm();
short skipInstruction();

// How an instruction's parameters read.  The statement reader follows it
// when it cuts the file (a label or encoded data may run over line ends),
// and the format test when it reads a statement as instructions.
enum InstructionSyntax : unsigned char {
    SYNTAX_NUMBERS = 0,   // numbers and separators; the statement ends at ";" or a line end
    SYNTAX_TEXT,          // a character or quoted text: the rest of the statement is its
    SYNTAX_LABEL,         // text up to the label terminator, over ";" and line ends when it follows soon
    SYNTAX_ENCODED,       // encoded data, over line ends up to ";"
};

// How the statement reader cuts statements of every syntax from the
// file, byte by byte: a statement ends at its terminator ";" or at a line
// feed, a carriage return is dropped (but kept in a label's text, where
// it moves the pen), and an ESC ends it too, where the printer reader
// takes the file.  Encoded data (SYNTAX_ENCODED) goes on over line feeds,
// dropping them.  Every other byte is the statement's text.  The reader's byte tables, its vector test and its fast path for
// the commonest statements are all made from this at compile time.
enum StatementByte : unsigned char {
    BYTE_TEXT = 0,
    BYTE_TERMINATOR,
    BYTE_LINE_FEED,
    BYTE_DROPPED,
    BYTE_ESCAPE,
};
constexpr StatementByte statementByte(unsigned char c) {
    return c == ';' ? BYTE_TERMINATOR : c == '\n' ? BYTE_LINE_FEED : c == '\r' ? BYTE_DROPPED
           : c == ESC ? BYTE_ESCAPE : BYTE_TEXT;
}

struct InstructionEntry {
    const char *mnemonic;        // two upper-case letters; null ends the table
    short (*handler)();          // may be null
    InstructionSyntax syntax = SYNTAX_NUMBERS;   // unless the row says otherwise
};
extern const InstructionEntry instructionTable[];

#endif
