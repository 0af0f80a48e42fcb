/*
 * reader.h - plot file input: statements, the pass loop, format
 * detection, and the byte services the printer reader uses.
 */
#ifndef MERAVI_HPGL_READER_H
#define MERAVI_HPGL_READER_H

#include <cstddef>

extern char *stmtBuf;      // the current statement, zero-terminated
extern size_t stmtCap;     // its capacity in bytes
extern char *parsePtr;     // read position inside stmtBuf

short isHpglFile();
short isTextFile();
// Whether the file is PCL XL (binary PCL 6), which is not read: its job
// header switches to it, or its data stream begins with the PCL XL header.
short isPclXlFile();
void runPass();
short executeInstruction(char *p);
short findInstruction(const char *mnemonic);

int readPlotChar();                        // 0..255 or EOF
void unreadPlotChar(int c);                // pushes one byte back
short readPlotBytes(unsigned char *buffer, long count);
void skipPlotBytes(long count);

#endif
