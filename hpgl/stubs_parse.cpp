/*
 * STUB - placeholder definitions so that the tree links while the real
 * implementation is being written.  The owner deletes this file.
 */
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "hpgl/parse.h"
const char numberChars[] = "+-.0123456789\"";
const char parmChars[] = " \t,+-.0123456789";
const InstructionEntry instructionTable[] = {{nullptr, nullptr}};

short isBlank(const char *text) { return 0; }
short isSeparator(char c) { return 0; }
const char * ParseStr(char *&position, const char *set) { return nullptr; }
const char * readNumberText(char *&position) { return nullptr; }
short readParamChar(char *&position, char &out) { return 0; }
short readInt(char *&position, short &out) { return 0; }
short readReal(char *&position, double &out) { return 0; }
short readPoint(char *&position, ads_point out) { return 0; }
const char * DupParm() { return nullptr; }
short skipInstruction() { return 0; }
