/*
 * progress.h - the progress line of a long conversion on a terminal.
 *
 * A conversion that runs longer than a second, with standard error on a
 * terminal (and no -q), shows how much of the plot file the program has
 * read, in each of its two passes, a few times a second:
 *
 *   meravi: plot.plt: pass 1 of 2, 45%
 *
 * The program reads the file through its own stream; the host asks the
 * system how far the open file is read (its offset), when the program
 * polls for a user break.  The line is erased before anything else is
 * written to the terminal.
 */
#ifndef MERAVI_PLATFORM_PROGRESS_H
#define MERAVI_PLATFORM_PROGRESS_H

#include <string>

namespace platform {

// Watches the file the program will open (programName) for the session;
// label names it on the line.  Does nothing unless standard error is a
// terminal.
void progressStart(const std::string &label, const std::string &programName);
void progressStop();
// From ads_usrbrk: updates the line when it is time.
void progressPoll();
// Erases the line if it is shown.  True when it was.
bool endProgressLine();
bool progressShown();

} // namespace platform

#endif
