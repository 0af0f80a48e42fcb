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
// Says that an instruction is not supported (its two letters).
void reportUnknownInstruction(const char *mnemonic);
short findInstruction(const char *mnemonic);

// Encoded data (PE) that goes on beyond the statement read so far: drops
// what has been read of the statement (up to parsePtr), reads the next
// chunk and puts parsePtr at its start.  1 when data was added.
short moreEncodedData();

// The printer reader's reads of the plot file, through the one input
// (input.h) at the position the statement reader left.
int readPlotChar();                        // 0..255 or EOF
void unreadPlotChar();                     // the byte read last goes back
short readPlotBytes(unsigned char *buffer, long count);
void skipPlotBytes(long count);

#endif
