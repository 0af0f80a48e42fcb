/*
 * dxf.h - saving the drawing database as a DXF file and opening a DXF file
 * as the drawing.
 *
 * Release 12 (AC1009) is the default; release 2000 (AC1015) writes the
 * object structure newer readers expect (handles, owners, subclass
 * markers, BLOCK_RECORD table, OBJECTS) and true HATCH entities.
 *
 * The database holds angles in radians; the files hold degrees.  This code
 * converts, and nothing else does.  Text is written in the ANSI_1252 code
 * page with control characters caret-escaped (^J, ^M, ^I, "^ " for ^).
 * Numbers are written in their shortest form that reads back exactly.
 *
 * Saving a drawing to a file name is saveDxf (save_target.h): a failed
 * save leaves no half file and an existing drawing untouched.
 *
 * Loading replaces the drawing's content only when the whole file was
 * read; a malformed file gives an error naming its line ("line 123: ...")
 * and leaves the drawing as it was.
 */
#ifndef MERAVI_PLATFORM_DXF_H
#define MERAVI_PLATFORM_DXF_H

#include <string>
#include <string_view>

#include "platform/drawing/database.h"

namespace platform {

// Header values that come from the session's system variables.  The
// extents, handle seed, release and code page are computed by the writer.
struct HeaderValues {
    std::string clayer = "0";           // $CLAYER
    int cecolor = 256;                  // $CECOLOR (256 BYLAYER)
    std::string celtype = "BYLAYER";    // $CELTYPE
    double elevation = 0;               // $ELEVATION, drawing units
    std::string textstyle = "STANDARD"; // $TEXTSTYLE
    double textsize = 0.2;              // $TEXTSIZE, drawing units
    double viewctr[2] = {6.25, 4.5};    // $VIEWCTR, drawing units
    double viewsize = 9;                // $VIEWSIZE: height of the view, drawing units
    // true: the saved view (VPORT *ACTIVE, $VIEWCTR/$VIEWSIZE) shows the
    // drawing's extents, so the file opens on the drawing; false: the
    // view above is saved as it is.  An empty drawing always keeps it.
    bool fitView = true;
    // $INSUNITS of release 2000 (1 inches, 4 millimetres; $MEASUREMENT
    // follows: 0 imperial, 1 metric), or -1: not written (a loaded
    // drawing's own values are kept).
    int insunits = -1;
};

// DXF releases: 12 (AC1009), 2000 (AC1015) and the releases after it that
// a loaded drawing may come in - 2004 (AC1018), 2007 (AC1021), 2010
// (AC1024), 2013 (AC1027), 2018 (AC1032).  Releases from 2000 on are
// written with the structure of 2000 under their own $ACADVER; from 2007
// on text is UTF-8.
bool knownRelease(int release);
const char *acadverOf(int release);
// The release a drawing is saved in when nothing else is asked for: its
// own (a loaded file of release 13 or 14 in 2000, the nearest that keeps
// what it holds), 12 for a new drawing.
int ownRelease(const Drawing &d);

// The header values a loaded drawing carried ($CLAYER ... of its HEADER),
// defaults where it had none.
HeaderValues headerValuesOf(const Drawing &d);

// Where the DXF text of a save goes: a file name becomes one in
// save_target.cpp (a temporary file renamed over a regular file, or a
// device, a FIFO or standard output written in place).  The writer opens
// it only for a save it can make, writes the text to it as it is made and
// then finishes it.
class DxfTarget {
public:
    virtual ~DxfTarget() = default;
    // The descriptor to write to, or -1 with the system's reason in error.
    virtual int open(std::string &error) = 0;
    // true: the file is new and written from its start (a large save then
    // goes on in direct writes, past the page cache).
    virtual bool fresh() const = 0;
    // The write ended: written is false when a write failed (error then
    // holds the reason).  Closes fd; returns whether the target now holds
    // the whole drawing, with the system's reason in error when not.
    virtual bool finish(int fd, bool written, std::string &error) = 0;
};

// The DXF text of the drawing in `release` (one of knownRelease), written
// to a target or made in memory.  Every save comes through these two, and
// the release is checked there and nowhere else.  False with the reason in
// error, which does not name the file ("No space left on device").
bool writeDxf(const Drawing &d, int release, const HeaderValues &header, DxfTarget &to,
              std::string &error);
bool writeDxf(const Drawing &d, int release, const HeaderValues &header, std::string &out,
              std::string &error);

// The most bytes a saved DXF file may have (0: no limit): a file that
// would pass it is not finished and the save fails, saying so.  The
// default is far past any real drawing (the largest benchmark plots write
// under 2 GB), so that only a runaway conversion meets it.
constexpr uint64_t kDefaultOutputLimit = uint64_t(8) << 30;
extern uint64_t dxfOutputLimit;

// How the writer shares the walks of a large drawing among threads: as
// many as the machine has processors, up to 8 (or `threads` when not 0),
// for a model space of at least `minRecords` records; the file is the
// same whatever they are.  Tests make the pieces small.
struct WriterThreads {
    unsigned threads = 0;
    size_t minRecords = 100000;
    size_t chunkRecords = 8192;   // records of model space formatted as one piece
};
extern WriterThreads writerThreads;

// Opens a DXF file as the drawing: on success d holds exactly what the
// file held (tables, blocks, entities, header variables, sections kept
// verbatim); on failure d is unchanged and error says what is wrong
// without naming the file: "line 123: ..." or the system's reason
// ("No such file or directory").
bool loadDxf(Drawing &d, const std::string &path, std::string &error);
// The same from a buffer.
bool readDxf(Drawing &d, std::string_view text, std::string &error);

} // namespace platform

#endif
