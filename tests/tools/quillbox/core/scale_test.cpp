// The desktop's scale factor: each source's parser, and which source wins.
#include "core/scale.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace about::quillbox {
namespace {

using opt = std::optional<std::string_view>;
// Lies outside the accepted factors of 0.5 to 4, so it cannot be mistaken for a parsed one.
constexpr double none = -1; // the parser gives nothing

// Turns an optional into a plain double, because EXPECT_DOUBLE_EQ compares numbers and cannot take
// nullopt.
double or_none(std::optional<double> v) {
    return v ? *v : none;
}

// Both bounds are themselves accepted, 0.5 and 4, and a value beyond them is refused rather than
// clamped. Blanks around the number are allowed, but other leftover text, as in "2x" or "150%",
// refuses the whole value. "nan" needs care in the range check: it compares false with both
// bounds, so a test for "too small or too large" alone would let it through.
TEST(QuillboxScale, Factors) {
    const std::pair<opt, double> cases[] = {
        {"2", 2.0},
        {"1.5", 1.5},
        {"1.25", 1.25},
        {" 1 ", 1.0},
        {"0.5", 0.5},
        {"4", 4.0},
        {"1e0", 1.0}, // bounds: smaller than half or over four is a
                      // mistake
        {"0.49", none},
        {"4.01", none},
        {"0", none},
        {"-2", none},
        {"", none},
        {"2x", none},
        {"1,5", none},
        {"nan", none},
        {"inf", none},
        {"150%", none},
        {std::nullopt, none},
    };
    for (const auto& [text, want] : cases) {
        EXPECT_DOUBLE_EQ(or_none(parse_scale(text)), want) << (text ? *text : "(unset)");
    }
}

// The result is size times factor, capped at 256: 128 x 4 would be 512 and 100 x 3 would be 300,
// and both give 256. It is not rounded, as 13 x 1.25 = 16.25 shows, and 6 x 0.5 = 3 shows that the
// smallest size a user may set is not applied again after scaling.
TEST(QuillboxScale, FontSizeOnTheScreen) {
    const struct {
        float size;
        double factor;
        float want;
    } cases[] = {
        {20, 1, 20},       {20, 1.5, 30}, {20, 2, 40},
        {13, 1.25, 16.25}, {128, 2, 256}, // past the limit of the size as given
        {128, 4, 256},                    // but no further than 256 px
        {100, 3, 256},     {6, 0.5, 3},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(scaled_font_size(c.size, c.factor), c.want) << c.size << " x " << c.factor;
    }
}

// The factor is the DPI divided by 96, so 192 gives 2 and 120 gives 1.25. It must then pass the
// same bounds as a factor given directly, which is why 24 and 480 give nothing. The resource name
// has to match as a whole, with either "." or "*" between its parts.
TEST(QuillboxScale, XftDpiFromResources) {
    const std::pair<opt, double> cases[] = {
        // As xrdb -merge leaves it: sorted, a tab after the colon.
        {"Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n", 2.0},
        {"Xft.dpi:\t144\n", 1.5},
        {"Xft.dpi: 120", 1.25},
        {"Xft.dpi:96\n", 1.0},
        {"  Xft.dpi : 192 \n", 2.0},
        {"Xft*dpi:\t192\n", 2.0},
        {"Xft.dpi:\t144.5\n", 144.5 / 96},
        // The last entry for a name is the one in force.
        {"Xft.dpi:\t96\nXft.dpi:\t192\n", 2.0},
        // Another resource of that name, or none at all.
        {"Xft.dpix:\t192\n", none},
        {"Emacs.Xft.dpi:\t192\n", none},
        {"XTerm*faceSize:\t12\n", none},
        {"", none},
        {std::nullopt, none},
        // Values that give no factor.
        {"Xft.dpi:\n", none},
        {"Xft.dpi:\tlarge\n", none},
        {"Xft.dpi:\t-96\n", none},
        {"Xft.dpi:\t0\n", none},
        {"Xft.dpi:\t24\n", none},  // 0.25
        {"Xft.dpi:\t480\n", none}, // 5
        {"Xft.dpi 192\n", none},
    };
    for (const auto& [text, want] : cases) {
        EXPECT_DOUBLE_EQ(or_none(scale_from_resources(text)), want) << (text ? *text : "(unset)");
    }
}

// Checks the source along with the factor, because a factor of 1 can mean either that nothing was
// found or that QUILLBOX_SCALE=1 asked for it.
TEST(QuillboxScale, FirstSourceThatGivesAFactor) {
    const std::string_view x192 = "Xft.dpi:\t192\n";
    struct row {
        const char* why;
        std::map<std::string, std::string> env;
        // The rows fill this in order: whether the window system is Wayland, the X resources'
        // text, the ratio of pixels to window units, and the DPI that SDL reports.
        window_system_scale offered;
        double factor;
        scale_source source;
    };
    // QUILLBOX_SCALE is tried first everywhere. On X11, GDK_SCALE, QT_SCALE_FACTOR and Xft.dpi
    // follow in that order, a bad value passing the turn to the next. On Wayland those three are
    // ignored: a ratio other than 1 is the factor, so 2.0 stands even beside a DPI of 100. With a
    // ratio of 1 the DPI over 96 decides: 144 gives 1.5, while 24 gives 0.25, which is out of
    // bounds and leaves 1 with no source.
    const row rows[] = {
        {"nothing set", {}, {}, 1.0, scale_source::none},
        {"X resources without Xft.dpi",
         {},
         {false, "Xft.hinting:\t1\n", {}, {}},
         1,
         scale_source::none},
        {"Xft.dpi", {}, {false, x192, {}, {}}, 2.0, scale_source::xft_dpi},
        {"QUILLBOX_SCALE wins",
         {{"QUILLBOX_SCALE", "1.5"}, {"GDK_SCALE", "2"}},
         {false, x192, {}, {}},
         1.5,
         scale_source::quillbox_scale},
        {"QUILLBOX_SCALE=1 turns it off",
         {{"QUILLBOX_SCALE", "1"}},
         {false, x192, {}, {}},
         1.0,
         scale_source::quillbox_scale},
        {"a bad QUILLBOX_SCALE gives the factor found",
         {{"QUILLBOX_SCALE", "big"}},
         {false, x192, {}, {}},
         2.0,
         scale_source::xft_dpi},
        {"GDK_SCALE before Qt and Xft.dpi",
         {{"GDK_SCALE", "3"}, {"QT_SCALE_FACTOR", "1.5"}},
         {false, x192, {}, {}},
         3.0,
         scale_source::gdk_scale},
        {"QT_SCALE_FACTOR before Xft.dpi",
         {{"QT_SCALE_FACTOR", "1.25"}},
         {false, x192, {}, {}},
         1.25,
         scale_source::qt_scale_factor},
        {"a bad GDK_SCALE is passed over",
         {{"GDK_SCALE", "0"}, {"QT_SCALE_FACTOR", "1.5"}},
         {false, {}, {}, {}},
         1.5,
         scale_source::qt_scale_factor},
        {"Wayland: the output's scale", {}, {true, {}, 2.0, {}}, 2.0, scale_source::wayland},
        {"Wayland: SDL 2's own DPI is the screen's, not the scale",
         {},
         {true, {}, 2.0, 100.0},
         2.0,
         scale_source::wayland},
        {"Wayland: the X11 variables are not the compositor's",
         {{"GDK_SCALE", "3"}},
         {true, x192, 1.0, {}},
         1.0,
         scale_source::none},
        {"Wayland: QUILLBOX_SCALE still wins",
         {{"QUILLBOX_SCALE", "1"}},
         {true, {}, 2.0, {}},
         1.0,
         scale_source::quillbox_scale},
        {"Wayland: no ratio known", {}, {true, {}, {}, {}}, 1.0, scale_source::none},
        {"Wayland, sized in pixels: SDL 3's display scale",
         {},
         {true, {}, 1.0, 192.0},
         2.0,
         scale_source::wayland},
        {"Wayland, sized in pixels: a fractional one",
         {},
         {true, {}, 1.0, 144.0},
         1.5,
         scale_source::wayland},
        {"Wayland, sized in pixels: a display scale out of bounds",
         {},
         {true, {}, 1.0, 24.0},
         1.0,
         scale_source::none},
    };
    for (const auto& r : rows) {
        // A name missing from the row's map reads as unset, so a row lists only the variables it
        // is about.
        const auto lookup = [&r](const char* name) -> std::optional<std::string> {
            const auto it = r.env.find(name);
            if (it == r.env.end()) {
                return std::nullopt;
            }
            return it->second;
        };
        const desktop_scale got = find_scale(lookup, r.offered);
        EXPECT_DOUBLE_EQ(got.factor, r.factor) << r.why;
        EXPECT_EQ(got.source, r.source) << r.why << ": " << scale_source_name(got.source);
    }
}

} // namespace
} // namespace about::quillbox
