/*
 * write_tables.cpp - the TABLES section of a DXF file: the standard tables,
 * BLOCK_RECORD (release 2000) and any other table a loaded file held.
 */
#include "platform/dxf/writer.h"

namespace platform {
namespace dxf {

namespace {

// Writes the tables in a fixed order: the standard ones, then BLOCK_RECORD for release 2000, then
// other loaded tables. For each table the number of entries is settled first, then the header goes
// out, then entries the database lacks and those it holds, with erased records left out. Both
// sorts of entry share one head holding type, handle and, for release 2000, owner and subclass
// markers. Handles, missing entries and the view are read from writer fields, so survey, plan and
// computeView must have run before.
const char *tableRecordSubclass(const std::string &t) {
    if (t == "VPORT") return "AcDbViewportTableRecord";
    if (t == "LTYPE") return "AcDbLinetypeTableRecord";
    if (t == "LAYER") return "AcDbLayerTableRecord";
    if (t == "STYLE") return "AcDbTextStyleTableRecord";
    if (t == "VIEW") return "AcDbViewTableRecord";
    if (t == "UCS") return "AcDbUCSTableRecord";
    if (t == "APPID") return "AcDbRegAppTableRecord";
    if (t == "DIMSTYLE") return "AcDbDimStyleTableRecord";
    if (t == "BLOCK_RECORD") return "AcDbBlockTableRecord";
    return nullptr;
}

} // namespace

// The type is taken whole: a name read from a damaged file may hold a zero
// byte, and cutting it there could make it a section marker (ENDTAB).
void Writer::entryHead(const std::string &type, uint64_t handle, uint64_t tableHandle) {
    o_.str(0, type, r2000_);
    // DIMSTYLE puts its handle in 105 because group 5 of that record already means a dimension
    // variable, the arrow block name.
    o_.hex(type == "DIMSTYLE" ? 105 : 5, handle);
    if (r2000_) {
        o_.hex(330, tableHandle);
        o_.lit(100, "AcDbSymbolTableRecord");
        // A type without a known subclass gets the general marker alone.
        if (const char *sc = tableRecordSubclass(type)) o_.lit(100, sc);
    }
}

// A table entry the database lacks.
//   LTYPE:  0 LTYPE 5 h 2 name 70 0 3 descr 72 65 73 0 40 0.0
//   LAYER:  0 LAYER 5 h 2 name 70 0 62 7 6 CONTINUOUS
//   STYLE:  0 STYLE 5 h 2 STANDARD 70 0 40 0 41 1 50 0 71 0 42 0.2 3 txt 4 ""
//   APPID:  0 APPID 5 h 2 ACAD 70 0
//   DIMSTYLE: 0 DIMSTYLE 105 h 2 STANDARD 70 0
void Writer::writeExtraEntry(const std::string &table, const Extra &e, uint64_t tableHandle) {
    entryHead(table, e.handle, tableHandle);
    o_.str(2, e.name, r2000_);
    o_.integer(70, 0);
    if (table == "LTYPE") {
        o_.lit(3, e.name == "CONTINUOUS" ? "Solid line" : "");
        o_.integer(72, 65);
        // No dashes and a pattern length of zero make the added linetype draw as a solid line,
        // whatever its name.
        o_.integer(73, 0);
        o_.real(40, 0);
    } else if (table == "LAYER") {
        o_.integer(62, 7);
        o_.lit(6, "CONTINUOUS");
    } else if (table == "STYLE") {
        // Height 0 means the style fixes no height, so each text keeps its own.
        o_.real(40, 0);
        o_.real(41, 1);
        o_.real(50, 0);
        o_.integer(71, 0);
        o_.real(42, 0.2);
        o_.lit(3, "txt");
        o_.lit(4, "");
    }
}

// A table entry of the database.  Handles are written by the writer;
// VPORT *ACTIVE gets the view that shows the drawing.
void Writer::writeTableEntry(uint32_t rec, const std::string &type, uint64_t tableHandle) {
    bool markers = hasMarkers(rec);
    uint64_t handle = d_.handleOf(rec);
    // A record with its own 100 groups brings its subclass markers along when its groups are
    // written, so entryHead, which would write them a second time, is passed over.
    if (r2000_ && markers) {
        o_.str(0, type, r2000_);
        o_.hex(type == "DIMSTYLE" ? 105 : 5, handle);
        o_.hex(330, tableHandle);
    } else {
        entryHead(type, handle, tableHandle);
    }
    bool active = type == "VPORT" && upperName(d_.stringOf(rec, 2)) == "*ACTIVE";
    if (r2000_ && type == "LTYPE") {
        // From release 13 each dash (49) is followed by its element type
        // (74, 0 for a plain dash) which a release 12 entry lacks.
        const std::vector<Group> gs = d_.groupsOf(rec);
        const GroupStyle &st = styleOf(type);
        // Group 0 is the record type, already written by the head, so the walk starts at index 1.
        for (size_t i = 1; i < gs.size(); i++) {
            if (gs[i].code == 999) continue;
            writeGroup(st, gs[i]);
            // For 49 0.5, 49 -0.25, 74 0 the first dash gets an added 74 0 and the second keeps
            // the one that follows it. A dash that ends the record gets one too.
            if (gs[i].code == 49 && (i + 1 >= gs.size() || gs[i + 1].code != 74)) o_.integer(74, 0);
        }
        return;
    }
    if (!active) {
        // Filtering applies only to a release 12 save of a record that has subclass markers, the
        // sign that it came from a newer file.
        writeRecordGroups(rec, styleOf(type), 1, !r2000_ && markers);
        return;
    }
    const std::vector<Group> gs = d_.groupsOf(rec);
    bool inBraces = false;
    for (size_t i = 1; i < gs.size(); i++) {
        const Group &g = gs[i];
        if (!r2000_ && markers) {
            if (g.code == 102) {
                // A 102 string such as {ACAD_REACTORS opens a bracketed list and } closes it. Both
                // lines are dropped, and so is what stands between them.
                inBraces = g.kind == GKind::Str && !d_.str(g.s).empty() && d_.str(g.s)[0] == '{';
                continue;
            }
            if (inBraces || newerOnlyCode(g.code)) continue;
        }
        // The view centre may be held as one point or as separate reals 12 and 22; both forms are
        // replaced by the computed centre.
        if (g.code == 12 && g.kind == GKind::Point) {
            o_.point(12, viewCtr_[0], viewCtr_[1], 0, true);
        } else if (g.code == 12 && g.kind == GKind::Real) {
            o_.real(12, viewCtr_[0]);
        } else if (g.code == 22 && g.kind == GKind::Real) {
            o_.real(22, viewCtr_[1]);
        } else if (g.code == 40) {
            o_.real(40, viewHeight_);
        } else {
            writeGroup(plain_, g);
        }
    }
}

// 0 TABLE 2 name [5 h 330 0 100 AcDbSymbolTable] 70 count ... entries ... 0 ENDTAB
void Writer::writeTable(const std::string &name, const Table *t, int slot) {
    // The tests here must match those of the writing steps below, or group 70 disagrees with the
    // entries. Two extras and three records, one of them erased, give 4.
    size_t count = 0;
    if (slot >= 0) count += extras_[slot].size();
    if (name == "LAYER") count += extraLayers_.size();
    if (name == "VPORT" && activeVport_) count++;
    if (t)
        for (uint32_t rec : t->entries)
            if (!d_.records[rec].erased) count++;
    uint64_t th = slot >= 0 ? tableHandle_[slot] : 0;
    // A table outside the standard ones keeps the handle of its loaded header; when that gives
    // none, the planned handle is used.
    if (r2000_ && slot < 0) {
        if (t)
            for (const Group &g : t->headerExtra)
                if (g.code == 5 && g.kind == GKind::Str) parseHex(d_.str(g.s), th);
        if (!th) th = otherTableHandle_[t];
    }
    o_.lit(0, "TABLE");
    o_.str(2, name, r2000_);
    bool extraMarkers = false;
    if (t)
        for (const Group &g : t->headerExtra)
            if (g.code == 100) extraMarkers = true;
    if (r2000_) {
        o_.hex(5, th);
        o_.lit(330, "0");
        o_.lit(100, "AcDbSymbolTable");
    }
    o_.integer(70, (int64_t)count);
    // With markers in the loaded header, the loop below writes them, and adding this one here
    // could double it.
    if (r2000_ && name == "DIMSTYLE" && !extraMarkers) o_.lit(100, "AcDbDimStyleTable");
    if (t) {
        bool inBraces = false;
        for (const Group &g : t->headerExtra) {
            // The handle, owner and count of the loaded header are dropped, since the values
            // written above replace them where the release has them.
            if (g.code == 5 || g.code == 330 || g.code == 70) continue;
            if (g.code == 100 && g.kind == GKind::Str && d_.str(g.s) == "AcDbSymbolTable") continue;
            if (!r2000_) {
                if (g.code == 102) {
                    inBraces = g.kind == GKind::Str && !d_.str(g.s).empty() && d_.str(g.s)[0] == '{';
                    continue;
                }
                if (inBraces || newerOnlyCode(g.code)) continue;
            }
            writeGroup(plain_, g);
        }
    }
    if (name == "VPORT" && activeVport_) {
        // 0 VPORT 5 h 2 *ACTIVE 70 0 10/20 0,0 11/21 1,1 12/22 centre
        // 13/23 0,0 14/24 1,1 15/25 1,1 16/26/36 0,0,1 17/27/37 0,0,0
        // 40 height 41 aspect 42 50 43 0 44 0 50 0 51 0 71 0 72 100 73 1
        // 74 3 75 0 76 0 77 0 78 0
        entryHead("VPORT", activeVport_, th);
        o_.lit(2, "*ACTIVE");
        o_.integer(70, 0);
        o_.point(10, 0, 0, 0, true);
        // Corners 0,0 and 1,1 make the viewport fill the whole drawing area.
        o_.point(11, 1, 1, 0, true);
        o_.point(12, viewCtr_[0], viewCtr_[1], 0, true);
        o_.point(13, 0, 0, 0, true);
        o_.point(14, 1, 1, 0, true);
        o_.point(15, 1, 1, 0, true);
        // A direction of 0,0,1 from the target looks straight down on the XY plane.
        o_.point(16, 0, 0, 1);
        o_.point(17, 0, 0, 0);
        o_.real(40, viewHeight_);
        // Aspect is width over height: a height of 9 with 1.5 shows a width of 13.5.
        o_.real(41, viewAspect_);
        o_.real(42, 50);
        o_.real(43, 0);
        o_.real(44, 0);
        o_.real(50, 0);
        o_.real(51, 0);
        o_.integer(71, 0);
        o_.integer(72, 100);
        o_.integer(73, 1);
        o_.integer(74, 3);
        o_.integer(75, 0);
        o_.integer(76, 0);
        o_.integer(77, 0);
        o_.integer(78, 0);
    }
    if (slot >= 0)
        for (const Extra &e : extras_[slot]) writeExtraEntry(name, e, th);
    if (t) {
        std::string type;
        for (uint32_t rec : t->entries) {
            if (d_.records[rec].erased) continue;
            type = typeRef(rec);
            // A record without a type name is written under the name of its table.
            if (type.empty()) type = name;
            writeTableEntry(rec, type, th);
        }
    }
    if (name == "LAYER")
        for (const Extra &e : extraLayers_) writeExtraEntry(name, e, th);
    o_.lit(0, "ENDTAB");
}

// 0 TABLE 2 BLOCK_RECORD 5 h 330 0 100 AcDbSymbolTable 70 n, then per
// block: 0 BLOCK_RECORD 5 h 330 table 100 AcDbSymbolTableRecord
// 100 AcDbBlockTableRecord 2 name [340 layout]
void Writer::writeBlockRecordTable() {
    struct Entry {
        std::string name;
        uint64_t handle;
        uint64_t layout;
    };
    std::vector<Entry> entries;
    // Both layout records are listed even when the database has no block for them; msBlock_ or
    // psBlock_ is then -1 and matches no index below.
    entries.push_back({"*Model_Space", msRecord_, msLayout_});
    entries.push_back({"*Paper_Space", psRecord_, psLayout_});
    for (size_t b = 0; b < d_.blocks.size(); b++) {
        if ((int32_t)b == msBlock_ || (int32_t)b == psBlock_ || skipBlock_[b]) continue;
        // A block with an erased header or no ENDBLK gets no record.
        if (d_.records[d_.blocks[b].header].erased || d_.blocks[b].endblk == UINT32_MAX) continue;
        entries.push_back({d_.blocks[b].name, blockRecordHandle_[b], 0});
    }
    o_.lit(0, "TABLE");
    o_.lit(2, "BLOCK_RECORD");
    o_.hex(5, blockRecordTable_);
    o_.lit(330, "0");
    o_.lit(100, "AcDbSymbolTable");
    o_.integer(70, (int64_t)entries.size());
    for (const Entry &e : entries) {
        uint32_t rec = d_.tableEntry("BLOCK_RECORD", e.name);
        // The loaded record is reused only if its handle is the one planned for this block and it
        // has its own markers, because no markers are added on this path. Otherwise a minimal
        // record is built.
        if (rec != UINT32_MAX && d_.handleOf(rec) == e.handle && hasMarkers(rec)) {
            // Kept from the loaded file, with its layout and other links.
            o_.lit(0, "BLOCK_RECORD");
            o_.hex(5, e.handle);
            o_.hex(330, blockRecordTable_);
            writeRecordGroups(rec, plain_, 1, false);
            continue;
        }
        entryHead("BLOCK_RECORD", e.handle, blockRecordTable_);
        o_.str(2, e.name, true);
        if (e.layout) o_.hex(340, e.layout);
    }
    o_.lit(0, "ENDTAB");
}

// A standard table the database lacks is still written, with a null table and just the added
// entries, if there are some.
void Writer::writeTables() {
    o_.lit(0, "SECTION");
    o_.lit(2, "TABLES");
    // The slot indexes tableHandle_ and extras_, so it must follow the order of kStandardTables:
    // VPORT is 0, LTYPE 1, LAYER 2.
    int slot = 0;
    for (const char *name : kStandardTables) {
        const Table *t = nullptr;
        for (const Table &tt : d_.tables)
            if (tt.name == name) t = &tt;
        writeTable(name, t, slot++);
    }
    if (r2000_) writeBlockRecordTable();
    for (const Table &t : d_.tables) {
        // BLOCK_RECORD counts as standard so that a loaded one is not written twice; a release 12
        // file leaves it out altogether.
        bool standard = t.name == "BLOCK_RECORD";
        for (const char *name : kStandardTables)
            if (t.name == name) standard = true;
        if (!standard) writeTable(t.name, &t, -1);
    }
    o_.lit(0, "ENDSEC");
}

} // namespace dxf
} // namespace platform
