/*
 * save_target.h - how a drawing is written to the name it is saved to.
 *
 * A regular file, or a name that does not exist yet, is written safely:
 * to a temporary file beside it that is renamed over it when everything
 * was written (saveDxf).  A symbolic link to a regular file keeps the link
 * and gets its target replaced so.  Anything else is written in place,
 * because renaming over it would replace it: a device (/dev/null must
 * stay a device), a FIFO or a socket, or a link to one; "-" is standard
 * output.  A writable file in a folder the user cannot write is written
 * in place too (no temporary file can be made beside it).
 */
#ifndef MERAVI_PLATFORM_SAVE_TARGET_H
#define MERAVI_PLATFORM_SAVE_TARGET_H

#include <string>

namespace platform {

enum class SaveKind {
    Replace,    // temporary file and rename
    InPlace,    // opened and written where it is
    Stdout,     // "-"
    Refused,    // a folder: why says so
};

SaveKind saveKindOf(const std::string &path, std::string &why);

// Opens path to be written in place (standard output for Stdout): the
// descriptor, or -1 with the system's reason in error.  closeInPlace ends
// the write (a regular file is synced); false with the reason.
int openInPlace(const std::string &path, SaveKind kind, std::string &error);
bool closeInPlace(int fd, SaveKind kind, std::string &error);

} // namespace platform

#endif
