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
 */
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstring>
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

// The file of that name in the folder, matching letter case loosely.
bool findIn(const std::string &folder, const std::string &name, std::string &out) {
    std::string dir = withSlash(folder.empty() ? std::string("./") : folder);
    if (isFile(dir + name)) {
        out = dir + name;
        return true;
    }
    DIR *dh = opendir(dir.c_str());
    if (!dh) return false;
    bool found = false;
    while (struct dirent *e = readdir(dh)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0 && isFile(dir + e->d_name)) {
            out = dir + e->d_name;
            found = true;
            break;
        }
    }
    closedir(dh);
    return found;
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
            DIR *dh = opendir(here.c_str());
            if (!dh) return false;
            bool ok = false;
            while (struct dirent *e = readdir(dh)) {
                if (strcasecmp(e->d_name, part.c_str()) == 0 && isDir(here + e->d_name)) {
                    cur = here + e->d_name + "/";
                    ok = true;
                    break;
                }
            }
            closedir(dh);
            if (!ok) return false;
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

std::vector<std::string> supportFolders() {
    std::vector<std::string> out;
    const std::string exeDir = executableFolder();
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
