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

extern const char numberChars[];  // "+-.0123456789\""
extern const char parmChars[];    // " \t,+-.0123456789"

short isBlank(const char *text);
short isSeparator(char c);
const char *ParseStr(char *&position, const char *set);
const char *readNumberText(char *&position);
short readParamChar(char *&position, char &out);
short readInt(char *&position, short &out);
short readReal(char *&position, double &out);
short readPoint(char *&position, ads_point out);
const char *DupParm();
short skipInstruction();

struct InstructionEntry {
    const char *mnemonic;   // two upper-case letters; null ends the table
    short (*handler)();     // may be null
};
extern const InstructionEntry instructionTable[];

#endif
