/*
 * colour.h - the colour model of raster pictures (colour.cpp): how the
 * planes of a decoded row give each dot its colour, from the pixel
 * encoding and palette in force (simple colour ESC*r#U, configured image
 * data ESC*v#W, PCL3GUI raster configuration ESC*g#W), and the cutting of
 * a row into runs of one colour.  raster.cpp keeps the model in force and
 * the planes; these functions only read and build them.
 *
 * Colours are numbers of the host's palette: 0 paper (not drawn), 256
 * BYLAYER (black), else 1..255 (nearestAci in pcl.h).
 */
#ifndef MERAVI_PRINTER_COLOUR_H
#define MERAVI_PRINTER_COLOUR_H

#include <cstddef>
#include <vector>

#include "printer/raster_decode.h"

// How the planes of a row make the colour of a pixel.
enum PixelKind {
    PIXELS_MONO,          // one plane, a set bit is black (ESC*r1U, the default)
    PIXELS_PLANE_INDEX,   // planes give the bits of a palette index, plane 0 lowest
    PIXELS_PIXEL_INDEX,   // one plane, bitsPerIndex bits per pixel
    PIXELS_DIRECT_PLANE,  // three planes of one bit per primary
    PIXELS_DIRECT_PIXEL,  // one plane, three bytes per pixel
    PIXELS_KCMY,          // four planes, black, cyan, magenta, yellow (ESC*r-4U)
    PIXELS_LEVELS,        // components with intensity levels (ESC*g#W)
    PIXELS_BLACK_RGB,     // a plane of black dots, then one of RGB pixels (ESC*g#W format 6)
};

struct ColourComponent {
    int levels = 2;   // intensity levels, 2 and up
    int planes = 1;   // bit planes that carry a level, lowest bit first
    int dpi = 300;    // across
};

struct RasterColour {
    PixelKind kind = PIXELS_MONO;
    int planes = 1;              // planes per row
    int bitsPerIndex = 1;
    bool cmy = false;            // the primaries are cyan, magenta, yellow
    unsigned char palette[256][3] = {};   // RGB
    double component[3] = {0, 0, 0};      // ESC*v#A, #B, #C
    int componentCount = 0;      // PIXELS_LEVELS: K, CMY or KCMY
    ColourComponent components[8];
    int levelsDpi = 0;           // PIXELS_LEVELS, PIXELS_BLACK_RGB: the finest resolution across
    // The compression mode of each plane when the configuration names one
    // (ESC*g#W format 6), else -1: the mode of ESC*b#M.
    signed char planeMode[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
};

// The planes of the row being sent (ESC*b#V ... ESC*b#W), and the seed row
// of each plane for the delta modes.
struct RowPlanes {
    std::vector<RowBytes> rows = std::vector<RowBytes>(8);
    std::vector<RowBytes> seeds = std::vector<RowBytes>(8);
    size_t read = 0;   // planes read so far of the row being sent
};

// A run of dots of one colour, in dots from the row's left end.
struct Run {
    long start, length;
    short colour;   // ACI, 256 BYLAYER (black)
    bool operator==(const Run &o) const {
        return start == o.start && length == o.length && colour == o.colour;
    }
};

// What a configuration's data (ESC*v#W, ESC*g#W) did.
enum ColourConfig {
    COLOURS_IGNORED,   // too short or of another format: nothing changes
    COLOURS_REFUSED,   // values not drawn here: the colours stay, the rows so far are drawn
    COLOURS_TAKEN,     // the model is the configuration's
};

// The model a page starts with: black and white.
RasterColour monochromeColours();
// ESC*r#U: 1 black and white, 3 RGB, -3 CMY, -4 KCMY planes; other values
// leave the model as it is.
void simpleColours(int value, RasterColour &model);
// ESC*v#W's data: colour space, pixel encoding, bits per index (and per
// primary); model is set when COLOURS_TAKEN.
ColourConfig imageDataColours(const unsigned char *data, long count, RasterColour &model);
// ESC*g#W's data: format 2, the components, their resolutions and levels;
// format 6, a black plane and an RGB plane with their resolutions and
// compression modes.
ColourConfig rasterDataColours(const unsigned char *data, long count, RasterColour &model);
// ESC*v#A/#B/#C (which 0, 1, 2) and ESC*v#I: palette entries; an entry
// assigned takes the components, which are 0 again after it.
void setPaletteComponent(RasterColour &model, int which, double value);
void assignPaletteIndex(RasterColour &model, int index);

// Dots per inch across of the rows, given the raster's resolution.
double rowDpi(const RasterColour &model, double rasterDpi);
// Dots across in the planes read.
long rowDots(const RasterColour &model, const RowPlanes &planes);
// Cuts the row read into runs of a colour other than paper, at most
// `dots` across: runs holds them, left to right.
void composeRow(const RasterColour &model, const RowPlanes &planes, long dots,
                std::vector<Run> &runs);

#endif
