// The dialog's look and behaviour, read from the IMGUI_ environment variables.
//
// Every parser is a pure function of the variable's text: a value that is
// missing, empty, not a number or out of range gives the default, so a caller's
// mistake changes the look at worst, never the program's fate.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace about::quillbox {

using rgb = std::array<float, 3>;

// How the theme number is used; see the README's quillbox section.
enum class theme_kind : int { plain_dark = 0, light = 1, custom = 2, classic = 3 };

struct dialog_settings {
    theme_kind theme = theme_kind::custom;
    rgb text{1.0f, 1.0f, 1.0f};
    rgb head{0.35f, 0.55f, 0.55f};
    rgb area{0.18f, 0.18f, 0.18f};
    rgb body{1.0f, 1.0f, 1.0f};
    rgb pops{0.07f, 0.07f, 0.07f};
    std::string caption = "About this Computer";
    std::optional<std::uint32_t> parent_window; // an X11 window id
    int width = 800;
    float font_size = 20.0f;
    std::optional<std::string> live_pid; // the writer's process id, naming the live pipe
};

inline constexpr int min_width = 200;
inline constexpr int max_width = 16384;
inline constexpr float min_font_size = 6.0f;
inline constexpr float max_font_size = 128.0f;

// What the parsers share: the text without the blanks around it, and the
// whole text (blanks around it aside) as a finite real number, or nothing.
// from_chars ignores the locale, so "0.35" means the same everywhere.
std::string_view trim_blanks(std::string_view text);
std::optional<double> parse_real(std::string_view text);

// One parser per kind of value; `text` is the variable's value, nullopt when unset.
theme_kind parse_theme(std::optional<std::string_view> text);
float parse_component(std::optional<std::string_view> text, float fallback);
std::string parse_caption(std::optional<std::string_view> text);
std::optional<std::uint32_t> parse_parent_window(std::optional<std::string_view> text);
int parse_width(std::optional<std::string_view> text);
float parse_font_size(std::optional<std::string_view> text);
// The process id's digits exactly as given (they name the pipe), or nothing
// unless the text is a positive decimal number.
std::optional<std::string> parse_pid(std::optional<std::string_view> text);

// "/tmp/IMGUI_DIALOG_PIPE_" followed by the process id's digits.
std::string live_pipe_path(const std::string& pid);

// Looks a variable up by name; nullopt when it is not set.
using env_lookup = std::function<std::optional<std::string>(const char* name)>;

// All settings from the given lookup.
dialog_settings read_settings(const env_lookup& lookup);

// The process environment as an env_lookup.
std::optional<std::string> process_env(const char* name);

} // namespace about::quillbox
