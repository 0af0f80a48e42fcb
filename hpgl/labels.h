/*
 * labels.h - HPGL labels: the labelSink implementations and the label
 * instruction handlers of the instruction table.
 */
#ifndef MERAVI_HPGL_LABELS_H
#define MERAVI_HPGL_LABELS_H

short labelLimits(const char *text);
short labelDraw(const char *text);

short instrLB();
short instrSI();
short instrSD();
short instrSL();
short instrDI();
short instrDR();
short instrDT();
short instrCP();
short instrLO();
short instrCA();
short instrBP();

#endif
