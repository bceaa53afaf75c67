// Choices about the window system made before and after SDL opens the
// window, as pure functions: which of SDL's video drivers to try, and how the
// title is written for X11 clients of old.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace about::quillbox {

// The values to give SDL_VIDEODRIVER, one start of SDL's video each, in
// order, for `requested` (the variable's value, empty when unset; SDL reads
// it as a comma-separated list of names); an empty entry leaves the variable
// unset. `wayland_usable` says whether a Wayland display is there that SDL
// can open: where it is not, no attempt names Wayland, and none leaves SDL
// free to pick it. Where one is, a request for X11 alone (as
// about-this-computer makes it) falls back to Wayland when X11 does not open.
// No entry at all: nothing asked for can be opened.
std::vector<std::string> video_driver_attempts(std::string_view requested, bool wayland_usable);

// Whether SDL may open Wayland with SDL_VIDEODRIVER as `drivers` says (empty:
// unset, SDL's own choice), so that whether it can must be known first.
bool may_open_wayland(std::string_view drivers);

// Whether the SDL 2 that runs, by the version SDL_GetVersion gives, is
// sdl2-compat: SDL 3 under SDL 2's interface, whose releases number their
// patch level from 50 on (2.30.50, 2.32.56). It sizes Wayland windows in
// pixels, draws its own way and loads SDL 3 besides.
bool is_sdl2_compat(int major, int minor, int patch);

// The text in ISO 8859-1 (Latin-1), byte for byte, when it is well-formed
// UTF-8 whose every character is in that set: the STRING type of X11's
// WM_NAME holds nothing else. Nothing otherwise.
std::optional<std::string> latin1_from_utf8(std::string_view utf8);

} // namespace about::quillbox
