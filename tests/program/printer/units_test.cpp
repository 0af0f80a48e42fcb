// A printer page in millimetres (scale 25.4, as --units mm asks) is the
// page in inches scaled by 25.4, entity for entity: shading dots, hatch
// lines, solids and raster runs keep their count and their place.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/drawing/database.h"
#include "tests/harness/printer_harness.h"

namespace {

// Every entity of model space and of the blocks, group by group.
struct Entity {
    std::string type;
    std::vector<platform::Group> groups;
    std::vector<std::string> strings;   // each group's text (Str groups)
};

std::vector<Entity> entitiesOf(const platform::Drawing &d) {
    std::vector<Entity> out;
    auto add = [&](uint32_t rec) {
        if (d.records[rec].erased) return;
        Entity e{d.typeOf(rec), d.groupsOf(rec), {}};
        for (const platform::Group &g : e.groups)
            e.strings.push_back(g.kind == platform::GKind::Str ? d.str(g.s) : std::string());
        out.push_back(std::move(e));
    };
    for (uint32_t rec : d.modelSpace) add(rec);
    for (const platform::BlockDef &b : d.blocks)
        for (uint32_t rec : b.entities) add(rec);
    return out;
}

// Numbers that are not lengths: angles, factors, bulges, flags.
bool unscaled(const std::string &type, int code) {
    if (code == 50 || code == 51 || code >= 60) return true;
    if (type == "TEXT" && code == 41) return true;
    if (type == "INSERT" && (code == 41 || code == 42 || code == 43)) return true;
    return type == "VERTEX" && code == 42;
}

bool near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

// What differs between the inch page and the millimetre one, or "".
std::string difference(const std::vector<Entity> &in, const std::vector<Entity> &mm,
                       const std::vector<platform::HatchInfo> &hin, const std::vector<platform::HatchInfo> &hmm) {
    const double k = 25.4;
    if (in.size() != mm.size())
        return std::to_string(in.size()) + " entities in inches, " + std::to_string(mm.size()) + " in mm";
    for (size_t e = 0; e < in.size(); e++) {
        const Entity &a = in[e], &b = mm[e];
        std::string at = "entity " + std::to_string(e) + " (" + a.type + ")";
        if (a.type != b.type || a.groups.size() != b.groups.size()) return at + ": another entity";
        for (size_t g = 0; g < a.groups.size(); g++) {
            const platform::Group &x = a.groups[g], &y = b.groups[g];
            if (x.code != y.code || x.kind != y.kind) return at + ": other groups";
            double f = unscaled(a.type, x.code) ? 1.0 : k;
            bool same = true;
            switch (x.kind) {
            case platform::GKind::Real: same = near(x.v[0] * f, y.v[0]); break;
            case platform::GKind::Point:
                for (int c = 0; c < 3; c++) same = same && near(x.v[c] * k, y.v[c]);
                break;
            case platform::GKind::Short:
            case platform::GKind::Long: same = x.i == y.i; break;
            case platform::GKind::Str: same = a.strings[g] == b.strings[g]; break;
            }
            if (!same) return at + ": group " + std::to_string(x.code) + " not scaled by 25.4";
        }
    }
    if (hin.size() != hmm.size()) return "another number of hatches";
    for (size_t h = 0; h < hin.size(); h++)
        if (!near(hin[h].spacing * k, hmm[h].spacing) || !near(hin[h].scale * (hin[h].pattern == "U" ? 1 : k), hmm[h].scale))
            return "hatch " + std::to_string(h) + " (" + hin[h].pattern + ") not scaled by 25.4";
    return "";
}

} // namespace

TEST(PrinterUnits, APageInMillimetresIsThePageInInchesScaled) {
    // The printer's own pages, and a plot's labels.
    for (const char *name : {"rects.pcl", "raster.pcl", "text_cursor.pcl", "plain.txt", "groff-grolj4-ms-table-doc.pcl",
                             "gnuplot-hpljii-150-functions.pcl", "labels.plt"}) {
        printertest::Options o;
        o.insertion = "0,0";
        printertest::convertFile(printertest::fixture(name), o);
        std::vector<Entity> in = entitiesOf(platform::drawing());
        std::vector<platform::HatchInfo> hin = platform::drawing().hatches;
        o.scale = "25.4";
        printertest::convertFile(printertest::fixture(name), o);
        std::vector<Entity> mm = entitiesOf(platform::drawing());
        ASSERT_FALSE(in.empty()) << name;
        EXPECT_EQ(difference(in, mm, hin, platform::drawing().hatches), "") << name;
    }
}
