/*
 * session.cpp - the host session: its start, the Command: prompt loop,
 * the command line the user sees (hostOut and the transcript), the exit
 * status, the current UCS, and the end of the session with the save.
 */
#include "platform/session/session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <set>

#include <cctype>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "host/ads.h"
#include "host/constants.h"
#include "platform/commands/framework.h"
#include "platform/commands/running.h"
#include "platform/commands/undo_log.h"
#include "platform/drawing/budget.h"
#include "platform/drawing/database.h"
#include "platform/dxf/dxf.h"
#include "platform/drawing/entities.h"
#include "platform/session/request_loop.h"
#include "platform/session/messages.h"
#include "platform/session/progress.h"
#include "platform/session/report.h"
#include "platform/preview/preview.h"
#include "platform/session/save_target.h"
#include "platform/session/script.h"
#include "platform/session/signals.h"
#include "platform/drawing/sysvars.h"

namespace platform {

bool runCommandWordNow(const std::string &word);
int finishSessionNow();

namespace {

SessionOptions opts;
std::string transcriptText;
size_t transcriptCap = 64u << 20;   // keeps memory bounded on huge runs
bool transcriptFull = false;
bool lineFresh = false;          // an answer's line has just ended
std::string outputTail;          // the last characters written (the Command: prompt test)
int status = 0;
Ucs ucs;
int dialogsShown = 0;
bool aborted = false;
bool quitting = false;           // QUIT / END: the input is over, nothing more is saved
bool echoOnStderr = false;       // the command line's echo reaches standard error's file
bool echoIsTerminal = false;     // the command line's echo goes to a terminal
size_t entitiesAtStart = 0;      // model-space entities of the drawing opened
size_t recordsAtStart = 0;       // records of the drawing opened (what the session drew follows)
size_t hatchesAtStart = 0;
std::vector<std::pair<std::string, uint64_t>> lastCounts;   // what the conversion drew, by kind
std::chrono::steady_clock::time_point startedAt;

// Warnings: how often each text came, and how many texts each kind
// (format) showed, so that a file of a thousand unsupported codes says so
// in a few lines.
struct WarningKind {
    std::string first;           // the first text of the kind
    long shown = 0;
    long now = 0;                // since the user last answered a prompt
    long most = 0;               // the most between two answers
    // A conversion reads its file twice, and its warnings come in both
    // passes, which the insertion point's answer parts: the count said is
    // that of the pass with the most.
    long total() const { return now > most ? now : most; }
};
struct TextCount {
    long ever = 0, now = 0, most = 0;
    long total() const { return now > most ? now : most; }
};
std::map<std::string, TextCount> warningTexts;
std::string fileKind;                // what the program said the file is
std::string lastFileAnswer;          // the last answer that named a file
std::map<std::string, WarningKind> warningKinds;
const long kWarningTextsShown = 5;   // distinct texts of one kind shown
std::string firstDiagnostic;         // the first line on standard error
long answersTaken = 0;               // items the input gave

FILE *echoStream() { return opts.drawingOut == "-" ? stderr : stdout; }

bool sameOpenFile(int a, int b) {
    struct stat sa, sb;
    return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string lineSoFar;            // the command line's text since its last line end (the editor's prompt)

void writeOut(const char *p, size_t n) {
    if (n == 0) return;
    {
        std::string t(p, n);
        size_t nl = t.find_last_of("\n\r");
        if (nl == std::string::npos) lineSoFar += t;
        else lineSoFar = t.substr(nl + 1);
        if (lineSoFar.size() > 200) lineSoFar.erase(0, lineSoFar.size() - 200);
    }
    if (!transcriptFull) {
        if (transcriptText.size() + n > transcriptCap) {
            transcriptText += "\n[transcript truncated]\n";
            transcriptFull = true;
        } else {
            transcriptText.append(p, n);
        }
    }
    if (!opts.quiet && opts.showCommandLine) {
        if (echoIsTerminal) {
            std::fwrite(p, 1, n, echoStream());
        } else {
            // A file or a pipe gets no spinners and no lines written over.
            std::string t(p, n);
            if (t.find('\n') == std::string::npos && t.find('\r') != std::string::npos) {
                // a spinner or a cleared line: only a terminal shows it
            } else {
                t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
                std::fwrite(t.data(), 1, t.size(), echoStream());
            }
        }
    }
    if (n >= 16) {
        outputTail.assign(p + n - 16, 16);
    } else {
        outputTail.append(p, n);
        if (outputTail.size() > 16) outputTail.erase(0, outputTail.size() - 16);
    }
}

std::string dirOf(const std::string &path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        char buf[PATH_MAX];
        if (getcwd(buf, sizeof buf)) return std::string(buf) + "/";
        return "./";
    }
    return path.substr(0, slash + 1);
}

std::string baseOf(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The Command: prompt: not shown again when the output already ends with
// it (a program's load banner prints one).
void commandPrompt() {
    const std::string p = "Command: ";
    if (outputTail.size() >= p.size() && outputTail.compare(outputTail.size() - p.size(), p.size(), p) == 0) return;
    hostOut("\nCommand: ");
}

// Memory held back so that running out of it can still be reported.
char *reserve = nullptr;

void keepReserve() {
    if (!reserve) reserve = new (std::nothrow) char[1 << 22];
}

} // namespace

// Out of memory ends the session as an error: the temporary file of a save
// is removed, nothing is saved, and the message needs no memory.
static void outOfMemory() {
    delete[] reserve;
    reserve = nullptr;
    removeTemporaryFile();
    std::fflush(stdout);
    std::fputs("\nmeravi: out of memory; nothing was saved\n", stderr);
    std::fflush(stderr);
    aborted = true;
    status = 1;
    try {
        inputDiscard();
        cancelPendingCommand(false);
        writeOut("\nout of memory\n", 15);
    } catch (...) {
        // Nothing more can be said.
    }
}

void markLineFresh() {
    lineFresh = true;
    lineSoFar.clear();
}

std::string currentOutputLine() { return opts.quiet ? std::string() : lineSoFar; }

// What a person just typed, which the terminal has shown already.
std::string typedEcho;
void setTypedEcho(const std::string &line) { typedEcho = line; }
bool dialogShown() { return dialogsShown > 0; }
bool generatedSession() { return opts.generated; }

void abortSession(int st, const std::string &why) {
    // On standard error as every error, once: where errors are echoed
    // there, the command line has said it.
    if (!why.empty() && !errorsEchoed()) writeDiagnostic(why);
    aborted = true;
    status = st;
    cancelPendingCommand(false);
    inputDiscard();
}

void noteDialogShown(bool shown) {
    dialogsShown += shown ? 1 : -1;
    if (dialogsShown < 0) dialogsShown = 0;
}

bool sessionAborted() { return aborted; }

void noteAnswerTaken() {
    for (auto &kv : warningKinds) {
        WarningKind &k = kv.second;
        if (k.now > k.most) k.most = k.now;
        k.now = 0;
    }
    for (auto &kv : warningTexts) {
        TextCount &c = kv.second;
        if (c.now > c.most) c.most = c.now;
        c.now = 0;
    }
}

void noteFileAnswer(const std::string &answer) {
    if (answer.empty() || answer.size() > 4096 || !opts.drawingOut.empty()) return;
    std::string a = answer;
    if (a.size() >= 2 && a.front() == '"' && a.back() == '"') a = a.substr(1, a.size() - 2);
    if ((a == "~" || a.compare(0, 2, "~/") == 0) && std::getenv("HOME")) a = std::getenv("HOME") + a.substr(1);
    struct stat sb;
    if (::stat(a.c_str(), &sb) == 0 && S_ISREG(sb.st_mode)) lastFileAnswer = a;
}

void noteFileKind(const std::string &kind) {
    if (fileKind.empty() || kind != "hpgl") fileKind = kind;
}

bool errorsEchoed() { return !opts.quiet && opts.showCommandLine && echoOnStderr; }

void hostWarning(const std::string &kind, const std::string &text) {
    std::string t = text;
    while (!t.empty() && (t.front() == '\n' || t.front() == '\r')) t.erase(0, 1);
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    WarningKind &k = warningKinds[kind];
    k.now++;
    if (k.first.empty()) k.first = t;
    TextCount &seen = warningTexts[t];
    seen.now++;
    if (++seen.ever > 1 || k.shown >= kWarningTextsShown) return;   // counted, reported at the end
    k.shown++;
    hostOut(text);
    if (!errorsEchoed()) writeDiagnostic("warning: " + t);
}

std::string diagnosticSubject() {
    if (!opts.generated || opts.inputName.empty()) return std::string();
    return opts.inputName == "-" ? std::string("standard input") : opts.inputName;
}

void noteDiagnostic(const std::string &line) {
    if (firstDiagnostic.empty()) firstDiagnostic = line;
}

namespace {

// The warnings that were only counted, on standard error.
void reportCountedWarnings() {
    for (const auto &kv : warningKinds) {
        const WarningKind &k = kv.second;
        if (k.total() <= k.shown) continue;
        writeDiagnostic("warning: \"" + k.first + "\" and its like: " + std::to_string(k.total()) + " times in all");
    }
}

size_t entityCount() {
    const Drawing &d = drawing();
    size_t n = 0;
    for (uint32_t rec : d.modelSpace)
        if (!d.records[rec].erased && !d.records[rec].subEntity) n++;
    return n;
}

std::string shortNumber(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6g", std::fabs(v) < 5e-7 ? 0.0 : v);
    return buf;
}

std::string unitsName() {
    if (opts.units == "mm") return "mm";
    if (opts.units == "in") return "inches";
    return "drawing units";
}

std::string outputLabel() { return opts.drawingOut == "-" ? std::string("standard output") : opts.drawingOut; }

// What a conversion drew, as a user counts it: every record the session
// added, by its type (the vertices of polylines, the runs of a raster
// picture and the lines of a hatch included).
std::vector<std::pair<std::string, uint64_t>> drawnCounts() {
    const Drawing &d = drawing();
    struct Kind {
        const char *type, *name;
    };
    static const Kind kinds[] = {{"LINE", "lines"},         {"ARC", "arcs"},         {"CIRCLE", "circles"},
                                 {"POLYLINE", "polylines"}, {"LWPOLYLINE", "polylines"}, {"VERTEX", "vertices"},
                                 {"SOLID", "solids"},       {"TRACE", "solids"},     {"3DFACE", "faces"},
                                 {"POINT", "points"},       {"TEXT", "texts"},       {"MTEXT", "texts"},
                                 {"INSERT", "blocks"},      {"HATCH", "hatches"}};
    std::vector<std::pair<std::string, uint64_t>> counts;
    for (const Kind &k : kinds) {
        bool seen = false;
        for (auto &c : counts) seen = seen || c.first == k.name;
        if (!seen) counts.push_back({k.name, 0});
    }
    // Type ids looked up once: a walk of millions of records reads one word of each.
    std::map<uint32_t, size_t> slotOf;
    std::map<uint32_t, bool> skipped;
    uint64_t others = 0;
    for (size_t rec = recordsAtStart; rec < d.records.size(); rec++) {
        const Record &r = d.records[rec];
        if (r.erased || r.space == Space::Table) continue;
        uint32_t id = d.typeIdOf((uint32_t)rec);
        auto it = slotOf.find(id);
        if (it == slotOf.end()) {
            if (skipped.count(id)) continue;
            const std::string &type = d.typeName((uint32_t)rec);
            if (type == "SEQEND" || type == "BLOCK" || type == "ENDBLK" || type == "ATTRIB") {
                skipped[id] = true;
                continue;
            }
            size_t slot = counts.size();
            for (const Kind &k : kinds)
                if (type == k.type)
                    for (size_t c = 0; c < counts.size(); c++)
                        if (counts[c].first == k.name) slot = c;
            it = slotOf.emplace(id, slot).first;
        }
        if (it->second < counts.size()) counts[it->second].second++;
        else others++;
    }
    // A hatch of release 12 is a block of lines: it counts as a hatch.
    uint64_t hatches = d.hatches.size() > hatchesAtStart ? d.hatches.size() - hatchesAtStart : 0;
    for (auto &c : counts) {
        if (c.first == "blocks") c.second = c.second > hatches ? c.second - hatches : 0;
        if (c.first == "hatches") c.second += hatches;
    }
    if (others) counts.push_back({"other entities", others});
    std::vector<std::pair<std::string, uint64_t>> made;
    for (auto &c : counts)
        if (c.second) made.push_back(c);
    return made;
}

std::string countText(const std::vector<std::pair<std::string, uint64_t>> &counts) {
    std::string text;
    for (const auto &c : counts) {
        std::string name = c.first;
        if (c.second == 1) {
            if (name == "vertices") name = "vertex";
            else if (name == "hatches") name = "hatch";
            else if (name == "other entities") name = "other entity";
            else name.pop_back();
        }
        text += (text.empty() ? "" : ", ") + std::to_string(c.second) + " " + name;
    }
    return text.empty() ? std::string("nothing drawn") : text;
}

std::string sizeText(uint64_t bytes) {
    char buf[64];
    if (bytes < 10000) std::snprintf(buf, sizeof buf, "%llu bytes", (unsigned long long)bytes);
    else if (bytes < 10000000) std::snprintf(buf, sizeof buf, "%.1f kB", bytes / 1e3);
    else if (bytes < 10000000000ull) std::snprintf(buf, sizeof buf, "%.1f MB", bytes / 1e6);
    else std::snprintf(buf, sizeof buf, "%.1f GB", bytes / 1e9);
    return buf;
}

// The line that says what a conversion made, and with -v its details.
void reportConversion(size_t made) {
    (void)made;
    std::string input = opts.inputName == "-" ? std::string("standard input") : opts.inputName;
    double mn[3], mx[3];
    bool ext = drawingExtents(mn, mx);
    lastCounts = drawnCounts();
    std::string line = "meravi: " + visibleText(input) + ": wrote " + visibleText(outputLabel()) + ": " +
                       countText(lastCounts);
    if (ext) line += "; " + shortNumber(mx[0] - mn[0]) + " x " + shortNumber(mx[1] - mn[1]) + " " + unitsName();
    struct stat sb;
    if (opts.drawingOut != "-" && ::stat(opts.drawingOut.c_str(), &sb) == 0 && S_ISREG(sb.st_mode))
        line += ", " + sizeText((uint64_t)sb.st_size);
    std::string text = line + "\n";
    // Each detail is a line of its own, naming its file as every line does.
    const std::string detail = "meravi: " + visibleText(input) + ": ";
    if (opts.verbose) {
        const Drawing &d = drawing();
        std::map<std::string, long> perLayer;
        for (uint32_t rec : d.modelSpace)
            if (!d.records[rec].erased && !d.records[rec].subEntity) perLayer[d.stringOf(rec, 8)]++;
        std::string layers;
        for (const auto &kv : perLayer)
            layers += (layers.empty() ? "" : ", ") + visibleText(kv.first) + " " + std::to_string(kv.second);
        text += detail + "layers: " + layers + "\n";
        // The program draws each pen on its own layer, PEN_1, PEN_2, ...
        std::set<long> pens;
        for (const auto &kv : perLayer) {
            const std::string &n = kv.first;
            if (n.size() > 4 && n.compare(0, 4, "PEN_") == 0 &&
                n.find_first_not_of("0123456789", 4) == std::string::npos && n.size() < 14)
                pens.insert(std::atol(n.c_str() + 4));
        }
        std::string penList;
        for (long pen : pens) penList += (penList.empty() ? "" : ", ") + std::to_string(pen);
        text += detail + "pens used: " + (penList.empty() ? std::string("none") : penList) + "\n";
        if (ext) {
            double perUnit = opts.plotScale > 0 ? PLOTTER_UNITS_PER_INCH / opts.plotScale : PLOTTER_UNITS_PER_INCH;
            text += detail + "extents: " + shortNumber(mn[0]) + "," + shortNumber(mn[1]) + " to " + shortNumber(mx[0]) +
                    "," + shortNumber(mx[1]) + " " + unitsName() + " (" + shortNumber((mx[0] - mn[0]) * perUnit) +
                    " x " + shortNumber((mx[1] - mn[1]) * perUnit) + " plotter units)\n";
        }
        double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - startedAt).count();
        text += detail + "time: " + shortNumber(secs) + " s\n";
    }
    // The command line's last line ends first, so the two do not run together.
    if (!lineFresh) {
        hostOut("\n");
        markLineFresh();
    }
    std::fflush(echoStream());
    if (!opts.quiet) std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

void quitSession() {
    quitting = true;
    inputDiscard();
}

void hostOut(const std::string &text) {
    if (text.empty()) return;
    if (progressShown()) {
        // The program's own spinner would write over the progress line.
        if (text[0] == '\r' && text.find('\n') == std::string::npos) return;
        endProgressLine();
    }
    if (!typedEcho.empty()) {
        if (typedEcho.compare(0, text.size(), text) == 0) {
            typedEcho.erase(0, text.size());   // the program echoes keys the terminal showed
            return;
        }
        typedEcho.clear();
    }
    const char *p = text.data();
    size_t n = text.size();
    if (lineFresh && p[0] == '\n') {
        p++;
        n--;
    }
    lineFresh = false;
    // Control characters (from a file's bytes shown in a message) are shown
    // in caret form, as the host's command line shows them, so that no
    // byte of a file reaches the terminal as a control sequence.
    if (!hasControlCharacters(p, n)) {
        writeOut(p, n);
        return;
    }
    std::string shown = visibleText(std::string(p, n));
    writeOut(shown.data(), shown.size());
}

const std::string &transcript() { return transcriptText; }

void setTranscriptLimit(size_t bytes) { transcriptCap = bytes; }

void setExitStatus(int st) {
    // A usage error outranks a failed command, which outranks success.
    if (st == 0 || st > status) status = st;
}
int exitStatus() { return status; }

bool batchSession() { return !opts.interactive; }

uint64_t sessionBudget() {
    return opts.maxEntities >= 0 ? (uint64_t)opts.maxEntities : defaultBudget(opts.inputBytes);
}
bool commandEcho() { return !opts.quiet && sysShort("CMDECHO", 1) != 0; }

Ucs &currentUcs() { return ucs; }

bool startSession(const SessionOptions &options) {
    opts = options;
    transcriptText.clear();
    transcriptFull = false;
    lineFresh = false;
    typedEcho.clear();
    outputTail.clear();
    status = 0;
    ucs = Ucs();
    dialogsShown = 0;
    aborted = false;
    quitting = false;
    warningTexts.clear();
    warningKinds.clear();
    firstDiagnostic.clear();
    fileKind.clear();
    lastFileAnswer.clear();
    answersTaken = 0;
    startedAt = std::chrono::steady_clock::now();
    echoOnStderr = options.drawingOut == "-" || sameOpenFile(1, 2);
    echoIsTerminal = isatty(fileno(echoStream())) != 0;
    resetLink();
    resetCommands();
    resetDrawing();
    resetEntityState();
    resetSysVars();
    inputReset();
    undoReset();
    budgetStart(sessionBudget(), opts.maxEntities >= 0);
    // Without a file of the command line, the files the answers name are the input.
    budgetGrowWithNamedFiles(opts.inputBytes == 0 && opts.programInput.empty());
    setAppPath(options.appPath);

    keepReserve();
    Drawing &d = drawing();
    if (!options.drawingIn.empty()) {
        std::string error;
        bool loaded;
        try {
            loaded = loadDxf(d, options.drawingIn, error);
        } catch (const std::bad_alloc &) {
            loaded = false;
            error = "out of memory";
        }
        if (!loaded) {
            hostError("\nCannot open the drawing " + options.drawingIn + ": " + error + "\n");
            setExitStatus(1);
            return false;
        }
    }
    ensureDefaultTables(d);
    entitiesAtStart = entityCount();
    recordsAtStart = d.records.size();
    hatchesAtStart = d.hatches.size();
    lastCounts.clear();

    const std::string &named = !options.drawingIn.empty() ? options.drawingIn : options.drawingOut;
    if (!named.empty()) {
        std::string base = baseOf(named);
        size_t dot = base.rfind('.');
        setSysStringValue("DWGNAME", dot == std::string::npos ? base : base.substr(0, dot));
        setSysStringValue("DWGPREFIX", dirOf(named));
        setSysShortValue("DWGTITLED", 1);
    } else {
        setSysStringValue("DWGPREFIX", dirOf(""));
    }
    std::vector<std::string> folders = supportFolders();
    if (!folders.empty()) setSysStringValue("ACADPREFIX", folders.back());

    // A terminal shows no dialog boxes: an interactive session asks at the
    // command line, as the host does with dialogs off (--set CMDDIA=1
    // brings the dialogs back, answered with "> tile" lines).
    if (options.interactive) setSysShortValue("CMDDIA", 0);
    // A drawing kept for release 2000 is a host of that release (15.0),
    // with what that release can make (solid hatches), unless ACADVER is
    // set.
    if (options.dxfRelease >= 2000) {
        std::string error;
        setSysVarText("ACADVER", "15.0", error);
    }
    for (const auto &nv : options.setVars) {
        std::string error;
        if (!setSysVarText(nv.first, nv.second, error)) {
            hostError("\n" + error + "\n");
            setExitStatus(2);
            return false;
        }
    }
    if (options.generated && !options.quiet) progressStart(options.inputName, options.programInput);
    dxfOutputLimit = options.maxOutput >= 0 ? (uint64_t)options.maxOutput : kDefaultOutputLimit;
    inputAddLines(options.scriptLines);
    if (options.scriptStream) inputAddStream(options.scriptStream);
    inputUseKeyboard(options.interactive);
    setDrawingModified(false);
    registerBuiltinCommands();
    return true;
}

namespace {

// Ctrl-D at the keyboard with unsaved work asks as QUIT does; a second
// Ctrl-D (or Y) discards it.  True when the session goes on.
bool keyboardEndKeepsWork() {
    if (!inputFromKeyboard() || !drawingModified() || quitting) return false;
    inputKeyboardResume();
    InputItem answer;
    for (;;) {
        int st = readAnswer("\nReally want to discard all changes to drawing? <N> ", AnswerMode::Word, answer);
        if (st != RTNORM) return answer.kind != InputKind::End;   // Ctrl-D again: discard; Ctrl-C: go on
        std::string a = answer.text;
        if (a.empty() || a[0] == 'n' || a[0] == 'N') return true;
        if (a[0] == 'y' || a[0] == 'Y') {
            quitSession();
            return false;
        }
        hostOut("\nPlease answer Y or N.");
    }
}

} // namespace

int playInput() {
    for (;;) {
        if (aborted || quitting) break;
        commandPrompt();
        InputItem item;
        int st = readAnswer("", AnswerMode::Word, item);
        if (item.kind != InputKind::End) answersTaken++;
        if (st != RTNORM) {
            if (item.kind == InputKind::End && !aborted && keyboardEndKeepsWork()) continue;
            if (item.kind == InputKind::End || aborted) break;
            continue;   // Esc at the Command: prompt
        }
        if (item.kind != InputKind::Text) continue;   // Enter at Command: does nothing here
        runCommandWord(item.text);
    }
    return status;
}

void addInput(const std::vector<std::string> &lines) { inputAddLines(lines); }

bool runCommandWord(const std::string &word) {
    // Running out of memory anywhere in a command ends the session as an
    // error, never as an abort.
    try {
        return runCommandWordNow(word);
    } catch (const std::bad_alloc &) {
        outOfMemory();
    } catch (const std::length_error &) {
        outOfMemory();
    }
    return true;
}

bool runCommandWordNow(const std::string &word) {
    std::string w = word;
    if (!w.empty() && w[0] == '\'') w.erase(0, 1);   // transparent prefix
    if (hasRegisteredCommand(w)) {
        takeInterrupt();   // a Ctrl+C pressed before the command is not a break of it
        // Each conversion a person runs has its own budget; the input of a
        // batch session (the command line, a script) shares the one it
        // started with, so that no script multiplies it by repeating a
        // conversion.
        if (opts.interactive) budgetStart(sessionBudget(), opts.maxEntities >= 0);
        undoBeginStep(w, true);
        undoFunctionRunning(true);
        bool untitled = sysShort("DWGTITLED", 0) == 0 && opts.drawingOut.empty() && opts.drawingIn.empty();
        size_t before = drawing().records.size();
        runRegisteredCommand(w);
        undoFunctionRunning(false);
        // A conversion into an untitled drawing names it after its file,
        // so that SAVE and END offer plot.dxf rather than UNNAMED.dxf.
        if (untitled && drawing().records.size() > before && !lastFileAnswer.empty()) {
            std::string base = baseOf(lastFileAnswer);
            size_t dot = base.rfind('.');
            if (dot != std::string::npos && dot > 0) base.erase(dot);
            if (!base.empty()) setSysStringValue("DWGNAME", base);
        }
        cancelPendingCommand(false);
        // Answers the command line prepared for a conversion that stopped
        // early (a file of no known kind asks no insertion point) are not
        // typed at the Command: prompt.
        if (opts.generated && inputLineNumber() <= opts.generatedLines) inputDropThroughLine(opts.generatedLines);
        return true;
    }
    if (CommandFn fn = findCommand(w)) {
        std::string u = w;
        for (char &c : u) c = (char)std::toupper((unsigned char)c);
        while (!u.empty() && (u[0] == '.' || u[0] == '_')) u.erase(0, 1);
        if (u != "U" && u != "UNDO") undoBeginStep(w, true);
        runCommandFromInput(fn, w);
        return true;
    }
    hostError("\nUnknown command \"" + w + "\".  Type ? for list of commands.\n");
    // A person at the keyboard sees it and types again: the session's
    // status is what the work came to.  A script's unknown word is a
    // fault in the script.
    if (!opts.interactive) setExitStatus(1);
    return false;
}

bool writeAllowed(const std::string &path, std::string &why) {
    if (opts.writeFolder.empty()) return true;
    char folder[PATH_MAX], dir[PATH_MAX];
    std::string d = dirOf(path), base = baseOf(path);
    struct stat st;
    if (!realpath(opts.writeFolder.c_str(), folder) || !realpath(d.c_str(), dir) || base.empty() ||
        base == "." || base == ".." || (lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))) {
        why = "the session may write files only in " + opts.writeFolder;
        return false;
    }
    std::string f = folder, in = dir;
    if (in != f && in.compare(0, f.size() + 1, f + "/") != 0) {
        why = "the session may write files only in " + opts.writeFolder;
        return false;
    }
    return true;
}

bool saveSessionDrawing(const std::string &path, int release, std::string &error) {
    if (!writeAllowed(path, error)) return false;
    // A drawing opened from a newer file is saved in its own release, so
    // that nothing it holds is dropped, unless --dxf asks for another.
    if (release == 0) release = ownRelease(drawing());
    HeaderValues h;
    h.clayer = sysString("CLAYER", "0");
    int c = parseColorText(sysString("CECOLOR", "BYLAYER"));
    h.cecolor = c < 0 ? 256 : c;
    h.celtype = sysString("CELTYPE", "BYLAYER");
    h.elevation = sysReal("ELEVATION", 0);
    h.textstyle = sysString("TEXTSTYLE", "STANDARD");
    h.textsize = sysReal("TEXTSIZE", 0.2);
    SysValue vc;
    if (getSysValue("VIEWCTR", vc)) {
        h.viewctr[0] = vc.pt[0];
        h.viewctr[1] = vc.pt[1];
    }
    h.viewsize = sysReal("VIEWSIZE", 9);
    if (opts.units == "in") h.insunits = 1;
    if (opts.units == "mm") h.insunits = 4;
    // Unless told, a drawing says its unit all the same, so that readers
    // open it at its size: a plotted inch is one drawing unit (a
    // millimetre at scale 25.4); a loaded drawing keeps the unit it had.
    bool loadedUnits = false;
    for (const auto &v : drawing().headerVars) loadedUnits = loadedUnits || v.first == "$INSUNITS";
    if (h.insunits < 0 && !loadedUnits) {
        if (opts.plotScale == 1) h.insunits = 1;
        else if (opts.plotScale == 25.4) h.insunits = 4;
    }
    if (path == "-") {
        std::fflush(stdout);
        // A reader that goes away (meravi plot.plt -o - | head) ends the
        // save quietly, as it ends any filter.
        std::signal(SIGPIPE, SIG_DFL);
    }
    return saveDxf(drawing(), path, release, h, error);
}

int finishSession() {
    try {
        return finishSessionNow();
    } catch (const std::bad_alloc &) {
        outOfMemory();
    } catch (const std::length_error &) {
        outOfMemory();
    }
    return status;
}

int finishSessionNow() {
    endProgressLine();
    cancelPendingCommand(false);
    // A generated conversion that made no entity converted nothing: it
    // writes no file.  Other sessions save unless they failed before they
    // changed anything.
    size_t count = entityCount();
    size_t made = count > entitiesAtStart ? count - entitiesAtStart : 0;
    bool save = !opts.drawingOut.empty() && !aborted && !quitting &&
                (opts.generated ? made > 0 : (status == 0 || drawingModified()));
    // Nothing piped in (a forgotten file name in a loop: meravi -o x.dxf
    // < /dev/null) is no session that saves an empty drawing.
    if (opts.pipedScript && answersTaken == 0 && !aborted) {
        writeDiagnostic("no input: name a file to convert, or pipe a host script in");
        setExitStatus(1);
        save = false;
        quitting = true;
    }
    if (!opts.drawingOut.empty() && !save && !aborted && !quitting) {
        // A conversion of the command line names its file (several run at
        // once), and an empty one says so: the program has nothing to tell.
        std::string from, why;
        if (opts.generated && !opts.inputName.empty()) {
            from = " from " + visibleText(opts.inputName == "-" ? std::string("standard input") : opts.inputName);
            struct stat st;
            const std::string &opened = opts.programInput.empty() ? opts.inputName : opts.programInput;
            if (::stat(opened.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0)
                why = opts.inputName == "-" ? "no input" : "it is empty";
        }
        std::string said = "Nothing was converted" + (why.empty() ? "" : " (" + why + ")") + "; " +
                           visibleText(outputLabel()) + " was not written.";
        // The reason a file was refused has been said already; standard
        // error names the file itself.
        hostOut("\nNothing was converted" + from + (why.empty() ? "" : " (" + why + ")") + "; " +
                visibleText(outputLabel()) + " was not written.\n");
        if (firstDiagnostic.empty() && !errorsEchoed()) writeDiagnostic(said);
        setExitStatus(1);
    }
    bool saved = false;
    if (save) {
        std::string error;
        progressSaving(opts.drawingOut);
        bool written = saveSessionDrawing(opts.drawingOut, opts.dxfRelease, error);
        progressStop();
        if (!written) {
            hostError("\nCannot save " + opts.drawingOut + ": " + error + "\n");
            setExitStatus(1);
        } else {
            saved = true;
            setDrawingModified(false);
            if (opts.generated) reportConversion(made);
            else if (made == 0 && entitiesAtStart == 0 && !opts.interactive)
                writeDiagnostic("warning: the session drew nothing; " + visibleText(outputLabel()) +
                                " is an empty drawing");
        }
    } else if (drawingModified() && opts.drawingOut.empty() && !quitting && !aborted && !opts.generated &&
               opts.previewOut.empty()) {
        // Work that ends unsaved was lost: a person is told so, and a
        // script or piped session fails.
        hostError("\nThe drawing was not saved; its changes are lost.\n");
        if (!opts.interactive) setExitStatus(1);
    }
    progressStop();
    // The picture shows what was saved, or the drawing of a session that
    // saves nothing (a drawing opened only to be drawn).
    if (!opts.previewOut.empty() && !aborted && (saved || opts.drawingOut.empty())) {
        std::string error;
        PreviewOptions look;
        if (opts.previewBackground == "white") look.background = PreviewBackground::Light;
        if (!writeAllowed(opts.previewOut, error) || !writePreview(drawing(), opts.previewOut, look, error)) {
            hostError("\nCannot write the preview " + opts.previewOut + ": " + error + "\n");
            setExitStatus(1);
        }
    }
    if (!lineFresh) hostOut("\n");
    std::fflush(echoStream());
    reportCountedWarnings();
    if (resultFd() >= 0) {
        FileRecord r;
        r.input = opts.inputName;
        r.output = opts.drawingOut;
        r.exitStatus = status;
        r.status = status == 0 && saved ? "converted" : "failed";
        r.kind = fileKind;
        r.counts = lastCounts;
        for (const auto &kv : warningTexts) r.warnings.push_back({kv.first, kv.second.total()});
        r.message = firstDiagnostic;
        std::string subject = "meravi: " + visibleText(diagnosticSubject()) + ": ";
        if (r.message.compare(0, subject.size(), subject) == 0) r.message.erase(0, subject.size());
        while (!r.message.empty() && r.message.back() == '\n') r.message.pop_back();
        writeResult(r);
    }
    return status;
}

const SessionOptions &sessionOptions() { return opts; }

} // namespace platform
