/*
 * fuzz_hpgl.cpp - libFuzzer target: HPGL and HP-GL/2 plot files (with
 * polyline-encoded runs and embedded PCL) through the whole conversion.
 * The seeds and the dictionary (fuzz/dict/hpgl.dict) steer it to HPGL; the
 * conversion itself tells the format from the content, as for a user.
 */
#include "fuzz/target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzrun::Outcome out = fuzzrun::convertBytes(data, size);
    fuzzrun::requireClean(out, "HPGL conversion");
    return 0;
}
