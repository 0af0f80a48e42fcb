/*
 * records.h - builds drawing records group by group for the tests of the
 * host's drawing and its DXF writer:
 *   Rec(d, "LINE").s(8, "0").p(10, 0, 0).p(11, 1, 1).model();
 */
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/drawing/database.h"

namespace harness {

struct Rec {
    platform::Drawing &d;
    std::vector<platform::Group> g;
    explicit Rec(platform::Drawing &dr, const char *type) : d(dr) { g.push_back(platform::strGroup(d, 0, type)); }
    Rec &s(int c, std::string_view v) {
        g.push_back(platform::strGroup(d, c, v));
        return *this;
    }
    Rec &r(int c, double v) {
        g.push_back(platform::realGroup(c, v));
        return *this;
    }
    Rec &p(int c, double x, double y, double z = 0) {
        g.push_back(platform::pointGroup(c, x, y, z));
        return *this;
    }
    Rec &i(int c, int64_t v) {
        g.push_back(platform::intGroup(c, v));
        return *this;
    }
    // Into model space, a table, or the block with that index.
    uint32_t model() {
        uint32_t rec = d.addRecord(g.data(), g.size(), platform::Space::Model, -1);
        d.modelSpace.push_back(rec);
        return rec;
    }
    uint32_t table(const char *name) { return d.addTableEntry(name, g.data(), g.size()); }
    uint32_t inBlock(int32_t b) {
        uint32_t rec = d.addRecord(g.data(), g.size(), platform::Space::Block, b);
        d.blocks[(size_t)b].entities.push_back(rec);
        return rec;
    }
};

}  // namespace harness
