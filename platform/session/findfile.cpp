/*
 * findfile.cpp - ads_findfile and the host's support folders.
 *
 * A name with a folder in it is taken as it stands (relative to the
 * current folder).  A bare name is looked for in the drawing's folder,
 * the current folder, the program's folder and the support folders, in
 * that order; in each folder the name matches regardless of letter case
 * (programs written for the original host's file system capitalise
 * freely).  The support folders are the host's own (fonts, patterns):
 * beside the executable (share/meravi/support of an installation, or
 * support/ of a build tree) and the source tree's platform/support.
 *
 * A loose match reads the folder's names.  A conversion looks up several
 * names in the same folders, and a folder of an archive may hold many
 * thousands of files, so the names read are kept with the folder's
 * modification time and read again only when the folder has changed.  A
 * listing is kept only when the folder was last changed a while before it
 * was read: a change within the same tick of the file system's clock
 * would leave the time as it was.
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

#include "host/ads.h"
#include "platform/session/session.h"
#include "platform/drawing/sysvars.h"

namespace {

bool isFile(const std::string &path) {
    struct stat sb;
    return stat(path.c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
}

bool isDir(const std::string &path) {
    struct stat sb;
    return stat(path.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

std::string dirOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string withSlash(std::string d) {
    if (!d.empty() && d.back() != '/') d += '/';
    return d;
}

// The names in a folder, as last read.
struct Listing {
    struct timespec changed;   // the folder's modification time then
    std::vector<std::string> names;
};

// How long after its last change a folder's listing may be kept.
const time_t SETTLED_SECONDS = 2;

bool sameTime(const struct timespec &a, const struct timespec &b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The names in the folder dir (with its slash), from the kept listing
// while the folder is unchanged; false when it cannot be read.
bool namesIn(const std::string &dir, std::vector<std::string> &names) {
    static std::map<std::string, Listing> kept;
    struct stat sb;
    if (stat(dir.c_str(), &sb) != 0 || !S_ISDIR(sb.st_mode)) return false;
    auto it = kept.find(dir);
    if (it != kept.end() && sameTime(it->second.changed, sb.st_mtim)) {
        names = it->second.names;
        return true;
    }
    DIR *dh = opendir(dir.c_str());
    if (!dh) return false;
    names.clear();
    while (struct dirent *e = readdir(dh)) names.emplace_back(e->d_name);
    closedir(dh);
    if (it != kept.end()) kept.erase(it);
    if (std::time(nullptr) - sb.st_mtim.tv_sec > SETTLED_SECONDS) kept[dir] = Listing{sb.st_mtim, names};
    return true;
}

// The name in the folder (with its slash) that matches `name` regardless of
// letter case and passes the test, or false.
template <class Test>
bool looseMatch(const std::string &dir, const std::string &name, Test test, std::string &out) {
    std::vector<std::string> names;
    if (!namesIn(dir, names)) return false;
    for (const std::string &n : names)
        if (strcasecmp(n.c_str(), name.c_str()) == 0 && test(dir + n)) {
            out = n;
            return true;
        }
    return false;
}

// The file of that name in the folder, matching letter case loosely.
bool findIn(const std::string &folder, const std::string &name, std::string &out) {
    std::string dir = withSlash(folder.empty() ? std::string("./") : folder);
    if (isFile(dir + name)) {
        out = dir + name;
        return true;
    }
    std::string match;
    if (!looseMatch(dir, name, isFile, match)) return false;
    out = dir + match;
    return true;
}

// A relative or absolute path with folders: each part matched loosely.
bool findPath(const std::string &path, std::string &out) {
    if (isFile(path)) {
        out = path;
        return true;
    }
    std::string dir = dirOf(path);
    std::string base = path.substr(dir.size());
    std::string realDir;
    if (dir.empty() || isDir(dir)) {
        realDir = dir;
    } else {
        // Match the folder names loosely too, one at a time.
        std::string cur = path[0] == '/' ? "/" : "";
        size_t start = path[0] == '/' ? 1 : 0;
        while (start < dir.size()) {
            size_t slash = dir.find('/', start);
            std::string part = dir.substr(start, slash - start);
            start = slash + 1;
            if (part.empty() || part == ".") continue;
            std::string here = cur.empty() ? "./" : cur;
            if (isDir(here + part)) {
                cur = here + part + "/";
                continue;
            }
            std::string match;
            if (!looseMatch(here, part, isDir, match)) return false;
            cur = here + match + "/";
        }
        realDir = cur;
    }
    return findIn(realDir, base, out);
}

std::string absolute(const std::string &p) {
    char buf[PATH_MAX];
    if (realpath(p.c_str(), buf)) return buf;
    return p;
}

// The folder of the running program, with its slash ("" when unknown).
std::string executableFolder() {
    return dirOf(ads_apppath() ? std::string(ads_apppath()) : std::string());
}

// Adds an existing folder to a search list once, absolute and with its slash.
void addFolder(std::vector<std::string> &out, const std::string &d) {
    if (d.empty() || !isDir(d)) return;
    std::string a = withSlash(absolute(d));
    for (const std::string &x : out)
        if (x == a) return;
    out.push_back(a);
}

} // namespace

namespace platform {

namespace {

// The support folders of a program in exeDir.
std::vector<std::string> supportFoldersOf(const std::string &exeDir) {
    std::vector<std::string> out;
    auto add = [&](const std::string &d) { addFolder(out, d); };
    if (!exeDir.empty()) {
        add(exeDir);
        add(exeDir + "support");
        add(exeDir + "../share/meravi/support");
    }
#ifdef MERAVI_INSTALL_PREFIX
    add(std::string(MERAVI_INSTALL_PREFIX) + "/share/meravi/support");
#endif
#ifdef MERAVI_SOURCE_DIR
    add(std::string(MERAVI_SOURCE_DIR) + "/platform/support");
#endif
    // The support folder of a tree: its fonts live in a folder of their own.
    std::vector<std::string> withFonts;
    for (const std::string &d : out) {
        withFonts.push_back(d);
        if (isDir(d + "fonts")) withFonts.push_back(d + "fonts/");
    }
    return withFonts;
}

} // namespace

// Found once for the program's folder: every lookup of a bare name asks.
std::vector<std::string> supportFolders() {
    static std::string knownFor;
    static std::vector<std::string> known;
    const std::string exeDir = executableFolder();
    if (known.empty() || knownFor != exeDir) {
        known = supportFoldersOf(exeDir);
        knownFor = exeDir;
    }
    return known;
}

std::vector<std::string> resourceFolders() {
    std::vector<std::string> out;
    auto add = [&](const std::string &d) { addFolder(out, d); };
    const std::string exeDir = executableFolder();
    if (!exeDir.empty()) {
        add(exeDir);
        add(exeDir + "../share/meravi");
    }
#ifdef MERAVI_INSTALL_PREFIX
    add(std::string(MERAVI_INSTALL_PREFIX) + "/share/meravi");
#endif
#ifdef MERAVI_SOURCE_DIR
    add(std::string(MERAVI_SOURCE_DIR) + "/resources");
#endif
    return out;
}

} // namespace platform

int ads_findfile(const char *name, char *result) {
    if (!name || !result || !*name) return RTERROR;
    std::string n = name;
    std::string found;
    bool ok = false;
    if (n.find('/') != std::string::npos) {
        ok = findPath(n, found);
    } else {
        std::vector<std::string> folders;
        folders.push_back(platform::sysString("DWGPREFIX", ""));
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd)) folders.push_back(cwd);
        for (const std::string &f : platform::supportFolders()) folders.push_back(f);
        for (const std::string &f : folders) {
            if (f.empty()) continue;
            if (findIn(f, n, found)) {
                ok = true;
                break;
            }
        }
    }
    if (!ok) return RTERROR;
    found = absolute(found);
    // The host's result buffer holds 512 bytes (ads.h); a longer path
    // cannot be handed out whole.
    if (found.size() >= 512) {
        // Try the path relative to the current folder, which may be short.
        char cwd[PATH_MAX];
        if (getcwd(cwd, sizeof cwd)) {
            std::string c = withSlash(cwd);
            if (found.compare(0, c.size(), c) == 0) found = found.substr(c.size());
        }
        if (found.size() >= 512) return RTERROR;
    }
    std::memcpy(result, found.c_str(), found.size() + 1);
    return RTNORM;
}
