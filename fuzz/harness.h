/*
 * harness.h - one whole conversion, run in-process through the stand-in
 * host, with the checks every fuzz target and the sweep tests apply.
 *
 * A run is a new host session, as for a user: the input bytes are written
 * to a file (a memfd, opened by its /proc/self/fd path), the session plays
 * the command-line answers "MERAVI <file> 1 0,0" with CMDDIA 0, and at the
 * end the drawing is saved to memory - as release 12 and as release 2000 -
 * and read back with our own DXF reader.  What a user must never meet is
 * reported as a problem (the fuzz targets abort on it):
 *   - an exit status other than 0 (done) or 1 (a command failed);
 *   - a saved drawing that our reader cannot read back, or that comes back
 *     with another number of entities than the drawing held.
 * Crashes, sanitizer reports, hangs and memory blow-ups are caught by the
 * sanitizers and by libFuzzer's -timeout and -rss_limit_mb.
 *
 * Header only, so that the fuzz targets and tests/e2e/sweep_test.cpp share it.
 */
#ifndef MERAVI_FUZZ_HARNESS_H
#define MERAVI_FUZZ_HARNESS_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "driver/run.h"
#include "host/command.h"
#include "platform/dialog/dcl.h"
#include "platform/commands/hatch.h"
#include "fuzz/check.h"
#include "platform/session/session.h"
#include "printer/state.h"

namespace fuzzrun {

// A file whose content is replaced for every run: a memfd, so that a run
// touches no disk.  Its name is /proc/self/fd/N.
class ScratchFile {
public:
    explicit ScratchFile(const char *name = "plot") {
        fd_ = memfd_create(name, 0);
        if (fd_ < 0) {
            perror("memfd_create");
            abort();
        }
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~ScratchFile() { close(fd_); }
    ScratchFile(const ScratchFile &) = delete;
    ScratchFile &operator=(const ScratchFile &) = delete;

    void write(const void *data, size_t size) {
        if (ftruncate(fd_, 0) != 0 || (size && pwrite(fd_, data, size, 0) != (ssize_t)size)) {
            perror("memfd write");
            abort();
        }
    }
    const std::string &path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

// The program's values that live from load to unload go back to their
// load values, so that every run starts like a fresh process.
inline void resetProgramState() {
    plotFileName.clear();
    userScale = 1.0;
    baseLayer.clear();
    defaultStyleFont = "monotxt.shx";
    settings = settingsAtLoad;
    rectWidth = 0;
    rectHeight = 0;
}

// Runs a session with these options to its end, in-process, as ads_link
// would: the load request (the program registers MERAVI), the input, the
// unload request, the end of the session.
inline int runSession(const platform::SessionOptions &options) {
    if (!platform::startSession(options))
        return 2;
    registerCommands();
    platform::playInput();
    unregisterCommands();
    int status = platform::finishSession();
    if (getenv("MERAVI_FUZZ_VERBOSE"))
        fprintf(stderr, "%s\n", platform::transcript().c_str());
    return status;
}

// What a session that ended with this status left: an exit status other
// than 0 or 1 is a problem; a saved drawing is checked.  A session that
// was stopped (the work budget passed, out of memory) saves nothing, so
// there is nothing to check.
inline Outcome judged(int status, size_t size) {
    Outcome out;
    out.status = status;
    if (out.status != 0 && out.status != 1) {
        out.problem = "exit status " + std::to_string(out.status);
        return out;
    }
    if (!platform::sessionAborted())
        checkDrawing(out, size);
    return out;
}

// Converts a plot or print file held in memory, as "meravi FILE" would.
inline Outcome convertBytes(const uint8_t *data, size_t size) {
    static ScratchFile file;
    file.write(data, size);
    resetProgramState();
    platform::SessionOptions options;
    options.quiet = true;
    options.generated = true;
    options.setVars = {{"CMDDIA", "0"}};
    options.scriptLines = {"MERAVI", file.path(), "1", "0,0"};
    options.inputBytes = size;   // the work budget of "meravi FILE"
    return judged(runSession(options), size);
}

// ---- Host scripts and DCL files --------------------------------------------

// The folder a script session runs in: the program's own folder (its DCL
// and help files beside it) with three small files to convert, plot.plt,
// page.pcl and text.txt.  Made once per process in $TMPDIR (else /tmp),
// and the session may write files only there (SAVE, END, PREVIEW of a
// script nobody has read); whatever a run wrote is removed after it, the
// folder itself at exit (and by removeScratch before a finding aborts).
class ScriptWorld {
public:
    static ScriptWorld &get() {
        static ScriptWorld world;
        made() = true;
        return world;
    }
    static bool &made() {
        static bool m = false;
        return m;
    }
    const std::string &dir() const { return dir_; }
    std::string appPath() const { return dir_ + "/meravi"; }
    const std::string &shippedDcl() const { return shippedDcl_; }
    void writeDcl(const std::string &text) const { writeFile(dir_ + "/meravi.dcl", text); }

    // Removes what a run wrote: everything but the folder's own files.
    void clearRun() const { removeEntries(dir_, true); }
    void removeAll() {
        if (dir_.empty())
            return;
        removeEntries(dir_, false);
        rmdir(dir_.c_str());
        dir_.clear();
    }

private:
    ScriptWorld() {
        const char *tmp = getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/meravi-fuzz-XXXXXX";
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back('\0');
        if (!mkdtemp(name.data())) {
            perror("mkdtemp");
            abort();
        }
        dir_ = name.data();
        writeFile(dir_ + "/plot.plt", "IN;SP1;PU0,0;PD1016,0,1016,1016;CI200;LBHi\x03"
                                      "PM0;PD0,500;PM2;FT3,50,45;FP;EP;\n");
        writeFile(dir_ + "/page.pcl", "\x1b" "E\x1b(s3BPage\r\n\x1b*c300a150b0P\x1b*r1A"
                                      "\x1b*b2W\xf0\x0f\x1b*rB\x0cTwo\r\n");
        writeFile(dir_ + "/text.txt", "Plain text\r\n\tline two\x0cpage two\r\n");
        shippedDcl_ = readFile(std::string(MERAVI_SOURCE_DIR) + "/resources/meravi.dcl");
        std::string help = readFile(std::string(MERAVI_SOURCE_DIR) + "/resources/meravi.hlp");
        if (!help.empty())
            writeFile(dir_ + "/meravi.hlp", help);
    }
    ~ScriptWorld() { removeAll(); }
    static bool ownFile(const std::string &name) {
        for (const char *f : {"plot.plt", "page.pcl", "text.txt", "meravi.dcl", "meravi.hlp"})
            if (name == f)
                return true;
        return false;
    }
    // Removes the folder's entries (keepOwn: but its own files); the
    // session makes no folders, but a folder found is emptied first.
    static void removeEntries(const std::string &dir, bool keepOwn) {
        DIR *d = opendir(dir.c_str());
        if (!d)
            return;
        std::vector<std::string> names;
        while (struct dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != ".." && !(keepOwn && ownFile(n)))
                names.push_back(n);
        }
        closedir(d);
        for (const std::string &n : names) {
            std::string p = dir + "/" + n;
            if (unlink(p.c_str()) != 0) {
                removeEntries(p, false);
                rmdir(p.c_str());
            }
        }
    }
    static void writeFile(const std::string &path, const std::string &text) {
        FILE *f = fopen(path.c_str(), "wb");
        if (!f || fwrite(text.data(), 1, text.size(), f) != text.size() || fclose(f) != 0) {
            perror(path.c_str());
            abort();
        }
    }
    static std::string readFile(const std::string &path) {
        std::string text;
        FILE *f = fopen(path.c_str(), "rb");
        if (!f)
            return text;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        fclose(f);
        return text;
    }
    std::string dir_;
    std::string shippedDcl_;
};

// Removes the script folder, when one was made (before a finding aborts).
inline void removeScratch() {
    if (ScriptWorld::made())
        ScriptWorld::get().removeAll();
}

// Plays a host script in the script folder, with the DCL text as the
// program's dialog file (the shipped one when the input has no "%%DCL"
// line).  input: the script, then optionally a line "%%DCL" and the DCL.
inline Outcome playScript(const uint8_t *data, size_t size) {
    std::string input(reinterpret_cast<const char *>(data), size);
    ScriptWorld &world = ScriptWorld::get();
    std::string script = input;
    std::string dcl = world.shippedDcl();
    size_t mark = input.find("%%DCL\n");
    if (mark != std::string::npos && (mark == 0 || input[mark - 1] == '\n')) {
        script = input.substr(0, mark);
        dcl = input.substr(mark + 6);
    }
    world.writeDcl(dcl);

    // The DCL reader on its own, then the dialogs of a session.
    {
        platform::DclFile parsed;
        std::vector<std::string> errors;
        platform::parseDcl(dcl, "meravi.dcl", parsed, errors);
    }

    resetProgramState();
    platform::SessionOptions options;
    options.quiet = true;
    options.appPath = world.appPath();
    options.writeFolder = world.dir();
    size_t start = 0;
    while (start <= script.size()) {
        size_t end = script.find('\n', start);
        if (end == std::string::npos)
            end = script.size();
        std::string line = script.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        options.scriptLines.push_back(line);
        start = end + 1;
    }

    int cwd = open(".", O_RDONLY | O_DIRECTORY);
    if (cwd < 0 || chdir(world.dir().c_str()) != 0) {
        perror("script folder");
        abort();
    }
    int status = runSession(options);
    world.clearRun();
    if (fchdir(cwd) != 0) {
        perror("fchdir");
        abort();
    }
    close(cwd);
    return judged(status, size);
}

} // namespace fuzzrun

#endif
