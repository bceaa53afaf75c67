// Which session bus the screen-reader check may speak to, as pure functions:
// only one the environment names or the user's runtime folder holds, never
// one that connecting would have to start.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace about::quillbox {

// A D-Bus address (a list of "transport:key=value,..." entries separated by
// ';') without its entries that would start something or can never connect:
// "autolaunch:" (which runs dbus-launch) and "disabled:" (SDL's way of saying
// no bus). Entries are kept byte for byte and in order. Nothing when no entry
// is left, or the address is empty.
std::optional<std::string> connectable_bus_address(std::string_view address);

// `text` escaped as a D-Bus address value: every byte but [-0-9A-Za-z_/.\*]
// as %XX.
std::string escape_bus_address_value(std::string_view text);

// The session bus's address: DBUS_SESSION_BUS_ADDRESS (as
// connectable_bus_address leaves it) when it is set and not empty; where it is
// unset or empty, "unix:path=$XDG_RUNTIME_DIR/bus" when XDG_RUNTIME_DIR is an
// absolute path and `is_socket` says a socket is there; nothing otherwise
// (also when the variable names only addresses that cannot be used: the
// runtime folder's bus is then not tried behind the user's back).
std::optional<std::string>
session_bus_address(const std::function<std::optional<std::string>(const char*)>& env,
                    const std::function<bool(const std::string&)>& is_socket);

} // namespace about::quillbox
