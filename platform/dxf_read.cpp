/*
 * dxf_read.cpp - opens a DXF file as the drawing.
 *
 * The file is cut into (code, value) pairs first; a line that cannot be a
 * group code, a value that does not fit its code, or a file that ends
 * early is an error naming the line.  The sections are then read into a
 * fresh drawing that replaces the caller's only when everything was read:
 *   HEADER    -> Drawing::headerVars (groups as the file had them)
 *   TABLES    -> table entries (and the TABLE records' extra groups)
 *   BLOCKS    -> block definitions with their BLOCK and ENDBLK records
 *   ENTITIES  -> model space
 *   others    -> Drawing::extraSections, verbatim
 * Records of the types the database models get their points merged and
 * their angles in radians; other records keep their groups one by one.
 * Handles are kept (a repeated or unreadable one gets a new handle above
 * every handle of the file); owners are not kept, the writer sets them.
 */
#include "platform/dxf.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "platform/dxf_format.h"

namespace platform {

using namespace dxf;

namespace {

struct Pair {
    int code;
    std::string_view value;
};

// The chain of sub-entities in an entity list: the VERTEX records of a
// POLYLINE, or the ATTRIB records of an INSERT whose 66 flag is set, and
// the SEQEND that ends them.  Nothing else may stand inside a chain, and
// no sub-entity outside one: every reader refuses such a list, so a file
// that holds one is refused here rather than saved again as it stands.
// So is an entity with a blank type, which no writer can write.
struct SubEntityChain {
    const char *owner = nullptr;   // "POLYLINE" or "INSERT" while a chain is open
    size_t line = 0;               // pair of the owner

    // Checks the next record of the list; false with the message in why.
    bool next(std::string_view type, bool attribsFollow, size_t pair, std::string &why) {
        if (type.empty()) {
            why = "an entity without its type (group 0)";
            return false;
        }
        bool sub = type == "VERTEX" || type == "ATTRIB" || type == "SEQEND";
        if (!owner) {
            if (sub) {
                why = "a " + std::string(type) + " that follows no POLYLINE or INSERT";
                return false;
            }
            if (type == "POLYLINE" || (type == "INSERT" && attribsFollow)) {
                owner = type == "POLYLINE" ? "POLYLINE" : "INSERT";
                line = pair;
            }
            return true;
        }
        const char *member = owner[0] == 'P' ? "VERTEX" : "ATTRIB";
        if (type == "SEQEND") owner = nullptr;
        else if (type != member) {
            why = std::string("the ") + owner + " has no SEQEND before this " + std::string(type);
            return false;
        }
        return true;
    }
    // At the end of the list.
    bool end(std::string &why) const {
        if (owner) why = std::string("the ") + owner + " has no SEQEND";
        return owner == nullptr;
    }
};

// Shows a value in a message: printable, short.
std::string shown(std::string_view v) {
    std::string out;
    for (char c : v.substr(0, 40)) out += (unsigned char)c < 32 || c == 127 ? '?' : c;
    if (v.size() > 40) out += "...";
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

class Reader {
public:
    Reader(Drawing &d, std::string &error) : d_(d), error_(error) {}

    bool read(std::string_view text);

private:
    Drawing &d_;
    std::string &error_;
    std::vector<Pair> pairs_;
    size_t pos_ = 0;                 // next pair
    bool unicodeEscapes_ = false;    // release 13 and later: \U+XXXX
    bool utf8_ = false;              // release 2007 and later: UTF-8 text
    std::unordered_set<uint64_t> handles_;

    // The file line of pair i's code.
    size_t lineOf(size_t i) const { return 2 * i + 1; }
    bool fail(size_t pair, const std::string &msg, bool valueLine = false) {
        error_ = "line " + std::to_string(lineOf(pair) + (valueLine ? 1 : 0)) + ": " + msg;
        return false;
    }
    bool atEnd() const { return pos_ >= pairs_.size(); }
    bool is(size_t i, int code, std::string_view v) const {
        return i < pairs_.size() && pairs_[i].code == code && trim(pairs_[i].value) == v;
    }

    bool cut(std::string_view text);
    // Checks the record just added (at pair `pair`) against the chain.
    bool chained(SubEntityChain &chain, uint32_t rec, size_t pair) {
        std::string why;
        if (chain.next(d_.typeOf(rec), d_.intOf(rec, 66) != 0, pair, why)) return true;
        return fail(pair, why);
    }
    void scanVersionAndHandles();
    bool readHeader();
    bool readTables();
    bool readBlocks();
    bool readEntities();
    void readRaw(const std::string &name);

    // The groups of the record starting at pos_ (its 0 group), up to the
    // next 0 group; pos_ moves past them.
    bool readRecord(std::vector<Group> &groups, uint64_t &handle, bool tableEntry);
    bool valueGroup(size_t i, int code, Group &g);
    std::string text(std::string_view v) const {
        std::string out;
        unescapeText(v, unicodeEscapes_, utf8_, out);
        return out;
    }
    uint64_t takeHandle(uint64_t h) {
        if (h == 0 || !handles_.insert(h).second) return 0;
        return h;
    }
};

bool Reader::cut(std::string_view text) {
    if (text.substr(0, 18) == "AutoCAD Binary DXF") {
        error_ = "line 1: binary DXF files cannot be opened; save the drawing as ASCII DXF";
        return false;
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    char sep = text.find('\n') == std::string_view::npos && text.find('\r') != std::string_view::npos
                   ? '\r' : '\n';
    size_t p = 0, line = 0;
    auto nextLine = [&](std::string_view &out) {
        if (p >= text.size()) return false;
        size_t e = text.find(sep, p);
        if (e == std::string_view::npos) e = text.size();
        out = text.substr(p, e - p);
        if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
        p = e + 1;
        line++;
        return true;
    };
    std::string_view codeLine, valueLine;
    while (nextLine(codeLine)) {
        std::string_view c = trim(codeLine);
        int64_t code;
        if (c.empty() && p >= text.size()) break;   // a last empty line
        if (!parseInt(c, code) || c.find('.') != std::string_view::npos || code < 0 || code > 1071) {
            error_ = "line " + std::to_string(line) + ": '" + shown(c) + "' is not a group code";
            return false;
        }
        if (!nextLine(valueLine)) {
            error_ = "line " + std::to_string(line) + ": group code " + std::to_string(code) +
                     " has no value (the file ends there)";
            return false;
        }
        pairs_.push_back({(int)code, valueLine});
        if (code == 0 && trim(valueLine) == "EOF") return true;
    }
    error_ = "line " + std::to_string(line + 1) + ": the file ends without EOF (truncated?)";
    return false;
}

void Reader::scanVersionAndHandles() {
    uint64_t maxHandle = 0;
    for (size_t i = 0; i < pairs_.size(); i++) {
        const Pair &p = pairs_[i];
        if (p.code == 9 && trim(p.value) == "$ACADVER" && i + 1 < pairs_.size()) {
            std::string_view v = trim(pairs_[i + 1].value);
            if (v.size() == 6 && v.substr(0, 2) == "AC") {
                int n = std::atoi(std::string(v.substr(2)).c_str());
                unicodeEscapes_ = n >= 1012;
                utf8_ = n >= 1021;
            }
        }
        uint64_t h;
        bool handleCode = p.code == 5 || p.code == 105;
        if (p.code == 9 && trim(p.value) == "$HANDSEED" && i + 1 < pairs_.size()) {
            // The first free handle.
            if (parseHex(pairs_[i + 1].value, h) && h < (1ull << 56)) maxHandle = std::max(maxHandle, h);
            i++;
            continue;
        }
        if (handleCode && parseHex(p.value, h) && h < (1ull << 56)) maxHandle = std::max(maxHandle, h + 1);
    }
    if (maxHandle > d_.nextHandle) d_.nextHandle = maxHandle;
}

bool Reader::valueGroup(size_t i, int code, Group &g) {
    std::string_view v = pairs_[i].value;
    GKind kind = kindOfCode(code);
    if (kind == GKind::Str) {
        g = strGroup(d_, code, text(v));
        return true;
    }
    if (kind == GKind::Short || kind == GKind::Long) {
        int64_t n;
        if (!parseInt(v, n))
            return fail(i, "'" + shown(v) + "' is not a whole number (group code " +
                               std::to_string(code) + ")", true);
        g = intGroup(code, n);
        return true;
    }
    double x;
    if (!parseReal(v, x))
        return fail(i, "'" + shown(v) + "' is not a number (group code " + std::to_string(code) + ")",
                    true);
    g = realGroup(code, x);
    return true;
}

static bool pointCode(int c) {
    return (c >= 10 && c <= 18) || (c >= 110 && c <= 112) || c == 210 || (c >= 1010 && c <= 1013);
}

bool Reader::readRecord(std::vector<Group> &groups, uint64_t &handle, bool tableEntry) {
    groups.clear();
    handle = 0;
    size_t start = pos_;
    std::string type(trim(pairs_[pos_].value));
    groups.push_back(strGroup(d_, 0, type));
    pos_++;
    bool modelled = !tableEntry && isModelledType(type);
    int handleCode = type == "DIMSTYLE" ? 105 : 5;
    bool seenMarker = false;
    while (pos_ < pairs_.size() && pairs_[pos_].code != 0) {
        size_t i = pos_++;
        int c = pairs_[i].code;
        if (c == handleCode && handle == 0) {
            uint64_t h;
            if (parseHex(pairs_[i].value, h) && h < (1ull << 56)) handle = takeHandle(h);
            continue;
        }
        if (c == 102) {
            // Application groups {ACAD_REACTORS ...}: links to objects the
            // writer does not keep.
            std::string_view v = trim(pairs_[i].value);
            if (!v.empty() && v[0] == '{') {
                while (pos_ < pairs_.size() && pairs_[pos_].code != 0 &&
                       !(pairs_[pos_].code == 102 && trim(pairs_[pos_].value) == "}"))
                    pos_++;
                if (pos_ < pairs_.size() && pairs_[pos_].code == 102) pos_++;
            }
            continue;
        }
        if (c == 100) seenMarker = true;
        if (c == 330 && !seenMarker) continue;   // the owner: set by the writer
        if (c == 999) continue;
        Group g;
        if (modelled && pointCode(c)) {
            double v[3] = {0, 0, 0};
            if (!parseReal(pairs_[i].value, v[0]))
                return fail(i, "'" + shown(pairs_[i].value) + "' is not a number (group code " +
                                   std::to_string(c) + ")", true);
            for (int k = 1; k <= 2; k++) {
                if (pos_ < pairs_.size() && pairs_[pos_].code == c + 10 * k) {
                    if (!parseReal(pairs_[pos_].value, v[k]))
                        return fail(pos_, "'" + shown(pairs_[pos_].value) +
                                              "' is not a number (group code " +
                                              std::to_string(c + 10 * k) + ")", true);
                    pos_++;
                } else {
                    break;
                }
            }
            groups.push_back(pointGroup(c, v[0], v[1], v[2]));
            continue;
        }
        if (!valueGroup(i, c, g)) return false;
        if (g.kind == GKind::Real && isAngleCode(type, c)) g.v[0] = toRadians(g.v[0]);
        groups.push_back(g);
    }
    (void)start;
    return true;
}

bool Reader::readHeader() {
    std::string name;
    std::vector<Group> groups;
    auto flush = [&]() {
        if (!name.empty()) d_.headerVars.emplace_back(name, groups);
        name.clear();
        groups.clear();
    };
    while (!atEnd()) {
        const Pair &p = pairs_[pos_];
        if (p.code == 0) {
            if (trim(p.value) != "ENDSEC")
                return fail(pos_, "'" + shown(p.value) + "' in the HEADER section (ENDSEC missing?)");
            flush();
            pos_++;
            return true;
        }
        if (p.code == 9) {
            flush();
            name = std::string(trim(p.value));
            pos_++;
            continue;
        }
        if (name.empty()) return fail(pos_, "a value without a variable name in the HEADER section");
        if (p.code != 999) {
            Group g;
            if (!valueGroup(pos_, p.code, g)) return false;
            groups.push_back(g);
        }
        pos_++;
    }
    return fail(pos_, "the HEADER section has no ENDSEC");
}

bool Reader::readTables() {
    std::vector<Group> groups;
    while (!atEnd()) {
        const Pair &p = pairs_[pos_];
        if (p.code == 999) {
            pos_++;
            continue;
        }
        if (is(pos_, 0, "ENDSEC")) {
            pos_++;
            return true;
        }
        if (!is(pos_, 0, "TABLE")) return fail(pos_, "expected TABLE, found '" + shown(p.value) + "'");
        size_t tableLine = pos_;
        pos_++;
        if (atEnd() || pairs_[pos_].code != 2) return fail(pos_, "a TABLE without its name (group 2)");
        std::string name = text(trim(pairs_[pos_].value));
        pos_++;
        Table &t = d_.tableOrCreate(name);
        // The TABLE record's own groups (count, handle, markers).
        while (!atEnd() && pairs_[pos_].code != 0) {
            int c = pairs_[pos_].code;
            if (c != 70 && c != 999 && c != 102 && !(c == 330)) {
                Group g;
                if (!valueGroup(pos_, c, g)) return false;
                t.headerExtra.push_back(g);
            }
            pos_++;
        }
        while (true) {
            if (atEnd()) return fail(tableLine, "table " + shown(name) + " has no ENDTAB");
            if (is(pos_, 0, "ENDTAB")) {
                pos_++;
                break;
            }
            if (is(pos_, 0, "ENDSEC") || is(pos_, 0, "TABLE"))
                return fail(pos_, "table " + shown(name) + " has no ENDTAB");
            uint64_t handle;
            if (!readRecord(groups, handle, true)) return false;
            d_.addTableEntry(name, groups.data(), groups.size(), handle);
        }
    }
    return fail(pos_, "the TABLES section has no ENDSEC");
}

bool Reader::readBlocks() {
    std::vector<Group> groups;
    while (!atEnd()) {
        const Pair &p = pairs_[pos_];
        if (p.code == 999) {
            pos_++;
            continue;
        }
        if (is(pos_, 0, "ENDSEC")) {
            pos_++;
            return true;
        }
        if (!is(pos_, 0, "BLOCK")) return fail(pos_, "expected BLOCK, found '" + shown(p.value) + "'");
        size_t blockLine = pos_;
        uint64_t handle;
        if (!readRecord(groups, handle, false)) return false;
        int32_t b = (int32_t)d_.blocks.size();
        d_.blocks.emplace_back();
        uint32_t header = d_.addRecord(groups.data(), groups.size(), Space::Block, b, handle);
        d_.blocks[(size_t)b].header = header;
        std::string name = d_.stringOf(header, 2);
        if (name.empty()) return fail(blockLine, "a BLOCK without its name (group 2)");
        d_.blocks[(size_t)b].name = name;
        d_.blockByName.emplace(upperName(name), (uint32_t)b);
        // Anonymous blocks "*U12": new ones are numbered above.
        if (name.size() > 2 && name[0] == '*') {
            uint32_t n = 0;
            bool digits = true;
            for (size_t k = 2; k < name.size() && k < 11; k++) {
                if (name[k] < '0' || name[k] > '9') digits = false;
                else n = n * 10 + (uint32_t)(name[k] - '0');
            }
            if (digits && n > d_.anonymousCounter) d_.anonymousCounter = n;
        }
        SubEntityChain chain;
        while (true) {
            if (atEnd() || is(pos_, 0, "ENDSEC") || is(pos_, 0, "BLOCK"))
                return fail(atEnd() ? blockLine : pos_, "block " + shown(name) + " has no ENDBLK");
            bool end = is(pos_, 0, "ENDBLK");
            size_t at = pos_;
            if (!readRecord(groups, handle, false)) return false;
            uint32_t rec = d_.addRecord(groups.data(), groups.size(), Space::Block, b, handle);
            if (end) {
                std::string why;
                if (!chain.end(why)) return fail(chain.line, why);
                d_.blocks[(size_t)b].endblk = rec;
                break;
            }
            if (!chained(chain, rec, at)) return false;
            d_.blocks[(size_t)b].entities.push_back(rec);
        }
    }
    return fail(pos_, "the BLOCKS section has no ENDSEC");
}

bool Reader::readEntities() {
    std::vector<Group> groups;
    SubEntityChain chain;
    while (!atEnd()) {
        const Pair &p = pairs_[pos_];
        if (p.code == 999) {
            pos_++;
            continue;
        }
        if (is(pos_, 0, "ENDSEC")) {
            std::string why;
            if (!chain.end(why)) return fail(chain.line, why);
            pos_++;
            return true;
        }
        if (p.code != 0) return fail(pos_, "expected an entity, found group code " + std::to_string(p.code));
        if (is(pos_, 0, "SECTION") || is(pos_, 0, "EOF"))
            return fail(pos_, "the ENTITIES section has no ENDSEC");
        uint64_t handle;
        size_t at = pos_;
        if (!readRecord(groups, handle, false)) return false;
        uint32_t rec = d_.addRecord(groups.data(), groups.size(), Space::Model, -1, handle);
        if (!chained(chain, rec, at)) return false;
        d_.modelSpace.push_back(rec);
    }
    return fail(pos_, "the ENTITIES section has no ENDSEC");
}

// A section the database does not model, kept pair by pair.
void Reader::readRaw(const std::string &name) {
    RawSection s;
    s.name = name;
    while (!atEnd() && !is(pos_, 0, "ENDSEC") && !is(pos_, 0, "EOF")) {
        s.pairs.emplace_back(pairs_[pos_].code, std::string(pairs_[pos_].value));
        pos_++;
    }
    d_.extraSections.push_back(std::move(s));
}

bool Reader::read(std::string_view text) {
    if (!cut(text)) return false;
    scanVersionAndHandles();
    std::unordered_set<std::string> seen;
    while (!atEnd()) {
        const Pair &p = pairs_[pos_];
        if (p.code == 999) {
            pos_++;
            continue;
        }
        if (is(pos_, 0, "EOF")) return true;
        if (!is(pos_, 0, "SECTION")) return fail(pos_, "expected SECTION, found '" + shown(p.value) + "'");
        size_t sectionLine = pos_;
        pos_++;
        if (atEnd() || pairs_[pos_].code != 2) return fail(pos_, "a SECTION without its name (group 2)");
        std::string name(trim(pairs_[pos_].value));
        pos_++;
        if (!seen.insert(name).second) return fail(sectionLine, "a second " + shown(name) + " section");
        bool ok = true;
        if (name == "HEADER") ok = readHeader();
        else if (name == "TABLES") ok = readTables();
        else if (name == "BLOCKS") ok = readBlocks();
        else if (name == "ENTITIES") ok = readEntities();
        else {
            readRaw(name);
            if (!is(pos_, 0, "ENDSEC")) return fail(sectionLine, "section " + shown(name) + " has no ENDSEC");
            pos_++;
        }
        if (!ok) return false;
    }
    return fail(pos_, "the file ends without EOF (truncated?)");
}

} // namespace

bool readDxf(Drawing &d, std::string_view text, std::string &error) {
    Drawing fresh;
    Reader r(fresh, error);
    if (!r.read(text)) return false;
    d = std::move(fresh);
    return true;
}

bool loadDxf(Drawing &d, const std::string &path, std::string &error) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    std::string data;
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    bool bad = std::ferror(f) != 0;
    int err = errno;
    std::fclose(f);
    if (bad) {
        error = std::strerror(err);
        return false;
    }
    return readDxf(d, data, error);
}

} // namespace platform
