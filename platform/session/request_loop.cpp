/*
 * request_loop.cpp - the request loop and the registration of a program's
 * functions: ads_init, ads_link, ads_defun, ads_regfunc, ads_undef,
 * ads_retvoid, ads_retnil, ads_apppath.
 *
 * ads_link plays the session in three steps: the first call hands out
 * RQXLOAD; the next one (the program's answer to the load) plays the
 * user's input - the functions the program registered run from inside
 * this call - and hands out RQXUNLD at its end; the call after that saves
 * the drawing and ends the process with the session's exit status.  This
 * is the one place where the process ends.
 */
#include "platform/session/request_loop.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "host/ads.h"
#include "platform/session/batch.h"
#include "platform/session/command_line.h"
#include "platform/session/messages.h"
#include "platform/session/report.h"
#include "platform/session/session.h"
#include "platform/session/signals.h"

namespace platform {

namespace {

struct Function {
    std::string name;        // upper case, "C:MERAVI"
    int (*handler)(void) = nullptr;
};

std::map<int, Function> &functions() {
    static std::map<int, Function> f;
    return f;
}

std::string appPath;

enum class LinkState { Fresh, Loaded, Unloaded };
LinkState linkState = LinkState::Fresh;
bool endAtFirstLink = false;   // ads_init already knows the outcome (usage, --help)

std::string upper(const std::string &s) {
    std::string out(s);
    for (char &c : out) c = (char)std::toupper((unsigned char)c);
    return out;
}

// Ctrl+C at the keyboard is the host's Ctrl+Break: the next poll of
// ads_usrbrk reports it.
volatile sig_atomic_t interrupted = 0;

void onInterrupt(int) { interrupted = 1; }

void watchInterrupts() {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onInterrupt;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
}

[[noreturn]] void endProcess() {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(exitStatus());
}

} // namespace

void resetLink() { functions().clear(); }

bool takeInterrupt() {
    if (!interrupted) return false;
    interrupted = 0;
    return true;
}

bool hasRegisteredCommand(const std::string &word) {
    std::string want = "C:" + upper(word);
    for (auto &entry : functions())
        if (entry.second.name == want && entry.second.handler) return true;
    return false;
}

std::vector<std::string> registeredCommandNames() {
    std::vector<std::string> names;
    for (auto &entry : functions())
        if (entry.second.handler && entry.second.name.compare(0, 2, "C:") == 0)
            names.push_back(entry.second.name.substr(2));
    return names;
}

bool runRegisteredCommand(const std::string &word) {
    std::string want = "C:" + upper(word);
    for (auto &entry : functions()) {
        if (entry.second.name != want) continue;
        if (!entry.second.handler) return false;
        int status = entry.second.handler();
        if (status == RSERR) {
            hostError("\nThe command " + word + " failed.\n");
            setExitStatus(1);
        }
        return true;
    }
    return false;
}

void setAppPath(const std::string &path) {
    if (!path.empty() && path.find('/') != std::string::npos) {
        char buf[PATH_MAX];
        if (realpath(path.c_str(), buf)) {
            appPath = buf;
            return;
        }
        appPath = path;
        return;
    }
    // Found through PATH, or not given: the executable's own path.
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n > 0) {
        buf[n] = '\0';
        appPath = buf;
    } else {
        appPath = path;
    }
}

} // namespace platform

using namespace platform;

namespace {

// Under a limit on the address space (ulimit -v, prlimit --as) every thread
// that first allocates asks the C library for an arena of its own, a 64 MB
// reservation; when that cannot be had the library falls back to the main
// arena for that one allocation and asks again at the next, a failed mmap
// for every allocation of every thread (a 1 s conversion took a minute).
// So the arenas are fitted to the limit up front: as many as a quarter of
// the limit holds, at least the main one.
void fitArenasToAddressSpace() {
#if defined(__GLIBC__) && defined(M_ARENA_MAX)
    struct rlimit as;
    if (getrlimit(RLIMIT_AS, &as) != 0 || as.rlim_cur == RLIM_INFINITY) return;
    const rlim_t arena = rlim_t(64) << 20;
    rlim_t fit = as.rlim_cur / 4 / arena;
    mallopt(M_ARENA_MAX, (int)std::max<rlim_t>(1, std::min<rlim_t>(fit, 64)));
#endif
}

} // namespace

int ads_init(int argc, char *argv[]) {
    fitArenasToAddressSpace();
    // A reader of the command line that goes away (meravi plot.plt | head)
    // must not end the conversion before the drawing is saved: writes to a
    // closed pipe just fail.
    std::signal(SIGPIPE, SIG_IGN);
    std::string arg0 = argc > 0 && argv && argv[0] ? argv[0] : "meravi";
    CommandLine cl;
    std::string error;
    int status = parseCommandLine(argc, argv, cl, error);
    linkState = LinkState::Fresh;
    if (status != 0) {
        if (status == 2)
            std::fprintf(stderr, "meravi: %s (meravi --help lists the options)\n", error.c_str());
        else
            std::fprintf(stderr, "meravi: %s\n", error.c_str());
        setExitStatus(status);
        endAtFirstLink = true;
        return RTERROR;
    }
    if (cl.help) {
        std::fputs(usageText().c_str(), stdout);
        setExitStatus(0);
        endAtFirstLink = true;
        return RTNORM;
    }
    if (cl.manPage) {
        std::fputs(manPage().c_str(), stdout);
        setExitStatus(0);
        endAtFirstLink = true;
        return RTNORM;
    }
    if (cl.version) {
        std::fputs(versionText().c_str(), stdout);
        setExitStatus(0);
        endAtFirstLink = true;
        return RTNORM;
    }
    // The host's command line is echoed where a person reads it.
    cl.options.showCommandLine =
        cl.transcript || cl.options.interactive || isatty(cl.output == "-" ? 2 : 1);
    if (batchRun(cl)) {
        // One process per file; this one waits for them all (and passes a
        // signal that ends it on to them).
        watchEndSignals(false);
        SessionOptions one;
        int st = 0;
        if (convertEachFile(cl, one, st, error) == BatchRole::Parent || st != 0) {
            if (st != 0 && !error.empty()) {
                std::fprintf(stderr, "meravi: %s\n", error.c_str());
                if (resultFd() >= 0) {
                    // This conversion did not start: its record says why.
                    FileRecord r;
                    r.input = one.inputName;
                    r.output = one.drawingOut;
                    r.status = "failed";
                    r.exitStatus = st;
                    r.message = error.compare(0, r.input.size() + 2, r.input + ": ") == 0
                                    ? error.substr(r.input.size() + 2) : error;
                    writeResult(r);
                }
            }
            setExitStatus(st);
            endAtFirstLink = true;
            return st == 0 ? RTNORM : RTERROR;
        }
        cl.options = one;
    }
    // The program is meravi, in the executable's folder, whatever the
    // executable is called: a copy named meravi-1.23 still finds
    // meravi.dcl and meravi.hlp.
    {
        char buf[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
        std::string exe = n > 0 ? std::string(buf, (size_t)n) : arg0;
        size_t slash = exe.rfind('/');
        cl.options.appPath = (slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1)) + "meravi";
    }
    setTranscriptLimit(1u << 20);
    if (cl.options.interactive) watchInterrupts();
    watchEndSignals(cl.options.interactive);
    if (!startSession(cl.options)) {
        if (exitStatus() == 0) setExitStatus(1);
        endAtFirstLink = true;
        return RTERROR;
    }
    return RTNORM;
}

int ads_link(int reply) {
    if (endAtFirstLink) endProcess();
    switch (linkState) {
    case LinkState::Fresh:
        linkState = LinkState::Loaded;
        return RQXLOAD;
    case LinkState::Loaded:
        // reply answers the load request; either sign is accepted.
        if (reply == RSERR || reply == -RSERR) {
            hostError("\nThe program could not be loaded.\n");
            setExitStatus(1);
        } else {
            playInput();
        }
        linkState = LinkState::Unloaded;
        return RQXUNLD;
    case LinkState::Unloaded:
        finishSession();
        endProcess();
    }
    endProcess();
}

int ads_defun(const char *name, short funcNumber) {
    if (!name || !*name || funcNumber < 0) return RTERROR;
    std::string n = upper(name);
    for (char c : n)
        if ((unsigned char)c <= ' ') return RTERROR;
    Function &f = functions()[funcNumber];
    f.name = n;
    return RTNORM;
}

int ads_regfunc(int (*handler)(void), int funcNumber) {
    auto it = functions().find(funcNumber);
    if (it == functions().end() || !handler) return RTERROR;
    it->second.handler = handler;
    return RTNORM;
}

int ads_undef(const char *name, short funcNumber) {
    auto it = functions().find(funcNumber);
    if (it == functions().end() || !name || it->second.name != upper(name)) return RTERROR;
    functions().erase(it);
    return RTNORM;
}

int ads_retvoid(void) { return RTNORM; }
int ads_retnil(void) { return RTNORM; }

const char *ads_apppath(void) {
    if (appPath.empty()) setAppPath("");
    return appPath.c_str();
}
