/*
 * pages.cpp - the sheets of a plot file.  A plotter (or a printer in
 * HP-GL/2) starts a new sheet at PG when the sheet has ink.  IN alone
 * starts none: plotting programs begin each part of one sheet with BP and
 * IN (hp2xx's spectrum.plt draws eight subplots so).  The limits pass
 * decides at each PG whether a page ends (it sees the ink) and keeps the
 * answers; the drawing pass, which runs the same instructions, follows
 * them.  Pages outside starting_page..ending_page
 * are neither measured nor drawn: in the drawing pass the limits sinks,
 * which draw nothing, stand in for them, and the extents ignore them.
 */
#include <algorithm>
#include <climits>
#include <vector>

#include "driver/run.h"
#include "hpgl/output.h"
#include "hpgl/pages.h"
#include "hpgl/state.h"

namespace plotpages {
bool inked = false;
bool measured = true;
double offset[2] = {0.0, 0.0};
}

namespace {

short page = 1;                // the current sheet
short lastInkedPage = 0;       // the highest sheet with ink (limits pass)
bool drawingPass = false;
size_t breaksSeen = 0;         // PG read this pass
std::vector<bool> pageEnds;    // per PG of the limits pass: it ended a page

bool isPlot() { return hpglState.plainTextFile == 0 && hpglState.printerMode == 0; }

short lastPage() {
    short last = lastInkedPage;
    if (!drawingPass && plotpages::inked && page > last) last = page;   // no PG after the last page
    return last;
}

// In the drawing pass, a page left out draws nothing, and a page drawn
// stands where the layout puts it.
void sinksForPage() {
    plotpages::measured = plotPageSelected();
    plotpages::offset[0] = plotpages::offset[1] = 0.0;
    if (!drawingPass) return;
    const HpglState &s = hpglState;
    int k = page - settings.startingPage;
    if (isPlot() && k > 0 && s.extMin[X] < 1e37) {
        if (settings.pageVert == 0) plotpages::offset[0] = k * (s.extMax[X] - s.extMin[X] + PLOT_PAGE_GAP);
    }
    if (isPlot() && settings.pageVert != 0 && s.extMin[Y] < 1e37) {
        int after = plotPagesDrawn() - 1 - k;
        if (after > 0) plotpages::offset[1] = after * (s.extMax[Y] - s.extMin[Y] + PLOT_PAGE_GAP);
    }
    if (plotPageSelected()) {
        if (inLimitsPass()) installDrawingSinks();
    } else if (!inLimitsPass()) {
        installLimitsSinks();
    }
}

} // namespace

void beginPlotPages(bool limitsPass) {
    if (!limitsPass) lastInkedPage = lastPage();
    page = 1;
    plotpages::inked = false;
    breaksSeen = 0;
    drawingPass = !limitsPass;
    if (limitsPass) {
        pageEnds.clear();
        lastInkedPage = 0;
    }
    sinksForPage();
}

void plotPageBreak() {
    if (!isPlot()) return;
    bool ends;
    if (!drawingPass) {
        ends = plotpages::inked;
        pageEnds.push_back(ends);
        if (ends && page > lastInkedPage) lastInkedPage = page;
    } else {
        ends = breaksSeen < pageEnds.size() && pageEnds[breaksSeen];
    }
    ++breaksSeen;
    plotpages::inked = false;
    if (!ends || page == SHRT_MAX) return;
    ++page;
    hpglState.havePosition = 0;   // no line runs from one sheet onto the next
    sinksForPage();
}

bool plotPageSelected() {
    if (!isPlot()) return true;
    return settings.startingPage <= page && page <= settings.endingPage;
}

int plotPagesDrawn() {
    int last = std::min<int>(lastPage(), settings.endingPage);
    int n = last - settings.startingPage + 1;
    return n > 1 ? n : 1;
}

void plotPagesSize(double &width, double &height) {
    int more = plotPagesDrawn() - 1;
    if (more <= 0) return;
    if (settings.pageVert == 0) width += more * (width + PLOT_PAGE_GAP);
    else height += more * (height + PLOT_PAGE_GAP);
}
