/*
 * write_blocks.cpp - the BLOCKS section of a DXF file: the layout blocks and
 * every completed block definition.
 */
#include "platform/dxf/writer.h"

namespace platform {
namespace dxf {

// 0 BLOCK [5 330 100 AcDbEntity] 8 layer [100 AcDbBlockBegin] 2 name 70 ...
// the block's entities, 0 ENDBLK 5 [330 100 AcDbEntity] 8 layer [100 AcDbBlockEnd]
void Writer::writeBlock(int32_t b, const std::string &nameOut, uint64_t owner) {
    const BlockDef &bd = d_.blocks[(size_t)b];
    std::string_view layer = layerOf(bd.header);
    if (layer.empty()) layer = "0";
    bool rename = nameOut != bd.name;
    if (!rename) {
        writeEntity(bd.header, owner, layer);
    } else {
        // A layout block under the name this release gives it.
        o_.lit(0, "BLOCK");
        o_.hex(5, d_.handleOf(bd.header));
        if (r2000_) {
            o_.hex(330, owner);
            o_.lit(100, "AcDbEntity");
            if (isLayoutBlockName(nameOut, true)) o_.integer(67, 1);
        }
        o_.str(8, layer, r2000_);
        if (r2000_) o_.lit(100, "AcDbBlockBegin");
        o_.str(2, nameOut, r2000_);
        o_.integer(70, d_.intOf(bd.header, 70, 0));
        auto g = d_.find(bd.header, 10);
        if (g && g->kind == GKind::Point) o_.point(10, g->v[0], g->v[1], g->v[2]);
        else o_.point(10, 0, 0, 0);
        o_.str(3, nameOut, r2000_);
        o_.lit(1, "");
    }
    std::string_view parent;
    uint64_t sequenceOwner = 0;
    // Each entity unpacked once, into the writer's one list.
    std::vector<Group> &gs = entityGroups_;
    for (uint32_t rec : bd.entities) {
        if (d_.records[rec].erased) continue;
        unpack(rec, gs);
        writeEntity(rec, gs, ownerInSequence(rec, gs, owner, sequenceOwner, parent), parent);
    }
    writeEntity(bd.endblk, owner, layer);
}

// An empty layout block the database does not hold.
void Writer::writeLayoutBlock(bool paper) {
    const char *name = r2000_ ? (paper ? "*Paper_Space" : "*Model_Space")
                              : (paper ? "$PAPER_SPACE" : "$MODEL_SPACE");
    uint64_t owner = paper ? psRecord_ : msRecord_;
    // The head BLOCK and ENDBLK share, on layer 0.
    auto head = [&](const char *type, uint64_t handle, const char *subclass) {
        o_.lit(0, type);
        o_.hex(5, handle);
        if (r2000_) {
            o_.hex(330, owner);
            o_.lit(100, "AcDbEntity");
            if (paper) o_.integer(67, 1);
        }
        o_.lit(8, "0");
        if (r2000_) o_.lit(100, subclass);
    };
    head("BLOCK", paper ? psBegin_ : msBegin_, "AcDbBlockBegin");
    o_.lit(2, name);
    o_.integer(70, 0);
    o_.point(10, 0, 0, 0);
    o_.lit(3, name);
    o_.lit(1, "");
    head("ENDBLK", paper ? psEnd_ : msEnd_, "AcDbBlockEnd");
}

void Writer::writeBlocks() {
    o_.lit(0, "SECTION");
    o_.lit(2, "BLOCKS");
    const char *msName = r2000_ ? "*Model_Space" : "$MODEL_SPACE";
    const char *psName = r2000_ ? "*Paper_Space" : "$PAPER_SPACE";
    if (msBlock_ >= 0) {
        const std::string &n = d_.blocks[(size_t)msBlock_].name;
        writeBlock(msBlock_, upperName(n) == upperName(msName) ? n : std::string(msName), msRecord_);
    } else {
        writeLayoutBlock(false);
    }
    if (psBlock_ >= 0) {
        const std::string &n = d_.blocks[(size_t)psBlock_].name;
        writeBlock(psBlock_, upperName(n) == upperName(psName) ? n : std::string(psName), psRecord_);
    } else {
        writeLayoutBlock(true);
    }
    for (size_t b = 0; b < d_.blocks.size(); b++) {
        if ((int32_t)b == msBlock_ || (int32_t)b == psBlock_ || skipBlock_[b]) continue;
        const BlockDef &bd = d_.blocks[b];
        // A block still open (no ENDBLK yet) was never completed.
        if (d_.records[bd.header].erased || bd.endblk == UINT32_MAX) continue;
        writeBlock((int32_t)b, bd.name, r2000_ ? blockRecordHandle_[b] : 0);
    }
    o_.lit(0, "ENDSEC");
}

} // namespace dxf
} // namespace platform
