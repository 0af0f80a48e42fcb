/*
 * plot_input.h - the plot file as the program gets it.
 *
 * The program opens the plot file by name and reads it twice (the limits
 * pass, then the drawing pass), rewinding in between.  A name it can do
 * that with is handed over as it stands.  Standard input, a pipe, a FIFO
 * or a socket cannot rewind: its bytes are read once into a temporary
 * file (removed from its folder at once, so nothing is left behind however
 * the process ends), and the program gets that file as /proc/self/fd/N.
 * A name longer than the host's prompts take is opened here and handed
 * over the same way, so no path is too long to convert.
 */
#ifndef MERAVI_PLATFORM_PLOT_INPUT_H
#define MERAVI_PLATFORM_PLOT_INPUT_H

#include <cstdint>
#include <string>

namespace platform {

// The most a pipe's bytes are kept (2 GiB): an endless stream (a device
// of zeros behind a pipe) ends with an error instead of filling the disk.
extern uint64_t spoolLimit;

// file: as the user named it ("-" for standard input).  On success
// programName is what the program opens; otherwise error says why and
// the status is 1 (2 for "-" on a terminal).
int plotInputFor(const std::string &file, std::string &programName, std::string &error);

// A plot file name no longer than the host's prompts and edit boxes take.
constexpr size_t kHostPromptWidth = 132;

} // namespace platform

#endif
