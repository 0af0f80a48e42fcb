// The file and process helpers of the tests: reading and writing whole
// files, temporary folders that go when the test program ends, quoting
// for the shell, and running a command for its status or its output, or
// the built meravi in a folder.
#ifndef MERAVI_TESTS_HARNESS_FILES_H
#define MERAVI_TESTS_HARNESS_FILES_H

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace harness {

// The whole file ("" when it cannot be read).
inline std::string readBytes(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void writeBytes(const std::string &path, const std::string &bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

inline bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// s as one word of a shell command line.
inline std::string shellQuote(const std::string &s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// A new folder /tmp/meravi-TAG-XXXXXX ("" when none can be made), removed
// when the test program ends - by the process that made it, so that forked
// children leave it - unless MERAVI_KEEP_TEST_FILES is set.
inline std::string tempFolder(const std::string &tag) {
    struct Made {
        pid_t owner = getpid();
        std::vector<std::string> folders;
        ~Made() {
            if (getpid() != owner || std::getenv("MERAVI_KEEP_TEST_FILES")) return;
            std::error_code ignored;
            for (const std::string &f : folders) std::filesystem::remove_all(f, ignored);
        }
    };
    static Made made;
    std::string name = "/tmp/meravi-" + tag + "-XXXXXX";
    std::vector<char> tmpl(name.begin(), name.end());
    tmpl.push_back('\0');
    if (!mkdtemp(tmpl.data())) return std::string();
    made.folders.push_back(tmpl.data());
    return tmpl.data();
}

// Runs the command line through the shell: its exit status (128 when it
// did not exit).
inline int exitStatus(const std::string &cmd) {
    int st = std::system(cmd.c_str());
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128;
}

// Runs the command line through the shell and collects its standard
// output; returns the status pclose gives (-1 when it did not start).
inline int capture(const std::string &cmd, std::string &output) {
    output.clear();
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) output.append(buf, n);
    return pclose(p);
}

// What a command line run through the shell did.
struct Outcome {
    int status = -1;   // its exit status (-1: it did not exit)
    std::string out, err;
};

// Runs a shell command line in the folder, $M standing for the built
// meravi, with standard input from `in`; its output and errors are kept in
// the folder's .out and .err.
inline Outcome runIn(const std::string &dir, const std::string &line, const std::string &in = "/dev/null") {
    const std::string script = dir + "/.run.sh", out = dir + "/.out", err = dir + "/.err";
    writeBytes(script, "cd '" + dir + "' && M='" + MERAVI_BINARY + "'\n{ " + line + "\n} >'" + out + "' 2>'" +
                           err + "' <" + in + "\n");
    int st = std::system(("bash '" + script + "'").c_str());
    Outcome r;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = readBytes(out);
    r.err = readBytes(err);
    return r;
}

} // namespace harness

#endif
