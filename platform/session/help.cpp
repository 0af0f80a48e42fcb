/*
 * help.cpp - ads_invoke of the host's help dialog, acad_helpdlg.
 *
 * (acad_helpdlg FILE TOPIC) shows a topic of a help file.  The stand-in
 * prints the topic's text on the command line.  A help file is plain text:
 *
 *   ; a comment line
 *   #topic NAME
 *   the topic's text, up to the next #topic line
 *
 * The file is found whatever the letter case of its name (".hlp" is added
 * when the name has no extension); a topic is found by its exact name,
 * else by its name in any letter case.  A topic the file does not hold shows the file's first topic,
 * as the host's help opens a file at its start.  A file that cannot be
 * found or holds no topic: RTERROR.
 */
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/ads.h"
#include "platform/dialog/runner.h"
#include "platform/session/messages.h"
#include "platform/session/session.h"

namespace {

std::string lower(std::string s) {
    for (auto &c : s)
        c = char(std::tolower((unsigned char)c));
    return s;
}

std::string trim(const std::string &s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

struct Topic {
    std::string name;
    std::string text;
};

bool readHelp(const std::string &path, std::vector<Topic> &topics) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("#topic", 0) == 0) {
            topics.push_back({trim(line.substr(6)), ""});
            continue;
        }
        if (topics.empty())
            continue;   // comments and blank lines before the first topic
        if (!line.empty() && line[0] == ';')
            continue;
        topics.back().text += line + "\n";
    }
    // Blank lines at a topic's end are not part of it.
    for (Topic &t : topics)
        while (t.text.size() >= 2 && t.text.compare(t.text.size() - 2, 2, "\n\n") == 0)
            t.text.pop_back();
    return !topics.empty();
}

int helpDialog(const char *file, const char *topic) {
    namespace fs = std::filesystem;
    std::string name = file ? file : "";
    if (!fs::path(name).has_extension())
        name += ".hlp";
    std::string found = platform::findFileAnyCase(name);
    if (found.empty()) {
        std::string bare = fs::path(name).filename().string();
        for (const std::string &folder : platform::resourceFolders()) {
            found = platform::findFileAnyCase((fs::path(folder) / bare).string());
            if (!found.empty())
                break;
        }
    }
    std::vector<Topic> topics;
    if (found.empty() || !readHelp(found, topics)) {
        platform::hostError("\nmeravi: cannot read the help file " + fs::path(name).filename().string() + "\n");
        return RTERROR;
    }
    // The exact name first (the dialog topic "PCL_SETTINGS" and the button
    // "pcl_settings" are two topics), then the name in any letter case.
    std::string exact = topic ? topic : "";
    const Topic *shown = nullptr;
    for (const Topic &t : topics)
        if (t.name == exact) {
            shown = &t;
            break;
        }
    for (const Topic &t : topics)
        if (!shown && lower(t.name) == lower(exact))
            shown = &t;
    if (!shown)
        shown = &topics[0];
    platform::hostOut("\nHelp: " + shown->name + "\n" + shown->text);
    return RTNORM;
}

} // namespace

extern "C" int ads_invoke(const struct resbuf *args, struct resbuf **result) {
    if (result)
        *result = nullptr;
    if (!args || args->restype != RTSTR || !args->resval.rstring)
        return RTERROR;
    if (lower(args->resval.rstring) == "acad_helpdlg") {
        const resbuf *f = args->rbnext;
        const resbuf *t = f ? f->rbnext : nullptr;
        if (!f || f->restype != RTSTR)
            return RTERROR;
        return helpDialog(f->resval.rstring,
                          t && t->restype == RTSTR ? t->resval.rstring : nullptr);
    }
    return RTERROR;
}
