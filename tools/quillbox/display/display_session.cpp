#include "display/display_session.h"

#include "core/window_system.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <cstdint>

namespace about::quillbox {

std::optional<SDL_SysWMinfo> x11_info(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    return info;
}

// Where SDL 3 runs under SDL 2's interface (sdl2-compat), its Wayland windows are sized in pixels,
// and the DPI it gives a display is its display scale times 96. SDL 2's own DPI is the screen's
// physical one, which says nothing of the desktop's scale.
std::optional<double> display_scale_dpi(SDL_Window* window) {
    SDL_version linked{};
    SDL_GetVersion(&linked);
    if (!is_sdl2_compat(linked.major, linked.minor, linked.patch)) {
        return std::nullopt;
    }
    float dpi = 0;
    if (SDL_GetDisplayDPI(std::max(0, SDL_GetWindowDisplayIndex(window)), nullptr, &dpi, nullptr) !=
        0) {
        return std::nullopt;
    }
    return dpi;
}

// The X server's resource database (RESOURCE_MANAGER on the root window, as
// xrdb sets it), through a connection of our own: the window is made at its
// final size, and SDL offers its connection only with a window. Nothing when
// the server holds none.
std::optional<std::string> x11_resources() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return std::nullopt;
    }
    std::optional<std::string> resources;
    if (const char* text = XResourceManagerString(display)) {
        resources = text;
    }
    XCloseDisplay(display);
    return resources;
}

// Stays above the window named by IMGUI_DIALOG_PARENT when that is a window
// of this display; any other id is ignored.
SDL_Window* attach_to_parent(SDL_Window* window, const SDL_SysWMinfo& x11,
                             const dialog_settings& settings) {
    if (!settings.parent_window) {
        return nullptr;
    }
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x11.info.x11.display, *settings.parent_window, &attributes) == 0) {
        return nullptr;
    }
    const auto id = static_cast<std::uintptr_t>(*settings.parent_window);
    SDL_Window* parent = SDL_CreateWindowFrom(reinterpret_cast<const void*>(id));
    if (parent) {
        SDL_SetWindowModalFor(window, parent);
    }
    return parent;
}

} // namespace about::quillbox
