// What the dialog asks of the display around its window: the X11 window
// behind an SDL window, the X server's resources, the parent it stays above,
// and the display scale SDL 3 reports where it runs under SDL 2's interface.
#pragma once

#include "core/settings.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <optional>
#include <string>

namespace about::quillbox {

// The window's X11 handles; nothing when it is not an X11 window.
std::optional<SDL_SysWMinfo> x11_info(SDL_Window* window);

// Where SDL 3 runs under SDL 2's interface (sdl2-compat), the DPI it gives
// the window's display: its display scale times 96. Nothing under SDL 2
// itself, whose DPI is the screen's physical one.
std::optional<double> display_scale_dpi(SDL_Window* window);

// The X server's resource database (RESOURCE_MANAGER on the root window, as
// xrdb sets it), through a connection of our own; nothing when the server
// holds none or does not answer.
std::optional<std::string> x11_resources();

// Makes the window stay above the one IMGUI_DIALOG_PARENT names when that is
// a window of this display; returns SDL's handle of it (destroyed once the
// dialog ends, which leaves the foreign window alone), or nullptr.
SDL_Window* attach_to_parent(SDL_Window* window, const SDL_SysWMinfo& x11,
                             const dialog_settings& settings);

} // namespace about::quillbox
