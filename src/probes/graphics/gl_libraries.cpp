#include "probes/graphics/gl_libraries.h"

#include "util/env.h"

#include <dlfcn.h>
#include <link.h>
#include <string>
#include <system_error>

namespace about {
namespace {

constexpr const char* gl_library = "libGL.so.1";
constexpr const char* mesa_glx_library = "libGLX_mesa.so.0";

// Mesa's drivers sit in "dri/" beside its GLX library. The software driver is
// the one Xvfb and remote displays get; in Debian every driver is a hard link
// of that one file, which the dynamic loader recognises.
std::string mesa_driver_path(void* mesa_glx) {
    link_map* map = nullptr;
    if (dlinfo(mesa_glx, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) {
        return {};
    }
    const std::string glx_path = map->l_name;
    const auto slash = glx_path.rfind('/');
    return slash == std::string::npos ? std::string()
                                      : glx_path.substr(0, slash + 1) + "dri/swrast_dri.so";
}

// What Mesa would load anyway; the handles are kept, as the libraries are.
void load_gl_libraries(bool with_mesa_driver) {
    if (dlopen(gl_library, RTLD_NOW | RTLD_LOCAL) == nullptr || !with_mesa_driver) {
        return;
    }
    void* mesa_glx = dlopen(mesa_glx_library, RTLD_NOW | RTLD_LOCAL);
    if (mesa_glx == nullptr) {
        return;
    }
    const std::string driver = mesa_driver_path(mesa_glx);
    if (!driver.empty()) {
        (void)dlopen(driver.c_str(), RTLD_NOW | RTLD_GLOBAL); // as Mesa opens its drivers
    }
}

// Settings under which Mesa would not load the software driver from its own
// folder: loading it then would only cost memory.
bool mesa_driver_expected() {
    const auto lock = env_lock();
    const std::string vendor = env_get("__GLX_VENDOR_LIBRARY_NAME");
    return (vendor.empty() || vendor == "mesa") && !env_is_set("LIBGL_DRIVERS_PATH") &&
           !env_is_set("LIBGL_ALWAYS_INDIRECT");
}

} // namespace

gl_library_loader::gl_library_loader() {
    const bool with_mesa_driver = mesa_driver_expected();
    try {
        thread_ = std::thread(load_gl_libraries, with_mesa_driver);
    } catch (const std::system_error&) {
        // No thread: SDL loads the libraries itself, only later.
    }
}

gl_library_loader::~gl_library_loader() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void* gl_entry_point(const char* name) {
    using get_proc_address_fn = void (*(*)(const unsigned char*))();
    static get_proc_address_fn get_proc_address = nullptr;
    if (get_proc_address == nullptr) {
        if (void* library = dlopen(gl_library, RTLD_NOW | RTLD_LOCAL)) {
            get_proc_address =
                reinterpret_cast<get_proc_address_fn>(dlsym(library, "glXGetProcAddressARB"));
        }
    }
    if (get_proc_address == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<void*>(get_proc_address(reinterpret_cast<const unsigned char*>(name)));
}

} // namespace about
