// The real files of the corpus folder the build was configured with
// (MERAVI_CORPUS_DIR), for the tests that run one case per file.
#ifndef MERAVI_TESTS_HARNESS_CORPUS_FILES_H
#define MERAVI_TESTS_HARNESS_CORPUS_FILES_H

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace harness {

struct CorpusFile {
    std::string kind;   // corpus folder
    std::string name;
};

inline void PrintTo(const CorpusFile &f, std::ostream *os) { *os << f.kind << "/" << f.name; }

inline std::filesystem::path corpusDir() { return std::filesystem::path(MERAVI_CORPUS_DIR); }

// Every file of the corpus's folders in name order, less the expected
// results beside some of them; one case with no name when there is no
// corpus (each test says what that case does), so that no test is left
// with no case at all.
inline std::vector<CorpusFile> corpusFiles() {
    std::vector<CorpusFile> files;
    for (const char *kind : {"hpgl", "pcl", "pclxl", "text", "hp2xx-tests"}) {
        std::filesystem::path dir = corpusDir() / kind;
        if (!std::filesystem::is_directory(dir)) continue;
        for (const auto &e : std::filesystem::directory_iterator(dir)) {
            std::string n = e.path().filename().string();
            if (n.size() > 13 && n.compare(n.size() - 13, 13, ".expected.txt") == 0) continue;
            files.push_back({kind, n});
        }
    }
    std::sort(files.begin(), files.end(), [](const CorpusFile &a, const CorpusFile &b) {
        return a.kind + a.name < b.kind + b.name;
    });
    if (files.empty()) files.push_back({"", ""});
    return files;
}

} // namespace harness

#endif
