/*
 * marks.h - symbol mode (SM), tick length (TL) and ticks (XT, YT)
 * (marks.cpp).
 */
#ifndef MERAVI_HPGL_MARKS_H
#define MERAVI_HPGL_MARKS_H

short instrSM();   // symbol mode
short instrTL();   // tick length
short instrXT();   // x tick
short instrYT();   // y tick

#endif
