/*
 * plot_settings.cpp - the settings record of the line type, curve, window,
 * symbol and tick instructions, with its default image.
 */
#include "hpgl/plot_settings.h"
#include "hpgl/labels.h"
#include "hpgl/linetypes.h"

const PlotCommandState plotCommandDefaults = {
    0,             // lineTypeOn: solid
    0, 4.0, 0,     // lineType, lineTypeLength (4 % of P1-P2), lineTypeMode
    0, 0, 4.0, 0,  // savedOn, savedType, savedLength, savedMode
    {0, 0, 0, 0, 0, 0, 0, 0},  // userCount: the built-in patterns
    {},            // userPattern
    0,             // windowOn
    {0, 0}, {0, 0},// windowLow, windowHigh
    0,             // sheetOn: no sheet set
    0,             // sheetClip
    0,             // symbol: off
    0.5, 0.5,      // tickPositive, tickNegative: percent of P2 - P1
};

PlotCommandState plotCommands = plotCommandDefaults;

void resetPlotCommands() {
    plotCommands = plotCommandDefaults;
    resetLinetypeCache();
    resetLabelCarriage();
}
