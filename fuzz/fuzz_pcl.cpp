/*
 * fuzz_pcl.cpp - libFuzzer target: PCL printer files and plain text
 * through the whole conversion.  The same run as fuzz_hpgl; the seeds
 * (PCL pages, raster, text) and the dictionary of PCL escape families
 * (fuzz/dict/pcl.dict) steer it to the printer interpreter.
 */
#include "fuzz/target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzrun::Outcome out = fuzzrun::convertBytes(data, size);
    fuzzrun::requireClean(out, "printer file conversion");
    return 0;
}
