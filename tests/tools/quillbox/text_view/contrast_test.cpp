// The dialog's colours: every text readable on what is behind it.
#include "text_view/contrast.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace about::quillbox {
namespace {

// The tool's defaults for the five colour groups (text, head, area, body,
// pops), as the dialog reads them.
const rgb default_text{1, 1, 1};
const rgb default_head{0.35f, 0.55f, 0.55f};
const rgb default_area{0.18f, 0.18f, 0.18f};
const rgb default_body{1, 1, 1};
const rgb default_pops{0.07f, 0.07f, 0.07f};

// The same colour as drawn, in 8 bits a component.
bool same_drawn(const rgb& a, const rgb& b) {
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > 0.5f / 255 + 1e-6f) {
            return false;
        }
    }
    return true;
}

TEST(QuillboxContrast, RatiosAsWcagDefinesThem) {
    const struct {
        rgb a, b;
        double ratio;
    } cases[] = {
        {{1, 1, 1}, {0, 0, 0}, 21.0},
        {{0, 0, 0}, {1, 1, 1}, 21.0},
        {{0.5f, 0.2f, 0.9f}, {0.5f, 0.2f, 0.9f}, 1.0},
        // sRGB #777777 on white: the well-known 4.48.
        {{0x77 / 255.0f, 0x77 / 255.0f, 0x77 / 255.0f}, {1, 1, 1}, 4.48},
        // The dialog's message on its area with the tool's defaults.
        {default_body, default_area, 13.6},
        // The default buttons' white labels on their teal: below 4.5.
        {default_text, default_head, 3.77},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(contrast_ratio(c.a, c.b), c.ratio, 0.01);
    }
}

// Every pair the dialog draws, with its ratio.
std::vector<std::pair<const char*, double>> drawn_pairs(const dialog_palette& p) {
    return {
        {"button label, normal", contrast_ratio(p.button_text, p.button)},
        {"button label, hovered", contrast_ratio(p.button_text, p.button_hovered)},
        {"button label, pressed", contrast_ratio(p.button_text, p.button_pressed)},
        {"message on the area", contrast_ratio(p.message, p.area)},
        {"label column on the area", contrast_ratio(p.label, p.area)},
        {"selected text", contrast_ratio(p.selected_text, p.selection)},
    };
}

void expect_readable(const dialog_palette& palette, const std::string& what) {
    for (const auto& [pair, ratio] : drawn_pairs(palette)) {
        EXPECT_GE(ratio, text_contrast) << what << ": " << pair;
    }
    EXPECT_GE(contrast_ratio(palette.ring, palette.backdrop), ring_contrast) << what << ": ring";
}

TEST(QuillboxContrast, TheDefaultsGiveEveryText4Point5) {
    const palette_source source =
        custom_theme_source(default_text, default_head, default_area, default_body, default_pops);
    // Before: the buttons fall short in every state but pressed.
    EXPECT_LT(contrast_ratio(source.button_text, source.button), 4.5);
    EXPECT_LT(contrast_ratio(source.button_text, source.button_hovered), 4.5);
    const dialog_palette palette = readable_palette(source);
    expect_readable(palette, "defaults");
    // What was readable already stays as it was; the labels are dimmer than
    // the values; the buttons' states stay apart.
    EXPECT_TRUE(same_drawn(palette.message, default_body));
    EXPECT_TRUE(same_drawn(palette.area, default_area));
    EXPECT_TRUE(same_drawn(palette.button_text, default_text));
    EXPECT_LT(relative_luminance(palette.label), relative_luminance(palette.message));
    EXPECT_GT(relative_luminance(palette.button_hovered), relative_luminance(palette.button));
    EXPECT_LT(relative_luminance(palette.button_pressed), relative_luminance(palette.button));
    // Moved no further than needed: the hovered face, the lightest, ends
    // just at the minimum.
    EXPECT_LT(contrast_ratio(palette.button_text, palette.button_hovered), 4.6);
}

TEST(QuillboxContrast, AnyColoursAUserSetsComeOutReadable) {
    // The same rule for every input: light and dark, equal, and random ones.
    std::vector<std::array<rgb, 5>> inputs = {
        {rgb{1, 1, 1}, rgb{1, 1, 1}, rgb{1, 1, 1}, rgb{1, 1, 1}, rgb{1, 1, 1}},
        {rgb{0, 0, 0}, rgb{0, 0, 0}, rgb{0, 0, 0}, rgb{0, 0, 0}, rgb{0, 0, 0}},
        {rgb{0.5f, 0.5f, 0.5f}, rgb{0.5f, 0.5f, 0.5f}, rgb{0.46f, 0.46f, 0.46f},
         rgb{0.5f, 0.5f, 0.5f}, rgb{0.5f, 0.5f, 0.5f}},
        {rgb{0, 0, 0}, rgb{0.9f, 0.9f, 0.3f}, rgb{0.95f, 0.95f, 0.95f}, rgb{0.2f, 0.2f, 0.2f},
         rgb{1, 1, 1}},
    };
    std::mt19937 random(29);
    std::uniform_real_distribution<float> component(0.0f, 1.0f);
    for (int i = 0; i < 1000; ++i) {
        std::array<rgb, 5> input{};
        for (rgb& colour : input) {
            colour = {component(random), component(random), component(random)};
        }
        inputs.push_back(input);
    }
    for (const auto& [text, head, area, body, pops] : inputs) {
        const palette_source source = custom_theme_source(text, head, area, body, pops);
        const dialog_palette palette = readable_palette(source);
        expect_readable(palette, "head " + std::to_string(head[0]) + "," + std::to_string(head[1]) +
                                     "," + std::to_string(head[2]));
        // The labels never stand out more than the values.
        EXPECT_LE(contrast_ratio(palette.label, palette.area),
                  contrast_ratio(palette.message, palette.area) + 1e-9);
        // Text colours that were readable are kept.
        if (contrast_ratio(body, area) >= text_contrast + 0.05) {
            EXPECT_TRUE(same_drawn(palette.message, body));
        }
    }
}

TEST(QuillboxContrast, ReadableOnMovesTheLeastItMust) {
    const rgb grey{0.5f, 0.5f, 0.5f};
    // Already readable: unchanged.
    EXPECT_EQ(readable_on({0, 0, 0}, {1, 1, 1}, 4.5f), (rgb{0, 0, 0}));
    // Grey on grey goes towards white or black, whichever is further from
    // the grey behind, and only so far.
    const rgb moved = readable_on(grey, grey, 4.5f);
    EXPECT_GE(contrast_ratio(moved, grey), 4.5);
    EXPECT_LT(contrast_ratio(moved, grey), 4.6);
    EXPECT_EQ(readable_faces<3>({grey, grey, grey}, {1, 1, 1}, 4.5f)[0],
              readable_on(grey, {1, 1, 1}, 4.5f));
}

} // namespace
} // namespace about::quillbox
