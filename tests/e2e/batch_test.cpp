// Converting many files through the built executable: one message format,
// the summary, an empty standard output, the report read by a JSON
// library, trees, lists, resuming, the README's commands (GNU parallel and
// a Slurm array run here for real), the man page and the defaults of
// MERAVI_OPTIONS.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/harness/files.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

using harness::Outcome;
using harness::readBytes;
using harness::writeBytes;

const std::string kSample = std::string(MERAVI_SOURCE_DIR) + "/samples/sample.plt";
const std::string kPclFixture = std::string(MERAVI_SOURCE_DIR) + "/tests/fixtures/printer/rects.pcl";

class Batch : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        dir = harness::tempFolder("batch");
        ASSERT_FALSE(dir.empty());
        fs::copy_file(kSample, dir / "a.plt");
    }
    void TearDown() override { fs::remove_all(dir); }
    Outcome sh(const std::string &line) { return harness::runIn(dir.string(), line); }
    bool has(const std::string &name) { return fs::exists(dir / name); }
};

std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) out.push_back(l);
    return out;
}

// Every line of a report, parsed; a line that is no JSON object fails the test.
std::vector<json> records(const std::string &text) {
    std::vector<json> out;
    for (const std::string &l : lines(text)) {
        json j = json::parse(l, nullptr, false);
        EXPECT_TRUE(j.is_object()) << l;
        if (j.is_object()) out.push_back(j);
    }
    return out;
}

const json *recordOf(const std::vector<json> &rs, const std::string &input) {
    for (const json &r : rs)
        if (r.value("input", "") == input) return &r;
    return nullptr;
}

} // namespace

// Each failure says which file, in one line of one form, and nothing
// reaches standard output.
TEST_F(Batch, EveryMessageNamesItsFileInOneForm) {
    writeBytes(dir / "xl.pcl", ") HP-PCL XL;1;1\n");
    std::string zz = "IN;SP1;PU0,0;PD100,100;";
    for (int i = 0; i < 20; i++) zz += "ZZ" + std::to_string(i) + ";";
    writeBytes(dir / "zz.plt", zz);
    struct Case {
        const char *line;
        int status;
        const char *subject;   // what each line names after "meravi: " ("" none)
        const char *said;
    } cases[] = {
        {"$M xl.pcl", 1, "xl.pcl", "meravi: xl.pcl: PCL XL is not supported\n"},
        {"$M missing.plt", 1, "missing.plt", "meravi: missing.plt: cannot open it: No such file or directory\n"},
        {"$M a.plt --pages 150", 2, "a.plt", "meravi: a.plt: --pages 150: Value out of range; Minimum: 1, Maximum: 99\n"},
        {"$M a.plt -o nodir/x.dxf", 2, "a.plt", "cannot write nodir/x.dxf: the folder nodir does not exist"},
        {"$M a.plt -v -o v.dxf", 0, "a.plt", "meravi: a.plt: pens used: 1, 2, 3, 4\n"},
        {"$M zz.plt -o zz.dxf", 0, "zz.plt", "meravi: zz.plt: warning: \"Unsupported Opcode: ZZ...\" and its like: 20 times in all\n"},
        {"$M - -o e.dxf < /dev/null", 1, "standard input", "meravi: standard input: no input\n"},
        {"true | $M -o y.dxf", 1, "", "meravi: no input"},
    };
    for (const Case &c : cases) {
        Outcome r = sh(c.line);
        EXPECT_EQ(r.status, c.status) << c.line << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.line;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.line << "\n" << r.err;
        std::string prefix = std::string("meravi: ") + c.subject + (*c.subject ? ": " : "");
        for (const std::string &l : lines(r.err)) EXPECT_EQ(l.rfind(prefix, 0), 0u) << c.line << ": " << l;
    }
    EXPECT_FALSE(has("y.dxf") || has("e.dxf") || has("nodir"));
    // The unknown instruction is said once, however often it comes.
    Outcome r = sh("$M zz.plt -o zz.dxf");
    EXPECT_EQ(lines(r.err).size(), 3u) << r.err;
}

// A batch: the summary, true counts and kinds in the report, warnings with
// their counts, the measures of each conversion.
TEST_F(Batch, SummaryAndReportOfABatch) {
    writeBytes(dir / "xl.pcl", ") HP-PCL XL;1;1\n");
    writeBytes(dir / "zz.plt", "IN;SP1;PU0,0;PD100,100;ZZ;ZZ;ZZ;");
    writeBytes(dir / "notes.txt", "first line\nsecond line\n");
    fs::copy_file(kPclFixture, dir / "rects.pcl");
    Outcome r = sh("$M a.plt zz.plt xl.pcl notes.txt rects.pcl -j 3 --report r.jsonl");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("meravi: 4 converted, 1 failed (xl.pcl), 1 with warnings\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("meravi: a.plt: wrote a.dxf: 26 lines;"), std::string::npos) << r.err;
    std::vector<json> rs = records(readBytes(dir / "r.jsonl"));
    ASSERT_EQ(rs.size(), 5u);
    struct Want {
        const char *input, *status, *kind;
    } wants[] = {{"a.plt", "converted", "hpgl"}, {"zz.plt", "converted", "hpgl"}, {"xl.pcl", "failed", "refused"},
                 {"notes.txt", "converted", "text"}, {"rects.pcl", "converted", "pcl"}};
    for (const Want &w : wants) {
        const json *j = recordOf(rs, w.input);
        ASSERT_NE(j, nullptr) << w.input;
        EXPECT_EQ((*j)["status"], w.status) << w.input;
        EXPECT_EQ((*j)["kind"], w.kind) << w.input;
        EXPECT_GE((*j)["seconds"].get<double>(), 0.0);
        EXPECT_GT((*j)["peak_memory_kb"].get<long>(), 0) << w.input;
    }
    EXPECT_EQ((*recordOf(rs, "a.plt"))["counts"]["lines"], 26);
    EXPECT_EQ((*recordOf(rs, "notes.txt"))["counts"]["texts"], 2);
    const json &zzw = (*recordOf(rs, "zz.plt"))["warnings"];
    ASSERT_EQ(zzw.size(), 1u);
    EXPECT_EQ(zzw[0]["count"], 3);
    EXPECT_EQ((*recordOf(rs, "xl.pcl"))["message"], "PCL XL is not supported");

    // Quiet: errors only; all well: nothing at all.
    r = sh("$M -q a.plt notes.txt");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
    // The host's command line only when asked for, without spinners or
    // lines written over.
    r = sh("$M a.plt --transcript");
    EXPECT_NE(r.out.find("Command: MERAVI"), std::string::npos);
    EXPECT_EQ(r.out.find('\r'), std::string::npos);
}

// Folders keep their tree under --output-dir, so that files of one name in
// two folders both convert; lists come from files or standard input.
TEST_F(Batch, TreesListsAndWhatIsLeftAlone) {
    for (const char *d : {"in/p1", "in/p2/deep"}) fs::create_directories(dir / d);
    for (const char *f : {"in/p1/sheet.plt", "in/p2/sheet.plt", "in/p2/deep/sheet.plt"}) fs::copy_file(kSample, dir / f);
    writeBytes(dir / "in/p2/old.dxf", "not converted again");
    writeBytes(dir / "in/.hidden.plt", "IN;");
    Outcome r = sh("mkdir out list && $M -r in -j 2 --output-dir out --report r.jsonl");
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char *f : {"out/in/p1/sheet.dxf", "out/in/p2/sheet.dxf", "out/in/p2/deep/sheet.dxf"}) EXPECT_TRUE(has(f)) << f;
    EXPECT_EQ(records(readBytes(dir / "r.jsonl")).size(), 3u);

    r = sh("printf 'in/p1/sheet.plt\\0in/p2/sheet.plt\\0' | $M --files-from - -0 --output-dir list");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has("list/in/p1/sheet.dxf") && has("list/in/p2/sheet.dxf"));

    // What is left alone: kept drawings are skipped or refused, and say so.
    auto stamp = [&](const std::string &f) { return fs::last_write_time(dir / f); };
    auto before = stamp("out/in/p1/sheet.dxf");
    struct Case {
        const char *options;
        int status;
        const char *said;
        bool converts;
    } cases[] = {
        {"--skip-existing", 0, "meravi: 0 converted, 1 skipped, 0 failed", false},
        {"--newer", 0, "is not older", false},
        {"--no-clobber", 1, "exists (--no-clobber)", false},
    };
    for (const Case &c : cases) {
        r = sh(std::string("$M in/p1/sheet.plt --output-dir out ") + c.options);
        EXPECT_EQ(r.status, c.status) << c.options << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.options << r.err;
        EXPECT_EQ(stamp("out/in/p1/sheet.dxf"), before) << c.options;
    }
    // A file newer than its drawing converts again under --newer.
    fs::last_write_time(dir / "in/p1/sheet.plt", before + std::chrono::seconds(5));
    r = sh("$M in/p1/sheet.plt --output-dir out --newer");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(stamp("out/in/p1/sheet.dxf"), before);
}

// A run ended by a signal says what it did not convert; the rerun with
// --skip-existing converts the rest and nothing twice.
TEST_F(Batch, AKilledRunResumesWithNothingConvertedTwice) {
    std::string list;
    for (int i = 1; i <= 5; i++) {
        std::string name = "f" + std::to_string(i) + ".plt";
        if (i == 3) {
            ASSERT_EQ(mkfifo((dir / name).c_str(), 0600), 0);   // blocks the batch until the signal
        } else {
            fs::copy_file(kSample, dir / name);
        }
        list += name + "\n";
    }
    writeBytes(dir / "list", list);
    fs::create_directory(dir / "out");
    pid_t pid = fork();
    if (pid == 0) {
        chdir(dir.c_str());
        freopen("first.err", "w", stderr);
        execl(MERAVI_BINARY, "meravi", "--files-from", "list", "--output-dir", "out", "--report", "first.jsonl",
              (char *)nullptr);
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 400 && !(has("out/f2.dxf") && records(readBytes(dir / "first.jsonl")).size() == 2); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, SIGTERM);
    int ws = 0;
    waitpid(pid, &ws, 0);
    ASSERT_TRUE(WIFEXITED(ws));
    EXPECT_EQ(WEXITSTATUS(ws), 128 + SIGTERM);
    std::string err = readBytes(dir / "first.err");
    EXPECT_NE(err.find("not converted (f4.plt, f5.plt)"), std::string::npos) << err;
    auto kept = fs::last_write_time(dir / "out/f1.dxf");

    fs::remove(dir / "f3.plt");
    fs::copy_file(kSample, dir / "f3.plt");
    Outcome r = sh("$M --files-from list --output-dir out --skip-existing --report second.jsonl");
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<json> rs = records(readBytes(dir / "second.jsonl"));
    ASSERT_EQ(rs.size(), 5u);
    std::set<std::string> converted;
    for (const json &j : rs)
        if (j["status"] == "converted") converted.insert(j["input"]);
    EXPECT_EQ(converted, (std::set<std::string>{"f3.plt", "f4.plt", "f5.plt"}));
    EXPECT_EQ(fs::last_write_time(dir / "out/f1.dxf"), kept);
}

// The README's commands for one file, a folder and an archive run as they
// stand, GNU parallel's recipe and the Slurm array's task script included.
TEST_F(Batch, TheReadmeCommandsRun) {
    if (std::system("command -v parallel >/dev/null") != 0) GTEST_FAIL() << "GNU parallel is not installed";
    std::string readme = readBytes(std::string(MERAVI_SOURCE_DIR) + "/README.md");
    size_t from = readme.find("## One file, a folder, an archive"), to = readme.find("\n## Options", from);
    ASSERT_NE(from, std::string::npos);
    std::string section = readme.substr(from, to - from);
    std::vector<std::string> commands;
    std::string taskScript;
    for (size_t at = section.find("```"); at != std::string::npos; at = section.find("```", at)) {
        size_t eol = section.find('\n', at);
        std::string tag = section.substr(at + 3, eol - at - 3);
        size_t end = section.find("```", eol);
        std::string body = section.substr(eol + 1, end - eol - 1);
        at = end + 3;
        if (tag == "bash") taskScript = body;
        if (tag != "sh") continue;
        std::string joined;
        for (const std::string &l : lines(body)) {
            joined += l;
            if (!l.empty() && (l.back() == '|' || l.back() == '\\')) continue;
            commands.push_back(joined);
            joined.clear();
        }
    }
    ASSERT_GE(commands.size(), 8u);
    ASSERT_FALSE(taskScript.empty());

    // The files the commands name, and meravi by its name.
    fs::create_directories(dir / "bin");
    fs::create_symlink(MERAVI_BINARY, dir / "bin/meravi");
    fs::rename(dir / "a.plt", dir / "plot.plt");
    writeBytes(dir / "print.pcl", "page one\fpage two\fpage three\n");
    for (const char *d : {"archive/p1", "archive/p2"}) fs::create_directories(dir / d);
    for (const char *f : {"archive/p1/sheet1.plt", "archive/p2/sheet1.plt"}) fs::copy_file(kSample, dir / f);
    fs::copy_file(kPclFixture, dir / "archive/p2/job.pcl");
    const std::string env = "export PATH=\"$PWD/bin:$PATH\" HOME=\"$PWD\"; mkdir -p .parallel; touch .parallel/will-cite; ";
    ASSERT_EQ(sh(env + "meravi plot.plt -o old.dxf").status, 0);
    for (const std::string &c : commands) {
        Outcome r = sh(env + c);
        EXPECT_EQ(r.status, 0) << c << "\n" << r.err;
    }
    for (const char *f : {"dxf/archive/p1/sheet1.dxf", "dxf/archive/p2/sheet1.dxf", "dxf/archive/p2/job.dxf", "dxf/plot.dxf",
                          "plot.png", "old.png", "piped.dxf"})
        EXPECT_TRUE(has(f)) << f;
    EXPECT_EQ(records(readBytes(dir / "report.jsonl")).size(), 3u);
    // The parallel run found every drawing there: each job's record says skipped.
    std::vector<json> ps = records(readBytes(dir / "parallel.jsonl"));
    EXPECT_EQ(ps.size(), 3u);
    for (const json &j : ps) EXPECT_EQ(j["status"], "skipped") << j;
    // Run again, its job log says all is done: no job runs.
    std::string again = commands.back();
    EXPECT_EQ(sh(env + again).status, 0);
    EXPECT_EQ(readBytes(dir / "parallel.jsonl"), "");

    // The Slurm task script, as three tasks of an array, on a fresh output:
    // each file converted once.
    writeBytes(dir / "convert.sh", taskScript);
    fs::remove_all(dir / "dxf");
    for (int task = 0; task < 3; task++) {
        Outcome r = sh(env + "SLURM_ARRAY_TASK_COUNT=3 SLURM_ARRAY_TASK_ID=" + std::to_string(task) + " sh convert.sh");
        EXPECT_EQ(r.status, 0) << r.err;
    }
    std::multiset<std::string> done;
    for (int task = 0; task < 3; task++)
        for (const json &j : records(readBytes(dir / ("report." + std::to_string(task) + ".jsonl")))) {
            EXPECT_EQ(j["status"], "converted") << j;
            done.insert(j["input"].get<std::string>());
        }
    EXPECT_EQ(done, (std::multiset<std::string>{"archive/p1/sheet1.plt", "archive/p2/job.pcl", "archive/p2/sheet1.plt"}));
}

// --help, the man page and the README's table list the same options.
TEST_F(Batch, HelpManPageAndReadmeFromOneTable) {
    Outcome help = sh("$M --help");
    ASSERT_EQ(help.status, 0);
    Outcome man = sh("$M --man-page > meravi.1 && MANWIDTH=100 man -l meravi.1");
    ASSERT_EQ(man.status, 0) << man.err;
    EXPECT_NE(man.out.find("MERAVI_OPTIONS"), std::string::npos);
    std::string readme = readBytes(std::string(MERAVI_SOURCE_DIR) + "/README.md");
    size_t n = 0;
    for (const std::string &l : lines(help.out)) {
        size_t at = l.find("--");
        if (l.compare(0, 2, "  ") != 0 || at == std::string::npos || at > 8) continue;
        std::string name = l.substr(at, l.find_first_of(" =", at) - at);
        n++;
        EXPECT_NE(man.out.find(name), std::string::npos) << name;
        EXPECT_NE(readme.find("`" + name), std::string::npos) << name << " is not in the README's table";
    }
    EXPECT_GT(n, 40u);
    // --help names installed documents, not the source tree's.
    EXPECT_EQ(help.out.find("docs/"), std::string::npos);
}

// Options of MERAVI_OPTIONS come first, the command line's after them; a
// renamed copy of the program finds its resources; a print's picture on
// white.
TEST_F(Batch, EnvironmentDefaultsARenamedCopyAndAWhitePicture) {
    Outcome r = sh("MERAVI_OPTIONS='--units mm --dxf 2000' $M a.plt -o env.dxf && "
                   "MERAVI_OPTIONS='--dxf 2000' $M a.plt -o cli.dxf --dxf 12");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string env = readBytes(dir / "env.dxf"), cli = readBytes(dir / "cli.dxf");
    EXPECT_NE(env.find("AC1015"), std::string::npos);
    EXPECT_NE(env.find("$INSUNITS\n 70\n4\n"), std::string::npos);
    EXPECT_NE(cli.find("AC1009"), std::string::npos);
    EXPECT_EQ(sh("MERAVI_OPTIONS='--no-such' $M a.plt").status, 2);

    fs::copy_file(MERAVI_BINARY, dir / "meravi-1.23");
    r = sh("./meravi-1.23 a.plt -o copy.dxf");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(has("copy.dxf"));

    r = sh("$M a.plt -o w.dxf --preview w.png --preview-background white && "
           "convert w.png -format '%[pixel:p{0,0}]' info:");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == "white" || r.out == "srgb(255,255,255)") << r.out;
}

// The README's recipe across hosts, run through an sshd of the test's own
// on 127.0.0.1: each file goes to the "host", is converted in a scratch
// folder there, and its drawing comes back beside it.
TEST_F(Batch, TheParallelRecipeAcrossHostsThroughSsh) {
    if (!fs::exists("/usr/sbin/sshd")) GTEST_FAIL() << "openssh-server is not installed";
    std::error_code ec;
    fs::create_directories("/run/sshd", ec);   // sshd's own empty folder
    if (!fs::is_directory("/run/sshd")) GTEST_SKIP() << "sshd cannot run here: no /run/sshd";
    std::string readme = readBytes(std::string(MERAVI_SOURCE_DIR) + "/README.md");
    size_t at = readme.find("```\nparallel --sshloginfile nodes");
    ASSERT_NE(at, std::string::npos);
    std::string recipe = readme.substr(at + 4, readme.find("```", at + 4) - at - 4);
    for (size_t c; (c = recipe.find("\\\n")) != std::string::npos;) recipe.replace(c, 2, " ");
    // Meravi by its path on the host, and the host's scratch folder in the test's.
    auto replace = [&](const std::string &from, const std::string &to) {
        size_t p = recipe.find(from);
        ASSERT_NE(p, std::string::npos) << from;
        recipe.replace(p, from.size(), to);
    };
    replace(" meravi ", std::string(" ") + MERAVI_BINARY + " ");
    replace("--wd ...", "--wd '" + (dir / "host").string() + "'");

    const fs::path ssh = dir / "ssh";
    fs::create_directories(ssh);
    Outcome keys = sh("ssh-keygen -q -t ed25519 -N '' -f ssh/host && ssh-keygen -q -t ed25519 -N '' -f ssh/user && "
                      "cp ssh/user.pub ssh/authorized && python3 -c \"import socket; s = socket.socket(); "
                      "s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])\"");
    ASSERT_EQ(keys.status, 0) << keys.err;
    std::string port = lines(keys.out).at(0);
    writeBytes(ssh / "config", "Port " + port + "\nListenAddress 127.0.0.1\nHostKey " + (ssh / "host").string() +
                                   "\nAuthorizedKeysFile " + (ssh / "authorized").string() + "\nPidFile " +
                                   (ssh / "pid").string() +
                                   "\nStrictModes no\nUsePAM no\nPasswordAuthentication no\n"
                                   "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n");
    // Absolute paths: sshd runs each connection from /.
    Outcome daemon = sh("/usr/sbin/sshd -f '" + (ssh / "config").string() + "' -E '" + (ssh / "log").string() + "'");
    ASSERT_EQ(daemon.status, 0) << daemon.err << readBytes(ssh / "log");
    struct StopDaemon {
        fs::path pid;
        ~StopDaemon() {
            for (int i = 0; i < 50 && !fs::exists(pid); i++) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            long p = std::atol(readBytes(pid.string()).c_str());
            if (p > 0) kill((pid_t)p, SIGTERM);
            // Gone once it has removed its pid file.
            for (int i = 0; i < 100 && fs::exists(pid); i++) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } stop{ssh / "pid"};
    writeBytes(dir / "nodes", "2/ssh -p " + port + " -i " + (ssh / "user").string() +
                                  " -o StrictHostKeyChecking=no -o UserKnownHostsFile=/dev/null -o BatchMode=yes"
                                  " -o LogLevel=ERROR 127.0.0.1\n");

    for (const char *d : {"archive/p1", "archive/p2"}) fs::create_directories(dir / d);
    for (const char *f : {"archive/p1/sheet1.plt", "archive/p2/sheet1.plt"}) fs::copy_file(kSample, dir / f);
    writeBytes(dir / "list", "archive/p1/sheet1.plt\narchive/p2/sheet1.plt\n");
    const std::string env = "export HOME=\"$PWD\"; mkdir -p .parallel; touch .parallel/will-cite; ";
    Outcome r = sh(env + recipe);
    EXPECT_EQ(r.status, 0) << recipe << "\n" << r.err << readBytes(ssh / "log");
    std::vector<json> rs = records(readBytes(dir / "hosts.jsonl"));
    EXPECT_EQ(rs.size(), 2u);
    for (const json &j : rs) EXPECT_EQ(j["status"], "converted") << j;
    ASSERT_EQ(sh("$M archive/p1/sheet1.plt -q -o here.dxf").status, 0);
    for (const char *f : {"archive/p1/sheet1.dxf", "archive/p2/sheet1.dxf"})
        EXPECT_EQ(readBytes(dir / f), readBytes(dir / "here.dxf")) << f << " did not come back as converted here";
    // The host's copies are gone, and a rerun finds every job done.
    EXPECT_FALSE(fs::exists(dir / "host/archive/p1/sheet1.plt"));
    EXPECT_EQ(sh(env + recipe).status, 0);
    EXPECT_EQ(readBytes(dir / "hosts.jsonl"), "");
}
