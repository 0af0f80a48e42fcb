/*
 * batch.cpp - several files from one command line (batch.h).
 */
#include "platform/session/batch.h"
#include "platform/session/signals.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// One conversion in progress. It ties a process id to the index of its file in cl.files, so that a
// pid from waitpid can be traced back to a name.
struct Running {
    pid_t pid = -1;
    size_t file = 0;
    std::FILE *out = nullptr;   // its standard output and error, kept (-j above 1)
    std::FILE *err = nullptr;
};

// The child wrote through a shared file offset, which now stands at the end, so the rewind is what
// makes its text readable. A null stream, as with one job at a time, is passed over.
void copyKept(std::FILE *from, std::FILE *to) {
    if (!from) return;
    std::fflush(from);
    std::rewind(from);
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, from)) > 0) std::fwrite(buf, 1, n, to);
    std::fclose(from);
    std::fflush(to);
}

// Turns a wait status into an exit status: a normal exit keeps its own code, and death by a signal
// counts as 1.
int statusOf(int ws, const std::string &file) {
    if (WIFEXITED(ws)) return WEXITSTATUS(ws);
    std::fprintf(stderr, "meravi: %s: the conversion ended by signal %d (%s)\n", file.c_str(), WTERMSIG(ws),
                 strsignal(WTERMSIG(ws)));
    return 1;
}

} // namespace

// Returns in two kinds of process: once in each child, with its session prepared, and once in the
// parent after the last child has ended. The caller must look at the role before using options or
// status.
BatchRole convertEachFile(const CommandLine &cl, SessionOptions &options, int &status, std::string &error) {
    const std::vector<std::string> &files = cl.files;
    const bool keep = cl.jobs > 1;
    std::vector<Running> running;
    size_t next = 0;
    int worst = 0;
    // Two files whose drawings would have one name (plot.plt and plot.pcl,
    // or two folders' plot.plt into one --output-dir): the first keeps it,
    // the other is not converted.
    std::map<std::string, size_t> firstWith;
    std::vector<bool> clash(files.size(), false);
    for (size_t k = 0; k < files.size(); k++) {
        std::error_code ec;
        // The full, normalised path is the key, so plot.dxf and sub/../plot.dxf count as one
        // drawing.
        std::string out = std::filesystem::absolute(outputFor(cl, files[k]), ec).lexically_normal().string();
        // emplace leaves an existing entry alone, so it.first->second is still the index of the
        // file that took the name first.
        auto it = firstWith.emplace(out, k);
        if (!it.second) {
            std::fprintf(stderr, "meravi: %s: not converted: its drawing %s is the drawing of %s\n",
                         files[k].c_str(), outputFor(cl, files[k]).c_str(), files[it.first->second].c_str());
            clash[k] = true;
            worst = worst < 1 ? 1 : worst;
        }
    }
    while (next < files.size() || !running.empty()) {
        while (running.size() < (size_t)cl.jobs && next < files.size()) {
            if (clash[next]) {
                next++;
                continue;
            }
            Running r;
            r.file = next++;
            if (keep) {
                r.out = std::tmpfile();
                r.err = std::tmpfile();
            }
            // Text still in the buffers would be copied by the fork and come out twice, once from
            // each process.
            std::fflush(stdout);
            std::fflush(stderr);
            r.pid = forkConversion();   // a signal to this process is passed on to it
            if (r.pid == 0) {
                if (r.out && r.err) {
                    dup2(fileno(r.out), 1);
                    dup2(fileno(r.err), 2);
                }
                status = prepareConversion(cl, files[r.file], options, error);
                return BatchRole::Child;
            }
            if (r.pid < 0) {
                std::fprintf(stderr, "meravi: %s: cannot start its conversion: %s\n", files[r.file].c_str(),
                             std::strerror(errno));
                worst = worst < 1 ? 1 : worst;
                if (r.out) std::fclose(r.out);
                if (r.err) std::fclose(r.err);
                continue;
            }
            running.push_back(r);
        }
        // The files left over were all clashes or failed starts, so there is no child to wait for.
        if (running.empty()) break;
        int ws = 0;
        pid_t pid = waitpid(-1, &ws, 0);
        if (pid < 0) {
            // A signal only interrupted the wait; the children are still running.
            if (errno == EINTR) continue;
            break;
        }
        for (size_t k = 0; k < running.size(); k++) {
            if (running[k].pid != pid) continue;
            // Once waited for, the pid may be given to another process, so no signal may be passed
            // on to it any more.
            forgetConversion(pid);
            int st = statusOf(ws, files[running[k].file]);
            if (st > worst) worst = st;
            copyKept(running[k].out, stdout);
            copyKept(running[k].err, stderr);
            running.erase(running.begin() + (long)k);
            break;
        }
    }
    status = worst;
    return BatchRole::Parent;
}

} // namespace platform
