/*
 * budget.cpp - the work budget of one conversion (see budget.h).
 */
#include "platform/drawing/budget.h"

#include <cstdio>
#include <set>
#include <string>
#include <sys/stat.h>
#include <utility>

#include "platform/session/messages.h"
#include "platform/session/session.h"

namespace platform {

namespace {

// Counts a conversion's entities against a limit and aborts the session at the first request that
// would pass it. budgetStart clears the count, budgetNoteAnswer may raise the limit during the
// work, and budgetTake draws from it until a refusal sets spent, which holds until the next
// budgetStart.
uint64_t limit = 0;     // 0: no limit
bool limitGiven = false;
uint64_t used = 0;
bool spent = false;
char message[200] = "";
bool growing = false;
std::set<std::pair<dev_t, ino_t>> namedFiles;   // the files that have added to this budget
uint64_t namedBytes = 0;                          // and their bytes

} // namespace

uint64_t defaultBudget(uint64_t inputBytes) {
    const uint64_t most = UINT64_MAX / 2;
    // Keeps the products below from wrapping. An input of 1000 bytes gets 200000 + 64000 = 264000;
    // from about 514 kB on, the ceiling is the smaller and wins.
    if (inputBytes > (most - kBudgetCeiling) / kBudgetPerByte) return most;
    uint64_t grown = kBudgetFloor + kBudgetPerByte * inputBytes;
    uint64_t ceiling = kBudgetCeiling + kBudgetCeilingPerByte * inputBytes;
    return grown < ceiling ? grown : ceiling;
}

void budgetStart(uint64_t n, bool given) {
    limit = n;
    limitGiven = given;
    used = 0;
    spent = false;
    namedFiles.clear();
    namedBytes = 0;
}

void budgetGrowWithNamedFiles(bool on) { growing = on; }

void budgetNoteAnswer(const std::string &answer) {
    if (!growing || limitGiven || limit == 0 || spent || answer.empty() || answer.size() > 4096) return;
    struct stat sb;
    if (::stat(answer.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode) || sb.st_size <= 0) return;
    // Device and inode identify the file, so a second path or link to it adds nothing.
    if (!namedFiles.insert({sb.st_dev, sb.st_ino}).second) return;
    uint64_t before = defaultBudget(namedBytes);
    namedBytes += (uint64_t)sb.st_size;
    // A difference of two defaults, so the floor is not granted again: a first file of 1000 bytes
    // adds 264000 - 200000 = 64000.
    uint64_t more = defaultBudget(namedBytes) - before;
    limit = more > UINT64_MAX / 2 - limit ? UINT64_MAX / 2 : limit + more;
}

bool budgetTake(uint64_t n) {
    if (spent) return false;
    if (limit == 0) return true;
    // Subtracts because used + n could wrap; used never exceeds limit.
    if (n <= limit - used) {
        used += n;
        return true;
    }
    // Set before the abort, so a call made during it is refused without a second message.
    spent = true;
    if (limitGiven)
        std::snprintf(message, sizeof message,
                      "Stopped: the conversion would make more than %llu entities, the limit that "
                      "--max-entities sets (0 for no limit); nothing was saved.",
                      (unsigned long long)limit);
    else
        std::snprintf(message, sizeof message,
                      "Stopped: the conversion would make more than %llu entities, the limit for an "
                      "input of this size (--max-entities N sets it, 0 for no limit); nothing was saved.",
                      (unsigned long long)limit);
    hostOut(std::string("\n") + message + "\n");
    abortSession(1, message);
    return false;
}

uint64_t budgetLeft() {
    if (spent) return 0;
    return limit == 0 ? UINT64_MAX : limit - used;
}

uint64_t budgetLimit() { return limit; }
bool budgetSpent() { return spent; }
const char *budgetMessage() { return message; }

} // namespace platform
