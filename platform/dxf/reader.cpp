/*
 * reader.cpp - opens a DXF file as the drawing.
 *
 * The text is cut into (code, value) pairs as it is read; a line that
 * cannot be a group code, a value that does not fit its code, or a file
 * that ends early is an error naming the line.  The sections go into a
 * fresh drawing that replaces the caller's only when everything was read:
 *   HEADER    -> Drawing::headerVars (groups as the file had them)
 *   TABLES    -> table entries (and the TABLE records' extra groups)
 *   BLOCKS    -> block definitions with their BLOCK and ENDBLK records
 *   ENTITIES  -> model space
 *   others    -> Drawing::extraSections, verbatim
 * Records of the types the database models get their points merged and
 * their angles in radians; other records keep their groups one by one.
 * Handles are kept (a record with a repeated or unreadable one gets a new
 * handle above every handle of the file and $HANDSEED); owners are not
 * kept, the writer sets them.
 */
#include "platform/dxf/dxf.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iconv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

#include "platform/dxf/format.h"

namespace platform {

using namespace dxf;

namespace {

struct Pair {
    int code = 0;
    std::string_view value;
    size_t line = 0;   // the file line of the code
};

// The chain of sub-entities in an entity list: the VERTEX records of a
// POLYLINE, or the ATTRIB records of an INSERT whose 66 flag is set, and
// the SEQEND that ends them.  Nothing else may stand inside a chain, and
// no sub-entity outside one: every reader refuses such a list, so a file
// that holds one is refused here rather than saved again as it stands.
// So is an entity with a blank type, which no writer can write.
struct SubEntityChain {
    const char *owner = nullptr;   // "POLYLINE" or "INSERT" while a chain is open
    size_t line = 0;               // file line of the owner

    // Checks the next record of the list; false with the message in why.
    bool next(std::string_view type, bool attribsFollow, size_t at, std::string &why) {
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
                line = at;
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

// A layer name no CAD program accepts: one holding a character that
// symbol names may not hold.  A file with one is refused, as other
// readers refuse or rename it.
// The name is checked as the characters it stands for: a character outside
// ANSI_1252 is held as \U+XXXX (a Cyrillic or Chinese name of a newer
// file) and is no backslash.
bool invalidLayerName(const std::string &name) {
    auto hex = [](char c) { return std::isxdigit((unsigned char)c) != 0; };
    for (size_t i = 0; i < name.size(); i++) {
        if (name[i] == '\\' && i + 7 <= name.size() && (name[i + 1] == 'U' || name[i + 1] == 'u') &&
            name[i + 2] == '+' && hex(name[i + 3]) && hex(name[i + 4]) && hex(name[i + 5]) && hex(name[i + 6])) {
            i += 6;
            continue;
        }
        if (std::strchr("<>/\\\":;?*=`", name[i]) && name[i] != '\0') return true;
    }
    return false;
}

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

// Cuts the text into (code, value) pairs, one at a time.  A line that is
// no group code, a code without its value line, or text that ends before
// "0 EOF" is an error naming the line.
class Lexer {
public:
    void start(std::string_view text) {
        if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        text_ = text;
        sep_ = text.find('\n') == std::string_view::npos && text.find('\r') != std::string_view::npos
                   ? '\r' : '\n';
        advance();
    }
    bool have() const { return have_; }
    const Pair &cur() const { return cur_; }
    const std::string &error() const { return error_; }
    // The next pair; comments (group 999) are passed over wherever they
    // stand, as every reader does.
    void advance() {
        do {
            advanceOne();
        } while (have_ && cur_.code == 999);
    }

private:
    void advanceOne() {
        have_ = false;
        if (!error_.empty() || atEof_) return;
        std::string_view codeLine, valueLine;
        if (!nextLine(codeLine) || (trim(codeLine).empty() && p_ >= text_.size())) {
            error_ = "line " + std::to_string(line_ + 1) + ": the file ends without EOF (truncated?)";
            return;
        }
        std::string_view c = trim(codeLine);
        int64_t code;
        if (!parseInt(c, code) || c.find('.') != std::string_view::npos || code < 0 || code > 1071) {
            error_ = "line " + std::to_string(line_) + ": '" + shown(c) + "' is not a group code";
            return;
        }
        size_t codeLineNo = line_;
        if (!nextLine(valueLine)) {
            error_ = "line " + std::to_string(codeLineNo) + ": group code " + std::to_string(code) +
                     " has no value (the file ends there)";
            return;
        }
        cur_.code = (int)code;
        cur_.value = valueLine;
        cur_.line = codeLineNo;
        have_ = true;
        if (code == 0 && trim(valueLine) == "EOF") atEof_ = true;
    }

    std::string_view text_;
    size_t p_ = 0, line_ = 0;
    char sep_ = '\n';
    Pair cur_;
    bool have_ = false, atEof_ = false;
    std::string error_;

    bool nextLine(std::string_view &out) {
        if (p_ >= text_.size()) return false;
        size_t e = text_.find(sep_, p_);
        if (e == std::string_view::npos) e = text_.size();
        out = text_.substr(p_, e - p_);
        if (!out.empty() && out.back() == '\r') out.remove_suffix(1);
        p_ = e + 1;
        line_++;
        return true;
    }
};

// Handles given while reading to records whose own handle is missing or
// repeated; renumbered above every handle of the file at the end.
constexpr uint64_t kProvisional = 1ull << 60;
constexpr uint64_t kLargestHandle = 1ull << 56;

class Reader {
public:
    Reader(Drawing &d, std::string &error) : d_(d), error_(error) {}
    ~Reader() {
        if (codePage_ != (iconv_t)-1) iconv_close(codePage_);
    }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    bool read(std::string_view text);

private:
    Drawing &d_;
    std::string &error_;
    Lexer lex_;
    bool unicodeEscapes_ = true;     // \U+XXXX: every release (release 12 files of ours hold them)
    bool utf8_ = false;              // release 2007 and later: UTF-8 text
    // A file before release 2007 in a code page other than ANSI_1252
    // ($DWGCODEPAGE ANSI_1251, ANSI_936 ...): its text is brought into the
    // drawing's code page through the C library's converter.
    iconv_t codePage_ = (iconv_t)-1;
    std::unordered_set<uint64_t> handles_;
    uint64_t firstFree_ = 0;         // above every handle of the file, or $HANDSEED

    bool atEnd() const { return !lex_.have(); }
    const Pair &cur() const { return lex_.cur(); }
    void advance() { lex_.advance(); }
    bool is(int code, std::string_view v) const {
        return lex_.have() && cur().code == code && trim(cur().value) == v;
    }
    // An error at a pair (valueLine: at its value line).  A lexer error
    // met on the way comes first: it is where the file went wrong.
    bool fail(const std::string &msg, bool valueLine = false) {
        if (!lex_.error().empty()) {
            error_ = lex_.error();
            return false;
        }
        size_t line = lex_.have() ? cur().line + (valueLine ? 1 : 0) : 0;
        error_ = "line " + std::to_string(line) + ": " + msg;
        return false;
    }

    // An error at a file line.
    bool failAt(size_t line, const std::string &msg) {
        error_ = lex_.error().empty() ? "line " + std::to_string(line) + ": " + msg : lex_.error();
        return false;
    }
    // Checks the record just added (read from file line `at`) against the chain.
    bool chained(SubEntityChain &chain, uint32_t rec, size_t at) {
        std::string why;
        if (!chain.next(d_.typeOf(rec), d_.intOf(rec, 66) != 0, at, why)) return failAt(at, why);
        return layersValid(rec, at);
    }
    // Every layer group of the record counts: a record may hold more than one.
    bool layersValid(uint32_t rec, size_t at) {
        const std::vector<Group> g = d_.groupsOf(rec);
        for (size_t i = 0; i < g.size(); i++) {
            if (g[i].code != 8 || g[i].kind != GKind::Str) continue;
            const std::string &layer = d_.str(g[i].s);
            if (invalidLayerName(layer)) return failAt(at, "invalid layer name '" + shown(layer) + "'");
        }
        return true;
    }

    // "ANSI_1251" -> the converter from CP1251 to UTF-8 (none for ANSI_1252
    // or a name the C library does not know).
    void openCodePage(std::string_view name) {
        std::string n(name);
        for (char &c : n) c = (char)std::toupper((unsigned char)c);
        if (n.compare(0, 5, "ANSI_") != 0 || n == "ANSI_1252") return;
        std::string digits = n.substr(5);
        if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string::npos)
            return;
        if (codePage_ != (iconv_t)-1) iconv_close(codePage_);
        codePage_ = iconv_open("UTF-8", ("CP" + digits).c_str());
    }
    // The text in UTF-8; false when it holds no byte above 127 or is not
    // text of the code page (then it is read as it stands).
    bool fromCodePage(std::string_view v, std::string &out) const {
        bool high = false;
        for (char c : v) high = high || (unsigned char)c >= 0x80;
        if (!high) return false;
        iconv(codePage_, nullptr, nullptr, nullptr, nullptr);
        out.assign(v.size() * 4 + 8, '\0');
        char *in = const_cast<char *>(v.data()), *o = &out[0];
        size_t inLeft = v.size(), outLeft = out.size();
        if (iconv(codePage_, &in, &inLeft, &o, &outLeft) == (size_t)-1) return false;
        out.resize(out.size() - outLeft);
        return true;
    }

    bool readHeader();
    bool readTables();
    bool readBlocks();
    bool readEntities();
    void readRaw(const std::string &name);

    // The groups of the record starting at the current pair (its 0
    // group), up to the next 0 group.
    bool readRecord(std::vector<Group> &groups, uint64_t &handle, bool tableEntry);
    bool valueGroup(int code, Group &g);
    std::string text(std::string_view v) const {
        std::string out;
        if (codePage_ != (iconv_t)-1 && !utf8_) {
            std::string wide;
            if (fromCodePage(v, wide)) {
                unescapeText(wide, unicodeEscapes_, true, out);
                return out;
            }
        }
        unescapeText(v, unicodeEscapes_, utf8_, out);
        return out;
    }
    uint64_t takeHandle(std::string_view v) {
        uint64_t h;
        if (!parseHex(v, h) || h == 0 || h >= kLargestHandle || !handles_.insert(h).second) return 0;
        firstFree_ = std::max(firstFree_, h + 1);
        return h;
    }
    void renumberProvisional();
};

bool Reader::valueGroup(int code, Group &g) {
    std::string_view v = cur().value;
    GKind kind = kindOfCode(code);
    if (kind == GKind::Str) {
        g = strGroup(d_, code, text(v));
        return true;
    }
    if (kind == GKind::Short || kind == GKind::Long) {
        int64_t n;
        if (!parseInt(v, n))
            return fail("'" + shown(v) + "' is not a whole number (group code " + std::to_string(code) +
                            ")", true);
        g = intGroup(code, n);
        return true;
    }
    double x;
    if (!parseReal(v, x))
        return fail("'" + shown(v) + "' is not a number (group code " + std::to_string(code) + ")", true);
    g = realGroup(code, x);
    return true;
}

static bool pointCode(int c) {
    return (c >= 10 && c <= 18) || (c >= 110 && c <= 112) || c == 210 || (c >= 1010 && c <= 1013);
}

bool Reader::readRecord(std::vector<Group> &groups, uint64_t &handle, bool tableEntry) {
    groups.clear();
    handle = 0;
    std::string type = text(trim(cur().value));
    groups.push_back(strGroup(d_, 0, type));
    advance();
    bool modelled = !tableEntry && isModelledType(type);
    int handleCode = type == "DIMSTYLE" ? 105 : 5;
    bool seenMarker = false;
    while (lex_.have() && cur().code != 0) {
        int c = cur().code;
        if (c == handleCode && handle == 0) {
            handle = takeHandle(cur().value);
            advance();
            continue;
        }
        if (c == 102) {
            // Application groups {ACAD_REACTORS ...}: links to objects the
            // writer does not keep.
            std::string_view v = trim(cur().value);
            advance();
            if (!v.empty() && v[0] == '{') {
                while (lex_.have() && cur().code != 0 && !(cur().code == 102 && trim(cur().value) == "}"))
                    advance();
                if (lex_.have() && cur().code == 102) advance();
            }
            continue;
        }
        if (c == 100) seenMarker = true;
        if (c == 330 && !seenMarker) {   // the owner: set by the writer
            advance();
            continue;
        }
        Group g;
        if (modelled && pointCode(c)) {
            double v[3] = {0, 0, 0};
            if (!parseReal(cur().value, v[0]))
                return fail("'" + shown(cur().value) + "' is not a number (group code " +
                                std::to_string(c) + ")", true);
            advance();
            for (int k = 1; k <= 2; k++) {
                if (!lex_.have() || cur().code != c + 10 * k) break;
                if (!parseReal(cur().value, v[k]))
                    return fail("'" + shown(cur().value) + "' is not a number (group code " +
                                    std::to_string(c + 10 * k) + ")", true);
                advance();
            }
            groups.push_back(pointGroup(c, v[0], v[1], v[2]));
            continue;
        }
        if (!valueGroup(c, g)) return false;
        advance();
        if (g.kind == GKind::Real && isAngleCode(type, c)) g.v[0] = toRadians(g.v[0]);
        groups.push_back(g);
    }
    if (!lex_.error().empty()) return fail("");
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
        const Pair &p = cur();
        if (p.code == 0) {
            if (trim(p.value) != "ENDSEC")
                return fail("'" + shown(p.value) + "' in the HEADER section (ENDSEC missing?)");
            flush();
            advance();
            return true;
        }
        if (p.code == 9) {
            flush();
            name = std::string(trim(p.value));
            // Readers take no variable that does not begin with "$".
            if (name.size() < 2 || name[0] != '$') return fail("'" + shown(p.value) + "' is no header variable name");
            advance();
            if (name == "$ACADVER" && lex_.have()) {
                std::string_view v = trim(cur().value);
                if (v.size() == 6 && v.substr(0, 2) == "AC") {
                    int n = std::atoi(std::string(v.substr(2)).c_str());
                    utf8_ = n >= 1021;
                }
            }
            if (name == "$DWGCODEPAGE" && lex_.have()) openCodePage(trim(cur().value));
            if (name == "$HANDSEED" && lex_.have() && cur().code == 5) {
                uint64_t h;
                if (parseHex(cur().value, h) && h < kLargestHandle) firstFree_ = std::max(firstFree_, h);
            }
            continue;
        }
        if (name.empty()) return fail("a value without a variable name in the HEADER section");
        Group g;
        if (!valueGroup(p.code, g)) return false;
        groups.push_back(g);
        // A point's x is followed by its y: without it the variable could
        // not be written back in a form readers take.
        int code = p.code;
        advance();
        if (code >= 10 && code <= 18 && (!lex_.have() || cur().code != code + 10))
            return fail("the point of " + name + " has no y coordinate (group code " + std::to_string(code + 10) +
                        ")");
    }
    return fail("the HEADER section has no ENDSEC");
}

bool Reader::readTables() {
    std::vector<Group> groups;
    while (!atEnd()) {
        if (is(0, "ENDSEC")) {
            advance();
            return true;
        }
        if (!is(0, "TABLE")) return fail("expected TABLE, found '" + shown(cur().value) + "'");
        advance();
        if (atEnd() || cur().code != 2) return fail("a TABLE without its name (group 2)");
        std::string name = text(trim(cur().value));
        // A table of another program is kept; a name with a control
        // character or a byte beyond ASCII is damage, which no reader
        // takes back (table names are ASCII words).
        for (unsigned char ch : std::string(trim(cur().value)))
            if (ch < 32 || ch >= 127) return fail("'" + shown(cur().value) + "' is no table name");
        advance();
        Table &t = d_.tableOrCreate(name);
        // The TABLE record's own groups (count, handle, markers).
        while (!atEnd() && cur().code != 0) {
            int c = cur().code;
            if (c != 70 && c != 102 && c != 330) {
                Group g;
                if (!valueGroup(c, g)) return false;
                t.headerExtra.push_back(g);
            }
            advance();
        }
        while (true) {
            if (atEnd()) return fail("table " + shown(name) + " has no ENDTAB");
            if (is(0, "ENDTAB")) {
                advance();
                break;
            }
            if (is(0, "ENDSEC") || is(0, "TABLE") || is(0, "EOF"))
                return fail("table " + shown(name) + " has no ENDTAB");
            uint64_t handle;
            size_t at = cur().line;
            if (!readRecord(groups, handle, true)) return false;
            uint32_t rec = d_.addTableEntry(name, groups.data(), groups.size(), handle);
            if (name == "LAYER" && invalidLayerName(d_.stringOf(rec, 2)))
                return failAt(at, "invalid layer name '" + shown(d_.stringOf(rec, 2)) + "'");
        }
    }
    return fail("the TABLES section has no ENDSEC");
}

bool Reader::readBlocks() {
    std::vector<Group> groups;
    while (!atEnd()) {
        if (is(0, "ENDSEC")) {
            advance();
            return true;
        }
        if (!is(0, "BLOCK")) return fail("expected BLOCK, found '" + shown(cur().value) + "'");
        size_t blockAt = cur().line;
        uint64_t handle;
        if (!readRecord(groups, handle, false)) return false;
        int32_t b = (int32_t)d_.blocks.size();
        d_.blocks.emplace_back();
        uint32_t header = d_.addRecord(groups.data(), groups.size(), Space::Block, b, handle);
        d_.blocks[(size_t)b].header = header;
        if (!layersValid(header, blockAt)) return false;
        std::string name = d_.stringOf(header, 2);
        if (name.empty()) return fail("a BLOCK without its name (group 2)");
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
            if (atEnd() || is(0, "ENDSEC") || is(0, "BLOCK") || is(0, "EOF"))
                return fail("block " + shown(name) + " has no ENDBLK");
            bool end = is(0, "ENDBLK");
            size_t at = cur().line;
            if (!readRecord(groups, handle, false)) return false;
            uint32_t rec = d_.addRecord(groups.data(), groups.size(), Space::Block, b, handle);
            if (end) {
                std::string why;
                if (!chain.end(why)) return failAt(chain.line, why);
                if (!layersValid(rec, at)) return false;
                d_.blocks[(size_t)b].endblk = rec;
                break;
            }
            if (!chained(chain, rec, at)) return false;
            d_.blocks[(size_t)b].entities.push_back(rec);
        }
    }
    return fail("the BLOCKS section has no ENDSEC");
}

bool Reader::readEntities() {
    std::vector<Group> groups;
    SubEntityChain chain;
    while (!atEnd()) {
        if (is(0, "ENDSEC")) {
            std::string why;
            if (!chain.end(why)) return failAt(chain.line, why);
            advance();
            return true;
        }
        if (cur().code != 0) return fail("expected an entity, found group code " + std::to_string(cur().code));
        if (is(0, "SECTION") || is(0, "EOF")) return fail("the ENTITIES section has no ENDSEC");
        uint64_t handle;
        size_t at = cur().line;
        if (!readRecord(groups, handle, false)) return false;
        uint32_t rec = d_.addRecord(groups.data(), groups.size(), Space::Model, -1, handle);
        if (!chained(chain, rec, at)) return false;
        d_.modelSpace.push_back(rec);
    }
    return fail("the ENTITIES section has no ENDSEC");
}

// A section the database does not model, kept pair by pair.
void Reader::readRaw(const std::string &name) {
    RawSection s;
    s.name = name;
    while (!atEnd() && !is(0, "ENDSEC") && !is(0, "EOF")) {
        s.pairs.emplace_back(cur().code, std::string(cur().value));
        advance();
    }
    d_.extraSections.push_back(std::move(s));
}

void Reader::renumberProvisional() {
    uint64_t next = std::max<uint64_t>(firstFree_, 0x20);
    d_.nextHandle = d_.renumberHandles(kProvisional, next);
}

bool Reader::read(std::string_view text) {
    if (text.substr(0, 18) == "AutoCAD Binary DXF") {
        error_ = "line 1: binary DXF files cannot be opened; save the drawing as ASCII DXF";
        return false;
    }
    d_.nextHandle = kProvisional;
    lex_.start(text);
    std::unordered_set<std::string> seen;
    while (!atEnd()) {
        if (is(0, "EOF")) {
            renumberProvisional();
            return true;
        }
        if (!is(0, "SECTION")) return fail("expected SECTION, found '" + shown(cur().value) + "'");
        advance();
        if (atEnd() || cur().code != 2) return fail("a SECTION without its name (group 2)");
        std::string name(trim(cur().value));
        if (!seen.insert(name).second) return fail("a second " + shown(name) + " section");
        advance();
        bool ok = true;
        if (name == "HEADER") ok = readHeader();
        else if (name == "TABLES") ok = readTables();
        else if (name == "BLOCKS") ok = readBlocks();
        else if (name == "ENTITIES") ok = readEntities();
        else {
            readRaw(name);
            if (!is(0, "ENDSEC")) return fail("section " + shown(name) + " has no ENDSEC");
            advance();
        }
        if (!ok) return false;
    }
    return fail("the file ends without EOF (truncated?)");
}

} // namespace

bool readDxf(Drawing &d, std::string_view text, std::string &error) {
    Drawing fresh;
    Reader r(fresh, error);
    if (!r.read(text)) return false;
    d = std::move(fresh);
    return true;
}

namespace {

// What the first line of a drawing must be: an ASCII DXF begins with a
// group code (a number on a line of its own; a byte-order mark may come
// first), a binary one with its sentinel (refused by the reader with its
// own message).  Anything else (random bytes, a picture, a plot given as
// the drawing) is refused from its first kilobytes instead of being read
// to its end.
const size_t kSniffBytes = 4096;

bool looksLikeDxf(std::string_view head, std::string &error) {
    if (head.substr(0, 18) == "AutoCAD Binary DXF") return true;
    if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
    size_t i = 0;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t')) i++;
    if (i < head.size() && (head[i] == '-' || head[i] == '+')) i++;
    size_t digits = 0;
    while (i < head.size() && head[i] >= '0' && head[i] <= '9') i++, digits++;
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r')) i++;
    bool lineEnds = i < head.size() && head[i] == '\n';
    if (digits == 0 || digits > 6 || (!lineEnds && i < head.size())) {
        error = "not a DXF drawing (it does not begin with a group code)";
        return false;
    }
    return true;
}

} // namespace

bool loadDxf(Drawing &d, const std::string &path, std::string &error) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        error = std::strerror(EISDIR);
        ::close(fd);
        return false;
    }
    // A regular file is mapped, not copied: a converted plot can be large.
    if (S_ISREG(st.st_mode) && st.st_size > 0) {
        size_t size = (size_t)st.st_size;
        void *map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (map == MAP_FAILED) {
            error = std::strerror(errno);
            return false;
        }
        ::madvise(map, size, MADV_SEQUENTIAL);
        const char *bytes = static_cast<const char *>(map);
        if (!looksLikeDxf(std::string_view(bytes, std::min(size, kSniffBytes)), error)) {
            ::munmap(map, size);
            return false;
        }
        bool ok = readDxf(d, std::string_view(static_cast<const char *>(map), size), error);
        ::munmap(map, size);
        return ok;
    }
    std::string data;
    size_t lineStart = 0;   // where the last line read so far begins
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        size_t from = data.size();
        data.append(buf, (size_t)n);
        if (from < kSniffBytes && (data.size() >= kSniffBytes) &&
            !looksLikeDxf(std::string_view(data).substr(0, kSniffBytes), error)) {
            ::close(fd);
            return false;
        }
        // Input that never ends (/dev/zero, a pipe of one endless line) is
        // refused once a line passes a megabyte: no drawing holds such a line.
        if (const void *nl = ::memrchr(buf, '\n', (size_t)n))
            lineStart = from + (size_t)(static_cast<const char *>(nl) - buf) + 1;
        if (data.size() - lineStart > (1u << 20)) {
            error = "not a DXF drawing (a line longer than a megabyte)";
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    if (data.size() < kSniffBytes && !data.empty() && !looksLikeDxf(data, error)) return false;
    return readDxf(d, data, error);
}

} // namespace platform
