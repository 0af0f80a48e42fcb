// The progress meter of a long conversion: nothing in the first second,
// a few updates a second, the percentage of the file read, and the second
// pass told by the rewind between the passes.
#include <gtest/gtest.h>

#include "platform/session/progress.h"

TEST(ProgressMeter, ShowsThePercentReadInEachPassAfterASecond) {
    platform::ProgressMeter m;
    m.size = 1000;
    EXPECT_EQ(m.next(0.5, 0.5, 100), "");                    // under a second: nothing
    EXPECT_EQ(m.next(1.2, 1.2, 250), "pass 1 of 2, 25%");
    EXPECT_EQ(m.next(1.3, 0.1, 600), "");                    // too soon after the last
    EXPECT_EQ(m.next(1.5, 0.3, 250), "");                    // the same figure
    EXPECT_EQ(m.next(1.8, 0.3, 1000), "pass 1 of 2, 100%");
    EXPECT_EQ(m.next(2.1, 0.3, 40), "pass 2 of 2, 4%");      // rewound: the drawing pass
    EXPECT_EQ(m.next(2.4, 0.3, 20), "pass 2 of 2, 2%");      // a seek back stays in pass 2
    EXPECT_EQ(m.next(2.7, 0.3, 5000), "pass 2 of 2, 100%");  // read past its size (it grew)

    // A limits pass too short to be seen: the drawing pass is told.
    platform::ProgressMeter quick;
    quick.size = 1000;
    quick.drawingPass();
    EXPECT_EQ(quick.next(1.1, 1.1, 500), "pass 2 of 2, 50%");

    platform::ProgressMeter empty;
    EXPECT_EQ(empty.next(5, 5, 0), "");
}
