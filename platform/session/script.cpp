/*
 * script.cpp - the user's input: script lines (a file, the lines that the
 * meravi command line generates, or what a person types), cut into the
 * items of input.h as prompts ask for them.
 *
 * Items are made lazily, one at a time, because the host cuts the same
 * line differently for different prompts: a word prompt stops at a blank,
 * a whole-line prompt takes the rest of the line.  One item is kept as a
 * look-ahead (peekInput) together with where it started, so a whole-line
 * prompt that follows a peek re-reads from there.
 */
#include "platform/session/script.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>

#include "host/constants.h"
#include "platform/session/line_editor.h"
#include "platform/session/messages.h"
#include "platform/session/progress.h"
#include "platform/session/session.h"
#include "platform/drawing/budget.h"
#include "platform/drawing/sysvars.h"

namespace platform {

namespace {

struct InputQueue {
    std::deque<std::string> lines;   // lines not finished yet (front is the current one)
    std::shared_ptr<ScriptStream> stream;   // more lines, read as these run out
    size_t col = 0;                  // position in the front line
    int firstLineNumber = 1;         // script line number of lines.front()
    bool keyboard = false;
    bool keyboardEof = false;
    bool discarded = false;

    bool haveCached = false;
    InputItem cached;
    // Where the cached item started, to re-read it as a whole line.
    size_t cachedCol = 0;
    std::string cachedLine;          // the front line as it was (when the item finished it)
    bool cachedPoppedLine = false;
    // Set by readItem for word items: the line and column they began at.
    std::string lastLineText;
    size_t lastStartCol = 0;
};

InputQueue q;
const InputItem endItem{};

std::string trim(const std::string &s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace((unsigned char)s[a])) a++;
    while (b > a && std::isspace((unsigned char)s[b - 1])) b--;
    return s.substr(a, b - a);
}

void popLine() {
    q.lines.pop_front();
    q.col = 0;
    q.firstLineNumber++;
}

// Makes sure a line is there; false at the end of input.  wait: may read
// the keyboard.
bool haveLine(bool wait) {
    if (q.discarded) return false;
    if (!q.lines.empty()) return true;
    if (q.stream) {
        std::string line, error;
        int got = q.stream->next(line, error);
        if (got > 0) {
            q.lines.push_back(std::move(line));
            return true;
        }
        q.stream.reset();
        if (got < 0) {
            hostError("\n" + error + "\n");
            setExitStatus(1);
            q.discarded = true;
            return false;
        }
    }
    if (!q.keyboard || q.keyboardEof || !wait) return false;
    std::fflush(stdout);
    std::string line;
    switch (readKeyboardLine(currentOutputLine(), line)) {
    case KeyboardLine::End:
        q.keyboardEof = true;
        return false;
    case KeyboardLine::Cancelled:
        q.lines.push_back("> cancel");
        noteKeyboardLine("");
        return true;
    case KeyboardLine::Line:
        break;
    }
    q.lines.push_back(line);
    noteKeyboardLine(line);
    return true;
}

bool readPointArg(const std::string &text, double pt[3]) {
    double p[3] = {0, 0, 0};
    size_t start = 0;
    int n = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string piece = trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (n >= 3 || piece.empty()) return false;
        char *end = nullptr;
        p[n] = std::strtod(piece.c_str(), &end);
        if (*end != '\0' || !std::isfinite(p[n])) return false;
        n++;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (n < 2) return false;
    for (int k = 0; k < 3; k++) pt[k] = p[k];
    return true;
}

std::string unquote(const std::string &s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

void directiveError(int line, const std::string &text, const std::string &why) {
    hostError("\nScript line " + std::to_string(line) + ": " + why + ": " + text + "\n");
    setExitStatus(1);
}

// Parses a directive line.  Returns true with an item to hand out, false
// when the directive was applied here (ucs, set) or was malformed.
bool parseDirective(const std::string &lineText, int lineNo, InputItem &item) {
    size_t p = lineText.find('>') + 1;
    while (p < lineText.size() && std::isspace((unsigned char)lineText[p])) p++;
    size_t e = p;
    while (e < lineText.size() && !std::isspace((unsigned char)lineText[e])) e++;
    std::string word = lineText.substr(p, e - p);
    for (char &c : word) c = (char)std::tolower((unsigned char)c);
    std::string rest = trim(lineText.substr(e));
    item = InputItem();
    item.line = lineNo;
    auto firstWord = [&](std::string &w, std::string &tail) {
        size_t k = 0;
        while (k < rest.size() && !std::isspace((unsigned char)rest[k])) k++;
        w = rest.substr(0, k);
        tail = unquote(trim(rest.substr(k)));
    };
    if (word == "tile") {
        std::string key, value;
        firstWord(key, value);
        if (key.empty()) {
            directiveError(lineNo, lineText, "a tile key is missing");
            return false;
        }
        item.kind = InputKind::Tile;
        item.text = key;
        item.value = value;
        return true;
    }
    if (word == "press") {
        if (rest.empty()) {
            directiveError(lineNo, lineText, "a tile key is missing");
            return false;
        }
        item.kind = InputKind::Press;
        item.text = rest;
        return true;
    }
    if (word == "move" || word == "pick") {
        if (!readPointArg(rest, item.pt)) {
            directiveError(lineNo, lineText, "a point x,y[,z] is needed");
            return false;
        }
        item.kind = word == "move" ? InputKind::Move : InputKind::Pick;
        item.text = rest;
        return true;
    }
    if (word == "key") {
        std::string k = rest;
        std::string u = k;
        for (char &c : u) c = (char)std::toupper((unsigned char)c);
        item.kind = InputKind::Key;
        if (u == "ENTER" || u == "RETURN") item.key = 13;
        else if (u == "ESC" || u == "ESCAPE") item.key = ESC;
        else if (u == "BACKSPACE") item.key = 8;
        else if (u == "SPACE") item.key = 32;
        else if (u == "TAB") item.key = 9;
        else if (k.size() == 1) item.key = (unsigned char)k[0];
        else if (k.size() == 3 && k[0] == '"' && k[2] == '"') item.key = (unsigned char)k[1];
        else {
            directiveError(lineNo, lineText, "a key name (ENTER, ESC, BACKSPACE, SPACE) or one character is needed");
            return false;
        }
        item.text = k;
        return true;
    }
    if (word == "break") {
        item.kind = InputKind::Break;
        item.count = 1;
        if (!rest.empty()) {
            char *end = nullptr;
            long n = std::strtol(rest.c_str(), &end, 10);
            if (*end != '\0' || n < 1 || n > 1000000000L) {
                directiveError(lineNo, lineText, "a count of 1 or more is needed");
                return false;
            }
            item.count = (int)n;
        }
        return true;
    }
    if (word == "answer") {
        // The rest of the line after one blank, as it stands: one answer
        // that no blank or quote inside it can split.
        std::string text = e < lineText.size() ? lineText.substr(e + 1) : std::string();
        item.kind = text.empty() ? InputKind::Enter : InputKind::Text;
        item.text = text;
        return true;
    }
    if (word == "cancel") {
        item.kind = InputKind::Cancel;
        return true;
    }
    if (word == "ucs") {
        std::string pt, angle;
        firstWord(pt, angle);
        double o[3];
        double a = 0;
        if (!readPointArg(pt, o)) {
            directiveError(lineNo, lineText, "an origin x,y[,z] is needed");
            return false;
        }
        if (!angle.empty()) {
            char *end = nullptr;
            a = std::strtod(angle.c_str(), &end);
            if (*end != '\0' || !std::isfinite(a)) {
                directiveError(lineNo, lineText, "the angle must be a number of degrees");
                return false;
            }
        }
        Ucs &u = currentUcs();
        for (int k = 0; k < 3; k++) u.origin[k] = o[k];
        u.angle = a * PI / 180.0;
        return false;
    }
    if (word == "set") {
        std::string name, value;
        firstWord(name, value);
        std::string error;
        if (name.empty()) {
            directiveError(lineNo, lineText, "a variable name is missing");
        } else if (!setSysVarText(name, value, error)) {
            directiveError(lineNo, lineText, error);
        }
        return false;
    }
    directiveError(lineNo, lineText, "unknown directive");
    return false;
}

// Reads the next item from the queue.  wholeLine: the rest of the line.
// wait: may block on the keyboard.  Returns false when nothing could be
// read without waiting (only when wait is false).
bool readItem(InputItem &out, bool wholeLine, bool wait) {
    for (;;) {
        if (!haveLine(wait)) {
            if (!wait && q.keyboard && !q.keyboardEof && !q.discarded) return false;
            out = InputItem();
            out.kind = InputKind::End;
            out.line = q.firstLineNumber;
            return true;
        }
        const std::string &line = q.lines.front();
        int lineNo = q.firstLineNumber;
        if (q.col == 0) {
            size_t k = 0;
            while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) k++;
            if (k < line.size() && line[k] == ';') {
                popLine();
                continue;
            }
            if (k < line.size() && line[k] == '>') {
                std::string text = line;
                popLine();
                if (parseDirective(text, lineNo, out)) return true;
                continue;
            }
        }
        out = InputItem();
        out.line = lineNo;
        if (wholeLine) {
            std::string text = line.substr(std::min(q.col, line.size()));
            popLine();
            if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
            out.kind = text.empty() ? InputKind::Enter : InputKind::Text;
            out.text = text;
            return true;
        }
        size_t start = q.col;
        q.lastLineText = line;
        q.lastStartCol = start;
        if (start < line.size() && line[start] == '"') {
            // A quoted piece: to the closing quote that a blank or the line
            // end follows.
            size_t close = std::string::npos;
            for (size_t k = start + 1; k < line.size(); k++) {
                if (line[k] == '"' && (k + 1 == line.size() || line[k + 1] == ' ' || line[k + 1] == '\t')) {
                    close = k;
                    break;
                }
            }
            std::string text;
            if (close == std::string::npos) {
                text = line.substr(start + 1);
                popLine();
            } else {
                text = line.substr(start + 1, close - start - 1);
                if (close + 1 >= line.size()) popLine();
                else q.col = close + 2;
            }
            out.kind = text.empty() ? InputKind::Enter : InputKind::Text;
            out.text = text;
            return true;
        }
        size_t end = start;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t') end++;
        std::string text = line.substr(start, end - start);
        if (end >= line.size()) popLine();
        else q.col = end + 1;
        out.kind = text.empty() ? InputKind::Enter : InputKind::Text;
        out.text = text;
        return true;
    }
}

void fillCache(bool wait) {
    if (q.haveCached) return;
    InputItem item;
    if (!readItem(item, false, wait)) return;
    q.cached = item;
    q.haveCached = true;
    if (item.kind == InputKind::Text || item.kind == InputKind::Enter) {
        q.cachedCol = q.lastStartCol;
        q.cachedLine = q.lastLineText;
        q.cachedPoppedLine = q.firstLineNumber != item.line;
    } else {
        q.cachedCol = SIZE_MAX;   // not re-readable as a line
    }
}

} // namespace

void inputReset() {
    q = InputQueue();
    resetBreak();
}

void inputAddLines(const std::vector<std::string> &lines) {
    for (std::string l : lines) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        q.lines.push_back(l);
    }
}

void inputUseKeyboard(bool on) { q.keyboard = on; }
void inputKeyboardResume() {
    q.keyboardEof = false;
    q.discarded = false;
}
bool inputFromKeyboard() { return q.keyboard; }

namespace {

const size_t kReadAheadBytes = 1u << 16;
const size_t kLongestLine = 1u << 20;
const size_t kReadBytes = 1u << 16;

} // namespace

std::shared_ptr<ScriptStream> ScriptStream::open(const std::string &path, std::string &error, int &status) {
    std::shared_ptr<ScriptStream> s(new ScriptStream());
    if (path == "-") {
        s->fd = 0;
        s->label = "standard input";
    } else {
        s->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (s->fd < 0) {
            error = "cannot open script file " + path;
            status = 2;
            return nullptr;
        }
        s->ownsFd = true;
        s->label = "script file " + path;
    }
    // The read-ahead takes what is there without waiting (a pipe whose
    // writer pauses is not waited for), and refuses the script before it
    // runs when that much already shows it is no script.
    struct stat st;
    bool regular = fstat(s->fd, &st) == 0 && S_ISREG(st.st_mode);
    while (s->buf.size() < kReadAheadBytes) {
        if (!regular) {
            struct pollfd p = {s->fd, POLLIN, 0};
            if (poll(&p, 1, 0) <= 0) break;
        }
        if (s->fill() <= 0) break;
    }
    if (s->buf.find('\0') != std::string::npos) {
        error = s->label + " is not a host script (it holds a NUL byte)";
        status = 1;
        return nullptr;
    }
    return s;
}

ScriptStream::~ScriptStream() {
    if (ownsFd && fd >= 0) ::close(fd);
}

long ScriptStream::fill() {
    if (atEnd) return 0;
    if (pos > 0 && pos >= buf.size() / 2) {
        buf.erase(0, pos);
        pos = 0;
    }
    size_t old = buf.size();
    buf.resize(old + kReadBytes);
    ssize_t n;
    do {
        n = ::read(fd, &buf[old], kReadBytes);
    } while (n < 0 && errno == EINTR);
    buf.resize(old + (n > 0 ? (size_t)n : 0));
    if (n <= 0) atEnd = true;
    return n < 0 ? -1 : (long)n;
}

int ScriptStream::next(std::string &line, std::string &error) {
    size_t scanned = pos;
    for (;;) {
        size_t end = buf.size();
        for (size_t i = scanned; i < end; i++) {
            char c = buf[i];
            if (c == '\0') {
                error = label + " is not a host script (it holds a NUL byte)";
                atEnd = true;
                buf.clear();
                pos = 0;
                return -1;
            }
            if (c == '\n') {
                line.assign(buf, pos, i - pos);
                pos = i + 1;
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return 1;
            }
            if (i - pos >= kLongestLine) {
                error = label + " is not a host script (a line longer than a megabyte)";
                atEnd = true;
                buf.clear();
                pos = 0;
                return -1;
            }
        }
        size_t taken = pos;
        long got = fill();
        scanned = end - taken + pos;   // fill may have moved the unread bytes to the front
        if (got < 0) {
            error = "cannot read " + label;
            return -1;
        }
        if (got == 0) {
            if (pos >= buf.size()) return 0;
            line.assign(buf, pos, std::string::npos);
            pos = buf.size();
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return 1;
        }
    }
}

void inputAddStream(std::shared_ptr<ScriptStream> stream) { q.stream = std::move(stream); }

const InputItem &peekInput() {
    fillCache(true);
    return q.haveCached ? q.cached : endItem;
}

namespace {

// A file an answer names is input to the conversion: its size adds to the
// work budget of a session given no file (budget.h).
const InputItem &noteNamedFile(const InputItem &item) {
    if (item.kind == InputKind::Text) {
        budgetNoteAnswer(item.text);
        noteFileAnswer(item.text);
    } else if (item.kind == InputKind::Tile) {
        budgetNoteAnswer(item.value);
        noteFileAnswer(item.value);
    }
    return item;
}

} // namespace

InputItem takeInput() {
    progressInputTaken();
    noteAnswerTaken();
    fillCache(true);
    if (!q.haveCached) return endItem;
    q.haveCached = false;
    return noteNamedFile(q.cached);
}

bool inputAtEnd() { return peekInput().kind == InputKind::End; }

InputItem takeInputLine() {
    if (q.haveCached) {
        if (q.cachedCol == SIZE_MAX) {
            q.haveCached = false;
            return noteNamedFile(q.cached);
        }
        // Re-read the line from where the looked-ahead item began.
        if (q.cachedPoppedLine) {
            q.lines.push_front(q.cachedLine);
            q.firstLineNumber--;
        }
        q.col = q.cachedCol;
        q.haveCached = false;
    }
    InputItem item;
    readItem(item, true, true);
    noteNamedFile(item);
    return item;
}

const InputItem *peekBufferedInput() {
    fillCache(false);
    return q.haveCached ? &q.cached : nullptr;
}

void inputDiscard() {
    q.lines.clear();
    q.stream.reset();
    q.haveCached = false;
    q.discarded = true;
}

void inputDropThroughLine(int n) {
    if (q.haveCached && q.cached.line <= n && q.cached.kind != InputKind::End) q.haveCached = false;
    if (q.haveCached) return;
    while (!q.lines.empty() && q.firstLineNumber <= n) popLine();
}

int inputLineNumber() { return q.haveCached ? q.cached.line : q.firstLineNumber; }

} // namespace platform
