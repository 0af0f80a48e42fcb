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

#include <cctype>
#include <climits>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/ads.h"
#include "platform/session/request_loop.h"
#include "platform/session/script.h"

namespace platform {

namespace {

std::string quoted(const std::string &s) { return "\"" + s + "\""; }

bool isNumber(const std::string &s, double &v) {
    if (s.empty()) return false;
    char *end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return *end == '\0' && std::isfinite(v) && !std::isspace((unsigned char)s[0]);
}

bool isInteger(const std::string &s, long &v) {
    if (s.empty()) return false;
    char *end = nullptr;
    v = std::strtol(s.c_str(), &end, 10);
    return *end == '\0' && !std::isspace((unsigned char)s[0]);
}

bool hasControl(const std::string &s) {
    for (char c : s)
        if ((unsigned char)c < 32 || c == 127) return true;
    return false;
}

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
    size_t one = acadver.find('1');
    if (one == std::string::npos) return 0;
    return std::atoi(acadver.substr(one, 2).c_str());
}

bool sameFile(const std::string &a, const std::string &b) {
    struct stat sa, sb;
    if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string defaultOutput(const std::string &file) {
    size_t slash = file.rfind('/');
    size_t dot = file.rfind('.');
    std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1)
                           ? file.substr(0, dot) : file;
    return stem + ".dxf";
}

} // namespace

std::vector<std::string> conversionInput(const ConversionRequest &r) {
    std::vector<std::string> lines;
    lines.push_back("MERAVI");
    if (r.dialogs) {
        lines.push_back("> tile filename " + quoted(r.plotFile));
        if (!r.scale.empty()) lines.push_back("> tile scale " + r.scale);
        std::vector<std::string> hpgl, pcl;
        for (const auto &kv : r.settings) {
            std::string line = "> tile " + kv.first + " " + kv.second;
            if (kv.first == "slop" || kv.first == "jiggle") hpgl.push_back(line);
            else pcl.push_back(line);
        }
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
        lines.push_back("> press accept");
    } else {
        // The name whole, as one answer: no blank or quote in it may cut it
        // into further answers.
        lines.push_back("> answer " + r.plotFile);
        lines.push_back(r.scale.empty() ? "1" : r.scale);
    }
    lines.push_back(r.insertionPoint.empty() ? "0,0" : r.insertionPoint);
    return lines;
}

std::string usageText() {
    return
        "Usage: meravi FILE [options]      convert a plot or print file to a DXF drawing\n"
        "       meravi --script FILE.scr [options]   play a host script\n"
        "       meravi                     an interactive host session (on a terminal)\n"
        "\n"
        "FILE is an HPGL plot file (HP-GL, HP-GL/2, with embedded PCL), a PCL printer\n"
        "file or a plain text file; its kind is told by its content.  The conversion\n"
        "runs as a person would run it in the host: the session loads the program,\n"
        "types MERAVI, answers the main dialog (or the command-line prompts when\n"
        "dialogs are off), the settings dialogs for the settings options below, and\n"
        "the insertion point, then saves the drawing.\n"
        "\n"
        "Output and placing:\n"
        "  -o, --output OUT.dxf   the drawing to write (default: FILE's name with .dxf,\n"
        "                         beside it; never the input file itself)\n"
        "  --scale S              drawing units per plotted inch (default 1)\n"
        "  --at X,Y[,Z]           insertion point: the plot's upper-left corner (0,0)\n"
        "  --drawing IN.dxf       convert into this existing drawing instead of a new one\n"
        "  --dxf 12|2000          DXF release to write (default 12; 2000 keeps true hatches)\n"
        "  --preview OUT.png|svg|pdf  also draw a picture of the result\n"
        "  --max-entities N       stop a conversion that would make more than N entities\n"
        "                         (0: no limit; default 200000 + 64 per byte of FILE)\n"
        "\n"
        "Settings (through the HPGL and PCL settings dialogs; need dialogs on):\n"
        "  --slop V               rough line end displacement, drawing units (HPGL)\n"
        "  --jiggle V             rough line piece length, drawing units (HPGL)\n"
        "  --default-font NAME    font file of the printer's default typeface (monotxt.shx)\n"
        "  --pages FIRST-LAST     pages of a printer file to convert (1-99)\n"
        "  --pages-stacked        printer pages one below the other (default: side by side)\n"
        "  --solid-threshold N    shading percentage from which a rectangle is solid (90)\n"
        "  --raster-area          raster pictures as their area only: rows are not decoded\n"
        "                         (raster mode 1; default: a block of solids or lines)\n"
        "  --line-width V         printer line width, drawing units (0.025)\n"
        "  --trans-color N        colour of transparent printer output (8)\n"
        "  --replace-styles N     the PCL dialog's replace-styles setting (1)\n"
        "\n"
        "Host:\n"
        "  --set NAME=VALUE       set a system variable before the session (repeatable),\n"
        "                         e.g. --set CMDDIA=0 for the command-line prompts,\n"
        "                         --set ACADVER=11 for a release 11 host, --set LUNITS=4\n"
        "  --script FILE.scr      play a host script (after the conversion, if FILE is given)\n"
        "  -q, --quiet            do not show the host's command line on standard output\n"
        "  -h, --help             this text\n"
        "\n"
        "Scripts follow the host's convention (a blank or a line end is Enter, \";\"\n"
        "starts a comment line) with \">\" directive lines for dialogs, picks, keys,\n"
        "breaks, the UCS and system variables; see docs/script.md.\n"
        "\n"
        "Exit status: 0 everything went well; 1 a command reported an error, an alert\n"
        "nobody could acknowledge, or nothing could be converted (no file is written\n"
        "then); 2 a usage error (also a setting its dialog refused).\n";
}

int parseCommandLine(int argc, char *argv[], CommandLine &out, std::string &error) {
    out = CommandLine();
    ConversionRequest req;
    std::string output, scriptFile, file;
    bool haveFile = false;
    std::vector<std::string> settingOptions;
    std::string acadver = "12";
    int cmddia = 1;
    auto fail = [&](const std::string &why) {
        error = why;
        return 2;
    };
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i] ? argv[i] : "";
        std::string value;
        bool inlineValue = false;
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            size_t eq = a.find('=');
            if (eq != std::string::npos && a.compare(0, 6, "--set=") != 0) {
                value = a.substr(eq + 1);
                a = a.substr(0, eq);
                inlineValue = true;
            } else if (eq != std::string::npos) {
                value = a.substr(6);
                a = "--set";
                inlineValue = true;
            }
        }
        auto need = [&](std::string &v) {
            if (inlineValue) {
                v = value;
                return true;
            }
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        auto flagOnly = [&]() { return !inlineValue; };
        std::string v;
        if (a == "-h" || a == "--help") {
            out.help = true;
            return 0;
        } else if (a == "-q" || a == "--quiet") {
            if (!flagOnly()) return fail(a + " takes no value");
            out.options.quiet = true;
        } else if (a == "-o" || a == "--output") {
            if (!need(output) || output.empty()) return fail(a + " needs a file name");
        } else if (a == "--scale") {
            double s;
            if (!need(v) || !isNumber(v, s)) return fail("--scale needs a number");
            if (!(s > 0)) return fail("--scale must be greater than 0");
            req.scale = v;
        } else if (a == "--at") {
            if (!need(v) || !pointText(v)) return fail("--at needs a point X,Y or X,Y,Z");
            req.insertionPoint = v;
        } else if (a == "--drawing") {
            if (!need(out.options.drawingIn) || out.options.drawingIn.empty()) return fail("--drawing needs a DXF file");
        } else if (a == "--set") {
            if (!need(v)) return fail("--set needs NAME=VALUE");
            size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0) return fail("--set needs NAME=VALUE, not " + v);
            std::string name = v.substr(0, eq), val = v.substr(eq + 1);
            for (char &c : name) c = (char)std::toupper((unsigned char)c);
            if (name == "ACADVER") acadver = val;
            if (name == "CMDDIA") cmddia = std::atoi(val.c_str());
            out.options.setVars.push_back({name, val});
        } else if (a == "--script") {
            if (!need(scriptFile) || scriptFile.empty()) return fail("--script needs a file");
        } else if (a == "--dxf") {
            if (!need(v) || (v != "12" && v != "2000")) return fail("--dxf takes 12 or 2000");
            out.options.dxfRelease = std::atoi(v.c_str());
        } else if (a == "--max-entities") {
            long n;
            if (!need(v) || !isInteger(v, n) || n < 0)
                return fail("--max-entities needs a whole number of entities (0 for no limit)");
            out.options.maxEntities = n;
        } else if (a == "--preview") {
            if (!need(out.options.previewOut) || out.options.previewOut.empty()) return fail("--preview needs a file name");
        } else if (a == "--slop" || a == "--jiggle" || a == "--line-width") {
            double s;
            if (!need(v) || !isNumber(v, s)) return fail(a + " needs a number");
            if ((a == "--slop" || a == "--jiggle") && s < 0) return fail(a + " must be 0 or more");
            std::string key = a == "--slop" ? "slop" : a == "--jiggle" ? "jiggle" : "line_width";
            req.settings.push_back({key, v});
            settingOptions.push_back(a);
        } else if (a == "--solid-threshold" || a == "--trans-color" || a == "--replace-styles") {
            long n;
            if (!need(v) || !isInteger(v, n)) return fail(a + " needs a whole number");
            std::string key = a == "--solid-threshold" ? "solid_threshold" : a == "--trans-color" ? "trans_color" : "replace_styles";
            req.settings.push_back({key, v});
            settingOptions.push_back(a);
        } else if (a == "--default-font") {
            if (!need(v) || v.empty() || hasControl(v)) return fail("--default-font needs a font file name");
            req.settings.push_back({"default_style", "\"" + v + "\""});
            settingOptions.push_back(a);
        } else if (a == "--pages") {
            if (!need(v)) return fail("--pages needs FIRST-LAST");
            size_t dash = v.find('-');
            std::string first = dash == std::string::npos ? v : v.substr(0, dash);
            std::string last = dash == std::string::npos ? v : v.substr(dash + 1);
            long f = 0, l = 0;
            if ((first.empty() && last.empty()) || (!first.empty() && !isInteger(first, f)) ||
                (!last.empty() && !isInteger(last, l)))
                return fail("--pages needs FIRST-LAST, FIRST-, -LAST or one page number");
            if (!first.empty()) req.settings.push_back({"starting_page", first});
            if (!last.empty()) req.settings.push_back({"ending_page", last});
            settingOptions.push_back(a);
        } else if (a == "--pages-stacked") {
            if (!flagOnly()) return fail(a + " takes no value");
            req.settings.push_back({"page_vert", "1"});
            settingOptions.push_back(a);
        } else if (a == "--raster-area") {
            if (!flagOnly()) return fail(a + " takes no value");
            req.settings.push_back({"raster_mode", "0"});
            settingOptions.push_back(a);
        } else if (a.size() > 1 && a[0] == '-') {
            return fail("unknown option " + a);
        } else {
            if (haveFile) return fail("only one file can be converted at a time (" + file + ", " + a + ")");
            file = a;
            haveFile = true;
        }
    }

    SessionOptions &o = out.options;
    if (!haveFile) {
        if (!settingOptions.empty() || !req.scale.empty() || !req.insertionPoint.empty())
            return fail((settingOptions.empty() ? std::string(!req.scale.empty() ? "--scale" : "--at")
                                                : settingOptions.front()) + " needs a file to convert");
        if (!scriptFile.empty()) {
            if (!readScriptFile(scriptFile, o.scriptLines, error)) return 2;
        } else if (!o.previewOut.empty()) {
            // Only a picture of the drawing is asked for: no input to play.
        } else if (isatty(0)) {
            o.interactive = true;
        } else {
            // Input piped in: a script on standard input.
            o.scriptLines.clear();
            std::string line;
            // A host script is text: input holding a NUL byte (a binary
            // file, /dev/zero) or a line of a megabyte is refused at once
            // rather than read without end.
            for (int c; (c = std::getc(stdin)) != EOF;) {
                if (c == '\0') {
                    error = "standard input is not a host script (it holds a NUL byte)";
                    return 1;
                }
                if (c == '\n') {
                    o.scriptLines.push_back(line);
                    line.clear();
                } else if (line.size() >= (1u << 20)) {
                    error = "standard input is not a host script (a line longer than a megabyte)";
                    return 1;
                } else {
                    line += (char)c;
                }
            }
            if (!line.empty()) o.scriptLines.push_back(line);
        }
        o.drawingOut = output;
        return 0;
    }

    if (hasControl(file)) return fail("the file name holds control characters");
    bool dialogs = releaseOf(acadver) >= 12 && cmddia == 1;
    if (!dialogs && !settingOptions.empty())
        return fail(settingOptions.front() +
                    " is set through the settings dialogs, and the host has dialogs off (CMDDIA 0 or a release "
                    "below 12)");
    if (!output.empty() && hasControl(output)) return fail("the output name holds control characters");
    o.drawingOut = output.empty() ? defaultOutput(file) : output;
    if (o.drawingOut == file || sameFile(o.drawingOut, file))
        return fail("the output " + o.drawingOut + " would overwrite the file to convert");
    {
        FILE *f = std::fopen(file.c_str(), "rb");
        if (!f) {
            // The program's own message for a plot file it cannot open.
            error = "ERROR: opening file \"" + file + "\" (" + std::strerror(errno) + ")";
            return 1;
        }
        std::fclose(f);
        struct stat sb;
        if (stat(file.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode)) {
            error = file + " is a folder";
            return 1;
        }
        // The work budget grows with the input (budget.h).
        if (stat(file.c_str(), &sb) == 0 && S_ISREG(sb.st_mode)) o.inputBytes = (uint64_t)sb.st_size;
    }
    // The host's prompts and edit boxes take 132 characters: a longer name
    // is given relative to the current folder, or refused with a reason
    // rather than cut short into the name of some other file.
    if (file.size() > 132) {
        char real[PATH_MAX], cwd[PATH_MAX];
        if (realpath(file.c_str(), real) && getcwd(cwd, sizeof cwd)) {
            std::string r = real, c = std::string(cwd) + "/";
            if (r.compare(0, c.size(), c) == 0) r = r.substr(c.size());
            if (r.size() < file.size()) file = r;
        }
        if (file.size() > 132)
            return fail("the file name is longer than the 132 characters the host's prompts take: " + file);
    }
    req.plotFile = file;
    req.dialogs = dialogs;
    if (!dialogs && req.scale.empty()) req.scale = "1";
    o.generated = true;
    o.scriptLines = conversionInput(req);
    o.generatedLines = (int)o.scriptLines.size();
    if (!scriptFile.empty()) {
        std::vector<std::string> more;
        if (!readScriptFile(scriptFile, more, error)) return 2;
        o.scriptLines.insert(o.scriptLines.end(), more.begin(), more.end());
    }
    return 0;
}

} // namespace platform
