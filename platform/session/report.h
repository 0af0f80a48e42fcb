/*
 * report.h - what became of each file of a batch: one JSON object a line
 * (--report FILE.jsonl), and the summary line at the end of a batch.
 *
 * The process that converts a file writes its record (input, output,
 * status, kind, what was drawn, warnings with their counts) to the result
 * file the batch gave it; the batch adds the seconds and the peak memory
 * it measured, and appends the line to the report as the file ends, so
 * that the report can be read while the run goes on.
 */
#ifndef MERAVI_PLATFORM_REPORT_H
#define MERAVI_PLATFORM_REPORT_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct FileRecord {
    std::string input, output;
    std::string status;    // "converted", "failed", "skipped"
    int exitStatus = 0;
    std::string kind;      // "hpgl", "pcl", "text", "refused", or "" when not known
    std::vector<std::pair<std::string, uint64_t>> counts;   // what was drawn, by kind
    std::vector<std::pair<std::string, long>> warnings;     // each warning's text and count
    std::string message;   // the first error, or why the file was skipped
};

// The record as one JSON object, without its closing brace (the batch
// adds its measures and closes it).
std::string recordJsonOpen(const FileRecord &r);
// A JSON string of the text: bytes that are no UTF-8 are kept as the
// characters of their Latin-1 reading.
std::string jsonString(const std::string &text);

// The file descriptor a conversion of a batch writes its record to (-1:
// none), set in the process that converts.
void setResultFd(int fd);
int resultFd();
// Writes the record to the result file, if there is one.
void writeResult(const FileRecord &r);

} // namespace platform

#endif
