/*
 * command.h - the command table and the answers to the host's load and
 * unload requests, and the MERAVI command handler.
 */
#ifndef MERAVI_HOST_COMMAND_H
#define MERAVI_HOST_COMMAND_H

struct CommandEntry {
    const char *name;     // as the host knows it: "C:MERAVI"
    int (*handler)();     // its function number is its index in the table
};
extern const CommandEntry commandTable[];
extern const int commandCount;

short registerCommands();     // answers RQXLOAD
short unregisterCommands();   // answers RQXUNLD
int conversionCommand();      // the handler of MERAVI; always 1

// The reply for the request status, after doing what the request asks:
// -1 for a load or unload that succeeded, -3 for one that failed, 1 else.
int answerRequest(int status);

#endif
