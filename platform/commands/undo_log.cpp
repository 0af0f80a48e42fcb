/*
 * undo_log.cpp - the undo log (see undo_log.h).
 */
#include "platform/commands/undo_log.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "host/ads.h"
#include "platform/drawing/database.h"
#include "platform/drawing/entities.h"
#include "platform/drawing/sysvars.h"

namespace platform {

namespace {

// Keeps a stack of steps and plays them backwards. A command pushes a Step; the note functions and
// varHook then add Change entries to the top one, holding the state before the change. undoSteps
// and undoBackToMark pop steps and pass them to takeBack, which restores that state and rolls back
// the records added since. undoReset has to run before variable changes can be logged, because it
// installs the hook. The flags at file level decide whether a new step begins and whether a change
// is logged.
struct Change {
    enum Kind { Modify, Erase, Var } kind;
    uint32_t rec = 0;
    // takeBack skips the entry if the drawing's serial differs by then, since the record number
    // would point into other data.
    uint32_t drawingSerial = 0;
    std::vector<Group> groups;   // Modify: the groups before the change
    std::string var;             // Var: name
    SysValue value;              // Var: old value
};

struct Step {
    std::string name;
    uint32_t mark = 0;           // first record made in this step
    std::vector<Change> changes;
    bool isMark = false;         // UNDO Mark
    size_t bytes = 0;            // what the step holds, about
};

// The log is bounded: when the steps hold more than this, the oldest
// quarter of them is dropped (they can no longer be taken back) and the
// user is told once.  A script of a million ZOOMs, each of which keeps the
// view record it changed, would otherwise grow without end.
const size_t kLogLimitBytes = size_t(64) << 20;

std::deque<Step> steps;
size_t logBytes = 0;
bool droppedSaid = false;
bool groupOpen = false;
bool enabled = true;
bool replaying = false;          // changes made while undoing are not logged
bool inFunction = false;         // a registered function runs

size_t changeBytes(const Change &c) {
    return sizeof(Change) + c.groups.size() * sizeof(Group) + c.var.size();
}

// Drops the oldest steps while the log is over its limit; the newest step
// (the one being added to) always stays.
void boundLog() {
    if (logBytes <= kLogLimitBytes || steps.size() < 2) return;
    size_t drop = std::max<size_t>(1, steps.size() / 4);
    if (drop >= steps.size()) drop = steps.size() - 1;
    for (size_t k = 0; k < drop; k++) {
        logBytes -= std::min(logBytes, steps.front().bytes);
        steps.pop_front();
    }
    if (!droppedSaid) {
        droppedSaid = true;
        ads_printf("\nThe undo log is full: its oldest steps can no longer be undone.\n");
    }
}

void addChange(Step &s, Change &&c) {
    size_t b = changeBytes(c);
    s.changes.push_back(std::move(c));
    s.bytes += b;
    logBytes += b;
    boundLog();
}

void addStep(Step &&s) {
    s.bytes += sizeof(Step) + s.name.size();
    logBytes += s.bytes;
    steps.push_back(std::move(s));
    boundLog();
}

void clearLog() {
    steps.clear();
    logBytes = 0;
}

Step *current() {
    if (!enabled) return nullptr;
    if (steps.empty()) {
        Step s;
        s.name = "";
        s.mark = (uint32_t)drawing().records.size();
        addStep(std::move(s));
    }
    return &steps.back();
}

void varHook(const std::string &name, const SysValue &oldValue) {
    if (replaying || name == "UNDOCTL") return;
    Step *s = current();
    if (!s) return;
    for (const Change &c : s->changes)
        if (c.kind == Change::Var && c.var == name) return;   // the first old value counts
    Change c;
    c.kind = Change::Var;
    c.var = name;
    c.value = oldValue;
    addChange(*s, std::move(c));
}

void showUndoCtl() {
    // The value is a sum of bits: 5 with the log on, 13 when a group is open as well.
    int v = enabled ? 1 | 4 : 0;
    if (groupOpen) v |= 8;
    setSysShortValue("UNDOCTL", v);
}

void takeBack(Step &s) {
    // Set for the whole replay, or varHook and the note functions would log the restoring as new
    // changes.
    replaying = true;
    Drawing &d = drawing();
    // Newest first: if a record was modified twice, its oldest groups are put back last and win.
    for (auto it = s.changes.rbegin(); it != s.changes.rend(); ++it) {
        Change &c = *it;
        if (c.kind == Change::Var) {
            setSysValue(c.var, c.value, true);
        } else if (c.drawingSerial == d.serial && c.rec < d.records.size()) {
            if (c.kind == Change::Modify) d.replaceGroups(c.rec, c.groups.data(), c.groups.size());
            else d.records[c.rec].erased = !d.records[c.rec].erased;
        }
    }
    // Settled before the rollback, while the added records can still be looked at. With mark 10
    // and 12 records, 11 and 10 are tested; if both are erased and no change was logged, the
    // drawing is not flagged as modified.
    bool changed = !s.changes.empty();
    for (size_t i = d.records.size(); !changed && i-- > s.mark;)
        if (!d.records[i].erased) changed = true;
    if (s.mark < d.records.size()) d.rollbackTo(s.mark);
    resetEntityState();
    forgetLayerCache();
    if (changed) setDrawingModified(true);
    replaying = false;
}

} // namespace

void undoReset() {
    clearLog();
    droppedSaid = false;
    groupOpen = false;
    enabled = true;
    replaying = false;
    inFunction = false;
    setSysVarChangeHook(varHook);
}

void undoBeginStep(const std::string &name, bool topLevel) {
    if (!enabled) return;
    if (!topLevel && (groupOpen || inFunction)) return;
    groupOpen = false;
    Step s;
    s.name = name;
    s.mark = (uint32_t)drawing().records.size();
    addStep(std::move(s));
}

void undoNoteModify(uint32_t rec) {
    if (replaying) return;
    Step *s = current();
    if (!s || rec >= s->mark) return;   // made in this step: taken back by the mark
    Drawing &d = drawing();
    Change c;
    c.kind = Change::Modify;
    c.rec = rec;
    c.drawingSerial = d.serial;
    c.groups = d.groupsOf(rec);
    addChange(*s, std::move(c));
}

void undoNoteErase(uint32_t rec) {
    if (replaying) return;
    Step *s = current();
    if (!s || rec >= s->mark) return;
    Change c;
    c.kind = Change::Erase;
    c.rec = rec;
    c.drawingSerial = drawing().serial;
    addChange(*s, std::move(c));
}

void undoFunctionRunning(bool running) { inFunction = running; }

bool undoGroupOpen() { return groupOpen; }

void undoGroupBegin() {
    if (!enabled) return;
    // While a function runs, its own step already gathers the work, so only the flag is set.
    if (!inFunction) {
        groupOpen = false;   // a Group inside a group ends the old one first
        undoBeginStep("GROUP", true);
    }
    groupOpen = true;
    showUndoCtl();
}

void undoGroupEnd() {
    groupOpen = false;
    showUndoCtl();
}

void undoMark() {
    if (!enabled) return;
    Step s;
    s.name = "Mark";
    s.isMark = true;
    s.mark = (uint32_t)drawing().records.size();
    addStep(std::move(s));
}

int undoSteps(int count, std::string &lastName) {
    int done = 0;
    groupOpen = false;
    while (done < count && !steps.empty()) {
        Step s = std::move(steps.back());
        steps.pop_back();
        logBytes -= std::min(logBytes, s.bytes);
        takeBack(s);
        if (s.isMark) continue;
        if (s.name.empty()) continue;   // the session's start
        lastName = s.name;
        done++;
    }
    showUndoCtl();
    return done;
}

int undoBackToMark(bool &reachedMark) {
    int done = 0;
    reachedMark = false;
    groupOpen = false;
    while (!steps.empty()) {
        Step s = std::move(steps.back());
        steps.pop_back();
        logBytes -= std::min(logBytes, s.bytes);
        takeBack(s);
        if (s.isMark) {
            reachedMark = true;
            break;
        }
        done++;
    }
    showUndoCtl();
    return done;
}

bool undoEnabled() { return enabled; }

void undoSetEnabled(bool on) {
    enabled = on;
    if (!on) {
        clearLog();
        groupOpen = false;
    }
    showUndoCtl();
}

} // namespace platform
