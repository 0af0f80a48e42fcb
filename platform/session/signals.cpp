/*
 * signals.cpp - the end of a session by a signal, and the temporary file a
 * save is writing (see signals.h).
 */
#include "platform/session/signals.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

// The temporary file's name, kept where a signal handler can read it.
char tempPath[PATH_MAX + 64];
volatile sig_atomic_t haveTemp = 0;

// The processes of a batch still running, to pass a signal on to.
const int kMostChildren = 4096;
pid_t children[kMostChildren];
volatile sig_atomic_t childCount = 0;

// A batch that waits for its conversions notes the signal and goes on
// to say what was not converted.
volatile sig_atomic_t deferring = 0;
volatile sig_atomic_t signalSeen = 0;

void onEndSignal(int sig) {
    for (int i = 0; i < childCount; i++)
        if (children[i] > 0) ::kill(children[i], sig);
    if (deferring) {
        signalSeen = sig;
        return;
    }
    removeTemporaryFile();
    _exit(128 + sig);
}

void holdSignals(bool hold, sigset_t &old) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    if (hold) sigprocmask(SIG_BLOCK, &set, &old);
    else sigprocmask(SIG_SETMASK, &old, nullptr);
}

} // namespace

void watchEndSignals(bool interactive) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onEndSignal;
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGINT);
    sigaddset(&sa.sa_mask, SIGTERM);
    sigaddset(&sa.sa_mask, SIGHUP);
    if (!interactive) sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
}

void deferEndSignals(bool defer) {
    deferring = defer ? 1 : 0;
    if (!defer) signalSeen = 0;
}

int endSignalSeen() { return signalSeen; }

int forkConversion() {
    sigset_t old;
    holdSignals(true, old);
    pid_t pid = ::fork();
    if (pid == 0) {
        childCount = 0;   // a conversion passes nothing on to its siblings
    } else if (pid > 0) {
        int slot = 0;
        while (slot < childCount && children[slot] > 0) slot++;
        if (slot < kMostChildren) {
            children[slot] = pid;
            if (slot == childCount) childCount = slot + 1;
        }
    }
    int saved = errno;
    holdSignals(false, old);
    errno = saved;
    return pid;
}

void forgetConversion(int pid) {
    for (int i = 0; i < childCount; i++)
        if (children[i] == pid) children[i] = 0;
}

int makeTemporaryFile(std::string &tmpl) {
    if (tmpl.size() >= sizeof tempPath) {
        errno = ENAMETOOLONG;
        return -1;
    }
    sigset_t old;
    holdSignals(true, old);
    std::memcpy(tempPath, tmpl.c_str(), tmpl.size() + 1);
    int fd = ::mkstemp(tempPath);
    int saved = errno;
    if (fd >= 0) {
        tmpl = tempPath;
        haveTemp = 1;
    }
    holdSignals(false, old);
    errno = saved;
    return fd;
}

void forgetTemporaryFile() { haveTemp = 0; }

TemporaryFileScope::~TemporaryFileScope() {
    if (std::uncaught_exceptions() == 0) forgetTemporaryFile();
}

void removeTemporaryFile() {
    if (!haveTemp) return;
    haveTemp = 0;
    ::unlink(tempPath);
}

} // namespace platform
