/*
 * cairo_lib.cpp - loads the picture library on first use (see cairo_lib.h).
 */
#define MERAVI_CAIRO_LIB_LOADER 1
#include "platform/preview/cairo_lib.h"

#include <dlfcn.h>

namespace platform {
namespace cairo_lib {

namespace {

Functions loaded;
int state = 0;   // 0 not tried, 1 loaded, -1 failed
std::string failure;

} // namespace

bool load(std::string &error) {
    if (state == 0) {
        // The library's run-time name, as the system's linker knows it.
        void *lib = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char *why = dlerror();
            failure = std::string("the picture library cannot be loaded: ") + (why ? why : "libcairo.so.2");
            state = -1;
        } else {
            state = 1;
#define MERAVI_CAIRO_RESOLVE(name)                                                 \
    loaded.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));          \
    if (!loaded.name && state == 1) {                                              \
        failure = "the picture library lacks " #name;                              \
        state = -1;                                                                \
    }
            MERAVI_CAIRO_FUNCTIONS(MERAVI_CAIRO_RESOLVE)
#undef MERAVI_CAIRO_RESOLVE
        }
    }
    if (state < 0) error = failure;
    return state > 0;
}

const Functions &functions() { return loaded; }

} // namespace cairo_lib
} // namespace platform
