// The IMGUI_ variables: every bad value falls back to the default.
#include "core/command_line.h"
#include "core/settings.h"
#include "support/dialog_defaults.h"

#include <gtest/gtest.h>
#include <map>

namespace about::quillbox {
namespace {

using opt = std::optional<std::string_view>;

// The custom theme is both number 2 and the fallback, so the rows for bad text and for "2" want
// the same result. A number too long for an int must fall back too, not wrap round to some valid
// theme.
TEST(QuillboxSettings, ThemeNumbers) {
    const std::pair<opt, theme_kind> cases[] = {
        {std::nullopt, theme_kind::custom}, {"", theme_kind::custom},
        {"0", theme_kind::plain_dark},      {"1", theme_kind::light},
        {"2", theme_kind::custom},          {"3", theme_kind::classic},
        {" 1 ", theme_kind::light},         {"4", theme_kind::custom},
        {"-1", theme_kind::custom},         {"2.5", theme_kind::custom},
        {"light", theme_kind::custom},      {"99999999999999999999", theme_kind::custom},
    };
    for (const auto& [text, want] : cases) {
        EXPECT_EQ(parse_theme(text), want) << (text ? *text : "(unset)");
    }
}

TEST(QuillboxSettings, ColourComponents) {
    // The fallback passed in is -1, outside the accepted 0 to 1, so a refused value shows up as
    // such. "1.5" and "-0.1" are refused, not clamped to the nearer end.
    const std::pair<opt, float> cases[] = {
        {"0.350000", 0.35f}, {"1", 1.0f},    {"0", 0.0f},           {"0.5", 0.5f},
        {" 0.25\n", 0.25f},  {"1.5", -1.0f}, {"-0.1", -1.0f},       {"nan", -1.0f},
        {"inf", -1.0f},      {"0,5", -1.0f}, {"", -1.0f},           {"half", -1.0f},
        {"0.5x", -1.0f},     {"1e-1", 0.1f}, {std::nullopt, -1.0f},
    };
    for (const auto& [text, want] : cases) {
        EXPECT_FLOAT_EQ(parse_component(text, -1.0f), want) << (text ? *text : "(unset)");
    }
}

TEST(QuillboxSettings, WidthAndFontSize) {
    // 200 is the smallest width taken, and 199 gives the default 800 instead of being raised to
    // 200. Only whole decimal numbers count, so "1e3" falls back although it would mean 1000.
    const std::pair<opt, int> widths[] = {
        {"800", 800},        {"1024", 1024},
        {"200", 200},        {"199", 800},
        {"0", 800},          {"-5", 800},
        {"12px", 800},       {"", 800},
        {"1e3", 800},        {"99999999999999999999", 800},
        {std::nullopt, 800},
    };
    for (const auto& [text, want] : widths) {
        EXPECT_EQ(parse_width(text), want) << (text ? *text : "(unset)");
    }

    // Sizes may have a fraction, and 6 is the smallest taken: 5.9 goes back to 20, not up to 6.
    // The default also replaces a size that is far too large, such as 1e9.
    const std::pair<opt, float> sizes[] = {
        {"20", 20.0f}, {"14.5", 14.5f}, {"6", 6.0f},    {"5.9", 20.0f}, {"0", 20.0f},
        {"-3", 20.0f}, {"1e9", 20.0f},  {"nan", 20.0f}, {"big", 20.0f}, {std::nullopt, 20.0f},
    };
    for (const auto& [text, want] : sizes) {
        EXPECT_FLOAT_EQ(parse_font_size(text), want) << (text ? *text : "(unset)");
    }
}

TEST(QuillboxSettings, CaptionAndParent) {
    EXPECT_EQ(parse_caption(std::nullopt), "About this Computer");
    EXPECT_EQ(parse_caption(""), "About this Computer");
    EXPECT_EQ(parse_caption("  "), "About this Computer");
    // Quotes, the dollar sign and UTF-8 come through unchanged, since nothing here expands or
    // unescapes a caption.
    EXPECT_EQ(parse_caption("Über \"this\" $box"), "Über \"this\" $box");

    // X11 resource ids leave the top three bits of 32 clear, so 0x1fffffff is the largest window
    // id and 0x20000000 is refused although it fits the type. 0 is X11's None and names no window.
    const std::pair<opt, std::optional<std::uint32_t>> parents[] = {
        {"12345", 12345u},
        {"0x1a", 26u},
        {"0X1A", 26u},
        {"0x1fffffff", 0x1fffffffu},
        {"0x20000000", std::nullopt},
        {"0", std::nullopt},
        {"0x", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"window", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [text, want] : parents) {
        EXPECT_EQ(parse_parent_window(text), want) << (text ? *text : "(unset)");
    }
}

// The text goes into a path under /tmp, so a value like "../../etc/x" must not get through, or the
// path would lead out of that folder. The result stays a string, and eleven digits are already too
// many.
TEST(QuillboxSettings, ProcessIdNamesThePipeOnlyWhenItIsPlainDigits) {
    const std::pair<opt, std::optional<std::string>> cases[] = {
        {"4242", "4242"},
        {"1", "1"},
        {"0", std::nullopt},
        {"000", std::nullopt},
        {"-1", std::nullopt},
        {" 12", std::nullopt},
        {"12a", std::nullopt},
        {"../../etc/x", std::nullopt},
        {"", std::nullopt},
        {"12345678901", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [text, want] : cases) {
        EXPECT_EQ(parse_pid(text), want) << (text ? *text : "(unset)");
    }
    EXPECT_EQ(live_pipe_path("4242"), "/tmp/IMGUI_DIALOG_PIPE_4242");
}

// What the tool writes by default must give exactly the built-in defaults.
const std::map<std::string, std::string> tool_defaults(test::expected_defaults.begin(),
                                                       test::expected_defaults.end());

// The returned function keeps a reference to the map, not a copy, so the map must outlive it. Pass
// a named map, as the callers here do, if the lookup is to be stored.
env_lookup lookup_in(const std::map<std::string, std::string>& env) {
    return [&env](const char* name) -> std::optional<std::string> {
        if (auto it = env.find(name); it != env.end()) {
            return it->second;
        }
        return std::nullopt;
    };
}

// Compares field by field, so a field added to dialog_settings goes unchecked until it gets a line
// here. The floats are compared with a small tolerance.
void expect_same(const dialog_settings& got, const dialog_settings& want) {
    EXPECT_EQ(got.theme, want.theme);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(got.text[i], want.text[i]);
        EXPECT_FLOAT_EQ(got.head[i], want.head[i]);
        EXPECT_FLOAT_EQ(got.area[i], want.area[i]);
        EXPECT_FLOAT_EQ(got.body[i], want.body[i]);
        EXPECT_FLOAT_EQ(got.pops[i], want.pops[i]);
    }
    EXPECT_EQ(got.caption, want.caption);
    EXPECT_EQ(got.parent_window, want.parent_window);
    EXPECT_EQ(got.width, want.width);
    EXPECT_FLOAT_EQ(got.font_size, want.font_size);
    EXPECT_EQ(got.live_pid, want.live_pid);
}

// The defaults exist twice, in the dialog's built-in settings and in what the tool exports. This
// test fails when one is changed without the other.
TEST(QuillboxSettings, ToolDefaultsAndAnEmptyEnvironmentGiveTheBuiltInLook) {
    const std::map<std::string, std::string> nothing;
    expect_same(read_settings(lookup_in(nothing)), dialog_settings{});
    expect_same(read_settings(lookup_in(tool_defaults)), dialog_settings{});
}

// One bad component must not discard its neighbours: the 0.9 is kept, while "bogus" and the
// out-of-range "7" each give that component's own default of 0.55. The remaining variables are
// still read.
TEST(QuillboxSettings, EachComponentFallsBackOnItsOwn) {
    auto env = tool_defaults;
    env["IMGUI_HEAD_COLOR_0"] = "0.9";
    env["IMGUI_HEAD_COLOR_1"] = "bogus";
    env["IMGUI_HEAD_COLOR_2"] = "7";
    env["IMGUI_DIALOG_WIDTH"] = "640";
    env["IMGUI_DIALOG_PID"] = "31337";
    const dialog_settings s = read_settings(lookup_in(env));
    EXPECT_FLOAT_EQ(s.head[0], 0.9f);
    EXPECT_FLOAT_EQ(s.head[1], 0.55f);
    EXPECT_FLOAT_EQ(s.head[2], 0.55f);
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.live_pid, "31337");
}

// The arguments come without the program's name. Their number must match exactly, and an empty
// message still counts as one, so a report without any facts can be shown.
TEST(QuillboxCommandLine, AcceptsOnlyItsThreeForms) {
    using args = std::vector<std::string>;
    const std::pair<args, command_kind> cases[] = {
        {{"--show-message", "hi"}, command_kind::show_message},
        {{"--show-message", ""}, command_kind::show_message},
        {{"--help"}, command_kind::help},
        {{"--version"}, command_kind::version},
        {{"--keep-clipboard"}, command_kind::keep_clipboard},
        {{"--keep-clipboard", "x"}, command_kind::usage_error},
        {{}, command_kind::usage_error},
        {{"--show-message"}, command_kind::usage_error},
        {{"--show-message", "a", "b"}, command_kind::usage_error},
        {{"--help", "x"}, command_kind::usage_error},
        {{"hi", "--show-message"}, command_kind::usage_error},
        {{"--show-message=hi"}, command_kind::usage_error},
    };
    for (const auto& [a, want] : cases) {
        EXPECT_EQ(parse_command_line(a).kind, want) << ::testing::PrintToString(a);
    }
    // The message arrives byte for byte, with its quotes and its last newline.
    EXPECT_EQ(parse_command_line({"--show-message", "a\n\"b\"\n"}).message, "a\n\"b\"\n");
}

} // namespace
} // namespace about::quillbox
