/*
 * STUB - placeholder definitions so that the tree links while the real
 * implementation is being written.  The owner deletes this file.
 */
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "printer/printer.h"

short readPrinterInput(FILE *file) { return 0; }
short textLimits(std::string &text) { return 0; }
short textDraw(std::string &text) { return 0; }
short typefaceIndexFor(short typefaceNumber) { return 0; }
void makeTypefaceStyles(short row) {  }
