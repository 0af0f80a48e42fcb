/*
 * batch.cpp - several files from one command line (batch.h).
 */
#include "platform/session/batch.h"
#include "platform/session/command_line.h"
#include "platform/session/report.h"
#include "platform/session/signals.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <vector>

namespace platform {

namespace {

// Converts a list of files, each in a child process, with up to cl.jobs children at a time.
// convertEachFile alternates between two steps: it starts children while there is room, then waits
// for one to end and accounts for it. In a child it returns at once as BatchRole::Child with the
// session options filled, while the parent stays in the loop until the work is done. A child hands
// back its exit status and a JSON record in a temporary file, which the parent completes with time
// and memory and passes to Tally. Files settled without a child go through Tally::settle, so they
// reach the same report and counts.
struct Running {
    pid_t pid = -1;
    size_t file = 0;
    std::FILE *out = nullptr;   // its standard output and error, kept (-j above 1)
    std::FILE *err = nullptr;
    std::FILE *result = nullptr;   // the record it writes
    std::chrono::steady_clock::time_point started;
};

// Takes ownership of from and closes it, so the stream must not be used afterwards. Null is
// accepted, which is the case when output is not kept. The rewind is needed because the child
// wrote through a descriptor that shares this file position, leaving it at the end.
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

// Like copyKept, closes the stream it is given. A null stream gives an empty string, which
// convertEachFile treats as a missing record.
std::string readAll(std::FILE *f) {
    std::string s;
    if (!f) return s;
    std::fflush(f);
    std::rewind(f);
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

// File names can hold line ends or other control characters; escaping them keeps a message on one
// line.
std::string shown(const std::string &file) { return file == "-" ? std::string("standard input") : escapedName(file); }

// What the batch counts for its summary, and where its report goes.
struct Tally {
    long converted = 0, failed = 0, skipped = 0, withWarnings = 0;
    std::vector<std::string> failures;
    // Descriptor of the report, or -1 for none. convertEachFile opens and closes it; append does
    // nothing while it is negative.
    int report = -1;

    void append(const std::string &line) {
        if (report < 0) return;
        // One write a line: a reader sees whole lines, and the lines of
        // processes that share the report do not mix.
        std::string l = line + "\n";
        // write may take fewer bytes than asked or be interrupted, so the rest of the line is sent
        // from where it stopped.
        for (size_t off = 0; off < l.size();) {
            ssize_t w = ::write(report, l.data() + off, l.size() - off);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            off += (size_t)w;
        }
    }

    // A file the batch itself settles (skipped, refused, not started).
    void settle(const std::string &file, const std::string &output, const char *status, int exit,
                const std::string &message) {
        FileRecord r;
        r.input = file;
        r.output = output;
        r.status = status;
        r.exitStatus = exit;
        r.message = message;
        // recordJsonOpen leaves the JSON object without its closing brace, so the measures can be
        // added here. No process ran, hence the zeros.
        append(recordJsonOpen(r) + ",\"seconds\":0,\"peak_memory_kb\":0}");
        count(file, status, 0);
    }

    // A status other than "converted" or "skipped" counts as failed. Warnings are counted per
    // file, not summed: a file with 5 warnings adds 1 to withWarnings.
    void count(const std::string &file, const std::string &status, long warnings) {
        if (status == "converted") converted++;
        else if (status == "skipped") skipped++;
        else {
            failed++;
            failures.push_back(file);
        }
        if (warnings > 0) withWarnings++;
    }
};

// Finds the text "key": and reads the number after it; the 3 covers the two quotes and the colon.
// With the key warnings_total (14 characters) the number starts 17 characters on. A missing key
// gives 0.
long numberAfter(const std::string &json, const std::string &key) {
    size_t at = json.find("\"" + key + "\":");
    return at == std::string::npos ? 0 : std::atol(json.c_str() + at + key.size() + 3);
}

// Gives, for example, "meravi: 3 converted, 1 skipped, 1 failed (a.plt), 0 with warnings". Skipped
// files appear only when there are some, and at most ten failed names are listed before "...".
std::string summaryLine(const Tally &t) {
    std::string s = "meravi: " + std::to_string(t.converted) + " converted";
    if (t.skipped) s += ", " + std::to_string(t.skipped) + " skipped";
    s += ", " + std::to_string(t.failed) + " failed";
    if (!t.failures.empty()) {
        s += " (";
        for (size_t k = 0; k < t.failures.size() && k < 10; k++) s += (k ? ", " : "") + shown(t.failures[k]);
        if (t.failures.size() > 10) s += ", ...";
        s += ")";
    }
    s += ", " + std::to_string(t.withWarnings) + " with warnings";
    return s;
}

} // namespace

BatchRole convertEachFile(const CommandLine &cl, SessionOptions &options, int &status, std::string &error) {
    const std::vector<std::string> &files = cl.files;
    const bool keep = cl.jobs > 1;
    std::vector<Running> running;
    size_t next = 0;
    int worst = 0;
    Tally tally;
    if (!cl.reportFile.empty()) {
        // "-": the records on standard output, where a job engine (GNU
        // parallel) collects them.
        tally.report = cl.reportFile == "-" ? ::fcntl(1, F_DUPFD_CLOEXEC, 3)
                                            : ::open(cl.reportFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
        if (tally.report < 0) {
            error = "--report: cannot write " + cl.reportFile + ": " + std::strerror(errno);
            status = 2;
            return BatchRole::Parent;
        }
    }
    // Two files whose drawings would have one name (plot.plt and plot.pcl
    // in one folder): the first keeps it, the other is not converted.
    std::map<std::string, size_t> firstWith;
    std::vector<bool> clash(files.size(), false);
    for (size_t k = 0; k < files.size(); k++) {
        std::error_code ec;
        // Names are compared as absolute, normalised paths, so that a/../x.dxf and x.dxf count as
        // one. emplace keeps the first file's index and reports later ones as not inserted, which
        // marks them as clashes.
        std::string out = std::filesystem::absolute(outputFor(cl, files[k]), ec).lexically_normal().string();
        auto it = firstWith.emplace(out, k);
        if (!it.second) clash[k] = true;
    }
    // A signal ends the batch: the files running are ended, and the summary
    // names the files that were not converted.
    deferEndSignals(true);
    while (next < files.size() || !running.empty()) {
        // Once an end signal is seen no further file is taken, so next stays at the first file not
        // started. The summary relies on that.
        while (running.size() < (size_t)cl.jobs && next < files.size() && !endSignalSeen()) {
            size_t k = next++;
            const std::string output = outputFor(cl, files[k]);
            if (clash[k]) {
                std::string why = "not converted: its drawing " + output + " is the drawing of " +
                                  files[firstWith[std::filesystem::absolute(output).lexically_normal().string()]];
                std::fprintf(stderr, "meravi: %s: %s\n", shown(files[k]).c_str(), why.c_str());
                tally.settle(files[k], output, "failed", 1, why);
                worst = worst < 1 ? 1 : worst;
                continue;
            }
            bool skipped = false;
            // Asked just before the file would start, not for the whole list beforehand. Quiet
            // mode hides the line for a skipped file but not the one for a refused file.
            std::string why = leftAlone(cl, files[k], skipped);
            if (!why.empty()) {
                if (!skipped || !cl.options.quiet) std::fprintf(stderr, "meravi: %s: %s\n", shown(files[k]).c_str(), why.c_str());
                tally.settle(files[k], output, skipped ? "skipped" : "failed", skipped ? 0 : 1, why);
                if (!skipped) worst = worst < 1 ? 1 : worst;
                continue;
            }
            Running r;
            r.file = k;
            if (keep) {
                r.out = std::tmpfile();
                r.err = std::tmpfile();
            }
            r.result = std::tmpfile();
            r.started = std::chrono::steady_clock::now();
            // Text still buffered at the fork would be copied into the child and could be written
            // twice.
            std::fflush(stdout);
            std::fflush(stderr);
            r.pid = forkConversion();   // a signal to this process is passed on to it
            if (r.pid == 0) {
                deferEndSignals(false);
                // Close-on-exec does not act on a plain fork, so the child closes its copy of the
                // report itself.
                if (tally.report >= 0) ::close(tally.report);
                if (r.out && r.err) {
                    dup2(fileno(r.out), 1);
                    dup2(fileno(r.err), 2);
                }
                if (r.result) setResultFd(fileno(r.result));
                status = prepareConversion(cl, files[r.file], options, error);
                // prepareConversion can return before it sets these two, so they are filled in
                // here and a failed preparation still names its file and drawing.
                if (status != 0) {
                    options.inputName = files[r.file];
                    options.drawingOut = output;
                }
                return BatchRole::Child;
            }
            // A failed fork settles this one file as failed and the loop goes on. The temporary
            // files are closed here because no Running entry will own them.
            if (r.pid < 0) {
                std::string why = std::string("cannot start its conversion: ") + std::strerror(errno);
                std::fprintf(stderr, "meravi: %s: %s\n", shown(files[r.file]).c_str(), why.c_str());
                tally.settle(files[r.file], output, "failed", 1, why);
                worst = worst < 1 ? 1 : worst;
                if (r.out) std::fclose(r.out);
                if (r.err) std::fclose(r.err);
                if (r.result) std::fclose(r.result);
                continue;
            }
            running.push_back(r);
        }
        // Reached with nothing running when the last files were settled without a child, or when a
        // signal stopped new starts. There is no child to wait for then.
        if (running.empty()) break;
        int ws = 0;
        struct rusage ru;
        std::memset(&ru, 0, sizeof ru);
        // wait4 rather than waitpid, because it also gives the resource use of the one child that
        // ended, from which the peak memory is taken.
        pid_t pid = wait4(-1, &ws, 0, &ru);
        if (pid < 0) {
            // An interrupted wait goes back to the outer loop, where endSignalSeen is asked again
            // before another file can start.
            if (errno == EINTR) continue;
            break;
        }
        for (size_t k = 0; k < running.size(); k++) {
            if (running[k].pid != pid) continue;
            Running &r = running[k];
            // Once the child is reaped the system may give its pid to another process, so the
            // number is dropped at once.
            forgetConversion(pid);
            const std::string &file = files[r.file];
            // Stays 1 for a child ended by a signal, which has no exit status of its own.
            int st = 1;
            std::string ended;
            if (WIFEXITED(ws)) {
                st = WEXITSTATUS(ws);
            } else {
                ended = "the conversion ended by signal " + std::to_string(WTERMSIG(ws)) + " (" +
                        strsignal(WTERMSIG(ws)) + ")";
            }
            if (st > worst) worst = st;
            copyKept(r.out, stdout);
            copyKept(r.err, stderr);
            if (!ended.empty()) std::fprintf(stderr, "meravi: %s: %s\n", shown(file).c_str(), ended.c_str());
            std::string json = readAll(r.result);
            // A child that died before writing its record leaves nothing usable, so a failed
            // record is made from what the parent knows.
            if (json.empty() || json[0] != '{') {
                FileRecord fr;
                fr.input = file;
                fr.output = outputFor(cl, file);
                fr.status = "failed";
                fr.exitStatus = st;
                fr.message = ended;
                json = recordJsonOpen(fr);
            }
            std::string status = json.find("\"status\":\"converted\"") != std::string::npos ? "converted" : "failed";
            // For the counts the exit status outweighs the record: a record saying "converted"
            // with exit status 1 counts as failed.
            if (st != 0) status = "failed";
            double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - r.started).count();
            char measures[96];
            // The time runs from just before the fork to the reaping. The closing brace completes
            // the object that recordJsonOpen began.
            std::snprintf(measures, sizeof measures, ",\"seconds\":%.3f,\"peak_memory_kb\":%ld}", secs, ru.ru_maxrss);
            tally.append(json + measures);
            tally.count(file, status, numberAfter(json, "warnings_total"));
            // Ends the life of the reference r, so the loop must be left straight after it.
            running.erase(running.begin() + (long)k);
            break;
        }
    }
    int sig = endSignalSeen();
    if (!cl.options.quiet || tally.failed > 0 || sig) {
        std::string line = summaryLine(tally);
        if (sig) {
            // Files from next on were never started and are in none of the tally's counts. With 10
            // files and next at 7, 3 are reported as not converted.
            line += "; ended by signal " + std::to_string(sig) + ": " + std::to_string(files.size() - next) +
                    " not converted";
            std::string names;
            for (size_t k = next; k < files.size() && k < next + 10; k++) names += (names.empty() ? "" : ", ") + shown(files[k]);
            if (!names.empty()) line += " (" + names + (files.size() - next > 10 ? ", ..." : "") + ")";
        }
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(stderr);
    }
    if (tally.report >= 0) ::close(tally.report);
    // An end signal replaces the worst status by 128 plus its number, as shells report it: signal
    // 15 gives 143.
    status = sig ? 128 + sig : worst;
    return BatchRole::Parent;
}

} // namespace platform
