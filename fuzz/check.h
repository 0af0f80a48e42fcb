/*
 * check.h - the checks every fuzz target and sweep applies to the drawing
 * a run leaves: it is saved to memory as release 12 and as release 2000
 * and read back with our own DXF reader; a drawing that cannot be saved,
 * cannot be read back, or comes back with another number of entities is
 * a problem.  Also the DXF target's run: a DXF from memory opened as the
 * drawing (the --drawing path).
 */
#ifndef MERAVI_FUZZ_CHECK_H
#define MERAVI_FUZZ_CHECK_H

#include <cstdint>
#include <string>

#include "platform/drawing/database.h"
#include "platform/dxf/dxf.h"

namespace fuzzrun {

struct Outcome {
    int status = -1;             // the session's exit status
    size_t entities = 0;         // model-space entities of the drawing
    std::string dxf;             // the drawing saved as release 12
    std::string problem;         // empty, or what went wrong
};

inline size_t liveEntities(const platform::Drawing &d) {
    size_t n = 0;
    for (uint32_t rec : d.modelSpace)
        if (!d.records[rec].erased && !d.records[rec].subEntity)
            n++;
    return n;
}

// false: each run checks one release only, chosen by the input (the fuzz
// targets, for speed); true: both (the sweeps).
inline bool checkBothReleases = true;
// Drawings with more records than this are not saved and read back (0:
// no limit).  The fuzz targets set it: a 13 KB run-length raster rightly
// makes half a million lines, and the round trip of such a drawing under
// the sanitizers takes longer than the hang guard allows.
inline size_t checkEntityLimit = 0;

// Saves the session's drawing as release 12 and 2000 and reads each back.
// pick chooses the one release checked when checkBothReleases is off.
inline void checkDrawing(Outcome &out, size_t pick = 0) {
    platform::Drawing &d = platform::drawing();
    out.entities = liveEntities(d);
    if (checkEntityLimit && d.records.size() > checkEntityLimit)   // blocks' entities too
        return;
    for (int release : {12, 2000}) {
        if (!checkBothReleases && (pick % 2 == 0) != (release == 12))
            continue;
        std::string text;
        std::string error;
        if (!platform::writeDxf(d, release, platform::headerValuesOf(d), text, error)) {
            out.problem = "release " + std::to_string(release) + " drawing not saved: " + error;
            return;
        }
        platform::Drawing back;
        if (!platform::readDxf(back, text, error)) {
            out.problem = "release " + std::to_string(release) + " drawing not read back: " + error;
            return;
        }
        size_t n = liveEntities(back);
        if (n != out.entities) {
            out.problem = "release " + std::to_string(release) + " drawing read back with " +
                          std::to_string(n) + " entities instead of " +
                          std::to_string(out.entities);
            return;
        }
        if (release == 12)
            out.dxf.swap(text);
    }
}

// Opens a DXF held in memory as the session's drawing (the --drawing
// path), then saves it and reads it back.  A file our reader refuses is
// fine when the message names the line that is wrong; one it accepts must
// survive the trip.
inline Outcome loadDrawingBytes(const uint8_t *data, size_t size) {
    Outcome out;
    std::string text(reinterpret_cast<const char *>(data), size);
    std::string error;
    platform::resetDrawing();
    platform::Drawing &d = platform::drawing();
    if (!platform::readDxf(d, text, error)) {
        out.status = 1;
        if (error.rfind("line ", 0) != 0)
            out.problem = "a refusal that names no line: " + error;
        return out;
    }
    out.status = 0;
    checkDrawing(out, size);
    return out;
}

} // namespace fuzzrun

#endif
