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
// The mean advance of the printable ASCII characters of a font (an SHX
// font file name or path, any case), in character heights, as the host draws the
// font; 0 for a font the table does not know.
double fontAdvance(const char *font);
// True when the HP-GL/2 being read is part of a printer job: a printer
// file, or HP-GL/2 entered from PCL (ESC%#B) or handing the page back to
// it (ESC%#A).
bool hpglInPrinterJob();

#endif
