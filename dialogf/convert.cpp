/*
 * convert.cpp - point conversion between the current UCS and the WCS,
 * and the small text and path utilities.  No length limits: texts and
 * paths of any size are handled.
 */
#include "dialogf/convert.h"

#include <sys/stat.h>

#include <cctype>
#include <cstring>

int convertPoint(ads_point point, short toWorld) {
    resbuf from, to;
    from.rbnext = to.rbnext = nullptr;
    from.restype = to.restype = RTSHORT;
    from.resval.rint = toWorld ? 1 : 0;   // 1 current UCS, 0 WCS
    to.resval.rint = toWorld ? 0 : 1;
    ads_point result;
    int status = ads_trans(point, &from, &to, 0, result);
    if (status == RTNORM) {
        point[X] = result[X];
        point[Y] = result[Y];
        point[Z] = result[Z];
    }
    return status;
}

namespace {
inline bool isSqueezeBlank(char c) {
    unsigned char u = (unsigned char)c;
    return u <= 33 || u > 127;
}
}  // namespace

// Drops leading blanks, keeps the first blank of every inner run, drops a
// trailing blank.  Codes up to 33 and above 127 count as blanks.
char *squeezeBlanks(char *text) {
    if (!text) return text;
    char *out = text;
    const char *in = text;
    while (*in && isSqueezeBlank(*in)) ++in;
    while (*in) {
        if (isSqueezeBlank(*in)) {
            char first = *in;
            while (*in && isSqueezeBlank(*in)) ++in;
            if (*in) *out++ = first;
        } else {
            *out++ = *in++;
        }
    }
    *out = '\0';
    return text;
}

std::string pathPart(const char *path, int parts) {
    std::string p = path ? path : "";
    std::string drive, dir, name, ext;
    size_t start = 0;
    if (p.size() >= 2 && std::isalpha((unsigned char)p[0]) && p[1] == ':') {
        drive = p.substr(0, 2);
        start = 2;
    }
    size_t slash = p.find_last_of('/');
    size_t nameStart = start;
    if (slash != std::string::npos && slash >= start) {
        dir = p.substr(start, slash + 1 - start);
        nameStart = slash + 1;
    }
    std::string file = p.substr(nameStart);
    size_t dot = file.find_last_of('.');
    if (dot != std::string::npos) {
        name = file.substr(0, dot);
        ext = file.substr(dot);
    } else {
        name = file;
    }
    std::string result;
    if (parts & 1) result += drive;
    if (parts & 2) result += dir;
    if (parts & 4) result += name;
    if (parts & 8) result += ext;
    for (char &c : result) c = (char)std::toupper((unsigned char)c);
    return result;
}

short fileExists(const char *name) {
    if (!name || !*name) return 0;
    struct stat st;
    return stat(name, &st) == 0 ? 1 : 0;
}
