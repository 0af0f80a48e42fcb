// Builds and links the whole tree.
#include <gtest/gtest.h>
#include "hpgl/state.h"
TEST(Smoke, DefaultsHoldPenOne) { EXPECT_STREQ(hpglDefaults.layer, "PEN_1"); }
