/*
 * signals.h - the end of a session by a signal, and the temporary file a
 * save is writing.
 *
 * A save writes a hidden temporary file beside its target and renames it
 * over the target at the end.  When SIGINT, SIGTERM or SIGHUP ends a batch
 * session (during the conversion or the save), that temporary file is
 * removed and the process ends with the usual status 128 + the signal's
 * number (130, 143, 129); the target stays as it was.  Running out of
 * memory during a save removes it the same way (session.cpp).
 *
 * In an interactive session SIGINT is the host's Ctrl+Break (ads_usrbrk);
 * SIGTERM and SIGHUP end it as they end a batch one.
 */
#ifndef MERAVI_PLATFORM_SESSION_SIGNALS_H
#define MERAVI_PLATFORM_SESSION_SIGNALS_H

#include <string>

namespace platform {

// Installs the handlers; interactive: leave SIGINT to the user break.
void watchEndSignals(bool interactive);

// Starts a process for one file of a batch (fork): a signal that ends
// this process is passed on to every such process still running, so each
// removes its own temporary file.  Returns what fork returns.
int forkConversion();
// The process ended (waitpid reaped it).
void forgetConversion(int pid);

// Makes a temporary file from a mkstemp template (its name is written
// back into tmpl) and remembers it until forgetTemporaryFile, with the
// signals held off in between so that none can come before it is known.
// Returns the open descriptor, or -1 with errno set.
int makeTemporaryFile(std::string &tmpl);
// The file was renamed or removed: nothing to remove any more.
void forgetTemporaryFile();
// Removes the remembered file now (async-signal-safe).
void removeTemporaryFile();

// Forgets the temporary file when the save that made it returns, by
// whatever path: the save renamed or removed it.  Not when an exception
// (out of memory) leaves the save: the file is still there, and the
// session removes it.
struct TemporaryFileScope {
    TemporaryFileScope() = default;
    TemporaryFileScope(const TemporaryFileScope &) = delete;
    TemporaryFileScope &operator=(const TemporaryFileScope &) = delete;
    ~TemporaryFileScope();
};

// A batch waiting for its conversions: an end signal is passed on to them
// and noted (endSignalSeen: its number, 0 for none) instead of ending the
// process at once.
void deferEndSignals(bool defer);
int endSignalSeen();

} // namespace platform

#endif
