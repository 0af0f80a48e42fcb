/*
 * fuzz_script.cpp - libFuzzer target: host scripts (the script player,
 * its directives, the host commands and the MERAVI command's prompts and
 * dialogs) and DCL files (the DCL reader and the dialog runner).  The
 * input is a script, optionally followed by a line "%%DCL" and the text
 * that stands in for the program's dialog file.
 */
#include "fuzz/target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzrun::Outcome out = fuzzrun::playScript(data, size);
    fuzzrun::requireClean(out, "host script");
    return 0;
}
