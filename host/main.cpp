/*
 * main.cpp - the process entry: links to the host and answers its
 * requests until the host ends the process.  The MERAVI command itself
 * runs inside ads_link, which calls the registered handler.
 */
#include <cstdio>
#include <cstdlib>

#include "host/ads.h"
#include "host/command.h"

int main(int argc, char *argv[]) {
    ads_init(argc, argv);
    int reply = RSRSLT;
    for (;;) {
        int status = ads_link(reply);
        if (status < 0) {
            std::printf("MERAVI: bad status from ads_link() = %d\n", status);
            std::fflush(stdout);
            std::exit(1);
        }
        reply = answerRequest(status);
    }
}
