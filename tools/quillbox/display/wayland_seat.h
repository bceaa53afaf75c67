// What the Wayland display offers, asked before SDL is let near it.
#pragma once

namespace about::quillbox {

enum class wayland_display_state {
    unreachable, // no compositor answers at WAYLAND_DISPLAY
    no_seat,     // one answers but offers no seat (no keyboard, pointer or touch at all)
    usable,
};

// Connects to the display WAYLAND_DISPLAY names (as SDL would) and looks at
// the globals the compositor announces.
wayland_display_state probe_wayland_display();

} // namespace about::quillbox
