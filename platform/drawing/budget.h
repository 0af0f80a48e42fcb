/*
 * budget.h - the work budget of one conversion.
 *
 * A small file can ask for a huge drawing (a hatch with a hair-thin
 * spacing, a thousand hatched rectangles, a raster row repeated without
 * end).  The host therefore gives each conversion a budget of entities:
 * every record the drawing gains - an entity made through ads_entmake
 * (lines, solids, text pieces, vertices, raster runs, block records) and
 * every line or dot of a hatch - takes one unit of it, before anything is
 * stored.  The check stands where the records are made, so memory never
 * grows past the budget first.
 *
 * By default the budget is generous for real work and grows with the
 * input: kBudgetFloor entities plus kBudgetPerByte for every byte of the
 * file to convert, but never more than kBudgetCeiling plus
 * kBudgetCeilingPerByte a byte: a bound that only grew with the input
 * would let a few megabytes of dense raster make gigabytes, so that no
 * input of up to 10 MB makes more than about 90 million entities (about
 * 1.3 GB of memory) by default, while the densest real files (a colour
 * raster page, 11 entities a byte; a gigabyte of polyline-encoded plot,
 * a third of an entity a byte) stay well within it.  --max-entities N
 * sets it (0: no limit).  A batch
 * session (one file of the command line, a script) has one budget for all
 * it does; an interactive one a new budget for each command a person runs.
 *
 * When a conversion would pass it, the session stops: the message names
 * the limit and the option, the exit status is 1, the rest of the input is
 * dropped and no drawing is saved (an existing output stays as it was).
 * From then on every entity and hatch is refused and ads_usrbrk reports a
 * break, so the program's read loops end at their next poll.
 */
#ifndef MERAVI_PLATFORM_DRAWING_BUDGET_H
#define MERAVI_PLATFORM_DRAWING_BUDGET_H

#include <cstdint>
#include <string>

namespace platform {

// Entities any conversion may make, however small its input.
constexpr uint64_t kBudgetFloor = 200000;
// Entities each byte of the input adds.  The densest real files seen make
// about 11 entities a byte (a colour raster page); plain plots well under 1.
constexpr uint64_t kBudgetPerByte = 64;
// The ceiling of the default budget: this many entities, and this many
// more for every byte of the input.
constexpr uint64_t kBudgetCeiling = 30000000;
constexpr uint64_t kBudgetCeilingPerByte = 6;

// A record's strings (a text's content, group codes 1 to 9) take one unit
// more for every kBudgetTextBytes bytes of them, so that a label kept once
// and drawn many times over (BL, then PB after PB) costs what it writes.
constexpr uint64_t kBudgetTextBytes = 128;

// The default budget of a conversion whose input holds inputBytes.
uint64_t defaultBudget(uint64_t inputBytes);

// Starts a conversion's budget: limit entities, 0 for no limit; given:
// the user set it (--max-entities), which the message then says.
void budgetStart(uint64_t limit, bool given = false);
// A session that was given no file to convert (a script, an interactive
// session) learns its input from the answers it hands out: with growing
// set, each distinct regular file an answer names adds kBudgetPerByte for
// every byte of it to the default limit (once per budget, so naming it
// again grants nothing).  The program opens the file itself; the host only
// looks at its size.
void budgetGrowWithNamedFiles(bool growing);
void budgetNoteAnswer(const std::string &answer);
// Takes n units.  False when that would pass the limit: the budget is then
// spent (the session is stopped and told why, once).
bool budgetTake(uint64_t n);
// Units still free (UINT64_MAX without a limit; 0 once spent).
uint64_t budgetLeft();
// The limit in force (0: none) and whether a conversion passed it.
uint64_t budgetLimit();
bool budgetSpent();
// The message a passed budget gives (for the hatch command and tests).
const char *budgetMessage();

} // namespace platform

#endif
