/*
 * printer.h - what the rest of the program calls of the printer
 * interpreter: the reader, the textSink implementations and the typeface
 * helpers that HPGL labels share.
 */
#ifndef MERAVI_PRINTER_PRINTER_H
#define MERAVI_PRINTER_PRINTER_H

#include <cstdio>
#include <string>

// Reads the plot file's printer input from where the HPGL reader stopped
// (at the top of a printer file's pass, from its start).
short readPrinterInput();
short textLimits(std::string &text);
short textDraw(std::string &text);
short typefaceIndexFor(short typefaceNumber);
void makeTypefaceStyles(short row);
// Label text as the drawing stores it: the bytes in the symbol set an
// HP-GL/2 SD names (Windows Latin 1 when none or Roman-8 is named), or
// UTF-8 when the job declared UTF-8 text (ESC&t83P).
std::string labelText(const std::string &bytes, short symbolSet);
// True when the HP-GL/2 being read is part of a printer job: a printer
// file, or HP-GL/2 that hands the page to PCL and back (ESC%#A).
bool hpglInPrinterJob();

#endif
