// The window's layout, measured with a font of fixed advances: each
// character half the font's size wide, each line the font's size high (the
// message's size is that of its plain lines, as the text view lays out a
// message without labels). The
// style's sizes are the theme's (WindowPadding 16x14, FramePadding 10x6,
// ItemSpacing 10x10, ScrollbarSize 12 at 100 %), times the unit the font and
// the scale give them.
#include "window/dialog_layout.h"

#include <algorithm>
#include <cstddef>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace about::quillbox {
namespace {

// font: the font's size on the screen; unit: what the theme grows its sizes by.
layout_context fixed_font(float font, float unit, float scale) {
    const auto measure = [font](std::string_view text) {
        std::size_t widest = 0, lines = 1, column = 0;
        for (const char c : text) {
            if (c == '\n') {
                ++lines;
                column = 0;
            } else if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) {
                widest = std::max(widest, ++column);
            }
        }
        return extent{float(widest) * font / 2, float(lines) * font};
    };
    return {measure,
            {{16 * unit, 14 * unit}, {10 * unit, 6 * unit}, {10 * unit, 10 * unit}, 12 * unit},
            scale};
}

// Lines of 30, 12 and 60 characters.
const std::string message =
    std::string(30, 'a') + "\n" + std::string(12, 'b') + "\n" + std::string(60, 'c');

struct layout_case {
    const char* what;
    layout_context context;
    extent window;
    bool stacked, sideways, down;
    layout_box area, copy, ok;
};

TEST(QuillboxLayout, Table) {
    const layout_case cases[] = {
        // Buttons 100 wide (Copied's label and its padding) fit side by side
        // in 768; the text field (622x74) fits the area.
        {"wide",
         fixed_font(20, 1, 1),
         {800, 300},
         false,
         false,
         false,
         {16, 14, 768, 230},
         {574, 254, 100, 32},
         {684, 254, 100, 32}},
        // 168 is narrower than two buttons and their spacing: stacked, and
        // the 60-character line scrolls sideways.
        {"narrow",
         fixed_font(20, 1, 1),
         {200, 300},
         true,
         true,
         false,
         {16, 14, 168, 188},
         {84, 212, 100, 32},
         {84, 254, 100, 32}},
        // Five pixels short of two buttons and the spacing between them.
        {"just too narrow",
         fixed_font(20, 1, 1),
         {237, 300},
         true,
         true,
         false,
         {16, 14, 205, 188},
         {121, 212, 100, 32},
         {121, 254, 100, 32}},
        // Font 128: the style's unit stops at twice, the buttons (464) stack,
        // and the text (3882x410) scrolls both ways.
        {"font 128",
         fixed_font(128, 2, 1),
         {800, 600},
         true,
         true,
         true,
         {32, 28, 736, 200},
         {304, 248, 464, 152},
         {304, 420, 464, 152}},
        // Scale 2: the 20 px font drawn at 40, the style at twice.
        {"scale 2",
         fixed_font(40, 2, 2),
         {1600, 600},
         false,
         false,
         false,
         {32, 28, 1536, 460},
         {1148, 508, 200, 64},
         {1368, 508, 200, 64}},
        // A window smaller than its padding: the area keeps one line, and the
        // buttons follow the room even below nothing (the window is held to
        // minimum_window_size, so SDL never makes it this small).
        {"1x1",
         fixed_font(20, 1, 1),
         {1, 1},
         true,
         true,
         true,
         {16, 14, -31, 20},
         {16, 44, -31, 32},
         {16, 86, -31, 32}},
        {"8000x8000",
         fixed_font(20, 1, 1),
         {8000, 8000},
         false,
         false,
         false,
         {16, 14, 7968, 7930},
         {7774, 7954, 100, 32},
         {7884, 7954, 100, 32}},
    };
    const auto same = [](const layout_box& got, const layout_box& want) {
        return got.x == want.x && got.y == want.y && got.width == want.width &&
               got.height == want.height;
    };
    const auto text = [](const layout_box& box) {
        return std::to_string(box.x) + "," + std::to_string(box.y) + " " +
               std::to_string(box.width) + "x" + std::to_string(box.height);
    };
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.what);
        const dialog_layout got = lay_out_dialog(c.context, c.context.measure(message), c.window);
        EXPECT_EQ(got.buttons.stacked, c.stacked);
        EXPECT_EQ(got.scrolls_sideways, c.sideways);
        EXPECT_EQ(got.scrolls_down, c.down);
        EXPECT_TRUE(same(got.message_area, c.area)) << text(got.message_area);
        EXPECT_TRUE(same(got.copy_button, c.copy)) << text(got.copy_button);
        EXPECT_TRUE(same(got.ok_button, c.ok)) << text(got.ok_button);
        // The field fills the area at least, and holds the whole text.
        const extent field = message_field_size(c.context, c.context.measure(message));
        EXPECT_GE(got.message_field.width, field.width);
        EXPECT_GE(got.message_field.height, field.height);
    }
}

// What the window is made at and held to (font 20 at 100 % unless said).
TEST(QuillboxLayout, WindowSizes) {
    const layout_context plain = fixed_font(20, 1, 1);
    // The smallest window: buttons stacked when it is narrow (a line of 44
    // with its frame and scroll bar, 74 of buttons), side by side when wide.
    EXPECT_EQ(minimum_window_size(plain, 0).width, 132);
    EXPECT_EQ(minimum_window_size(plain, 0).height, 156);
    EXPECT_EQ(minimum_window_size(plain, 800).height, 114);

    // Starting width: the setting at the scale, between the smallest window
    // and the screen.
    EXPECT_EQ(starting_window_width(plain, 800, 1280), 800);
    EXPECT_EQ(starting_window_width(plain, 800, 500), 500);
    EXPECT_EQ(starting_window_width(fixed_font(40, 2, 2), 800, 4096), 1600);
    EXPECT_EQ(starting_window_width(fixed_font(128, 2, 1), 200, 1280), 528);

    // Fitted height: every line, plus a scroll bar where a line is wider than
    // the window, within the screen less a title bar (48 at 100 %).
    EXPECT_EQ(fitted_window_height(plain, plain.measure(message), 800, 1024), 144);
    EXPECT_EQ(fitted_window_height(plain, plain.measure(message), 200, 1024), 198);
    std::string tall;
    for (int i = 0; i < 99; ++i) {
        tall += "line\n";
    }
    EXPECT_EQ(fitted_window_height(plain, plain.measure(tall), 800, 600), 552);
    EXPECT_EQ(
        fitted_window_height(fixed_font(40, 2, 2), fixed_font(40, 2, 2).measure(tall), 1600, 600),
        504);
    // A screen lower than the smallest window still gets the smallest.
    EXPECT_EQ(fitted_window_height(plain, plain.measure(message), 800, 100), 114);
}

} // namespace
} // namespace about::quillbox
