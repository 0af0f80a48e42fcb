// The LINETYPE command: Create keeps a dash pattern in the drawing's LTYPE
// table, refuses patterns the host does not take, asks before it
// overwrites; Set makes a linetype current.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ads.h"
#include "platform/drawing/database.h"
#include "platform/session/session.h"
#include "tests/harness/session.h"

using platform::drawing;
using sessiontest::start;

namespace {

std::vector<double> pattern(const char *name, double &total) {
    std::vector<double> out;
    uint32_t rec = drawing().tableEntry("LTYPE", name);
    total = rec == UINT32_MAX ? -1 : drawing().realOf(rec, 40);
    if (rec == UINT32_MAX) return out;
    for (const platform::Group &g : drawing().groupsOf(rec))
        if (g.code == 49) out.push_back(g.v[0]);
    return out;
}

}  // namespace

TEST(LinetypeCommand, CreateSetAndRefusals) {
    start({});
    double total;
    ASSERT_EQ(ads_command(RTSTR, "._LINETYPE", RTSTR, "C", RTSTR, "DASH_DOT", RTSTR, "a dash, a dot", RTSTR,
                          "0.5,-0.25,0,-0.25", RTSTR, "", RTNONE),
              RTNORM);
    EXPECT_EQ(pattern("DASH_DOT", total), (std::vector<double>{0.5, -0.25, 0, -0.25}));
    EXPECT_EQ(total, 1.0);
    EXPECT_EQ(drawing().stringOf(drawing().tableEntry("LTYPE", "DASH_DOT"), 3), "a dash, a dot");
    EXPECT_EQ(drawing().intOf(drawing().tableEntry("LTYPE", "DASH_DOT"), 72), 65);
    // Patterns the host refuses are asked for again: a gap first, a dash
    // second, a word, more than 12 numbers.
    ASSERT_EQ(ads_command(RTSTR, "._LINETYPE", RTSTR, "C", RTSTR, "SECOND", RTSTR, "", RTSTR, "-1,0.5", RTSTR,
                          "1,1", RTSTR, "1,-x", RTSTR, "1,-1,1,-1,1,-1,1,-1,1,-1,1,-1,1,-1", RTSTR, "A,2,-1",
                          RTSTR, "", RTNONE),
              RTNORM);
    EXPECT_EQ(pattern("SECOND", total), (std::vector<double>{2, -1}));
    // An existing linetype is overwritten only on Y.
    ASSERT_EQ(ads_command(RTSTR, "._LINETYPE", RTSTR, "C", RTSTR, "second", RTSTR, "N", RTSTR, "", RTNONE),
              RTNORM);
    EXPECT_EQ(pattern("SECOND", total), (std::vector<double>{2, -1}));
    ASSERT_EQ(ads_command(RTSTR, "._LINETYPE", RTSTR, "C", RTSTR, "second", RTSTR, "Y", RTSTR, "", RTSTR, "3,-3",
                          RTSTR, "", RTNONE),
              RTNORM);
    EXPECT_EQ(pattern("SECOND", total), (std::vector<double>{3, -3}));
    // The names the host keeps for itself are no new linetypes.
    ASSERT_EQ(ads_command(RTSTR, "._LINETYPE", RTSTR, "C", RTSTR, "BYLAYER", RTSTR, "", RTSTR, "", RTNONE), RTNORM);
    EXPECT_EQ(pattern("BYLAYER", total).size(), 0u);
    // Set: the linetype of new entities.
    ASSERT_EQ(ads_command(RTSTR, "._LINETYPE", RTSTR, "S", RTSTR, "dash_dot", RTSTR, "", RTNONE), RTNORM);
    EXPECT_EQ(platform::sysString("CELTYPE"), "DASH_DOT");
}
