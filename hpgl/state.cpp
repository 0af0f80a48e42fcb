/*
 * state.cpp - the HPGL interpreter record and its default image.
 */
#include "hpgl/state.h"

#include "host/constants.h"

const HpglState hpglDefaults = {
    1,                 // penDown
    1,                 // pen
    0.0,               // penWidth
    nullptr, nullptr,  // polyHead, polyTail
    0,                 // polyCount
    0, 0.1, 0,         // lineType, lineTypeLength, lineTypeMode
    1, 0.05, 0.0,      // fillType, fillSpacing, fillAngle
    0, 0,              // printerMode, plainTextFile
    11.5 / 72.0,       // charHeight
    11.5 / 72.0,       // charWidth
    0.0, 0.0,          // labelAngle, labelSlant
    ETX,               // labelTerminator
    "MERAVI_TEXT",     // textStyle
    0,                 // fontIndex
    277, 0, 9,         // sdCharSet, sdSpacing, sdPitch
    11.5,              // sdHeight
    0, 0, 48,          // sdPosture, sdWeight, sdTypeface
    0,                 // labelOrigin
    {0, 0, 0},         // p1
    {0, 0, 0},         // p2
    0,                 // rotation
    0,                 // relative
    0, 0,              // polygonModeArg, inPolygonMode
    "PEN_1",           // layer
    {1e37, 1e37, 0},   // extMin
    {-1e37, -1e37, 0}, // extMax
    {0, 0, 0},         // drawPos
    0,                 // havePosition
    {0, 0, 0},         // penPos
    {0, 0, 0},         // insertionPoint
    1.0,               // drawingScale
    0.0, 0.0,          // plotHeight, plotWidth
    {7, 1, 2, 3, 4, 5, 6, 7}, // penColors
    0, 0,              // flipX, flipY
};

HpglState hpglState = hpglDefaults;
