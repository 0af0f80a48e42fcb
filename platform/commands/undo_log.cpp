/*
 * undo_log.cpp - the undo log (see undo_log.h).
 */
#include "platform/commands/undo_log.h"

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
};

std::vector<Step> steps;
bool groupOpen = false;
bool enabled = true;
bool replaying = false;          // changes made while undoing are not logged
bool inFunction = false;         // a registered function runs

// Returns null while the log is off. With an empty log it first makes an unnamed step, so that a
// change made before any command still has a place; undoSteps does not count that step.
Step *current() {
    if (!enabled) return nullptr;
    if (steps.empty()) {
        Step s;
        s.name = "";
        s.mark = (uint32_t)drawing().records.size();
        steps.push_back(s);
    }
    return &steps.back();
}

void varHook(const std::string &name, const SysValue &oldValue) {
    // UNDOCTL is left out because showUndoCtl sets it from the log's own state.
    if (replaying || name == "UNDOCTL") return;
    Step *s = current();
    if (!s) return;
    for (const Change &c : s->changes)
        if (c.kind == Change::Var && c.var == name) return;   // the first old value counts
    Change c;
    c.kind = Change::Var;
    c.var = name;
    c.value = oldValue;
    s->changes.push_back(std::move(c));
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
    steps.clear();
    groupOpen = false;
    enabled = true;
    replaying = false;
    inFunction = false;
    setSysVarChangeHook(varHook);
}

void undoBeginStep(const std::string &name, bool topLevel) {
    if (!enabled) return;
    // The work then lands in the step already on top. With topLevel true a step is pushed whatever
    // the flags say, and undoGroupBegin relies on that.
    if (!topLevel && (groupOpen || inFunction)) return;
    groupOpen = false;
    Step s;
    s.name = name;
    s.mark = (uint32_t)drawing().records.size();
    steps.push_back(std::move(s));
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
    // Copies the groups as they stand, so this must run before they are replaced.
    c.groups = d.groupsOf(rec);
    s->changes.push_back(std::move(c));
}

void undoNoteErase(uint32_t rec) {
    if (replaying) return;
    Step *s = current();
    if (!s || rec >= s->mark) return;
    Change c;
    c.kind = Change::Erase;
    c.rec = rec;
    c.drawingSerial = drawing().serial;
    s->changes.push_back(std::move(c));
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
    steps.push_back(std::move(s));
}

// Marks and the unnamed step are taken back too but do not use up the count: with LINE, Mark and
// ARC on the log, a count of 2 removes all three and lastName is LINE.
int undoSteps(int count, std::string &lastName) {
    int done = 0;
    groupOpen = false;
    while (done < count && !steps.empty()) {
        Step s = std::move(steps.back());
        steps.pop_back();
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
        takeBack(s);
        // The mark is popped as well, so a second call goes on to the mark before it. It is not
        // part of the returned count.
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
    // Changes made while the log is off are not recorded, so older steps would be replayed over
    // data they no longer match.
    if (!on) {
        steps.clear();
        groupOpen = false;
    }
    showUndoCtl();
}

} // namespace platform
