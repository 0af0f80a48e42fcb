/*
 * pages.h - the pages of a plot file (pages.cpp): PG after anything was
 * drawn starts a new sheet.  The pages are laid out as a
 * printer file's are, side by side (or stacked, page_vert), and only the
 * pages from starting_page to ending_page are measured and drawn; the
 * others are read all the same.  Printer files keep their own pages
 * (printer/page.cpp).
 */
#ifndef MERAVI_HPGL_PAGES_H
#define MERAVI_HPGL_PAGES_H

// The start of a pass (limitsPass: the limits-pass sinks are installed):
// page 1, and in the drawing pass the sinks that page needs.
void beginPlotPages(bool limitsPass);
// PG: a new page when the page has ink (the limits pass decides, the
// drawing pass follows it break for break).
void plotPageBreak();
// Something of the current page was measured: it has ink.
inline void notePlotInk();
// 1 when the current plot page is among the selected ones.
bool plotPageSelected();
// Selected pages that have ink (1 at least), known after the limits pass.
int plotPagesDrawn();
// The plot's size, paper frame: one page's extents grown to hold every
// page drawn, laid out side by side or stacked.
void plotPagesSize(double &width, double &height);

// Plotter units between two sheets laid out next to each other.
constexpr double PLOT_PAGE_GAP = 1016.0;

namespace plotpages {
extern bool inked;       // the current page has ink
extern bool measured;    // the current page is selected: its ink is measured
// Paper-frame offset, plotter units, of the current page in the drawing
// pass: side by side, page k of the selection k widths and gaps to the
// right; stacked, the pages after it below (the plot's height holds them
// all, and the first page's top stays at the insertion point).
extern double offset[2];
}
inline void notePlotInk() { plotpages::inked = true; }

#endif
