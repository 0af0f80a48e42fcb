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

// The meter itself, apart from clocks and terminals: fed the time since
// the conversion began, the time since the line was last written and how
// far the file is read, it says what the line shows now, or nothing.
struct ProgressMeter {
    long long size = 0;        // bytes in the file
    int pass = 1;              // 1 the limits pass, 2 the drawing pass
    long long lastPos = 0;
    int lastPercent = -1;
    bool shown = false;
    // Empty when the line stays as it is (under a second of work, a
    // quarter of a second since the last update, or the same figure).
    std::string next(double secondsSinceStart, double secondsSinceUpdate, long long pos);
    // The drawing pass begins (the file is read again from its start).
    void drawingPass() {
        pass = 2;
        lastPos = 0;
    }
};

// Watches the file the program will open (programName) for the session;
// label names it on the line.  Does nothing unless standard error is a
// terminal.
void progressStart(const std::string &label, const std::string &programName);
void progressStop();
// The drawing is being written (a large drawing takes as long as a pass):
// the line says so until the next output erases it.
void progressSaving(const std::string &output);
// The user's input was taken: once the file is open, that is the answer
// to the insertion point, which the drawing pass follows.
void progressInputTaken();
// From ads_usrbrk: updates the line when it is time.
void progressPoll();
// Erases the line if it is shown.  True when it was.
bool endProgressLine();
bool progressShown();

} // namespace platform

#endif
