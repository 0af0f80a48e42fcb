/*
 * dcl.cpp - reads DCL text into resolved tile trees (see dcl.h).
 *
 * Two steps: the parser turns the text into raw definitions (each tile
 * naming its base and carrying its own attributes and children), stopping
 * at the first syntax error with its line; the resolver then builds every
 * definition down to primitive kinds, reporting each unknown tile name with
 * the line where it was used.  The host's standard tiles are themselves
 * written in DCL below and read by the same code.
 */
#include "platform/dialog/dcl.h"

#include <cctype>
#include <memory>
#include <set>

namespace platform {

// Reads dialog text into finished tile trees and answers lookups on them. parseDcl runs a Parser,
// which pulls tokens from a Lexer and builds RawTile trees, and then a Resolver, which replaces
// each base name by a copy of the tile it stands for and adds what the tile itself says. baseTiles
// sends the built-in text through the same stages, and its result serves names that the file does
// not define. A syntax error stops everything before resolving, while resolver errors are
// collected and the definitions that succeed still reach the output.
const std::string *DclTile::attr(const std::string &name) const {
    for (const auto &a : attrs)
        if (a.first == name)
            return &a.second;
    return nullptr;
}

// Overwrites in place, so a name set through here keeps a single entry and the last value wins.
// The resolver depends on this to let a tile override what it inherits.
void DclTile::setAttr(const std::string &name, const std::string &value) {
    for (auto &a : attrs)
        if (a.first == name) {
            a.second = value;
            return;
        }
    attrs.emplace_back(name, value);
}

// Just the exact text "true" counts; a missing attribute, "True" or "1" gives false.
bool DclTile::flag(const std::string &name) const {
    const std::string *v = attr(name);
    return v && *v == "true";
}

// Tests the resolved kind, so a definition built on another dialog definition is found too, while
// one that ends in a row gives null. The pointer leads into the definitions map and lives no
// longer than its entry.
const DclTile *DclFile::dialog(const std::string &name) const {
    auto it = definitions.find(name);
    if (it == definitions.end() || it->second.kind != "dialog")
        return nullptr;
    return &it->second;
}

namespace {

// Resolving stops at these names, and they start without attributes or children. They are tested
// before anything else, so a definition in a file cannot replace one.
const char *const kPrimitives[] = {
    "dialog", "row", "column", "boxed_row", "boxed_column", "radio_row", "radio_column",
    "boxed_radio_row", "boxed_radio_column", "edit_box", "button", "toggle", "radio_button",
    "text", "spacer", "list_box", "popup_list", "image", "image_button", "slider",
    "concatenation", "paragraph", "text_part",
};

bool isPrimitive(const std::string &name) {
    for (const char *p : kPrimitives)
        if (name == p)
            return true;
    return false;
}

// The host's standard tiles.
const char *const kBaseDcl = R"DCL(
spacer_0 : spacer { height = 0; width = 0; horizontal_margin = none; vertical_margin = none; }
spacer_1 : spacer { height = 1; width = 1; horizontal_margin = none; vertical_margin = none; }
errtile : text { key = "error"; label = ""; width = 35; is_error_tile = true; }
ok_button : button { key = "accept"; label = "  OK  "; is_default = true; }
cancel_button : button { key = "cancel"; label = "Cancel"; is_cancel = true; }
help_button : button { key = "help"; label = "&Help..."; is_help = true; }
info_button : button { key = "info"; label = "&Info..."; }
ok_only : column { fixed_width = true; alignment = centered; : ok_button { is_cancel = true; } }
ok_cancel : column { : row { fixed_width = true; alignment = centered; ok_button; cancel_button; } }
ok_cancel_help : column { : row { fixed_width = true; alignment = centered; ok_button; cancel_button; help_button; } }
ok_cancel_help_info : column { : row { fixed_width = true; alignment = centered; ok_button; cancel_button; help_button; info_button; } }
ok_cancel_err : column { ok_cancel; errtile; }
ok_cancel_help_errtile : column { ok_cancel_help; errtile; }
)DCL";

// A tile as written, with its base still only a name. The line is kept for messages from the
// resolver, which runs after the text has been read.
struct RawTile {
    std::string base;
    std::vector<std::pair<std::string, std::string>> attrs;
    std::vector<RawTile> children;
    int line = 0;
};

enum class Tok { End, Ident, String, Number, Colon, LBrace, RBrace, Semi, Equals, At, Bad };

// Holds one token that has been read but not yet used; the constructor loads the first. next()
// clears text, so a caller that needs it later must copy it before moving on.
struct Lexer {
    std::string s;
    size_t i = 0;
    int line = 1;
    Tok tok = Tok::End;
    std::string text;
    int tokLine = 1;
    // Never cleared once set: from then on next() yields Bad, so the parser cannot read past the
    // failure.
    std::string error;

    explicit Lexer(const std::string &t) : s(t) { next(); }

    void skipSpace() {
        // Loops because blanks and comments may follow each other in any order. Newlines are
        // counted inside block comments as well, to keep later line numbers right.
        for (;;) {
            while (i < s.size() && std::isspace((unsigned char)s[i])) {
                if (s[i] == '\n')
                    ++line;
                ++i;
            }
            if (i + 1 < s.size() && s[i] == '/' && s[i + 1] == '/') {
                // Stops on the newline and not behind it, so that the blank loop above counts it.
                while (i < s.size() && s[i] != '\n')
                    ++i;
                continue;
            }
            if (i + 1 < s.size() && s[i] == '/' && s[i + 1] == '*') {
                int startLine = line;
                i += 2;
                while (i + 1 < s.size() && !(s[i] == '*' && s[i + 1] == '/')) {
                    if (s[i] == '\n')
                        ++line;
                    ++i;
                }
                // Fewer than two characters left means that no closing pair was found. The message
                // names the line where the comment began, since the scan has reached the end of
                // the text.
                if (i + 1 >= s.size()) {
                    error = "line " + std::to_string(startLine) + ": comment not closed";
                    i = s.size();
                    return;
                }
                i += 2;
                continue;
            }
            return;
        }
    }

    void next() {
        skipSpace();
        text.clear();
        // Taken after the blanks are skipped, so it is the line where the token starts.
        tokLine = line;
        if (!error.empty()) {
            tok = Tok::Bad;
            return;
        }
        if (i >= s.size()) {
            tok = Tok::End;
            return;
        }
        char c = s[i];
        if (std::isalpha((unsigned char)c) || c == '_') {
            while (i < s.size() && (std::isalnum((unsigned char)s[i]) || s[i] == '_'))
                text += s[i++];
            tok = Tok::Ident;
            return;
        }
        // The form is not checked: "1.2.3" also becomes one Number. The text is kept as written
        // and not converted here.
        if (std::isdigit((unsigned char)c) || c == '-' || c == '.') {
            while (i < s.size() && (std::isdigit((unsigned char)s[i]) || s[i] == '.' ||
                                    s[i] == '-' || s[i] == 'e' || s[i] == 'E'))
                text += s[i++];
            tok = Tok::Number;
            return;
        }
        if (c == '"') {
            ++i;
            for (;;) {
                // A string has to end on its own line; a line break inside it is written as an
                // escape.
                if (i >= s.size() || s[i] == '\n') {
                    error = "line " + std::to_string(tokLine) + ": string not closed";
                    tok = Tok::Bad;
                    return;
                }
                char d = s[i++];
                if (d == '"')
                    break;
                if (d == '\\' && i < s.size()) {
                    char e = s[i++];
                    // Only n and t have a special meaning after a backslash. Any other character
                    // stands for itself, which is how a quote or a backslash gets into a string.
                    text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    text += d;
                }
            }
            tok = Tok::String;
            return;
        }
        // Steps over the character before looking at it, so an unknown one is used up as well.
        ++i;
        switch (c) {
        case ':': tok = Tok::Colon; return;
        case '{': tok = Tok::LBrace; return;
        case '}': tok = Tok::RBrace; return;
        case ';': tok = Tok::Semi; return;
        case '=': tok = Tok::Equals; return;
        case '@': tok = Tok::At; return;
        default:
            text = std::string(1, c);
            tok = Tok::Bad;
            return;
        }
    }
};

std::string describe(const Lexer &lx) {
    switch (lx.tok) {
    case Tok::End: return "end of file";
    case Tok::Ident: return "\"" + lx.text + "\"";
    case Tok::String: return "string \"" + lx.text + "\"";
    case Tok::Number: return "number " + lx.text;
    case Tok::Colon: return "\":\"";
    case Tok::LBrace: return "\"{\"";
    case Tok::RBrace: return "\"}\"";
    case Tok::Semi: return "\";\"";
    case Tok::Equals: return "\"=\"";
    case Tok::At: return "\"@\"";
    case Tok::Bad: return "\"" + lx.text + "\"";
    }
    return "?";
}

// Deeper nesting than any dialog has: a file that nests further is refused
// rather than run the reader out of stack.
const int kMaxDepth = 100;

// Reads by recursive descent with one token of lookahead. Each method returns false at the first
// problem, and the callers pass that straight up, so nothing is read after an error.
struct Parser {
    Lexer lx;
    int depth = 0;
    std::string error;   // "line N: message"
    // A list rather than a map, so that definitions are resolved, and their errors reported, in
    // the order of the text.
    std::vector<std::pair<std::string, RawTile>> definitions;

    explicit Parser(const std::string &text) : lx(text) {}

    // Keeps the first message only. A lexer error goes before the given text because it is the
    // cause of the Bad token the parser stumbled on. The result is always false, so callers can
    // write "return fail(...)".
    bool fail(const std::string &what) {
        if (error.empty())
            error = !lx.error.empty() ? lx.error
                                      : "line " + std::to_string(lx.tokLine) + ": " + what;
        return false;
    }
    // Moves on only if the token matches; on failure the current token stays, and its line goes
    // into the message.
    bool expect(Tok t, const char *what) {
        if (lx.tok != t)
            return fail(std::string("expected ") + what + ", found " + describe(lx));
        lx.next();
        return true;
    }

    // After ": base" or "name :": the optional body.
    bool body(RawTile &tile) {
        // Remembered because a missing brace is noticed only at the end of the text, far from
        // where the block was opened.
        int open = lx.tokLine;
        if (lx.tok == Tok::Semi) {
            lx.next();
            return true;
        }
        // The outermost body sees depth 0, so 100 bodies may be open at once and the next one is
        // refused. A lone semicolon returns earlier and does not count.
        if (depth >= kMaxDepth)
            return fail("tiles nested too deep");
        // Lowers the depth again on each of the many ways out of the loop below.
        struct Depth {
            int &d;
            explicit Depth(int &x) : d(x) { ++d; }
            ~Depth() { --d; }
        } guard(depth);
        if (!expect(Tok::LBrace, "\"{\""))
            return false;
        for (;;) {
            switch (lx.tok) {
            case Tok::RBrace:
                lx.next();
                return true;
            case Tok::End:
                return fail("\"{\" of line " + std::to_string(open) + " not closed");
            case Tok::Semi:
                lx.next();
                break;
            // A child with a body of its own, such as ": row { ... }". Its body is read by a
            // recursive call, which uses up the closing brace.
            case Tok::Colon: {
                lx.next();
                RawTile child;
                child.line = lx.tokLine;
                if (lx.tok != Tok::Ident)
                    return fail("expected a tile name after \":\", found " + describe(lx));
                child.base = lx.text;
                lx.next();
                if (!body(child))
                    return false;
                tile.children.push_back(std::move(child));
                break;
            }
            // The token after the name decides: "ok_button;" is a child without a body, "width =
            // 35;" is an attribute. Name and line are copied first, since next() overwrites both.
            case Tok::Ident: {
                std::string name = lx.text;
                int line = lx.tokLine;
                lx.next();
                if (lx.tok == Tok::Semi) {
                    lx.next();
                    RawTile child;
                    child.base = name;
                    child.line = line;
                    tile.children.push_back(std::move(child));
                    break;
                }
                if (lx.tok != Tok::Equals)
                    return fail("expected \"=\" or \";\" after \"" + name + "\", found " +
                                describe(lx));
                lx.next();
                if (lx.tok != Tok::String && lx.tok != Tok::Number && lx.tok != Tok::Ident)
                    return fail("expected a value for \"" + name + "\", found " + describe(lx));
                // Strings, numbers and bare words all end up as plain text, so true and "true"
                // mean the same.
                std::string value = lx.text;
                lx.next();
                if (!expect(Tok::Semi, "\";\""))
                    return false;
                // An attribute given twice in one tile keeps its first position and takes the last
                // value.
                bool replaced = false;
                for (auto &a : tile.attrs)
                    if (a.first == name) {
                        a.second = value;
                        replaced = true;
                    }
                if (!replaced)
                    tile.attrs.emplace_back(name, value);
                break;
            }
            default:
                return fail("unexpected " + describe(lx));
            }
        }
    }

    bool file() {
        while (lx.tok != Tok::End) {
            if (lx.tok == Tok::Semi) {
                lx.next();
                continue;
            }
            if (lx.tok == Tok::At) {
                lx.next();
                if (lx.tok != Tok::Ident || lx.text != "include")
                    return fail("expected \"include\" after \"@\"");
                lx.next();
                if (lx.tok != Tok::String)
                    return fail("expected a file name after @include");
                // The host's own tile library is always there; nothing else
                // is read from other files.
                std::string inc = lx.text;
                for (auto &c : inc)
                    c = char(std::tolower((unsigned char)c));
                if (inc != "base.dcl" && inc != "acad.dcl")
                    return fail("cannot include \"" + lx.text + "\"");
                lx.next();
                continue;
            }
            if (lx.tok != Tok::Ident)
                return fail("expected a definition, found " + describe(lx));
            std::string name = lx.text;
            RawTile def;
            def.line = lx.tokLine;
            lx.next();
            if (!expect(Tok::Colon, "\":\""))
                return false;
            if (lx.tok != Tok::Ident)
                return fail("expected a tile name after \":\", found " + describe(lx));
            def.base = lx.text;
            lx.next();
            if (!body(def))
                return false;
            for (const auto &d : definitions)
                if (d.first == name) {
                    // Set directly and not through fail(), which would give the line of the token
                    // after the body instead of the line where the second definition starts.
                    error = "line " + std::to_string(def.line) + ": \"" + name +
                            "\" defined twice";
                    return false;
                }
            definitions.emplace_back(name, std::move(def));
        }
        return lx.error.empty() || fail("");
    }
};

// Builds tiles on demand by mutual recursion: named() turns a name into a finished tile, and
// tile() builds one written tile from its base and children. raw points into the parser's
// definitions, so that list must outlive the resolver and stay unchanged.
struct Resolver {
    const std::map<std::string, DclTile> *base;   // predefined tiles, or null
    std::map<std::string, const RawTile *> raw;   // the file's definitions by name
    // Finished definitions, copied out at each later use, so that a definition used in many places
    // is built once.
    std::map<std::string, DclTile> done;
    std::set<std::string> failed;                 // reported once, not resolved again
    // Names under construction at this moment. Meeting one of them again means a cycle, and the
    // size of the set is the length of the current chain.
    std::set<std::string> busy;
    std::vector<std::string> errors;

    Resolver(const std::vector<std::pair<std::string, RawTile>> &defs,
             const std::map<std::string, DclTile> *predefined)
        : base(predefined) {
        for (const auto &d : defs)
            raw[d.first] = &d.second;
    }

    const RawTile *findRaw(const std::string &name) const {
        auto it = raw.find(name);
        return it == raw.end() ? nullptr : it->second;
    }

    // Searches in a fixed order: primitives, finished tiles, the file's own definitions, then the
    // predefined ones. A file can therefore define its own ok_button and have it used in place of
    // the host's.
    bool named(const std::string &name, int line, DclTile &out) {
        if (isPrimitive(name)) {
            out = DclTile();
            out.kind = name;
            return true;
        }
        auto it = done.find(name);
        if (it != done.end()) {
            out = it->second;
            return true;
        }
        if (const RawTile *r = findRaw(name)) {
            // The cause was reported when the name first failed; staying silent avoids another
            // message for each further use.
            if (failed.count(name))
                return false;
            // With a built on b and b built on a, a request for a marks both as busy, and the
            // second request for a is reported with the line of b.
            if (busy.count(name)) {
                errors.push_back("line " + std::to_string(line) + ": \"" + name +
                                 "\" is built on itself");
                return false;
            }
            // Bounds the recursion through definitions, which the parser's nesting limit does not
            // see: a long chain of flat definitions has no deep braces.
            if (busy.size() >= size_t(kMaxDepth)) {
                errors.push_back("line " + std::to_string(line) + ": \"" + name +
                                 "\" is built on too many prototypes");
                return false;
            }
            busy.insert(name);
            DclTile t;
            bool ok = tile(*r, t);
            // Taken out whether or not the build succeeded; a name left behind would make its next
            // use look like a cycle.
            busy.erase(name);
            if (!ok) {
                failed.insert(name);
                return false;
            }
            done[name] = t;
            out = t;
            return true;
        }
        // Null while the predefined tiles themselves are being built, since they have nothing
        // further to fall back on.
        if (base) {
            auto b = base->find(name);
            if (b != base->end()) {
                out = b->second;
                return true;
            }
        }
        errors.push_back("line " + std::to_string(line) + ": unknown tile \"" + name + "\"");
        return false;
    }

    // Starts with a complete copy of the base, then overrides attributes and appends children
    // after the inherited ones. In ok_only, ": ok_button { is_cancel = true; }" keeps the key
    // "accept" and the label and gains is_cancel.
    bool tile(const RawTile &r, DclTile &out) {
        if (!named(r.base, r.line, out))
            return false;
        // The copy brought the line of the base's own definition with it; this puts back the place
        // where the tile is used.
        out.line = r.line;
        for (const auto &a : r.attrs)
            out.setAttr(a.first, a.second);
        // A bad child does not stop the loop, so its siblings are still checked and several
        // unknown names can be reported in one run. The tile as a whole still fails.
        bool ok = true;
        for (const auto &c : r.children) {
            DclTile child;
            if (tile(c, child))
                out.children.push_back(std::move(child));
            else
                ok = false;
        }
        return ok;
    }
};

const std::map<std::string, DclTile> &baseTiles() {
    // Built at the first call and then shared; C++ guarantees that a local static is initialised
    // once, even when threads arrive together.
    static std::map<std::string, DclTile> tiles = [] {
        Parser p(kBaseDcl);
        p.file();
        Resolver r(p.definitions, nullptr);
        for (const auto &d : p.definitions) {
            DclTile t;
            if (r.named(d.first, d.second.line, t))
                r.done[d.first] = t;
        }
        return r.done;
    }();
    return tiles;
}

} // namespace

// Clears out but only appends to errors, so a caller may collect messages over several files.
// False does not mean that out is empty: after resolver errors it still holds the definitions that
// could be built.
bool parseDcl(const std::string &text, const std::string &fileName, DclFile &out,
              std::vector<std::string> &errors) {
    out = DclFile();
    out.path = fileName;
    Parser p(text);
    if (!p.file()) {
        errors.push_back(fileName + ", " + p.error);
        return false;
    }
    Resolver r(p.definitions, &baseTiles());
    for (const auto &d : p.definitions) {
        DclTile t;
        if (r.named(d.first, d.second.line, t))
            out.definitions[d.first] = t;
    }
    // Equal messages can occur, for instance when one unknown tile is used twice on a line. The
    // set drops the repeats, while the loop keeps the order in which they were found.
    std::set<std::string> seen;
    for (const auto &e : r.errors)
        if (seen.insert(e).second)
            errors.push_back(fileName + ", " + e);
    // Looks at this run's errors, because the caller's list may already hold messages from before.
    return r.errors.empty();
}

} // namespace platform
