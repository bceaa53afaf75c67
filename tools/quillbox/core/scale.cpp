/*
 * Settles on one drawing scale by asking sources in turn, and caps the font size that results.
 * find_scale reads the environment through the lookup it is given and the rest from what the
 * window system offered; each source answers with a factor or nothing, and nothing means going on.
 * A factor found this way has passed within_bounds, whichever source it came from. No state is
 * kept between calls.
 */
#include "core/scale.h"

#include <algorithm>

namespace about::quillbox {
namespace {

// Both ends count as inside. A factor outside is refused, not pulled in: 5 gives nothing, not 4.
std::optional<double> within_bounds(std::optional<double> factor) {
    if (factor && *factor >= min_scale && *factor <= max_scale) {
        return factor;
    }
    return std::nullopt;
}

} // namespace

std::optional<double> parse_scale(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    return within_bounds(parse_real(*text));
}

std::optional<double> scale_from_resources(std::optional<std::string_view> resources) {
    if (!resources) {
        return std::nullopt;
    }
    std::optional<std::string_view> dpi;
    std::string_view rest = *resources;
    while (!rest.empty()) {
        // A last line without a line feed makes find return npos. It is cut to the size before 1
        // is added below, so the sum cannot wrap to 0 and leave the loop standing still.
        const auto end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        // Xft.dpi as the desktops write it; "Xft*dpi" binds the same name.
        const std::string_view name = trim_blanks(line.substr(0, colon));
        if (name == "Xft.dpi" || name == "Xft*dpi") {
            // Later entries overwrite earlier ones, and only the survivor is parsed: a last entry
            // that is no number gives nothing, even after a good one.
            dpi = line.substr(colon + 1);
        }
    }
    if (!dpi) {
        return std::nullopt;
    }
    const auto value = parse_real(*dpi);
    if (!value) {
        return std::nullopt;
    }
    // 192 gives 2.0; 40 gives about 0.42, which is refused.
    return within_bounds(*value / 96.0);
}

// A size of 20 at factor 2 gives 40; 128 at 4 would be 512 and stops at 256.
float scaled_font_size(float size, double factor) {
    return std::min(float(size * factor), max_scaled_font_size);
}

desktop_scale find_scale(const env_lookup& lookup, const window_system_scale& offered) {
    const auto from_env = [&lookup](const char* name) {
        // The view handed to parse_scale points into this local string, which is fine because only
        // a number leaves the lambda.
        const auto value = lookup(name);
        return parse_scale(value ? std::optional<std::string_view>(*value) : std::nullopt);
    };
    if (const auto f = from_env("QUILLBOX_SCALE")) {
        return {*f, scale_source::quillbox_scale};
    }
    if (offered.wayland) {
        // A window of more pixels than units: SDL scales it by the output's
        // scale. Of as many: SDL sizes it in pixels, and its display's scale
        // says how much larger to draw, where it is known.
        if (offered.wayland_ratio && *offered.wayland_ratio > 1.0) {
            if (const auto f = within_bounds(offered.wayland_ratio)) {
                return {*f, scale_source::wayland};
            }
        } else if (offered.wayland_dpi) {
            if (const auto f = within_bounds(*offered.wayland_dpi / 96.0)) {
                return {*f, scale_source::wayland};
            }
        }
        // On Wayland the search ends here with factor 1: the X11 sources below are not asked.
        return {};
    }
    if (const auto f = from_env("GDK_SCALE")) {
        return {*f, scale_source::gdk_scale};
    }
    if (const auto f = from_env("QT_SCALE_FACTOR")) {
        return {*f, scale_source::qt_scale_factor};
    }
    if (const auto f = scale_from_resources(offered.x11_resources)) {
        return {*f, scale_source::xft_dpi};
    }
    return {};
}

const char* scale_source_name(scale_source source) {
    switch (source) {
    case scale_source::quillbox_scale:
        return "QUILLBOX_SCALE";
    case scale_source::gdk_scale:
        return "GDK_SCALE";
    case scale_source::qt_scale_factor:
        return "QT_SCALE_FACTOR";
    case scale_source::xft_dpi:
        return "Xft.dpi";
    case scale_source::wayland:
        return "wayland";
    case scale_source::none:
        break;
    }
    return "none";
}

} // namespace about::quillbox
