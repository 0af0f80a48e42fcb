/*
 * command_line.cpp - the meravi command line (see command_line.h).
 *
 * Settings options are never set by reaching into the program: they
 * become the answers a person would give in the settings dialogs, so the
 * dialogs check them as they check a person's typing (an out-of-range
 * value raises the dialog's alert, which ends a generated session with
 * status 2).  With dialogs off there is no way to give them, and saying
 * so is a usage error.
 */
#include "platform/session/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "host/ads.h"
#include "platform/session/plot_input.h"
#include "platform/session/request_loop.h"
#include "platform/session/script.h"

namespace platform {

namespace {

// Turns the command line into a CommandLine and, for a single conversion or a session without a
// file, into ready SessionOptions. parseCommandLine puts the words of MERAVI_OPTIONS before the
// given ones, and readWords looks each option up in kOptions and calls its apply function. Lists
// and folders are then expanded, and checks between options follow, since they depend on the
// number of files. A batch stops there, and prepareConversion runs later for each file; otherwise
// it runs at once. conversionInput writes the answers that the session will play, and usageText
// and manPage are built from the same option table.
std::string quoted(const std::string &s) { return "\"" + s + "\""; }

// The whole text must be a number: "1e3" gives 1000, while "12mm" is refused because strtod stops
// at the m. strtod would skip a leading blank and accept "inf" and "nan", so these are refused
// separately.
bool isNumber(const std::string &s, double &v) {
    if (s.empty()) return false;
    char *end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return *end == '\0' && std::isfinite(v) && !std::isspace((unsigned char)s[0]);
}

// Decimal whole numbers with an optional sign. "1.5" is refused because strtol stops at the point,
// and a leading blank is refused as in isNumber.
bool isInteger(const std::string &s, long &v) {
    if (s.empty()) return false;
    char *end = nullptr;
    v = std::strtol(s.c_str(), &end, 10);
    return *end == '\0' && !std::isspace((unsigned char)s[0]);
}

// The cast matters where char is signed: bytes of UTF-8 names would otherwise be negative, and so
// below 32.
bool hasControl(const std::string &s) {
    for (char c : s)
        if ((unsigned char)c < 32 || c == 127) return true;
    return false;
}

// Splits at the commas and needs 2 or 3 numbers. "1,2" and "1,2,3" pass; "1,,2" fails because its
// empty middle piece is no number, and "1,2,3,4" fails on the count.
bool pointText(const std::string &s) {
    int n = 0;
    size_t start = 0;
    for (;;) {
        size_t comma = s.find(',', start);
        double v;
        if (!isNumber(s.substr(start, comma == std::string::npos ? std::string::npos : comma - start), v)) return false;
        n++;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return n == 2 || n == 3;
}

// The release ACADVER names, read as the program reads it: the digits
// from the first "1" on.
int releaseOf(const std::string &acadver) {
    // Two characters are read from the first "1": "R11c" gives 11. Without a "1" the result is 0,
    // which readWords takes as a release without dialogs.
    size_t one = acadver.find('1');
    if (one == std::string::npos) return 0;
    return std::atoi(acadver.substr(one, 2).c_str());
}

// Compares device and inode, so links and different spellings of one path are recognised. When
// either file does not exist the answer is false, so an output still to be made matches nothing.
bool sameFile(const std::string &a, const std::string &b) {
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Replaces the extension, if the last name has one: plots/a.plt gives plots/a.dxf. A dot in a
// folder name is no extension, so v1.2/plot gives v1.2/plot.dxf. Nor is a dot straight after the
// slash: plots/.cfg gives plots/.cfg.dxf.
std::string defaultOutput(const std::string &file) {
    size_t slash = file.rfind('/');
    size_t dot = file.rfind('.');
    std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)
                           ? file.substr(0, dot) : file;
    return stem + ".dxf";
}

} // namespace

// Makes a name printable on one line. A byte of 27 becomes \x1B, from its high and low four bits.
// Backslashes are doubled so that a name holding the characters \n cannot be mistaken for one
// holding a line end. Bytes above 127 pass unchanged.
std::string escapedName(const std::string &s) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : s) {
        unsigned char c = (unsigned char)ch;
        if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c < 32 || c == 127) out += std::string("\\x") + digits[c >> 4] + digits[c & 15];
        else if (c == '\\') out += "\\\\";
        else out += ch;
    }
    return out;
}

// Writes the answers in the order the program asks for them, so the order of the lines is part of
// their meaning. With dialogs on, slop 0.1 becomes "> press hpgl_settings", "> tile slop 0.1" and
// "> press accept", between the main dialog's own tiles and its accept. Without dialogs the
// settings are not used at all; checkCombinations has refused them before.
std::vector<std::string> conversionInput(const ConversionRequest &r) {
    std::vector<std::string> lines;
    lines.push_back("MERAVI");
    if (r.dialogs) {
        lines.push_back("> tile filename " + quoted(r.plotFile));
        // An empty scale leaves the dialog's own value standing. The prompt branch below cannot
        // leave it out, as each prompt needs an answer, and gives 1.
        if (!r.scale.empty()) lines.push_back("> tile scale " + r.scale);
        std::vector<std::string> hpgl, pcl;
        for (const auto &kv : r.settings) {
            std::string line = "> tile " + kv.first + " " + kv.second;
            // Keys named here belong to the HPGL dialog and the rest go to the PCL dialog. A new
            // HPGL setting must be added to this list, or its tile line would be played in the
            // wrong dialog.
            if (kv.first == "slop" || kv.first == "jiggle" || kv.first == "user_units" || kv.first == "solid_fills" ||
                kv.first == "join_lines" || kv.first == "hpgl_linetype_names")
                hpgl.push_back(line);
            else pcl.push_back(line);
        }
        // A settings dialog is opened only when there is something to set in it, and its own
        // accept closes it before the next one is opened.
        if (!hpgl.empty()) {
            lines.push_back("> press hpgl_settings");
            lines.insert(lines.end(), hpgl.begin(), hpgl.end());
            lines.push_back("> press accept");
        }
        if (!pcl.empty()) {
            lines.push_back("> press pcl_settings");
            lines.insert(lines.end(), pcl.begin(), pcl.end());
            lines.push_back("> press accept");
        }
        // This accept is for the main dialog. It must follow the settings dialogs, which are
        // opened from it.
        lines.push_back("> press accept");
    } else {
        // The name whole, as one answer: no blank or quote in it may cut it
        // into further answers.
        lines.push_back("> answer " + r.plotFile);
        lines.push_back(r.scale.empty() ? "1" : r.scale);
    }
    // The insertion point is asked for last in both ways of running, after the dialog or the
    // prompts.
    lines.push_back(r.insertionPoint.empty() ? "0,0" : r.insertionPoint);
    return lines;
}


// ---- the options ------------------------------------------------------------

namespace {

// What reading the words keeps besides the CommandLine itself.
struct ParseState {
    CommandLine &cl;
    // Both follow --set while the words are read, because whether the host has dialogs is decided
    // only after the last word. The starting values stand for a host with dialogs on.
    std::string acadver = "12";
    int cmddia = 1;
};

using Apply = bool (*)(ParseState &st, const std::string &name, const std::string &value, std::string &error);

// One option: its names, the value it takes (nullptr: a flag), what it
// does and its default, as --help lists them, and how it is applied.
struct OptionSpec {
    // Headings are printed when this text changes from one row to the next, so rows of one group
    // must stand together in kOptions.
    const char *group;        // the --help heading it stands under
    const char *shortName;    // "-o", or nullptr
    const char *longName;     // "--output"
    const char *valueName;    // "OUT.dxf", or nullptr for a flag
    const char *meaning;
    const char *dflt;         // the default, or nullptr when there is none to say
    Apply apply;
};

// The two lists grow together: entry k of settingOptions is the option the user typed for entry k
// of settings. prepareConversion pairs them by index, so neither may be added to alone. One option
// may add several entries, as --pages does.
bool setting(ParseState &st, const std::string &name, const std::string &key, const std::string &value) {
    st.cl.request.settings.push_back({key, value});
    st.cl.settingOptions.push_back(name);
    return true;
}

// The return form used here and in the functions below sets the message and then yields false
// through the comma operator. readWords turns false into status 2.
bool applyOutput(ParseState &st, const std::string &name, const std::string &v, std::string &error) {
    if (v.empty()) return (error = name + " needs a file name"), false;
    if (hasControl(v)) return (error = "the output name holds control characters"), false;
    st.cl.output = v;
    return true;
}

// The folder itself must exist already. Folders below it are made later, by checkOutputFolder,
// when a file's own path needs them.
bool applyOutputDir(ParseState &st, const std::string &name, const std::string &v, std::string &error) {
    struct stat sb;
    if (v.empty()) return (error = name + " needs a folder"), false;
    if (stat(v.c_str(), &sb) != 0)
        return (error = name + ": " + v + " does not exist (make it first: mkdir -p DIR)"), false;
    if (!S_ISDIR(sb.st_mode)) return (error = name + ": " + v + " is not a folder"), false;
    st.cl.outputDir = v;
    return true;
}

// The upper bound is checked on the long, so the cast to int cannot lose anything.
bool applyJobs(ParseState &st, const std::string &name, const std::string &v, std::string &error) {
    long n;
    if (!isInteger(v, n) || n < 1 || n > 256) return (error = name + " needs a number of files from 1 to 256"), false;
    st.cl.jobs = (int)n;
    return true;
}

// The number is only checked here; the text is kept as typed and becomes the answer in the dialog
// or at the prompt.
bool applyScale(ParseState &st, const std::string &, const std::string &v, std::string &error) {
    double s;
    if (!isNumber(v, s)) return (error = "--scale needs a number"), false;
    if (!(s > 0)) return (error = "--scale must be greater than 0"), false;
    // Past these a plot's coordinates leave what a drawing holds exactly
    // (or overflow): the option is at fault, not the file.
    if (s < 1e-12 || s > 1e12) return (error = "--scale must lie between 1e-12 and 1e12 drawing units per inch"), false;
    st.cl.request.scale = v;
    return true;
}

// Does not touch the scale. checkCombinations derives it once all options are read, so an explicit
// --scale wins whichever comes first.
bool applyUnits(ParseState &st, const std::string &, const std::string &v, std::string &error) {
    if (v != "in" && v != "mm") return (error = "--units takes in or mm"), false;
    st.cl.options.units = v;
    return true;
}

// The point is kept as text and played as the answer to the insertion prompt; without the option
// conversionInput answers 0,0.
bool applyAt(ParseState &st, const std::string &, const std::string &v, std::string &error) {
    if (!pointText(v)) return (error = "--at needs a point X,Y or X,Y,Z"), false;
    st.cl.request.insertionPoint = v;
    return true;
}

bool applyDrawing(ParseState &st, const std::string &, const std::string &v, std::string &error) {
    if (v.empty()) return (error = "--drawing needs a DXF file"), false;
    st.cl.options.drawingIn = v;
    return true;
}

bool applyDxf(ParseState &st, const std::string &, const std::string &v, std::string &error) {
    if (v != "12" && v != "2000") return (error = "--dxf takes 12 or 2000"), false;
    st.cl.options.dxfRelease = std::atoi(v.c_str());
    return true;
}

// The kind of picture is taken from the extension, in either case: Pic.PNG passes. A dot followed
// by a later slash belongs to a folder, so out.d/pic has no extension and is refused.
bool applyPreview(ParseState &st, const std::string &, const std::string &v, std::string &error) {
    if (v.empty()) return (error = "--preview needs a file name"), false;
    size_t dot = v.rfind('.');
    std::string ext = dot == std::string::npos || v.find('/', dot) != std::string::npos ? "" : v.substr(dot + 1);
    for (char &c : ext) c = (char)std::tolower((unsigned char)c);
    if (ext != "png" && ext != "svg" && ext != "pdf")
        return (error = "--preview needs a name ending in .png, .svg or .pdf, not " + v), false;
    st.cl.options.previewOut = v;
    return true;
}

bool applyMaxEntities(ParseState &st, const std::string &, const std::string &v, std::string &error) {
    long n;
    if (!isInteger(v, n) || n < 0)
        return (error = "--max-entities needs a whole number of entities (0 for no limit)"), false;
    st.cl.options.maxEntities = n;
    return true;
}

// Splits at the first "=", so the value may hold further ones and may be empty. Names are put in
// upper case, which lets later code compare them directly: cmddia=0 is kept as CMDDIA with 0.
bool applySet(ParseState &st, const std::string &, const std::string &v, std::string &error) {
    size_t eq = v.find('=');
    if (eq == std::string::npos || eq == 0) return (error = "--set needs NAME=VALUE, not " + v), false;
    std::string name = v.substr(0, eq), val = v.substr(eq + 1);
    for (char &c : name) c = (char)std::toupper((unsigned char)c);
    // ACADVER and CMDDIA are also noted in the parse state, since they decide whether settings can
    // be given through dialogs. When a name is repeated the last value counts here.
    if (name == "ACADVER") st.acadver = val;
    if (name == "CMDDIA") st.cmddia = std::atoi(val.c_str());
    st.cl.options.setVars.push_back({name, val});
    return true;
}

bool applyScript(ParseState &st, const std::string &, const std::string &v, std::string &error) {
    if (v.empty()) return (error = "--script needs a file"), false;
    st.cl.scriptFile = v;
    return true;
}

bool applyTranscript(ParseState &st, const std::string &, const std::string &, std::string &) {
    st.cl.transcript = true;
    return true;
}

bool applyRecursive(ParseState &st, const std::string &, const std::string &, std::string &) {
    st.cl.recursive = true;
    return true;
}

// Only the list's name is kept. The list is read after all the words, so -0 may stand before or
// after the list it applies to.
bool applyFilesFrom(ParseState &st, const std::string &name, const std::string &v, std::string &error) {
    if (v.empty()) return (error = name + " needs a list file (- for standard input)"), false;
    st.cl.filesFrom.push_back(v);
    return true;
}

bool applyNull(ParseState &st, const std::string &, const std::string &, std::string &) {
    st.cl.nullSeparated = true;
    return true;
}

// Three options share this function and are told apart by name. The last branch takes whatever is
// not matched above it, so another table row using this function needs a branch of its own.
bool applyResume(ParseState &st, const std::string &name, const std::string &, std::string &) {
    if (name == "--skip-existing") st.cl.skipExisting = true;
    else if (name == "--newer") st.cl.newer = true;
    else st.cl.noClobber = true;
    return true;
}

bool applyReport(ParseState &st, const std::string &name, const std::string &v, std::string &error) {
    if (v.empty()) return (error = name + " needs a file name"), false;
    if (hasControl(v)) return (error = "the report name holds control characters"), false;
    st.cl.reportFile = v;
    return true;
}

bool applyPreviewBackground(ParseState &st, const std::string &name, const std::string &v, std::string &error) {
    if (v != "white" && v != "black") return (error = name + " takes white or black"), false;
    st.cl.options.previewBackground = v;
    return true;
}

// A size in bytes, with an optional K, M or G (powers of 1024).
bool applyMaxOutput(ParseState &st, const std::string &name, const std::string &v, std::string &error) {
    const char *p = v.c_str();
    char *end = nullptr;
    // strtoull reports a number too large only through errno, which it never clears itself.
    errno = 0;
    unsigned long long n = std::strtoull(p, &end, 10);
    int shift = 0;
    // A suffix is accepted only as the single character after the digits. In "8GB" the pointer
    // moves on to the B, and the test for a leftover character below refuses it.
    if (end != p && *end && !end[1]) {
        switch (*end) {
        case 'k': case 'K': shift = 10; break;
        case 'm': case 'M': shift = 20; break;
        case 'g': case 'G': shift = 30; break;
        case 't': case 'T': shift = 40; break;
        default: shift = -1;
        }
        ++end;
    }
    // The order of the tests matters: a negative shift is caught before it is used to shift. The
    // last one keeps the result below 2 to the power 62, so it fits a long long. For "8G", 8 >> 32
    // is 0, and 8 << 30 gives 8589934592. strtoull would wrap "-1" to a huge number, hence the
    // test for the sign.
    if (end == p || *end || shift < 0 || errno || v[0] == '-' || (n >> (62 - shift)) != 0)
        return (error = name + " needs a size in bytes, such as 500M or 8G (0 for no limit)"), false;
    st.cl.options.maxOutput = (long long)(n << shift);
    return true;
}

bool applyForce(ParseState &st, const std::string &, const std::string &, std::string &) {
    st.cl.options.force = true;
    return true;
}

bool applyQuiet(ParseState &st, const std::string &, const std::string &, std::string &) {
    st.cl.options.quiet = true;
    return true;
}

bool applyVerbose(ParseState &st, const std::string &, const std::string &, std::string &) {
    st.cl.options.verbose = true;
    return true;
}

bool applyHelp(ParseState &st, const std::string &, const std::string &, std::string &) {
    st.cl.help = true;
    return true;
}

bool applyManPage(ParseState &st, const std::string &, const std::string &, std::string &) {
    st.cl.manPage = true;
    return true;
}

bool applyVersion(ParseState &st, const std::string &, const std::string &, std::string &) {
    st.cl.version = true;
    return true;
}

// Only the sign is checked here, and not for --line-width; the value then goes to the dialog as
// typed. --line-width is the branch left over, so a further option needs its own case.
bool applyRealSetting(ParseState &st, const std::string &name, const std::string &v, std::string &error) {
    double s;
    if (!isNumber(v, s)) return (error = name + " needs a number"), false;
    if (name != "--line-width" && s < 0) return (error = name + " must be 0 or more"), false;
    return setting(st, name, name == "--slop" ? "slop" : name == "--jiggle" ? "jiggle" : "line_width", v);
}

// Checks the form only. The range of each value is left to the settings dialog, which gets the
// text as typed.
bool applyWholeSetting(ParseState &st, const std::string &name, const std::string &v, std::string &error) {
    long n;
    if (!isInteger(v, n)) return (error = name + " needs a whole number"), false;
    return setting(st, name,
                   name == "--solid-threshold" ? "solid_threshold" : name == "--trans-color" ? "trans_color"
                                                                                           : "replace_styles",
                   v);
}

// The quotes keep a name with blanks together as one value on its "> tile" line. A control
// character such as a line end would break that line, so it is refused.
bool applyDefaultFont(ParseState &st, const std::string &name, const std::string &v, std::string &error) {
    if (v.empty() || hasControl(v)) return (error = "--default-font needs a font file name"), false;
    return setting(st, name, "default_style", quoted(v));
}

// Without a dash the one number serves as both ends. "3-7" gives 3 and 7, "5" gives 5 and 5, "3-"
// sets only the starting page and "-7" only the ending page. A lone "-" names neither end and is
// refused.
bool applyPages(ParseState &st, const std::string &name, const std::string &v, std::string &error) {
    size_t dash = v.find('-');
    std::string first = dash == std::string::npos ? v : v.substr(0, dash);
    std::string last = dash == std::string::npos ? v : v.substr(dash + 1);
    long f = 0, l = 0;
    if ((first.empty() && last.empty()) || (!first.empty() && !isInteger(first, f)) ||
        (!last.empty() && !isInteger(last, l)))
        return (error = "--pages needs FIRST-LAST, FIRST-, -LAST or one page number"), false;
    // Each page number is the settings dialog's to check; that the first
    // is not after the last, it does not see (the range would convert nothing).
    if (!first.empty() && !last.empty() && f > l)
        return (error = "--pages: the first page comes after the last (" + v + ")"), false;
    // Only the ends that were given are set, so the dialog's own value stands for the other. Both
    // entries carry the same option name for later messages.
    if (!first.empty()) setting(st, name, "starting_page", first);
    if (!last.empty()) setting(st, name, "ending_page", last);
    return true;
}

bool applyPagesStacked(ParseState &st, const std::string &name, const std::string &, std::string &) {
    return setting(st, name, "page_vert", "1");
}

bool applyUserUnits(ParseState &st, const std::string &name, const std::string &, std::string &) {
    return setting(st, name, "user_units", "1");
}

// Sends 0 where the other flags without a value send 1: the area-only picture is the zero value of
// raster_mode.
bool applyRasterArea(ParseState &st, const std::string &name, const std::string &, std::string &) {
    return setting(st, name, "raster_mode", "0");
}

// The chosen word becomes part of the tile's name, not its value: auto gives "> tile trace_auto
// 1". Each accepted word therefore needs a tile of that name in the dialog.
bool applyTrace(ParseState &st, const std::string &name, const std::string &v, std::string &error) {
    if (v != "outline" && v != "centreline" && v != "auto" && v != "off")
        return (error = name + " needs outline, centreline, auto or off"), false;
    return setting(st, name, "trace_" + v, "1");
}

// Despeckle counts dots and must be whole, while the width may be a fraction such as 6.5.
// conversionInput sends both to the PCL dialog.
bool applyTraceNumber(ParseState &st, const std::string &name, const std::string &v, std::string &error) {
    if (name == "--trace-despeckle") {
        long n;
        if (!isInteger(v, n) || n < 0) return (error = name + " needs a whole number of dots, 0 or more"), false;
        return setting(st, name, "trace_despeckle", v);
    }
    double w;
    if (!isNumber(v, w) || w < 0) return (error = name + " needs a number of dots, 0 or more"), false;
    return setting(st, name, "trace_width", v);
}

bool applyHpglToggle(ParseState &st, const std::string &name, const std::string &, std::string &) {
    return setting(st, name, name == "--solid-fills" ? "solid_fills" : "join_lines", "1");
}

// The tile is a switch: hpgl gives 1 and standard gives 0, so the default can also be asked for by
// name.
bool applyLinetypeNames(ParseState &st, const std::string &name, const std::string &v, std::string &error) {
    if (v != "hpgl" && v != "standard") return (error = name + " needs hpgl or standard"), false;
    return setting(st, name, "hpgl_linetype_names", v == "hpgl" ? "1" : "0");
}

const char *const kOutput = "Output and placing";
const char *const kSettings = "Settings (through the HPGL and PCL settings dialogs; need dialogs on)";
const char *const kHost = "Host and messages";
const char *const kArchive = "Archives";

// One row is enough to add an option: parsing, --help and the manual page all read this table.
// valueName also steers the parser, since a row with nullptr there takes no value and a row with
// text must have one. The rows appear in the help in this order.
const OptionSpec kOptions[] = {
    {kOutput, "-o", "--output", "OUT.dxf", "the drawing to write (one FILE only; - for standard output)",
     "FILE's name with .dxf, beside it; standard output for -", applyOutput},
    {kOutput, nullptr, "--output-dir", "DIR", "write each drawing into DIR", "beside each FILE", applyOutputDir},
    {kOutput, "-j", "--jobs", "N", "convert N files at once, one host session each", "1", applyJobs},
    {kOutput, nullptr, "--scale", "S", "drawing units per plotted inch", "1, or 25.4 with --units mm", applyScale},
    {kOutput, nullptr, "--units", "in|mm", "what a drawing unit is (sets the scale; DXF 2000 records it)",
     "not recorded", applyUnits},
    {kOutput, nullptr, "--at", "X,Y[,Z]", "insertion point: the plot's upper-left corner", "0,0", applyAt},
    {kOutput, nullptr, "--drawing", "IN.dxf", "convert into this existing drawing",
     "a new drawing; IN.dxf is saved over only when -o names it", applyDrawing},
    {kOutput, nullptr, "--force", nullptr, "replace a drawing even when it is read-only", "read-only drawings are kept",
     applyForce},
    {kOutput, nullptr, "--dxf", "12|2000", "DXF release to write (2000 keeps true hatches)", "12", applyDxf},
    {kOutput, nullptr, "--preview", "OUT.png|svg|pdf", "also draw a picture of the result", "none", applyPreview},
    {kOutput, nullptr, "--max-entities", "N", "stop a conversion that would make more than N entities (0: no limit)",
     "200000 + 64 per byte of FILE, at most 30 million + 6 per byte", applyMaxEntities},
    {kOutput, nullptr, "--max-output", "SIZE", "refuse to write a drawing of more than SIZE bytes (K, M, G; 0: no limit)",
     "8G", applyMaxOutput},
    {kOutput, nullptr, "--preview-background", "white|black",
     "the picture's background (a print reads best as dark ink on white)", "black", applyPreviewBackground},
    {kArchive, "-r", "--recursive", nullptr, "a FILE that is a folder: every file in it and its folders "
     "(names beginning with . and drawings, *.dxf, left out)", "folders are refused", applyRecursive},
    {kArchive, "-T", "--files-from", "LIST", "also convert the files LIST names, one a line (- reads standard "
     "input; repeatable)", "none", applyFilesFrom},
    {kArchive, "-0", "--null", nullptr, "the names in LIST end in NUL bytes, as find -print0 writes them",
     "one a line", applyNull},
    {kArchive, nullptr, "--skip-existing", nullptr, "a file whose drawing exists is skipped (a rerun picks up "
     "where a run stopped)", "drawings are written over", applyResume},
    {kArchive, nullptr, "--newer", nullptr, "a file whose drawing exists is skipped unless the file is newer",
     "drawings are written over", applyResume},
    {kArchive, nullptr, "--no-clobber", nullptr, "a drawing that exists is never written over: its file "
     "fails", "drawings are written over", applyResume},
    {kArchive, nullptr, "--report", "FILE.jsonl", "append one JSON line for each file as it ends (input, "
     "output, status, kind, counts, warnings, seconds, peak memory; - for standard output)", "none", applyReport},
    {kSettings, nullptr, "--slop", "V", "rough line end displacement, drawing units (HPGL)", "0", applyRealSetting},
    {kSettings, nullptr, "--jiggle", "V", "rough line piece length, drawing units (HPGL)", "0", applyRealSetting},
    {kSettings, nullptr, "--user-units", nullptr,
     "one HPGL user unit is one plotted inch on both axes; labels and widths follow (HPGL)",
     "the plotter's scaling onto P1-P2", applyUserUnits},
    {kSettings, nullptr, "--solid-fills", nullptr, "solid HPGL fills as SOLID strips (release 12)",
     "a hatch; a solid HATCH in DXF 2000", applyHpglToggle},
    {kSettings, nullptr, "--join-lines", nullptr, "a pen's run of lines as one polyline (HPGL)", "a LINE each",
     applyHpglToggle},
    {kSettings, nullptr, "--linetype-names", "hpgl|standard",
     "HPGL line types as HPGL_LT<type>_<length>, or as the standard names (DASHED, CENTER ...) with the "
     "plotter's pattern", "standard", applyLinetypeNames},
    {kSettings, nullptr, "--default-font", "NAME", "font file of the printer's default typeface", "monotxt.shx",
     applyDefaultFont},
    {kSettings, nullptr, "--pages", "FIRST-LAST", "pages of a printer or plot file to convert (1-99; also FIRST-, -LAST, N)",
     "1-99", applyPages},
    {kSettings, nullptr, "--pages-stacked", nullptr, "printer and plot pages one below the other", "side by side",
     applyPagesStacked},
    {kSettings, nullptr, "--solid-threshold", "N", "shading percentage from which a rectangle is solid", "90",
     applyWholeSetting},
    {kSettings, nullptr, "--raster-area", nullptr, "raster pictures as their area only: rows are not decoded",
     "a block of solids or lines", applyRasterArea},
    {kSettings, nullptr, "--trace", "outline|centreline|auto",
     "raster pictures traced: inked regions as filled outlines, strokes as centre lines (lines, arcs, "
     "circles, polylines of their width), or auto: centre lines for strokes, outlines for wider areas",
     "off: a block of solids or lines", applyTrace},
    {kSettings, nullptr, "--trace-despeckle", "N", "traced regions of fewer than N dots are dropped", "0",
     applyTraceNumber},
    {kSettings, nullptr, "--trace-width", "N", "widest stroke, in dots, that --trace auto takes for a centre line",
     "0.02 inch: 6 dots at 300 dpi", applyTraceNumber},
    {kSettings, nullptr, "--line-width", "V", "printer line width, drawing units", "0.025", applyRealSetting},
    {kSettings, nullptr, "--trans-color", "N", "colour of transparent printer output", "8", applyWholeSetting},
    {kSettings, nullptr, "--replace-styles", "N", "the PCL dialog's replace-styles setting", "1", applyWholeSetting},
    {kHost, nullptr, "--set", "NAME=VALUE",
     "a system variable before the session (repeatable): CMDDIA=0 for the command-line prompts, ACADVER=11 "
     "for a release 11 host, LUNITS=4 ...",
     "a new release 12 drawing's", applySet},
    {kHost, nullptr, "--script", "FILE.scr", "play a host script (after the conversion, with one FILE)", "none",
     applyScript},
    {kHost, nullptr, "--transcript", nullptr, "the host's command line on standard output (standard error "
     "with -o -) even when it is no terminal", "shown on a terminal only", applyTranscript},
    {kHost, "-q", "--quiet", nullptr, "errors and warnings only: no command line, progress, drawing lines or "
     "summary", "shown", applyQuiet},
    {kHost, "-v", "--verbose", nullptr, "the details of each conversion on standard error (layers, pens used, extents, time)",
     "a summary line", applyVerbose},
    {kHost, "-h", "--help", nullptr, "this text", nullptr, applyHelp},
    {kHost, nullptr, "--man-page", nullptr, "the manual page, in roff (man -l reads it)", nullptr, applyManPage},
    {kHost, nullptr, "--version", nullptr, "the program's version", nullptr, applyVersion},
};

// Names must match exactly; a shortened long option such as --out is not found. Null means
// unknown, and the caller must check for it.
const OptionSpec *findOption(const std::string &word) {
    for (const OptionSpec &o : kOptions)
        if (word == o.longName || (o.shortName && word == o.shortName)) return &o;
    return nullptr;
}

// Puts names in a left column and the meaning from column 30 on. "  -o, --output OUT.dxf" is 22
// characters, so 8 blanks follow. Names longer than 28 characters stand on a line of their own.
// Four blanks replace a missing short name, which keeps the long names aligned.
std::string helpLine(const OptionSpec &o) {
    std::string names = std::string(o.shortName ? std::string(o.shortName) + ", " : "    ") + o.longName;
    if (o.valueName) names += std::string(" ") + o.valueName;
    std::string text = "  " + names;
    std::string meaning = o.meaning;
    if (o.dflt) meaning += std::string(" (default: ") + o.dflt + ")";
    // The meaning in a column of its own, wrapped at 79 characters.
    const size_t column = 30, width = 79;
    if (text.size() + 2 > column) text += "\n" + std::string(column, ' ');
    else text += std::string(column - text.size(), ' ');
    size_t at = column;
    size_t pos = 0;
    while (pos < meaning.size()) {
        size_t sp = meaning.find(' ', pos);
        std::string word = meaning.substr(pos, sp == std::string::npos ? std::string::npos : sp - pos);
        pos = sp == std::string::npos ? meaning.size() : sp + 1;
        // A line breaks only once it holds a word, so a word wider than the column stands alone
        // instead of leaving an empty line. The 1 counts the blank before the word.
        if (at > column && at + 1 + word.size() > width) {
            text += "\n" + std::string(column, ' ');
            at = column;
        } else if (at > column) {
            text += ' ';
            at++;
        }
        text += word;
        at += word.size();
    }
    return text + "\n";
}

// Reads the words of the command line into st.cl.  Returns 0 or 2.
int readWords(int argc, char *argv[], ParseState &st, std::string &error) {
    bool optionsOver = false;
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i] ? argv[i] : "";
        // A lone "-" is a file, meaning standard input, and so is an empty word. After "--" every
        // word is a file, which is how a name beginning with "-" can be given.
        if (optionsOver || a == "-" || a.empty() || a[0] != '-') {
            st.cl.files.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsOver = true;
            continue;
        }
        std::string value;
        bool inlineValue = false;
        size_t eq = a.find('=');
        // Only the first "=" splits, so --set=LUNITS=4 gives --set the value LUNITS=4. Among the
        // short options only -j and -o can have the value joined on; other joined letters, as in
        // -qv, are looked up whole and refused.
        if (a.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            value = a.substr(eq + 1);
            a = a.substr(0, eq);
            inlineValue = true;
        } else if (a.size() > 2 && a[1] != '-' && (a[1] == 'j' || a[1] == 'o')) {
            value = a.substr(2);   // -j4, -oOUT.dxf
            a = a.substr(0, 2);
            inlineValue = true;
        }
        const OptionSpec *o = findOption(a);
        if (!o) {
            error = "unknown option " + a;
            return 2;
        }
        if (!o->valueName && inlineValue) {
            error = a + " takes no value";
            return 2;
        }
        // The next word is taken as the value whatever it begins with. This is what makes "-o -"
        // and "--pages -7" work.
        if (o->valueName && !inlineValue) {
            if (i + 1 >= argc) {
                error = a + " needs a value (" + o->valueName + ")";
                return 2;
            }
            value = argv[++i] ? argv[i] : "";
        }
        // The function gets the option's name as it was typed, short or long. Functions that
        // compare the name test for the long form, so a row using one of them cannot simply be
        // given a short name.
        if (!o->apply(st, a, value, error)) return 2;
        // Help, version and the manual page end the reading at once: later words are not looked
        // at, and mistakes in them raise no error.
        if (st.cl.help || st.cl.version || st.cl.manPage) return 0;
    }
    // Decided after the last word, since --set may stand anywhere. The defaults, 12 and 1, give
    // dialogs; ACADVER=11 or CMDDIA=0 turns them off.
    st.cl.dialogs = releaseOf(st.acadver) >= 12 && st.cmddia == 1;
    return 0;
}

// The checks between options, once all are read.  0 or 2.
int checkCombinations(CommandLine &cl, std::string &error) {
    const size_t n = cl.files.size();
    // Settings, a scale or an insertion point only make sense for a conversion. The message names
    // the first settings option typed, or else --scale before --at.
    if (n == 0 && (!cl.settingOptions.empty() || !cl.request.scale.empty() || !cl.request.insertionPoint.empty())) {
        error = (cl.settingOptions.empty() ? std::string(!cl.request.scale.empty() ? "--scale" : "--at")
                                           : cl.settingOptions.front()) + " needs a file to convert";
        return 2;
    }
    if (n > 1 && !cl.output.empty()) {
        error = "-o names one drawing, and " + std::to_string(n) + " files are given: use --output-dir DIR";
        return 2;
    }
    if (!cl.output.empty() && !cl.outputDir.empty()) {
        error = "-o and --output-dir do not go together";
        return 2;
    }
    if (n > 1 && !cl.scriptFile.empty()) {
        error = "--script plays after one conversion, and " + std::to_string(n) + " files are given";
        return 2;
    }
    if (n > 1 && !cl.options.previewOut.empty()) {
        error = "--preview names one picture, and " + std::to_string(n) + " files are given";
        return 2;
    }
    if (n > 1)
        for (const std::string &f : cl.files)
            if (f == "-") {
                error = "standard input (-) is converted on its own, not among other files";
                return 2;
            }
    // Without dialogs conversionInput has no place for settings and would leave them out, so they
    // are refused here rather than lost.
    if (n > 0 && !cl.dialogs && !cl.settingOptions.empty()) {
        error = cl.settingOptions.front() +
                " is set through the settings dialogs, and the host has dialogs off (CMDDIA 0 or a release below 12)";
        return 2;
    }
    // Must come after the test for a missing file at the top, which would otherwise take a scale
    // derived from --units for a --scale option. An explicit --scale is kept; mm gives 25.4 units
    // per inch and in gives 1.
    if (!cl.options.units.empty() && cl.request.scale.empty())
        cl.request.scale = cl.options.units == "mm" ? "25.4" : "1";
    return 0;
}

// The session of the command line without a file: a script, a picture of
// a drawing, the keyboard, or a script piped in.
int prepareSessionWithoutFile(CommandLine &cl, std::string &error) {
    SessionOptions &o = cl.options;
    // The sources are tried in this order, and the first that applies wins. A script file is
    // played even on a terminal, and a preview alone needs no input at all.
    if (!cl.scriptFile.empty()) {
        int status = 0;
        if (!(o.scriptStream = ScriptStream::open(cl.scriptFile, error, status))) return status;
    } else if (!o.previewOut.empty()) {
        // Only a picture of the drawing is asked for: no input to play.
    } else if (isatty(0)) {
        o.interactive = true;
    } else {
        // Input piped in: a script on standard input, read as it is played.
        o.scriptLines.clear();
        int status = 0;
        if (!(o.scriptStream = ScriptStream::open("-", error, status))) return status;
        o.pipedScript = true;
        // Nobody sees a dialog box of a piped session: it answers at the
        // command-line prompts, as at a terminal (--set CMDDIA=1 keeps the
        // dialogs for "> tile" lines).
        bool cmddiaSet = false;
        // The plain comparison is enough because applySet has already put the names in upper case.
        for (const auto &nv : o.setVars) cmddiaSet = cmddiaSet || nv.first == "CMDDIA";
        // Placed before the user's own variables, and only when the user did not set CMDDIA, so a
        // choice made with --set stands.
        if (!cmddiaSet) o.setVars.insert(o.setVars.begin(), {"CMDDIA", "0"});
    }
    if (cl.output == "-") {
        error = "-o - writes a converted drawing; a session saves with SAVE";
        return 2;
    }
    o.drawingOut = cl.output;
    return 0;
}

} // namespace

// The one place that decides where a drawing goes. The batch's clash test, leftAlone and
// prepareConversion all call it, so they agree on the name. -o comes first, then standard input,
// then the name beside the file, then the name under --output-dir.
std::string outputFor(const CommandLine &cl, const std::string &file) {
    if (!cl.output.empty()) return cl.output;
    if (file == "-") return cl.outputDir.empty() ? "-" : cl.outputDir + "/stdin.dxf";
    std::string out = defaultOutput(file);
    if (cl.outputDir.empty()) return out;
    // The file's folders are kept under DIR; a leading "/", "./" or "../"
    // cannot lead out of it.
    std::string rel = std::filesystem::path(out).lexically_normal().string();
    // Repeats because removing one prefix can uncover another, as in ../../a. With the folder
    // out/, ../a/./b.plt becomes ../a/b.dxf, then a/b.dxf, and ends as out/a/b.dxf. Different
    // files can end on one name this way, such as /a/b.plt and a/b.plt; convertEachFile's clash
    // test catches that.
    for (;;) {
        if (rel.compare(0, 1, "/") == 0) rel.erase(0, 1);
        else if (rel.compare(0, 2, "./") == 0) rel.erase(0, 2);
        else if (rel.compare(0, 3, "../") == 0) rel.erase(0, 3);
        else break;
    }
    std::string dir = cl.outputDir;
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir + "/" + rel;
}

// An empty result means: go on and convert. Otherwise the text is the reason not to, and skipped
// tells a wanted skip, which is no failure, from a refusal, which the batch counts as failed.
std::string leftAlone(const CommandLine &cl, const std::string &file, bool &skipped) {
    skipped = false;
    if (!cl.skipExisting && !cl.newer && !cl.noClobber) return std::string();
    std::string out = outputFor(cl, file);
    struct stat so, si;
    // Only an existing regular file can hold a conversion back. Standard output, a missing drawing
    // and things such as devices do not.
    if (out == "-" || ::stat(out.c_str(), &so) != 0 || !S_ISREG(so.st_mode)) return std::string();
    // With several of these options given, --skip-existing is looked at first, so the result is
    // then a skip and not a failure.
    if (cl.skipExisting) {
        skipped = true;
        return "skipped: its drawing " + out + " exists";
    }
    if (cl.newer) {
        // Compares whole seconds first and nanoseconds only when those are equal. Equal times
        // count as not newer, so the file is skipped.
        bool newerInput = ::stat(file.c_str(), &si) == 0 &&
                          (si.st_mtim.tv_sec > so.st_mtim.tv_sec ||
                           (si.st_mtim.tv_sec == so.st_mtim.tv_sec && si.st_mtim.tv_nsec > so.st_mtim.tv_nsec));
        if (!newerInput) {
            skipped = true;
            return "skipped: its drawing " + out + " is not older";
        }
        // With --no-clobber as well, a newer input does not permit writing over the drawing, and
        // control falls through to the refusal below.
        if (!cl.noClobber) return std::string();
    }
    return "not converted: its drawing " + out + " exists (--no-clobber)";
}

namespace {

// The files a conversion must not write over: its plot file, the drawing
// it opened (unless -o names it), and each other.  0 or 2.
int checkOverwrites(const CommandLine &cl, const std::string &file, const std::string &output, std::string &error) {
    const SessionOptions &o = cl.options;
    // The name alone would miss a link or another spelling of the path; sameFile finds those when
    // both files exist. Standard output cannot overwrite a file by name and is left out.
    if (output != "-" && (output == file || sameFile(output, file))) {
        error = "the output " + output + " would overwrite the file to convert";
        return 2;
    }
    // The drawing opened is saved over only when -o names it as --drawing
    // does: another name for the same file (a link, ./d.dxf) is no such
    // intent.
    if (!o.drawingIn.empty() && output != "-" && (output == o.drawingIn || sameFile(output, o.drawingIn)) &&
        (cl.output.empty() || output != o.drawingIn)) {
        error = "the drawing " + o.drawingIn + " would be saved over" +
                (output != o.drawingIn ? " through " + output : std::string()) + "; name it with -o " +
                o.drawingIn + " to do so, or give another -o";
        return 2;
    }
    const std::string &pic = o.previewOut;
    if (!pic.empty()) {
        // The picture is compared with the plot file, the drawing opened and the drawing written.
        // Empty names and "-" stand for no file on disk and are passed over.
        const std::string *kept[] = {&file, &o.drawingIn, &output};
        for (const std::string *k : kept)
            if (!k->empty() && *k != "-" && (pic == *k || sameFile(pic, *k))) {
                error = "the preview " + pic + " would overwrite " + *k;
                return 2;
            }
    }
    return 0;
}

} // namespace

// The drawing's folder is there and can be written, checked before the
// conversion rather than after it (a tree under --output-dir is made).
int checkOutputFolder(const CommandLine &cl, const std::string &output, std::string &error) {
    // Standard output has no folder to check. Otherwise a missing folder, or something that is no
    // folder, is a usage error with status 2, while lacking permission to write gives status 1.
    if (output == "-") return 0;
    std::filesystem::path folder = std::filesystem::path(output).parent_path();
    // A bare file name has an empty parent path, which stands for the current folder.
    if (folder.empty()) folder = ".";
    std::error_code ec;
    // Folders are made only below --output-dir; a mistyped folder in -o is reported instead. The
    // error code is not read here because the stat that follows finds out whether the folder is
    // there.
    if (!cl.outputDir.empty() && !std::filesystem::exists(folder, ec)) std::filesystem::create_directories(folder, ec);
    struct stat sb;
    if (::stat(folder.c_str(), &sb) != 0)
        return (error = "cannot write " + output + ": the folder " + folder.string() + " does not exist"), 2;
    if (!S_ISDIR(sb.st_mode))
        return (error = "cannot write " + output + ": " + folder.string() + " is not a folder"), 2;
    // A file that exists and can be written is written in place.
    if (::access(folder.c_str(), W_OK) != 0 && ::access(output.c_str(), W_OK) != 0)
        return (error = "cannot write " + output + ": " + std::strerror(errno)), 1;
    return 0;
}

// True for a single file too when an option needs the batch's work, such as a report or skipping
// existing drawings. parseCommandLine then leaves the files unprepared, and convertEachFile
// prepares each one in its child.
bool batchRun(const CommandLine &cl) {
    return cl.files.size() > 1 || cl.recursive || !cl.filesFrom.empty() || cl.skipExisting || cl.newer ||
           cl.noClobber || !cl.reportFile.empty();
}

// Ends in a line end for printing; manPage cuts that last character off for its title line.
std::string versionText() { return "meravi 1.23\n"; }

namespace {

// Plain text shared by --help and the manual page. manPage passes it through roff(), so no roff
// escapes belong in it. The same holds for kExitStatus.
const char *const kDescription =
    "FILE is an HPGL plot file (HP-GL, HP-GL/2, with embedded PCL), a PCL printer\n"
    "file or a plain text file; its kind is told by its content; - reads standard\n"
    "input.  Each FILE is converted in a host session of its own, as a person would\n"
    "run it in the host: the session loads the program, types MERAVI, answers the\n"
    "main dialog (or the command-line prompts when dialogs are off), the settings\n"
    "dialogs for the settings options below, and the insertion point, then saves\n"
    "the drawing beside FILE.  One failed file does not stop the others.  Messages\n"
    "on standard error read \"meravi: FILE: message\"; a batch ends with a summary.\n";

const char *const kTrailer =
    "Scripts follow the host's convention (a blank or a line end is Enter, \";\"\n"
    "starts a comment line) with \">\" directive lines for dialogs, picks, keys,\n"
    "breaks, the UCS and system variables.  MERAVI_OPTIONS holds options read\n"
    "before the command line's.\n";

const char *const kExitStatus =
    "Exit status: 0 everything went well; 1 a command reported an error, an alert\n"
    "nobody could acknowledge, or nothing could be converted (no file is written\n"
    "then); 2 a usage error (also a setting its dialog refused); 128+N ended by\n"
    "signal N.  With several files, the worst of them.\n";

} // namespace

std::string usageText() {
    std::string text =
        "Usage: meravi FILE... [options]   convert plot or print files to DXF drawings\n"
        "       meravi --script FILE.scr [options]   play a host script\n"
        "       meravi                     an interactive host session (on a terminal)\n"
        "\n" + std::string(kDescription);
    const char *group = nullptr;
    for (const OptionSpec &o : kOptions) {
        // A heading is written whenever the group differs from the previous row's. The texts are
        // compared, not the pointers, so equal headings count as one group wherever they are
        // stored.
        if (!group || std::strcmp(group, o.group) != 0) {
            group = o.group;
            text += std::string("\n") + group + ":\n";
        }
        text += helpLine(o);
    }
    text += "\n" + std::string(kExitStatus) +
        "\n" + std::string(kTrailer) +
        "\n"
        "More: man meravi; the guides in " MERAVI_DOC_DIR ".\n";
    return text;
}

namespace {

// Text for roff: backslashes and hyphens escaped, and no line that begins
// with a control character.
std::string roff(const std::string &s) {
    // For plain text only: text that already holds roff escapes would have its backslashes escaped
    // again. A bare hyphen may be typeset as a typographic one, while \- keeps option names such
    // as --dxf usable when copied.
    std::string out;
    for (char c : s) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // A line starting with a point or an apostrophe would be read as a roff request. The \& in
    // front prints nothing but stops that.
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
    return out;
}

} // namespace

std::string manPage() {
    // The date field is left empty, and the version goes in without its line end, which would
    // break the .TH line in two.
    std::string m = ".TH MERAVI 1 \"\" \"" + roff(versionText().substr(0, versionText().size() - 1)) +
                    "\" \"User Commands\"\n"
                    ".SH NAME\n"
                    "meravi \\- convert HPGL plot and PCL print files to DXF drawings\n"
                    ".SH SYNOPSIS\n"
                    ".B meravi\n"
                    "\\fIFILE\\fR... [\\fIoptions\\fR]\n"
                    ".br\n"
                    ".B meravi \\-\\-script\n"
                    "\\fIFILE.scr\\fR [\\fIoptions\\fR]\n"
                    ".br\n"
                    ".B meravi\n"
                    ".SH DESCRIPTION\n" + roff(kDescription) + "\n";
    const char *group = nullptr;
    m += ".SH OPTIONS\n";
    for (const OptionSpec &o : kOptions) {
        if (!group || std::strcmp(group, o.group) != 0) {
            group = o.group;
            m += ".SS " + roff(group) + "\n";
        }
        // .TP makes the next line the label and what follows the indented text. The names are bold
        // through .B, and the value is switched to italics with \fI.
        m += ".TP\n.B " + roff(std::string(o.shortName ? std::string(o.shortName) + ", " : "") + o.longName);
        if (o.valueName) m += " \\fI" + roff(o.valueName) + "\\fR";
        m += "\n" + roff(o.meaning) + (o.dflt ? roff(std::string(" (default: ") + o.dflt + ")") : "") + ".\n";
    }
    // These strings are written as roff source, escapes included, and so do not go through roff().
    m += ".SH ENVIRONMENT\n.TP\n.B MERAVI_OPTIONS\n"
         "Options read before those of the command line (words split at blanks; quotes keep blanks in a word), "
         "for fixed defaults such as \\-\\-units mm \\-\\-dxf 2000.\n";
    m += ".SH EXIT STATUS\n" + roff(kExitStatus) + "\n";
    m += ".SH FILES\n.TP\n.I " MERAVI_DOC_DIR "\nthe guides: the command line, archives and scale-out, scripts, the host, "
         "plot and printer files.\n";
    m += ".SH SEE ALSO\n.BR hp2xx (1),\n.BR parallel (1)\n";
    return m;
}

// Fills o with the complete session for one file and returns 0, or a status with a message that
// names the file. cl is not changed, so it can serve for file after file. The checks on names and
// folders run before the session starts, so a conversion is not done only to fail when saving.
int prepareConversion(const CommandLine &cl, const std::string &fileIn, SessionOptions &o, std::string &error) {
    o = cl.options;
    std::string file = fileIn;
    // The name becomes part of a script line, where a line end would cut it into further input.
    // The message shows it escaped, since it cannot be printed as it is.
    if (hasControl(file)) {
        error = escapedName(file) + ": the file name holds control characters";
        return 2;
    }
    std::string output = outputFor(cl, file);
    const std::string named = file == "-" ? std::string("standard input") : file;
    // Runs first of the checks, before the input is made ready or a folder is created. error is
    // both read and assigned here: the file's name is put in front of the message already in it.
    if (int st = checkOverwrites(cl, file, output, error)) return (error = named + ": " + error), st;
    std::string programName;
    if (int st = plotInputFor(file, programName, error)) return (error = named + ": " + error), st;
    if (int st = checkOutputFolder(cl, output, error)) return (error = named + ": " + error), st;
    ConversionRequest req = cl.request;
    // From here the script and the size below use programName, the name plotInputFor gave.
    // Messages and inputName keep the name the user typed.
    req.plotFile = programName;
    req.dialogs = cl.dialogs;
    if (!req.dialogs && req.scale.empty()) req.scale = "1";
    o.inputName = file;
    // Links each dialog tile with the option that set it, for example slop with --slop, relying on
    // the two lists having the same order.
    for (size_t k = 0; k < cl.request.settings.size() && k < cl.settingOptions.size(); k++)
        o.tileOptions.push_back({cl.request.settings[k].first, cl.settingOptions[k]});
    o.programInput = programName;
    o.plotScale = req.scale.empty() ? 1.0 : std::atof(req.scale.c_str());
    o.drawingOut = output;
    // The work budget grows with the input (budget.h).
    struct stat sb;
    // Only a regular file has a size that says how much input there is; for other kinds inputBytes
    // keeps the value it had.
    if (stat(programName.c_str(), &sb) == 0 && S_ISREG(sb.st_mode)) o.inputBytes = (uint64_t)sb.st_size;
    o.generated = true;
    o.scriptLines = conversionInput(req);
    // Counted while scriptLines holds just the generated answers. A user's --script is opened as a
    // separate stream below and is not part of the count.
    o.generatedLines = (int)o.scriptLines.size();
    if (!cl.scriptFile.empty()) {
        int status = 0;
        if (!(o.scriptStream = ScriptStream::open(cl.scriptFile, error, status))) return status;
    }
    return 0;
}

namespace {

// The words of MERAVI_OPTIONS: split at blanks, with '...' and "..."
// keeping blanks in a word, as a shell would split them (nothing else of
// a shell is done).
std::vector<std::string> environmentWords(const char *text) {
    // The text --default-font 'my font.shx' gives two words, the second with its blank and without
    // the quotes. A backslash is an ordinary character, and inside one kind of quote the other
    // kind is too. Null, for a variable that is not set, gives no words.
    std::vector<std::string> words;
    if (!text) return words;
    std::string w;
    bool inWord = false;
    char quote = 0;
    for (const char *p = text; *p; p++) {
        char c = *p;
        if (quote) {
            if (c == quote) quote = 0;
            else w += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            // Set at the opening quote, so that an empty pair of quotes still yields an empty
            // word.
            inWord = true;
        } else if (std::isspace((unsigned char)c)) {
            if (inWord) words.push_back(w);
            w.clear();
            inWord = false;
        } else {
            w += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(w);
    return words;
}

// Reads a list of names (--files-from), one a line or NUL-ended.
bool readNameList(const std::string &list, bool nul, std::vector<std::string> &names, std::string &error) {
    // Opened in binary so the bytes of the names arrive unchanged. For "-" the list is read from
    // standard input, which is then used up; expandFiles refuses a file "-" in that case.
    std::FILE *f = list == "-" ? stdin : std::fopen(list.c_str(), "rb");
    if (!f) return (error = "--files-from: cannot read " + list + ": " + std::strerror(errno)), false;
    std::string name;
    const int end = nul ? '\0' : '\n';
    for (int c; (c = std::getc(f)) != EOF;) {
        if (c == end) {
            // A list with CR LF line ends would otherwise leave a CR at the end of each name. With
            // NUL-ended names nothing is removed, since a CR can then be part of the name. Empty
            // names are passed over.
            if (!nul && !name.empty() && name.back() == '\r') name.pop_back();
            if (!name.empty()) names.push_back(name);
            name.clear();
        } else {
            name += (char)c;
        }
    }
    // The last name counts even when no line end or NUL follows it.
    if (!name.empty()) names.push_back(name);
    // The error flag has to be read before the stream is closed. Standard input is not opened here
    // and so is not closed here.
    bool failed = std::ferror(f);
    if (f != stdin) std::fclose(f);
    if (failed) return (error = "--files-from: cannot read " + list), false;
    return true;
}

// A folder's files, depth first in name order: hidden names and drawings
// (*.dxf, which a run beside its files writes) are left out.
void addFolder(const std::string &folder, std::vector<std::string> &files) {
    std::error_code ec;
    std::vector<std::filesystem::directory_entry> entries;
    // The error-code forms are used so that a folder that cannot be read does not throw. The
    // entries are collected first because the system gives them in no fixed order.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(),
              [](const std::filesystem::directory_entry &a, const std::filesystem::directory_entry &b) {
                  return a.path().filename().string() < b.path().filename().string();
              });
    for (const auto &e : entries) {
        std::string name = e.path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::string path = folder + (folder.back() == '/' ? "" : "/") + name;
        std::error_code sec;
        // Links to folders are not followed, since one pointing back up the tree would make the
        // recursion endless. A link to a regular file is still taken, as is_regular_file looks at
        // its target.
        if (e.is_directory(sec) && !e.is_symlink(sec)) {
            addFolder(path, files);
            continue;
        }
        if (!e.is_regular_file(sec)) continue;
        std::string lower = name;
        for (char &c : lower) c = (char)std::tolower((unsigned char)c);
        // The comparison ignores case, so PLAN.DXF is left out as well. A rerun over the same tree
        // then does not take its own drawings for input.
        if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".dxf") == 0) continue;
        files.push_back(path);
    }
}

// The files named by lists and found in folders (--files-from, --recursive).
int expandFiles(CommandLine &cl, std::string &error) {
    // Files named on the command line come first, then those of the lists in the order given. The
    // lists are read once, here, before the folders among all these names are expanded.
    std::vector<std::string> given = cl.files;
    bool listOnStdin = false;
    for (const std::string &list : cl.filesFrom) {
        if (list == "-") listOnStdin = true;
        if (!readNameList(list, cl.nullSeparated, given, error)) return 2;
    }
    if (cl.nullSeparated && cl.filesFrom.empty()) return (error = "-0 goes with --files-from"), 2;
    std::vector<std::string> files;
    for (const std::string &f : given) {
        struct stat sb;
        // The list has already been read to the end of standard input, so nothing would be left to
        // convert.
        if (f == "-" && listOnStdin) return (error = "standard input holds the list of files, not a file"), 2;
        // Folders named in a list are expanded too. Without --recursive a folder stays in the list
        // as a plain name and is dealt with when its conversion is prepared.
        if (cl.recursive && f != "-" && ::stat(f.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode)) addFolder(f, files);
        else files.push_back(f);
    }
    cl.files = files;
    // Finding nothing in a list or folder is status 1, not a usage error. Without either option an
    // empty list is normal and means a session without a file.
    if (cl.files.empty() && (!cl.filesFrom.empty() || cl.recursive)) {
        error = "nothing to convert: the lists and folders given name no file";
        return 1;
    }
    return 0;
}

} // namespace

// Returns 0 with out filled, or a status with a message in error. The steps depend on each other:
// the expansion needs all options read, and the checks on combinations need the final number of
// files.
int parseCommandLine(int argc, char *argv[], CommandLine &out, std::string &error) {
    out = CommandLine();
    ParseState st{out};
    // MERAVI_OPTIONS: options read before the command line's own.
    std::vector<std::string> envWords = environmentWords(std::getenv("MERAVI_OPTIONS"));
    std::vector<char *> words;
    words.push_back(argc > 0 ? argv[0] : nullptr);
    // These pointers lead into the strings of envWords, which therefore must not change or go away
    // while words is in use. They stand before the user's words, so for an option that holds one
    // value the command line wins.
    for (std::string &w : envWords) words.push_back(&w[0]);
    size_t fromEnv = envWords.size();
    for (int i = 1; i < argc; i++) words.push_back(argv[i]);
    if (int s = readWords((int)words.size(), words.data(), st, error)) {
        // The faulty word may come from the environment, where the user does not see it, so the
        // message mentions the variable whenever it gave words.
        if (fromEnv) error += " (MERAVI_OPTIONS and the command line are read as one)";
        return s;
    }
    // Placed before the expansion, so that asking for help reads no list and searches no folder.
    if (out.help || out.version || out.manPage) return 0;
    if (int s = expandFiles(out, error)) return s;
    if (int s = checkCombinations(out, error)) return s;
    if (out.files.empty()) return prepareSessionWithoutFile(out, error);
    if (batchRun(out)) return 0;   // each file is prepared in its own session
    // A separate object because prepareConversion reads out.options while filling its result. If
    // the preparation fails, out.options stays as the words left it.
    SessionOptions prepared;
    int s = prepareConversion(out, out.files.front(), prepared, error);
    if (s == 0) out.options = prepared;
    return s;
}

} // namespace platform
