/*
 * STUB - placeholder definitions so that the tree links while the real
 * implementation is being written.  The owner deletes this file.
 */
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "hpgl/reader.h"
#include <cstdio>
char *stmtBuf; size_t stmtCap; char *parsePtr;

short isHpglFile() { return 0; }
short isTextFile() { return 0; }
void runPass() {  }
short executeInstruction(char *p) { return 0; }
short findInstruction(const char *mnemonic) { return 0; }
short isKnownStatement(const char *text) { return 0; }
int readPlotChar() { return 0; }
void unreadPlotChar(int c) {  }
short readPlotBytes(unsigned char *buffer, long count) { return 0; }
void skipPlotBytes(long count) {  }
