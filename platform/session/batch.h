/*
 * batch.h - several files from one command line: each converted in a
 * process (and so a host session and a drawing) of its own, N at a time
 * (-j N, default 1).  One failed file does not stop the others; the
 * status is the worst of them (0 all converted, 1 some failed, 2 a usage
 * error).  With more than one at a time, each one's messages are kept
 * until it ends and then shown together, so that they do not mix.
 */
#ifndef MERAVI_PLATFORM_BATCH_H
#define MERAVI_PLATFORM_BATCH_H

#include "platform/session/command_line.h"

namespace platform {

enum class BatchRole {
    Parent,    // all files are done: status is the worst of them
    Child,     // this process converts one file: options are its session (status 0), or status says why not
};

BatchRole convertEachFile(const CommandLine &cl, SessionOptions &options, int &status, std::string &error);

} // namespace platform

#endif
