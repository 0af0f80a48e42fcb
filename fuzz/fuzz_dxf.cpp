/*
 * fuzz_dxf.cpp - libFuzzer target: our DXF reader (the --drawing path),
 * loading from memory.  A drawing it accepts is saved again as release 12
 * and 2000 and must read back with the same entities.
 */
#include "fuzz/target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzrun::Outcome out = fuzzrun::loadDrawingBytes(data, size);
    fuzzrun::requireClean(out, "DXF drawing");
    return 0;
}
