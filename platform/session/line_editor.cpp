/*
 * line_editor.cpp - the keyboard of an interactive session (line_editor.h).
 */
#include "platform/session/line_editor.h"

#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include <readline/history.h>
#include <readline/readline.h>

#include "platform/session/request_loop.h"

namespace platform {

namespace {

bool historyLoaded = false;
std::string historyFile;
bool cancelled = false;

// While a line is read, Ctrl-C interrupts the wait for a key: the key
// reader then ends the line, and it counts as cancelled.  SIGINT is held
// from the test of the break to the wait, which lets it in, so that a
// Ctrl-C pressed as the prompt appears, before the wait began, is not
// lost until the next key.
int readKey(FILE *in) {
    int fd = fileno(in);
    sigset_t interrupt, before;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    for (;;) {
        sigprocmask(SIG_BLOCK, &interrupt, &before);
        if (takeInterrupt()) {
            sigprocmask(SIG_SETMASK, &before, nullptr);
            cancelled = true;
            return '\n';
        }
        sigset_t during = before;
        sigdelset(&during, SIGINT);
        fd_set keys;
        FD_ZERO(&keys);
        FD_SET(fd, &keys);
        int ready = pselect(fd + 1, &keys, nullptr, nullptr, nullptr, &during);
        int waitError = errno;
        sigprocmask(SIG_SETMASK, &before, nullptr);
        if (ready < 0) {
            if (waitError == EINTR) continue;
            return EOF;
        }
        unsigned char c;
        ssize_t n = ::read(fd, &c, 1);
        if (n == 1) return c;
        if (n == 0) return EOF;
        if (errno != EINTR) return EOF;
    }
}

void loadHistory() {
    if (historyLoaded) return;
    historyLoaded = true;
    const char *home = std::getenv("HOME");
    if (home && *home) historyFile = std::string(home) + "/.meravi_history";
    // A pasted host script runs line by line, as typed (a bracketed paste
    // would make it one line).
    rl_variable_bind("enable-bracketed-paste", "off");
    using_history();
    stifle_history(1000);
    if (!historyFile.empty()) read_history(historyFile.c_str());
}

} // namespace

KeyboardLine readKeyboardLine(const std::string &prompt, std::string &line) {
    if (!isatty(0)) {
        if (!std::getline(std::cin, line)) return KeyboardLine::End;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return KeyboardLine::Line;
    }
    loadHistory();
    rl_catch_signals = 0;
    rl_getc_function = readKey;
    struct sigaction now, before;
    std::memset(&now, 0, sizeof now);
    sigaction(SIGINT, nullptr, &before);
    now = before;
    now.sa_flags &= ~SA_RESTART;
    sigaction(SIGINT, &now, nullptr);
    takeInterrupt();   // a break pressed before the prompt is not this prompt's
    cancelled = false;
    // The prompt is on the screen already: the editor writes it again from
    // the start of the line, so that it can redraw it.
    std::fputs("\r", stdout);
    std::fflush(stdout);
    char *text = readline(prompt.c_str());
    sigaction(SIGINT, &before, nullptr);
    if (cancelled) {
        // As the host shows a cancelled prompt.
        std::free(text);
        std::fputs("*Cancel*\n", stdout);
        std::fflush(stdout);
        return KeyboardLine::Cancelled;
    }
    if (!text) {
        std::fputs("\n", stdout);
        std::fflush(stdout);
        return KeyboardLine::End;
    }
    line = text;
    std::free(text);
    if (!line.empty()) {
        add_history(line.c_str());
        if (!historyFile.empty() && append_history(1, historyFile.c_str()) != 0)
            write_history(historyFile.c_str());
    }
    return KeyboardLine::Line;
}

} // namespace platform
