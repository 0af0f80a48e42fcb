/*
 * command.cpp - the command table, registration of MERAVI on the host's
 * load request, its removal on the unload request, and the command
 * handler that takes the file name and scale and starts the run.
 */
#include "host/command.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/dialogs.h"
#include "driver/run.h"
#include "host/ads.h"
#include "hpgl/parse.h"

const CommandEntry commandTable[] = {
    {"C:MERAVI", conversionCommand},
};
const int commandCount = sizeof commandTable / sizeof commandTable[0];

short registerCommands() {
    for (int i = 0; i < commandCount; ++i)
        if (ads_defun(commandTable[i].name, (short)i) == RTNORM) ads_regfunc(commandTable[i].handler, i);
    ads_printf("\nMeravi 1.23 (Jul 30 1994) loaded, to run Enter \"Meravi\"\nCommand: ");
    return 1;
}

short unregisterCommands() {
    ads_printf("\nUnloading Meravi");
    for (int i = 0; i < commandCount; ++i) ads_undef(commandTable[i].name, (short)i);
    return RTNORM;
}

int answerRequest(int status) {
    if (status == RQXLOAD) return registerCommands() ? -RSRSLT : -RSERR;
    if (status == RQXUNLD) return unregisterCommands() ? -RSRSLT : -RSERR;
    return RSRSLT;
}

int conversionCommand() {
    beginCommand();
    ads_retvoid();
    short cmddia = 1;
    getVarShort("CMDDIA", cmddia);
    if (acadVersion >= 12 && cmddia == 1) {
        mainDialog();
        return 1;
    }
    // The host's string prompt hands back at most 132 characters; the
    // buffer has room to spare, and the name is kept without a limit.
    // Each prompt shows its default as the host shows defaults, <...>, and
    // an empty answer takes it: the previous command's file, the scale.
    char name[1024] = "";
    std::string prompt = "\nEnter HPGL filename: ";
    if (!isBlank(plotFileName.c_str())) prompt = "\nEnter HPGL filename <" + plotFileName + ">: ";
    // The whole line is the name (a name may hold blanks), "~/" the home
    // folder; a file that cannot be opened is said at once, before the scale.
    int status = ads_getstring(1, prompt.c_str(), name);
    if (status == RTCAN || status != RTNORM) return 1;
    std::string typed = name;
    while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t')) typed.pop_back();
    while (!typed.empty() && (typed.front() == ' ' || typed.front() == '\t')) typed.erase(0, 1);
    if ((typed == "~" || typed.compare(0, 2, "~/") == 0) && std::getenv("HOME"))
        typed = std::string(std::getenv("HOME")) + typed.substr(1);
    if (typed.empty()) {
        if (isBlank(plotFileName.c_str())) return 1;
    } else {
        plotFileName = typed;
    }
    if (std::FILE *f = std::fopen(plotFileName.c_str(), "rb")) {
        std::fclose(f);
    } else {
        ads_printf("ERROR: opening file \"%s\"\n", plotFileName.c_str());
        return 1;
    }
    ads_real scale = userScale;
    char shown[512] = "";
    if (ads_rtos(userScale, -1, -1, shown) != RTNORM) std::snprintf(shown, sizeof shown, "%g", userScale);
    std::string scalePrompt = std::string("\nEnter Plot Scale: 1 = <") + shown + ">: ";
    status = ads_getreal(scalePrompt.c_str(), &scale);
    if (status != RTNORM && status != RTNONE) return 1;
    userScale = scale;   // unchanged by an empty answer
    runConversion();
    return 1;
}
