// How much larger than its given sizes the dialog is drawn: the desktop's
// scale factor (2 on a screen at 200 %).
//
// IMGUI_FONT_SIZE and IMGUI_DIALOG_WIDTH are sizes at 100 %; the font, the
// window's starting size and the spacing all grow by the factor. The first
// source that gives a usable factor wins:
//   1. QUILLBOX_SCALE, quillbox's own;
//   2. on X11: GDK_SCALE, then QT_SCALE_FACTOR, then the X resource Xft.dpi
//      divided by 96 (as desktops set it for their own programs);
//   3. on Wayland: the compositor's scale for the window's output (as the
//      window's pixels per unit of its size where SDL 2 scales the window
//      itself; as SDL 3's display scale where SDL 3 runs under SDL 2's
//      interface, sdl2-compat, which sizes the window in pixels);
//   4. otherwise 1.
// Each parser is pure: a value that is missing, not a number or outside
// 0.5 to 4 gives nothing, and the next source is asked.
#pragma once

#include "core/settings.h"

#include <optional>
#include <string_view>

namespace about::quillbox {

inline constexpr double min_scale = 0.5;
inline constexpr double max_scale = 4.0;
// The font's size on the screen goes no further: Dear ImGui before 1.92 makes
// every glyph at once, and at 512 px they take over a gigabyte (at 256 px,
// 300 MB).
inline constexpr float max_scaled_font_size = 256.0f;

// IMGUI_FONT_SIZE's value (as parsed, at 100 %) at the factor, in pixels.
float scaled_font_size(float size, double factor);

// A factor as written in QUILLBOX_SCALE, GDK_SCALE or QT_SCALE_FACTOR.
std::optional<double> parse_scale(std::optional<std::string_view> text);

// The factor Xft.dpi gives in an X resource database's text (as
// XResourceManagerString hands it over, one "name:\tvalue" a line; the last
// entry for a name is the one in force).
std::optional<double> scale_from_resources(std::optional<std::string_view> resources);

enum class scale_source { quillbox_scale, gdk_scale, qt_scale_factor, xft_dpi, wayland, none };

struct desktop_scale {
    double factor = 1.0;
    scale_source source = scale_source::none;
};

// What the window system offers: on X11 the resource database's text (or
// nothing when the server has none); on Wayland the pixels per unit of the
// window's size, and where SDL 3 runs underneath, the DPI it gives the
// display (its display scale times 96).
struct window_system_scale {
    bool wayland = false;
    std::optional<std::string_view> x11_resources;
    std::optional<double> wayland_ratio;
    std::optional<double> wayland_dpi;
};

desktop_scale find_scale(const env_lookup& lookup, const window_system_scale& offered);

// For the frame log and the tests.
const char* scale_source_name(scale_source source);

} // namespace about::quillbox
