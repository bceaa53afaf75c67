/*
 * Turns the text of environment variables into a complete dialog_settings. read_settings fetches
 * one name at a time through the lookup and passes the result to the parser for that kind of
 * value; the numeric ones go through whole_integer or parse_real, which accept a text only when
 * all of it was used. Fallbacks for colours, caption, width and font size come from a
 * default-constructed dialog_settings, so those defaults are changed in the struct alone.
 * process_env is the lookup for the real environment, and another callable of the same shape can
 * take its place.
 */
#include "core/settings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace about::quillbox {
namespace {

// The whole (trimmed) text as an integer in the given base, or nothing.
template <typename Int>
std::optional<Int> whole_integer(std::string_view text, int base = 10) {
    text = trim_blanks(text);
    Int value{};
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    // from_chars stops at the first character it cannot use, so "12px" leaves ptr short of the end
    // and is refused. A number too large for Int comes back as an error in ec.
    if (text.empty() || ec != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace

// The result is a view into the caller's characters and must not outlive them.
std::string_view trim_blanks(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // This search cannot fail, as a character that is no blank was found above. For "  ab " first
    // is 2 and last is 3, giving a length of 2.
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::optional<double> parse_real(std::string_view text) {
    text = trim_blanks(text);
    double value = 0;
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars also reads "inf" and "nan" as numbers, hence the isfinite test.
    if (text.empty() || ec != std::errc{} || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

theme_kind parse_theme(std::optional<std::string_view> text) {
    if (text) {
        // The range is checked before the cast, so that only the four named values of theme_kind
        // can come out; "4" gives custom.
        if (const auto n = whole_integer<int>(*text); n && *n >= 0 && *n <= 3) {
            return static_cast<theme_kind>(*n);
        }
    }
    return theme_kind::custom;
}

float parse_component(std::optional<std::string_view> text, float fallback) {
    if (text) {
        // Components run from 0 to 1, ends included. "255" is not scaled or clamped but gives the
        // fallback.
        if (const auto v = parse_real(*text); v && *v >= 0.0 && *v <= 1.0) {
            return static_cast<float>(*v);
        }
    }
    return fallback;
}

std::string parse_caption(std::optional<std::string_view> text) {
    // Trimming only decides whether there is a caption at all; one that is kept keeps its outer
    // blanks too.
    if (text && !trim_blanks(*text).empty()) {
        return std::string(*text);
    }
    return dialog_settings{}.caption;
}

std::optional<std::uint32_t> parse_parent_window(std::optional<std::string_view> text) {
    if (!text) {
        return std::nullopt;
    }
    auto digits = trim_blanks(*text);
    std::optional<std::uint64_t> id;
    // from_chars takes no "0x" in base 16, so the prefix is cut off here. A bare "0x" is too short
    // for this branch and fails as a decimal number.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        id = whole_integer<std::uint64_t>(digits.substr(2), 16);
    } else {
        id = whole_integer<std::uint64_t>(digits);
    }
    // X11 ids are 29-bit; zero is "no window".
    if (!id || *id == 0 || *id > 0x1fffffffu) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*id);
}

int parse_width(std::optional<std::string_view> text) {
    if (text) {
        // "200" and "16384" are still accepted; "199" gives the default, not the minimum.
        if (const auto n = whole_integer<int>(*text); n && *n >= min_width && *n <= max_width) {
            return *n;
        }
    }
    return dialog_settings{}.width;
}

float parse_font_size(std::optional<std::string_view> text) {
    if (text) {
        if (const auto v = parse_real(*text); v && *v >= min_font_size && *v <= max_font_size) {
            return static_cast<float>(*v);
        }
    }
    return dialog_settings{}.font_size;
}

// Unlike the other number parsers this one does not trim: " 42" is refused.
std::optional<std::string> parse_pid(std::optional<std::string_view> text) {
    // Digits only, nothing around them: the value becomes part of a path under /tmp.
    if (!text || text->empty() || text->size() > 10 ||
        text->find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    // "000" is refused as zero, but "0042" passes with its zeros kept, because the text and not
    // its value names the pipe.
    if (text->find_first_not_of('0') == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(*text);
}

// Joins without any check, so pid should be a result of parse_pid.
std::string live_pipe_path(const std::string& pid) {
    return "/tmp/IMGUI_DIALOG_PIPE_" + pid;
}

namespace {

// Reads three variables, the prefix followed by 0, 1 and 2. Each component falls back by itself:
// with only the middle one set, the other two keep their defaults.
rgb read_group(const env_lookup& lookup, const char* prefix, const rgb& fallback) {
    rgb colour{};
    for (int i = 0; i < 3; ++i) {
        const std::string name = std::string(prefix) + char('0' + i);
        colour[i] = parse_component(lookup(name.c_str()), fallback[i]);
    }
    return colour;
}

} // namespace

dialog_settings read_settings(const env_lookup& lookup) {
    const dialog_settings defaults;
    dialog_settings s;
    s.theme = parse_theme(lookup("IMGUI_DIALOG_THEME"));
    s.text = read_group(lookup, "IMGUI_TEXT_COLOR_", defaults.text);
    s.head = read_group(lookup, "IMGUI_HEAD_COLOR_", defaults.head);
    s.area = read_group(lookup, "IMGUI_AREA_COLOR_", defaults.area);
    s.body = read_group(lookup, "IMGUI_BODY_COLOR_", defaults.body);
    s.pops = read_group(lookup, "IMGUI_POPS_COLOR_", defaults.pops);
    // The string a lookup returns lives until the end of its statement, so a parser whose result
    // is stored must return a value of its own, not a view.
    s.caption = parse_caption(lookup("IMGUI_DIALOG_CAPTION"));
    s.parent_window = parse_parent_window(lookup("IMGUI_DIALOG_PARENT"));
    s.width = parse_width(lookup("IMGUI_DIALOG_WIDTH"));
    s.font_size = parse_font_size(lookup("IMGUI_FONT_SIZE"));
    s.live_pid = parse_pid(lookup("IMGUI_DIALOG_PID"));
    return s;
}

std::optional<std::string> process_env(const char* name) {
    // quillbox runs one thread, so the plain getenv is safe here.
    if (const char* value = std::getenv(name)) {
        // Copied, so later changes to the environment do not reach the result. A variable set to
        // nothing gives an empty string, not nullopt.
        return std::string(value);
    }
    return std::nullopt;
}

} // namespace about::quillbox
