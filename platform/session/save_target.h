/*
 * save_target.h - how a drawing is saved to a file name.
 *
 * saveDxf is the one way a drawing reaches a file.  It picks the target
 * for the name, and the writer (writeDxf, dxf.h) checks the release and
 * writes to it:
 *
 * - a regular file, or a name that does not exist yet, is written safely:
 *   to a temporary file beside it that gets the file's mode, is synced and
 *   is renamed over it when everything was written.  A symbolic link to a
 *   regular file keeps the link and gets its target replaced so (a link to
 *   a drawing not made yet: the drawing is made where it points);
 * - anything else is written in place, because renaming over it would
 *   replace it: a device (/dev/null must stay a device), a FIFO or a
 *   socket, or a link to one; "-" is standard output.  A writable file in
 *   a folder the user cannot write is written in place too (no temporary
 *   file can be made beside it);
 * - a folder is refused.
 */
#ifndef MERAVI_PLATFORM_SAVE_TARGET_H
#define MERAVI_PLATFORM_SAVE_TARGET_H

#include <string>

#include "platform/dxf/dxf.h"

namespace platform {

// Saves the drawing to path in release (one of knownRelease).  False with
// the reason in error, which does not name the file ("it is a folder",
// "No space left on device"); a save that failed leaves a replaced file
// as it was and no temporary file.  Without header: the drawing's own
// header values.
bool saveDxf(const Drawing &d, const std::string &path, int release, const HeaderValues &header,
             std::string &error);
bool saveDxf(const Drawing &d, const std::string &path, int release, std::string &error);

} // namespace platform

#endif
