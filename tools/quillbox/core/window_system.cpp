/*
 * Works out which video drivers to try and whether a title fits Latin-1, from its arguments alone
 * and without calling SDL. video_driver_attempts and may_open_wayland both split their list with
 * driver_names, so they agree on case, blanks and empty names. The other two functions stand by
 * themselves.
 */
#include "core/window_system.h"

#include "core/settings.h"

#include <algorithm>
#include <cctype>

namespace about::quillbox {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 0x7f may have.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// The names in the list, blanks around them and empty ones left out, in the
// lower case SDL compares them in.
std::vector<std::string> driver_names(std::string_view list) {
    // " X11,,Wayland " gives "x11" and "wayland"; a list of commas and blanks gives no names and
    // so counts as unset.
    std::vector<std::string> names;
    while (!list.empty()) {
        const std::size_t comma = std::min(list.find(','), list.size());
        std::string_view name = list.substr(0, comma);
        list.remove_prefix(std::min(comma + 1, list.size()));
        name = trim_blanks(name);
        if (!name.empty()) {
            names.push_back(lower(name));
        }
    }
    return names;
}

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& name : names) {
        out += (out.empty() ? "" : ",") + name;
    }
    return out;
}

} // namespace

std::vector<std::string> video_driver_attempts(std::string_view requested, bool wayland_usable) {
    std::vector<std::string> names = driver_names(requested);
    if (names.empty()) {
        // One empty entry means an attempt with the variable unset, unlike the empty vector below,
        // which means no attempt.
        return {wayland_usable ? "" : "x11"};
    }
    // The erase below invalidates this iterator. That branch always returns, so it is read only
    // while the list is unchanged.
    const auto wayland = std::find(names.begin(), names.end(), "wayland");
    if (!wayland_usable) {
        names.erase(std::remove(names.begin(), names.end(), "wayland"), names.end());
        // "wayland" alone leaves nothing to try, while "wayland,x11" goes on as "x11".
        if (names.empty()) {
            return {};
        }
        return {joined(names)};
    }
    // "x11" gives two attempts, "x11" and then "wayland". A list that names both stays one
    // attempt, and one that names neither gets no fallback.
    if (wayland == names.end() && std::find(names.begin(), names.end(), "x11") != names.end()) {
        return {joined(names), "wayland"};
    }
    return {joined(names)};
}

bool may_open_wayland(std::string_view drivers) {
    const std::vector<std::string> names = driver_names(drivers);
    return names.empty() || std::find(names.begin(), names.end(), "wayland") != names.end();
}

std::optional<std::string> latin1_from_utf8(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        if (lead < 0x80) {
            out += char(lead);
            continue;
        }
        // U+0080..U+00FF take two bytes, C2 or C3 and one continuation byte;
        // any other lead is a character beyond Latin-1, or no UTF-8 at all.
        if ((lead != 0xc2 && lead != 0xc3) || i + 1 == utf8.size()) {
            return std::nullopt;
        }
        // The check above made sure this byte exists. Advancing i here makes the loop step over
        // the whole pair.
        const auto next = static_cast<unsigned char>(utf8[++i]);
        if ((next & 0xc0) != 0x80) {
            return std::nullopt;
        }
        // The lead gives the top two bits and the next byte the lower six: C3 A9 becomes 0xC0 |
        // 0x29, which is 0xE9.
        out += char(((lead & 0x1f) << 6) | (next & 0x3f));
    }
    return out;
}

bool is_sdl2_compat(int major, int minor, int patch) {
    // The minor number plays no part: 2.30.50 passes on its patch level, 2.30.9 does not.
    static_cast<void>(minor);
    return major == 2 && patch >= 50;
}

} // namespace about::quillbox
