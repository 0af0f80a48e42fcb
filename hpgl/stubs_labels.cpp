/*
 * STUB - placeholder definitions so that the tree links while the real
 * implementation is being written.  The owner deletes this file.
 */
#pragma GCC diagnostic ignored "-Wunused-parameter"
#include "hpgl/labels.h"

short labelLimits(const char *text) { return 0; }
short labelDraw(const char *text) { return 0; }
short instrLB() { return 0; }
short instrSI() { return 0; }
short instrSD() { return 0; }
short instrSL() { return 0; }
short instrDI() { return 0; }
short instrDR() { return 0; }
short instrDT() { return 0; }
short instrCP() { return 0; }
short instrLO() { return 0; }
short instrCA() { return 0; }
short instrBP() { return 0; }
