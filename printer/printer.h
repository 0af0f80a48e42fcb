/*
 * printer.h - what the rest of the program calls of the printer
 * interpreter: the reader, the textSink implementations and the typeface
 * helpers that HPGL labels share.
 */
#ifndef MERAVI_PRINTER_PRINTER_H
#define MERAVI_PRINTER_PRINTER_H

#include <cstdio>
#include <string>

short readPrinterInput(FILE *file);
short textLimits(std::string &text);
short textDraw(std::string &text);
short typefaceIndexFor(short typefaceNumber);
void makeTypefaceStyles(short row);

#endif
