/*
 * Picks a session bus address from an injected environment lookup and socket test, so nothing here
 * reads the environment or the file system itself. A named address goes through the entry filter
 * and ends the search, whatever the filter returns. Otherwise a path is built from the runtime
 * folder, tested, then escaped.
 */
#include "accessibility/bus_address.h"

namespace about::quillbox {

std::optional<std::string> connectable_bus_address(std::string_view address) {
    std::string kept;
    while (!address.empty()) {
        const std::size_t end = address.find(';');
        const std::string_view entry = address.substr(0, end);
        // When the last ';' ends the text, `end + 1` equals the size, which substr accepts, giving
        // an empty view that ends the loop.
        address = end == std::string_view::npos ? std::string_view() : address.substr(end + 1);
        const std::size_t colon = entry.find(':');
        if (entry.empty() || colon == std::string_view::npos || colon == 0) {
            continue;
        }
        const std::string_view transport = entry.substr(0, colon);
        if (transport == "autolaunch" || transport == "disabled") {
            continue;
        }
        // Joining on `kept` rather than on position leaves no stray ';':
        // "disabled:;unix:path=/a;;tcp:host=b" gives "unix:path=/a;tcp:host=b".
        if (!kept.empty()) {
            kept += ';';
        }
        kept += entry;
    }
    if (kept.empty()) {
        return std::nullopt;
    }
    return kept;
}

std::string escape_bus_address_value(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and index outside `hex`; as
        // unsigned, 0xC3 gives "%c3".
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= 'a' && byte <= 'z') || byte == '-' || byte == '_' ||
                           byte == '/' || byte == '.' || byte == '\\' || byte == '*';
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        }
    }
    return out;
}

std::optional<std::string>
session_bus_address(const std::function<std::optional<std::string>(const char*)>& env,
                    const std::function<bool(const std::string&)>& is_socket) {
    if (const auto named = env("DBUS_SESSION_BUS_ADDRESS"); named && !named->empty()) {
        return connectable_bus_address(*named);
    }
    const auto runtime = env("XDG_RUNTIME_DIR");
    if (!runtime || runtime->empty() || runtime->front() != '/') {
        return std::nullopt;
    }
    std::string path = *runtime;
    // "/run/x//" becomes "/run/x/bus"; the size check keeps a lone "/", which becomes "/bus".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    path += path == "/" ? "bus" : "/bus";
    if (!is_socket(path)) {
        return std::nullopt;
    }
    // Escaped only now, because `is_socket` needs the real path, while a ';' or ',' in it would
    // split the address.
    return "unix:path=" + escape_bus_address_value(path);
}

} // namespace about::quillbox
