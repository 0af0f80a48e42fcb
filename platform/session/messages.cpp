/*
 * messages.cpp - the host's messages and prompts: ads_printf, ads_prompt,
 * ads_alert, the typed-answer prompts ads_getstring, ads_getreal,
 * ads_getpoint, ads_getinput, and the user break of ads_usrbrk.
 *
 * A prompt is shown on the command line; in a batch session the answer
 * taken from the script is echoed after it, so standard output reads as
 * the screen of a person at the keyboard.  At the keyboard the terminal
 * shows what the person types.
 */
#include "platform/session/messages.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/ads.h"
#include "host/constants.h"
#include "platform/drawing/budget.h"
#include "platform/session/progress.h"
#include "platform/session/request_loop.h"
#include "platform/session/script.h"
#include "platform/session/session.h"
#include "platform/drawing/sysvars.h"

namespace platform {

namespace {

std::string lastKeyword;
std::string lastTileKey, lastTileValue;   // the last tile the input set

// The command-line option that sets a settings dialog's tile, as the
// session was told ("" when none did).
std::string optionOfTile(const std::string &key) {
    for (const auto &kv : sessionOptions().tileOptions)
        if (kv.first == key) return kv.second;
    return std::string();
}
int breakCountdown = 0;   // polls left before the armed break fires; 0: none armed

bool readNumber(const std::string &text, double &out) {
    if (ads_distof(text.c_str(), -1, &out) == RTNORM && std::isfinite(out)) return true;
    const char *s = text.c_str();
    char *end = nullptr;
    double v = std::strtod(s, &end);
    if (end == s || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

void echoText(const std::string &answer) {
    if (!inputFromKeyboard()) {
        hostOut(answer + "\n");
        noteAnswerEchoed();
    }
}

} // namespace

std::string numberText(double v) {
    char buf[64];
    for (int prec = 6; prec <= 17; prec++) {
        std::snprintf(buf, sizeof buf, "%.*g", prec, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

static bool isControl(unsigned char c) { return (c < 32 && c != '\n' && c != '\r' && c != '\t') || c == 127; }

// The length of the well-formed UTF-8 character at p (n bytes left) that
// is not a C1 control (U+0080 to U+009F, which some terminals obey), or 0.
static size_t printableUtf8(const unsigned char *p, size_t n) {
    unsigned char c = p[0];
    size_t len = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    if (len == 0 || len > n || c > 0xF4) return 0;
    uint32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < len; k++) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    if (cp >= 0x80 && cp <= 0x9F) return 0;
    return len;
}

bool hasControlCharacters(const char *p, size_t n) {
    const unsigned char *u = (const unsigned char *)p;
    for (size_t i = 0; i < n; i++) {
        if (isControl(u[i])) return true;
        if (u[i] >= 0x80) {
            size_t len = printableUtf8(u + i, n - i);
            if (len == 0) return true;
            i += len - 1;
        }
    }
    return false;
}

std::string visibleText(const std::string &text) {
    std::string shown;
    shown.reserve(text.size() + 8);
    const unsigned char *u = (const unsigned char *)text.data();
    const size_t n = text.size();
    for (size_t i = 0; i < n; i++) {
        unsigned char c = u[i];
        if (isControl(c)) {
            shown += '^';
            shown += (char)(c == 127 ? '?' : c + 64);
        } else if (c >= 0x80) {
            size_t len = printableUtf8(u + i, n - i);
            if (len == 0) {
                // A byte that is no character of the terminal's: in hex.
                static const char digits[] = "0123456789ABCDEF";
                shown += "\\x";
                shown += digits[c >> 4];
                shown += digits[c & 15];
            } else {
                shown.append(text, i, len);
                i += len - 1;
            }
        } else {
            shown += (char)c;
        }
    }
    return shown;
}

void noteKeyboardLine(const std::string &line) {
    markLineFresh();
    setTypedEcho(line);
}
void noteAnswerEchoed() { markLineFresh(); }

std::string diagnosticLine(const std::string &text) {
    // The pieces of the text, each line without the host's framing ("** "
    // of an alert, a "meravi: " of its own), joined into one line.
    std::string body;
    size_t at = 0;
    while (at <= text.size()) {
        size_t end = text.find_first_of("\r\n", at);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(at, end - at);
        at = end + 1;
        while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.erase(0, 1);
        while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.pop_back();
        if (piece.compare(0, 3, "** ") == 0) piece.erase(0, 3);
        if (piece.size() >= 3 && piece.compare(piece.size() - 3, 3, " **") == 0) piece.resize(piece.size() - 3);
        if (piece == "**") piece.clear();
        if (piece.compare(0, 8, "meravi: ") == 0) piece.erase(0, 8);
        if (piece.empty()) continue;
        if (!body.empty()) {
            // A sentence cut across lines goes on; a new one is set apart.
            char last = body.back();
            bool goesOn = (std::isalnum((unsigned char)last) || last == ',' || last == '(') &&
                          std::islower((unsigned char)piece.front());
            body += goesOn ? " " : "; ";
        }
        body += piece;
    }
    std::string subject = diagnosticSubject();
    std::string line = "meravi: ";
    if (!subject.empty() && body.compare(0, subject.size() + 2, subject + ": ") != 0) line += visibleText(subject) + ": ";
    return line + visibleText(body) + "\n";
}

void writeDiagnostic(const std::string &text) {
    std::string line = diagnosticLine(text);
    if (line == "meravi: \n" || line == "meravi: " + visibleText(diagnosticSubject()) + ": \n") return;
    endProgressLine();
    std::fflush(stdout);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    if (text.compare(0, 9, "warning: ") != 0) noteDiagnostic(line);
}

void hostError(const std::string &text) {
    hostOut(text);
    if (errorsEchoed()) return;
    writeDiagnostic(text);
}

void setLastKeyword(const std::string &word) { lastKeyword = word; }

void noteTileAnswer(const std::string &key, const std::string &value) {
    lastTileKey = key;
    lastTileValue = value;
}

void resetBreak() { breakCountdown = 0; }
void armBreak(int polls) { breakCountdown = polls < 1 ? 1 : polls; }

bool parsePointText(const std::string &textIn, const double *base, double out[3]) {
    std::string text = textIn;
    bool relative = false;
    if (!text.empty() && text[0] == '@') {
        relative = true;
        text.erase(0, 1);
    }
    double origin[3] = {0, 0, 0};
    if (relative && base)
        for (int k = 0; k < 3; k++) origin[k] = base[k];
    size_t lt = text.find('<');
    if (lt != std::string::npos) {
        double dist, angleDeg;
        if (!readNumber(text.substr(0, lt), dist)) return false;
        char *end = nullptr;
        std::string a = text.substr(lt + 1);
        angleDeg = std::strtod(a.c_str(), &end);
        if (a.empty() || *end != '\0' || !std::isfinite(angleDeg)) return false;
        double r = angleDeg * PI / 180.0;
        out[0] = origin[0] + dist * std::cos(r);
        out[1] = origin[1] + dist * std::sin(r);
        out[2] = origin[2];
        return true;
    }
    double p[3] = {0, 0, 0};
    int n = 0;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        std::string piece = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (n >= 3 || !readNumber(piece, p[n])) return false;
        n++;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (n < 2) return false;
    if (n == 2) p[2] = relative ? 0 : sysReal("ELEVATION", 0);
    for (int k = 0; k < 3; k++) out[k] = origin[k] + p[k];
    return true;
}

int readAnswer(const std::string &prompt, AnswerMode mode, InputItem &out) {
    hostOut(prompt);
    for (;;) {
        InputItem item = mode == AnswerMode::Line ? takeInputLine() : takeInput();
        switch (item.kind) {
        case InputKind::Text:
        case InputKind::Enter:
            if (item.kind == InputKind::Text) noteFileAnswer(item.text);
            echoText(item.text);
            out = item;
            return RTNORM;
        case InputKind::Pick:
            if (mode == AnswerMode::Point) {
                echoText(numberText(item.pt[0]) + "," + numberText(item.pt[1]) +
                         (item.pt[2] != 0 ? "," + numberText(item.pt[2]) : std::string()));
                out = item;
                return RTNORM;
            }
            hostError("\nScript line " + std::to_string(item.line) + ": a pick where the prompt \"" + prompt +
                      "\" waits for text; ignored\n");
            hostOut(prompt);
            break;
        case InputKind::Key:
            if (item.key == 13 || item.key == 32) {
                echoText("");
                out = item;
                out.kind = InputKind::Enter;
                out.text.clear();
                return RTNORM;
            }
            if (item.key == ESC) {
                echoText("*Cancel*");
                out = item;
                return RTCAN;
            }
            hostError("\nScript line " + std::to_string(item.line) + ": a single key where the prompt \"" + prompt +
                      "\" waits for an answer; ignored\n");
            hostOut(prompt);
            break;
        case InputKind::Cancel:
            echoText("*Cancel*");
            out = item;
            return RTCAN;
        case InputKind::End:
            if (!inputFromKeyboard()) {
                hostOut("\n");
                noteAnswerEchoed();
            }
            out = item;
            return RTCAN;
        case InputKind::Break:
            armBreak(item.count);
            break;
        case InputKind::Move:
            break;   // pointer moves mean nothing at a typed prompt
        default:
            hostError("\nScript line " + std::to_string(item.line) + ": a dialog action (" +
                      (item.kind == InputKind::Tile ? "> tile " : "> press ") + item.text +
                      ") where no dialog is open; ignored\n");
            setExitStatus(1);
            hostOut(prompt);
            break;
        }
    }
}

} // namespace platform

using namespace platform;

// ---- messages -----------------------------------------------------------

namespace {

// A program's warning is told by the words its format begins with (never
// by the text a file's bytes filled in).
bool isWarningFormat(const char *format) {
    while (*format == '\n' || *format == '\r') format++;
    static const char *const kWarnings[] = {"Unsupported", "Warning", "WARNING", "Buffer overflow",
                                            "ParseStr - buffer full"};
    for (const char *w : kWarnings)
        if (std::strncmp(format, w, std::strlen(w)) == 0) return true;
    return false;
}

} // namespace

int ads_printf(const char *format, ...) {
    if (!format) return RTERROR;
    char small[512];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(small, sizeof small, format, ap);
    va_end(ap);
    if (n < 0) return RTERROR;
    std::string text;
    if ((size_t)n < sizeof small) {
        text.assign(small, (size_t)n);
    } else {
        text.resize((size_t)n + 1);
        va_start(ap, format);
        std::vsnprintf(&text[0], text.size(), format, ap);
        va_end(ap);
        text.resize((size_t)n);
    }
    // An error line reported by a command fails the session, and is
    // explained on standard error as well.
    size_t at = text.find("ERROR: ");
    if (at != std::string::npos && (at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r')) {
        hostOut(text.substr(0, at));
        hostError(text.substr(at));
        setExitStatus(1);
        return RTNORM;
    }
    // What the program says the file is, by its own words.
    if (std::strcmp(format, "plain ASCII text...") == 0) noteFileKind("text");
    else if (std::strcmp(format, "PCL printer file...") == 0) noteFileKind("pcl");
    else if (std::strncmp(format, "\nFinding plot limits", 20) == 0) noteFileKind("hpgl");
    if (isWarningFormat(format)) {
        hostWarning(format, text);
        return RTNORM;
    }
    hostOut(text);
    return RTNORM;
}

int ads_prompt(const char *text) {
    if (!text) return RTERROR;
    hostOut(text);
    return RTNORM;
}

int ads_alert(const char *text) {
    std::string t = text ? text : "";
    if (!batchSession()) {
        // A person reads the box on the command line and acknowledges it.
        hostError("\n** " + t + " **\n");
        noteAnswerEchoed();
        return RTNORM;
    }
    if (generatedSession() && !dialogShown()) noteFileKind("refused");
    // Nobody can acknowledge the alert of a batch session: say it, fail.
    // A dialog's alert about a value the command line gave names the option.
    if (generatedSession() && dialogShown()) {
        // A setting given on the meravi command line was refused by its
        // dialog: that is a usage error, and nothing is converted.
        std::string option = optionOfTile(lastTileKey);
        hostOut("\n** " + t + " **\n");
        abortSession(2, (option.empty() ? std::string() : option + " " + lastTileValue + ": ") + t);
        noteAnswerEchoed();
        return RTNORM;
    }
    hostError("\n** " + t + " **\n");
    noteAnswerEchoed();
    setExitStatus(1);
    return RTNORM;
}

// ---- typed input --------------------------------------------------------

int ads_getstring(int cronly, const char *prompt, char *result) {
    if (!result) return RTERROR;
    InputItem item;
    int st = readAnswer(prompt ? prompt : "", cronly ? AnswerMode::Line : AnswerMode::Word, item);
    if (st != RTNORM) {
        result[0] = '\0';
        return st;
    }
    // The host's string prompt holds 132 characters and the terminator.
    std::string text = item.text.substr(0, 132);
    std::memcpy(result, text.c_str(), text.size() + 1);
    return RTNORM;
}

int ads_getreal(const char *prompt, ads_real *result) {
    if (!result) return RTERROR;
    std::string p = prompt ? prompt : "";
    for (;;) {
        InputItem item;
        int st = readAnswer(p, AnswerMode::Word, item);
        if (st != RTNORM) return st;
        if (item.kind == InputKind::Enter) return RTNONE;
        double v;
        if (readNumber(item.text, v)) {
            *result = v;
            return RTNORM;
        }
        hostOut("\nRequires numeric value.");
    }
}

int ads_getpoint(const ads_point base, const char *prompt, ads_point result) {
    if (!result) return RTERROR;
    std::string p = prompt ? prompt : "";
    for (;;) {
        InputItem item;
        int st = readAnswer(p, AnswerMode::Point, item);
        if (st != RTNORM) return st;
        if (item.kind == InputKind::Enter) return RTNONE;
        if (item.kind == InputKind::Pick) {
            for (int k = 0; k < 3; k++) result[k] = item.pt[k];
            return RTNORM;
        }
        double pt[3];
        if (parsePointText(item.text, base, pt)) {
            for (int k = 0; k < 3; k++) result[k] = pt[k];
            return RTNORM;
        }
        hostOut("\nInvalid point.");
    }
}

int ads_getinput(char *result) {
    if (!result) return RTERROR;
    std::string text = lastKeyword.substr(0, 132);
    std::memcpy(result, text.c_str(), text.size() + 1);
    return RTNORM;
}

int ads_usrbrk(void) {
    progressPoll();
    if (takeInterrupt()) return 1;
    if (budgetSpent()) return 1;   // the host stopped the conversion
    if (breakCountdown == 0) {
        // A "> break N" that stands next in the input arms the break now;
        // a person's keyboard is never waited for.
        const InputItem *next = peekBufferedInput();
        if (next && next->kind == InputKind::Break) {
            InputItem item = takeInput();
            armBreak(item.count);
        }
    }
    if (breakCountdown > 0 && --breakCountdown == 0) return 1;
    return 0;
}
