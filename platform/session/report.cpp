/*
 * report.cpp - the records of a batch's files (report.h).
 */
#include "platform/session/report.h"

#include <unistd.h>

#include <cstdio>

namespace platform {

namespace {

// Turns a file's record into JSON text and writes it to a descriptor set beforehand with
// setResultFd. The text from recordJsonOpen stays without its closing brace so that more fields
// can follow, and its strings pass through jsonString for escaping. While the descriptor is
// negative, writeResult does nothing.
int resultDescriptor = -1;

// The length of the well-formed UTF-8 character at p, or 0.
size_t utf8Length(const unsigned char *p, size_t n) {
    unsigned char c = p[0];
    size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    // A character cut short by the end of the text counts as malformed, so the loop below stays
    // within the n bytes.
    if (len == 0 || len > n) return 0;
    for (size_t k = 1; k < len; k++)
        if ((p[k] & 0xC0) != 0x80) return 0;
    return len;
}

} // namespace

std::string jsonString(const std::string &text) {
    std::string out = "\"";
    const unsigned char *u = (const unsigned char *)text.data();
    for (size_t i = 0; i < text.size(); i++) {
        unsigned char c = u[i];
        char buf[8];
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20 || c == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else if (c < 0x80) {
            out += (char)c;
        } else if (size_t len = utf8Length(u + i, text.size() - i)) {
            out.append(text, i, len);
            // The loop's own increment steps over the character's last byte.
            i += len - 1;
        } else {
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        }
    }
    return out + "\"";
}

std::string recordJsonOpen(const FileRecord &r) {
    std::string j = "{\"input\":" + jsonString(r.input) + ",\"output\":" + jsonString(r.output) +
                    ",\"status\":" + jsonString(r.status) + ",\"exit\":" + std::to_string(r.exitStatus);
    j += ",\"kind\":" + (r.kind.empty() ? std::string("null") : jsonString(r.kind));
    j += ",\"counts\":{";
    for (size_t k = 0; k < r.counts.size(); k++)
        j += (k ? "," : "") + jsonString(r.counts[k].first) + ":" + std::to_string(r.counts[k].second);
    j += "},\"warnings\":[";
    // Sums the repeats, not the distinct texts: warnings counted 3 and 1 give a total of 4.
    long total = 0;
    for (size_t k = 0; k < r.warnings.size(); k++) {
        j += std::string(k ? "," : "") + "{\"text\":" + jsonString(r.warnings[k].first) +
             ",\"count\":" + std::to_string(r.warnings[k].second) + "}";
        total += r.warnings[k].second;
    }
    j += "],\"warnings_total\":" + std::to_string(total);
    j += ",\"message\":" + (r.message.empty() ? std::string("null") : jsonString(r.message));
    return j;
}

void setResultFd(int fd) { resultDescriptor = fd; }
int resultFd() { return resultDescriptor; }

// Emptying the file and rewinding before the write make a later record replace an earlier one
// instead of following it.
void writeResult(const FileRecord &r) {
    if (resultDescriptor < 0) return;
    std::string j = recordJsonOpen(r);
    ::ftruncate(resultDescriptor, 0);
    ::lseek(resultDescriptor, 0, SEEK_SET);
    for (size_t off = 0; off < j.size();) {
        // A write may take only part of the text, so the next one resumes at off.
        ssize_t w = ::write(resultDescriptor, j.data() + off, j.size() - off);
        if (w <= 0) break;
        off += (size_t)w;
    }
}

} // namespace platform
