// Settings that keep Mesa from giving an OpenGL context on the display, for
// tests of what a refused context does.
#pragma once

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace about::test {

// Each setting that makes glxinfo fail here. Not every one works on every
// Mesa: since Mesa links its drivers into one library, LIBGL_DRIVERS_PATH no
// longer keeps the driver from loading, and a setting glxinfo survives tests
// nothing.
inline std::vector<std::pair<std::string, std::string>> gl_refusals() {
    const std::pair<std::string, std::string> candidates[] = {
        {"LIBGL_ALWAYS_INDIRECT", "1"},         // GLX refuses the context with an X error
        {"GALLIUM_DRIVER", "nosuch"},           // no such driver
        {"LIBGL_DRIVERS_PATH", "/nonexistent"}, // the driver cannot be loaded
    };
    std::vector<std::pair<std::string, std::string>> refusing;
    for (const auto& [name, value] : candidates) {
        const std::string probe = "env " + name + "=" + value + " glxinfo -B >/dev/null 2>&1";
        if (std::system(probe.c_str()) != 0) {
            refusing.emplace_back(name, value);
        }
    }
    return refusing;
}

} // namespace about::test
