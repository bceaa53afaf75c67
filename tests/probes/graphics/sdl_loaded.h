// Whether this process has SDL loaded (either major version).
#pragma once

#include <dlfcn.h>

namespace about::test {

inline bool sdl_loaded() {
    for (const char* name : {"libSDL2-2.0.so.0", "libSDL3.so.0"}) {
        if (void* library = dlopen(name, RTLD_NOW | RTLD_NOLOAD)) {
            dlclose(library);
            return true;
        }
    }
    return false;
}

} // namespace about::test
