/*
 * Converts a short HPGL polygon plot and prints its trace and the session transcript, without
 * checking either.
 */
#include "tests/hpgl_harness.h"
TEST(Scratch, One) {
    std::string t = hpgltest::convert("IN;SP1;PU0,0;PD1016,0,1016,1016;\n");
    std::cout << t << platform::transcript() << std::endl;
}
