/*
 * dxf_fuzz.cpp - libFuzzer target for opening DXF files: any input is
 * either refused with a line-numbered message or read; what is read is
 * written in both releases and read again.
 *
 *   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_C_COMPILER=clang-14 \
 *         -DMERAVI_FUZZ=ON -DMERAVI_TESTS=OFF -DMERAVI_BENCH=OFF
 *   cmake --build build-fuzz --target dxf_fuzz && build-fuzz/dxf_fuzz tests/fixtures/dxf
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/drawing.h"
#include "platform/dxf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace platform;
    Drawing d;
    std::string error;
    std::string_view text(reinterpret_cast<const char *>(data), size);
    if (!readDxf(d, text, error)) {
        if (error.rfind("line ", 0) != 0) std::abort();   // every refusal names its line
        return 0;
    }
    for (int release : {12, 2000}) {
        std::string out;
        HeaderValues hv = headerValuesOf(d);
        if (!writeDxf(d, release, hv, out, error)) std::abort();
        Drawing again;
        if (!readDxf(again, out, error)) {   // what we write, we read
            std::fprintf(stderr, "release %d: written file refused: %s\n", release, error.c_str());
            std::abort();
        }
    }
    return 0;
}
