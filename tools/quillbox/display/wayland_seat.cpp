/*
 * Opens a short-lived connection of its own, lets one registry round trip reveal whether a seat is
 * announced, and disconnects before reporting one of three states.
 */
#include "display/wayland_seat.h"

#include <cstring>
#include <wayland-client.h>

namespace about::quillbox {

wayland_display_state probe_wayland_display() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        return wayland_display_state::unreachable;
    }
    bool seat = false;
    wl_registry* registry = wl_display_get_registry(display);
    static const wl_registry_listener listener = {
        [](void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
            if (std::strcmp(interface, wl_seat_interface.name) == 0) {
                *static_cast<bool*>(data) = true;
            }
        },
        [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry_add_listener(registry, &listener, &seat);
    // One round trip: the compositor sends every global before it answers.
    const bool answered = wl_display_roundtrip(display) >= 0;
    // The registry is a proxy on this connection, so it is destroyed before the disconnect.
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    // Tested before the seat flag: after a failed round trip, a seat not seen proves nothing.
    if (!answered) {
        return wayland_display_state::unreachable;
    }
    return seat ? wayland_display_state::usable : wayland_display_state::no_seat;
}

} // namespace about::quillbox
