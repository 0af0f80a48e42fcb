// Systematic damage sweeps over real files of each kind (HPGL, HP-GL/2 in
// PCL, PCL, plain text, DXF): every prefix (a file cut short in transfer)
// and single-byte changes at many positions (0x00, 0xFF, ESC, ";", a digit,
// a letter).  Each damaged file runs the whole conversion in-process
// (fuzz/harness.h) and must end with exit status 0 or 1 and a drawing that
// our reader reads back with the same entities; a sample of the drawings
// is audited with ezdxf.  The regression fixtures of fuzzing findings
// (tests/fixtures/regress/) are replayed the same way.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/harness.h"
#include "tests/harness/files.h"

namespace {

std::string fixturePath(const std::string &rel) {
    return std::string(MERAVI_SOURCE_DIR) + "/tests/fixtures/" + rel;
}

using harness::readBytes;

const uint8_t *bytes(const std::string &s) { return reinterpret_cast<const uint8_t *>(s.data()); }

// Drawings kept for one ezdxf audit at the end of a test.
class AuditSample {
public:
    AuditSample() : dir_(harness::tempFolder("sweep")) {}
    ~AuditSample() {
        for (const std::string &f : files_)
            unlink(f.c_str());
        if (!dir_.empty())
            rmdir(dir_.c_str());
    }
    void add(const std::string &dxf) {
        if (dir_.empty() || dxf.empty())
            return;
        std::string path = dir_ + "/" + std::to_string(files_.size()) + ".dxf";
        std::ofstream(path, std::ios::binary) << dxf;
        files_.push_back(path);
    }
    size_t size() const { return files_.size(); }

    // Reads and audits every kept drawing with ezdxf in one python run;
    // returns what it found wrong (empty: all clean).  Without Debian's
    // ezdxf the audit is left out, with a note.
    std::string audit() const {
        if (files_.empty())
            return "";
        if (system("/usr/bin/python3 -c 'import ezdxf' >/dev/null 2>&1") != 0) {
            printf("note: /usr/bin/python3 with ezdxf not found, audit left out\n");
            return "";
        }
        std::string script = dir_ + "/audit.py";
        std::ofstream(script) << "import sys, ezdxf\n"
                                 "bad = 0\n"
                                 "for p in sys.argv[1:]:\n"
                                 "    try:\n"
                                 "        doc = ezdxf.readfile(p)\n"
                                 "    except Exception as e:\n"
                                 "        print(p, 'UNREADABLE', e); bad += 1; continue\n"
                                 "    a = doc.audit()\n"
                                 "    if a.has_errors:\n"
                                 "        bad += 1\n"
                                 "        print(p, 'audit errors:', '; '.join(e.message for e in a.errors[:5]))\n"
                                 "sys.exit(1 if bad else 0)\n";
        std::string cmd = "/usr/bin/python3 " + script;
        for (const std::string &f : files_)
            cmd += " " + f;
        cmd += " 2>&1";
        std::string output;
        int rc = harness::capture(cmd, output);
        if (rc == -1)
            return "python3 not started";
        unlink(script.c_str());
        return rc == 0 ? "" : output.empty() ? "ezdxf audit failed" : output;
    }

private:
    std::string dir_;
    std::vector<std::string> files_;
};

// Under AddressSanitizer (a Debug build, many times slower) the sweeps
// take every fourth cut point and position, to stay short.
#if defined(__SANITIZE_ADDRESS__)
const size_t sweepThinning = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const size_t sweepThinning = 4;
#else
const size_t sweepThinning = 1;
#endif
#else
const size_t sweepThinning = 1;
#endif

typedef std::function<fuzzrun::Outcome(const uint8_t *, size_t)> Runner;

struct SweepResult {
    size_t runs = 0;
    std::vector<std::string> failures;   // "what: problem"
};

// Cut points: every position of a short file, else about `points` evenly
// spaced ones (the last byte and the whole file included).
std::vector<size_t> cutPoints(size_t size, size_t points) {
    std::vector<size_t> cuts;
    if (size <= points) {
        for (size_t i = 0; i <= size; i++)
            cuts.push_back(i);
        return cuts;
    }
    for (size_t i = 0; i < points; i++)
        cuts.push_back(i * size / points);
    cuts.push_back(size - 1);
    cuts.push_back(size);
    return cuts;
}

void check(SweepResult &result, AuditSample &sample, const fuzzrun::Outcome &out,
           const std::string &what) {
    result.runs++;
    if (!out.problem.empty())
        result.failures.push_back(what + ": " + out.problem);
    else if (result.runs % 23 == 0)
        sample.add(out.dxf);
}

void sweepPrefixes(const std::string &name, const std::string &data, const Runner &run,
                   SweepResult &result, AuditSample &sample) {
    for (size_t cut : cutPoints(data.size(), 200 / sweepThinning))
        check(result, sample, run(bytes(data), cut), name + " cut at " + std::to_string(cut));
}

void sweepByteChanges(const std::string &name, const std::string &data, const Runner &run,
                      SweepResult &result, AuditSample &sample) {
    static const unsigned char values[] = {0x00, 0xFF, 0x1B, ';', '7', 'Q'};
    const size_t positions = std::min<size_t>(data.size(), 40 / sweepThinning);
    for (size_t k = 0; k < positions; k++) {
        // Spread over the file, off the even strides of the cut points.
        size_t pos = (k * data.size() + data.size() / 3) / positions % data.size();
        for (unsigned char v : values) {
            if ((unsigned char)data[pos] == v)
                continue;
            std::string changed = data;
            changed[pos] = (char)v;
            char what[64];
            snprintf(what, sizeof what, " byte %zu = 0x%02X", pos, v);
            check(result, sample, run(bytes(changed), changed.size()), name + what);
        }
    }
}

std::string listFailures(const SweepResult &r) {
    std::string text;
    for (size_t i = 0; i < r.failures.size() && i < 20; i++)
        text += "  " + r.failures[i] + "\n";
    if (r.failures.size() > 20)
        text += "  ... " + std::to_string(r.failures.size() - 20) + " more\n";
    return text;
}

const char *const plotFiles[] = {
    "sweep/pstoedit-hpgl-gnuplot-filled.hpgl",  // HPGL polygons, fills, labels
    "sweep/ul.hp",                              // HPGL labels, line types
    "sweep/handmade-pe.plt",                    // polyline-encoded runs
    "sweep/dt.plt",                             // HP-GL/2 in PCL, DT terminators
    "sweep/gnuplot-pcl5-filled.pcl",            // HP-GL/2 in PCL, PE, fills
    "sweep/handwritten-pcl-text-rects.pcl",     // PCL text, fonts, rectangles
    "sweep/handwritten-pcl-raster-modes012.pcl",// PCL raster 0/1/2
    "sweep/groff-grolj4-ms-table-doc.pcl",      // PCL text with HP-GL/2 rules
    "sweep/handwritten-ascii-sample.txt",       // plain text
    "sweep/gnuplot-dumb-functions.txt",         // plain text
};

Runner convert = [](const uint8_t *d, size_t n) { return fuzzrun::convertBytes(d, n); };
Runner loadDrawing = [](const uint8_t *d, size_t n) { return fuzzrun::loadDrawingBytes(d, n); };
Runner script = [](const uint8_t *d, size_t n) { return fuzzrun::playScript(d, n); };

} // namespace

// The undamaged files convert to drawings with entities: the sweeps below
// damage something that works.
TEST(Sweep, UndamagedFilesConvert) {
    for (const char *name : plotFiles) {
        std::string data = readBytes(fixturePath(name));
        ASSERT_FALSE(data.empty()) << name;
        fuzzrun::Outcome out = fuzzrun::convertBytes(bytes(data), data.size());
        EXPECT_EQ(out.problem, "") << name;
        EXPECT_EQ(out.status, 0) << name;
        EXPECT_GT(out.entities, 0u) << name;
    }
}

TEST(Sweep, PlotFilesCutShortOrChangedEndCleanly) {
    SweepResult result;
    AuditSample sample;
    for (const char *name : plotFiles) {
        std::string data = readBytes(fixturePath(name));
        sweepPrefixes(name, data, convert, result, sample);
        sweepByteChanges(name, data, convert, result, sample);
    }
    EXPECT_TRUE(result.failures.empty()) << result.failures.size() << " of " << result.runs
                                         << " damaged files failed:\n" << listFailures(result);
    EXPECT_GT(sample.size(), 20u);
    EXPECT_EQ(sample.audit(), "");
}

// Drawings our own writer made (release 12 and 2000), cut short and
// changed, through the DXF reader.
TEST(Sweep, DrawingsCutShortOrChangedLoadCleanly) {
    SweepResult result;
    AuditSample sample;
    for (const char *name : {"sweep/ul.hp", "sweep/handwritten-pcl-text-rects.pcl"}) {
        std::string data = readBytes(fixturePath(name));
        fuzzrun::Outcome made = fuzzrun::convertBytes(bytes(data), data.size());
        ASSERT_EQ(made.problem, "") << name;
        std::string r2000;
        std::string error;
        ASSERT_TRUE(platform::writeDxf(platform::drawing(), 2000, platform::HeaderValues(), r2000, error)) << error;
        sweepPrefixes(std::string(name) + ".dxf", made.dxf, loadDrawing, result, sample);
        sweepByteChanges(std::string(name) + ".dxf", made.dxf, loadDrawing, result, sample);
        sweepPrefixes(std::string(name) + ".2000.dxf", r2000, loadDrawing, result, sample);
        sweepByteChanges(std::string(name) + ".2000.dxf", r2000, loadDrawing, result, sample);
    }
    EXPECT_TRUE(result.failures.empty()) << result.failures.size() << " of " << result.runs
                                         << " damaged drawings failed:\n" << listFailures(result);
    EXPECT_EQ(sample.audit(), "");
}

// Every finding of the fuzzers, kept as a small file named after the
// target that found it (hpgl-, pcl-, dxf-, script-), replays cleanly.
TEST(Regress, FuzzFindingsReplayCleanly) {
    std::string dir = fixturePath("regress");
    DIR *d = opendir(dir.c_str());
    ASSERT_NE(d, nullptr) << dir;
    std::vector<std::string> names;
    while (dirent *e = readdir(d))
        names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    SweepResult result;
    AuditSample sample;
    for (const std::string &name : names) {
        const Runner *run = nullptr;
        if (name.rfind("hpgl-", 0) == 0 || name.rfind("pcl-", 0) == 0)
            run = &convert;
        else if (name.rfind("dxf-", 0) == 0)
            run = &loadDrawing;
        else if (name.rfind("script-", 0) == 0)
            run = &script;
        if (!run)
            continue;
        std::string data = readBytes(dir + "/" + name);
        fuzzrun::Outcome out = (*run)(bytes(data), data.size());
        result.runs++;
        if (!out.problem.empty())
            result.failures.push_back(name + ": " + out.problem);
        sample.add(out.dxf);
    }
    EXPECT_TRUE(result.failures.empty()) << listFailures(result);
    EXPECT_EQ(sample.audit(), "");
}

// A POLYLINE's VERTEX chain or an INSERT's ATTRIB chain that another
// entity breaks, that has no SEQEND, or a sub-entity that follows no
// owner: our reader refuses the file (other readers cannot read it either),
// so it is never saved again as it stands; the same for a blank entity
// type and for layer names no CAD program accepts.  Found by the
// byte-change sweep (a VERTEX damaged into "V;RTEX", a layer PEN_1 into
// "PEN;1") and by fuzz_dxf (a blank type).
TEST(Regress, BrokenSubEntityChainsAreRefused) {
    auto dxf = [](const std::string &entities) {
        return "  0\nSECTION\n  2\nENTITIES\n" + entities + "  0\nENDSEC\n  0\nEOF\n";
    };
    const std::string poly = "  0\nPOLYLINE\n  8\n0\n 66\n1\n";
    const std::string vertex = "  0\nVERTEX\n  8\n0\n 10\n1\n 20\n2\n";
    const std::string seqend = "  0\nSEQEND\n  8\n0\n";
    const std::string line = "  0\nLINE\n  8\n0\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n";
    const std::string insert = "  0\nINSERT\n  8\n0\n  2\nB\n 66\n1\n";
    const std::string attrib = "  0\nATTRIB\n  8\n0\n  2\nTAG\n  1\nvalue\n";
    struct Case {
        std::string entities;
        bool accepted;
    } cases[] = {
        {poly + vertex + vertex + seqend + line, true},
        {insert + attrib + seqend + line, true},
        {"  0\nINSERT\n  8\n0\n  2\nB\n" + line, true},   // no attributes follow
        {poly + vertex + line + vertex + seqend, false},
        {poly + vertex + vertex, false},
        {vertex + line, false},
        {line + seqend, false},
        {insert + attrib + line, false},
        {poly + attrib + seqend, false},
        {"  0\n\n" + line, false},   // an entity without its type
        // Layer names: those other readers refuse are refused too.
        {"  0\nLINE\n  8\nLayer 1|x-$\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n", true},
        {"  0\nLINE\n  8\nPEN;1\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n", false},
        {poly + "  0\nVERTEX\n  8\nA<B\n 10\n1\n 20\n2\n" + seqend, false},
        {"  0\nLINE\n  8\n0\n  8\n/\n 10\n0\n 20\n0\n 11\n1\n 21\n1\n", false},   // a second layer group
    };
    for (const Case &c : cases) {
        platform::Drawing d;
        std::string error;
        EXPECT_EQ(platform::readDxf(d, dxf(c.entities), error), c.accepted) << c.entities << error;
    }
    std::string table = "  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n1\n"
                        "  0\nLAYER\n  2\nX=Y\n 70\n0\n 62\n7\n  6\nCONTINUOUS\n  0\nENDTAB\n"
                        "  0\nENDSEC\n  0\nEOF\n";
    {
        platform::Drawing d;
        std::string error;
        EXPECT_FALSE(platform::readDxf(d, table, error));
        EXPECT_NE(error.find("invalid layer name"), std::string::npos) << error;
    }
    // The same rule holds inside a block definition.
    std::string block = "  0\nSECTION\n  2\nBLOCKS\n  0\nBLOCK\n  8\n0\n  2\nB\n 70\n0\n 10\n0\n 20\n0\n" +
                        poly + vertex + line + "  0\nENDBLK\n  8\n0\n  0\nENDSEC\n  0\nEOF\n";
    platform::Drawing d;
    std::string error;
    EXPECT_FALSE(platform::readDxf(d, block, error));
    EXPECT_NE(error.find("SEQEND"), std::string::npos) << error;
}
