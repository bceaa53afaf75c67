// Which video drivers the dialog tries, and the title as X11's STRING type.
#include "core/window_system.h"

#include <gtest/gtest.h>

namespace about::quillbox {
namespace {

using attempts = std::vector<std::string>;

// Lists are compared whole, so the order of the attempts and their number count as much as the
// names: {"x11", "wayland"} means two attempts, while {"x11,wayland"} is one attempt that holds a
// list.
TEST(QuillboxWindowSystem, VideoDriverAttempts) {
    struct row {
        std::string_view requested;
        bool wayland_usable;
        attempts want;
        const char* why;
    };
    // An empty string and an empty list differ here: {""} is one attempt that leaves the choice to
    // SDL, {} is no attempt at all. The second flag decides between them and x11 when nothing was
    // requested.
    const row cases[] = {
        {"", true, {""}, "unset: SDL's own choice"},
        {"", false, {"x11"}, "unset, Wayland unusable: SDL must not pick it"},
        {"x11", true, {"x11", "wayland"}, "the tool's x11: Wayland when no X server opens"},
        {"x11", false, {"x11"}, "x11 alone where Wayland cannot be had"},
        {" X11 ", true, {"x11", "wayland"}, "blanks and case as SDL reads them"},
        {"x11\n", true, {"x11", "wayland"}, "a line feed as the settings' other blanks"},
        {"wayland", true, {"wayland"}, "the user's Wayland"},
        {"wayland", false, {}, "Wayland asked for and unusable: nothing to try"},
        {"wayland,x11", false, {"x11"}, "a list keeps what can be opened"},
        {"x11,wayland", true, {"x11,wayland"}, "a list with Wayland in it already"},
        {"x11,,kmsdrm", true, {"x11,kmsdrm", "wayland"}, "an empty name left out"},
        {"dummy", true, {"dummy"}, "another driver as asked (the dialog then declines it)"},
        {" , ", false, {"x11"}, "only separators: as unset"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(video_driver_attempts(c.requested, c.wayland_usable), c.want)
            << "'" << c.requested << "' " << c.wayland_usable << ": " << c.why;
    }
}

// Names are matched whole and without regard to case: "Wayland" inside a list counts, "waylandx"
// does not. A blank request is true as well, since SDL's own choice may turn out to be Wayland.
TEST(QuillboxWindowSystem, MayOpenWayland) {
    const std::pair<std::string_view, bool> cases[] = {
        {"", true},     {" ", true},           {"wayland", true}, {"x11,Wayland", true},
        {"x11", false}, {"x11,kmsdrm", false}, {"dummy", false},  {"waylandx", false},
    };
    for (const auto& [drivers, want] : cases) {
        EXPECT_EQ(may_open_wayland(drivers), want) << "'" << drivers << "'";
    }
}

// Both the major number and the patch level decide: 3.2.50 has a patch level high enough and is
// still refused. The minor number alone settles nothing, as 2.32.4 and 2.32.56 give opposite
// answers.
TEST(QuillboxWindowSystem, IsSdl2Compat) {
    EXPECT_FALSE(is_sdl2_compat(2, 26, 5));  // Debian 12's SDL 2
    EXPECT_FALSE(is_sdl2_compat(2, 32, 4));  // Debian 13's
    EXPECT_FALSE(is_sdl2_compat(2, 30, 49)); // the last patch level SDL 2 may reach
    EXPECT_TRUE(is_sdl2_compat(2, 30, 50));  // sdl2-compat's first release
    EXPECT_TRUE(is_sdl2_compat(2, 32, 56));  // sid's
    EXPECT_FALSE(is_sdl2_compat(3, 2, 50));  // SDL 3 itself, not through SDL 2's interface
}

// A failure is nullopt, never an empty string, because empty input is a valid title of its own.
TEST(QuillboxWindowSystem, Latin1FromUtf8) {
    using opt = std::optional<std::string>;
    struct row {
        std::string_view utf8;
        opt want;
        const char* why;
    };
    // Two UTF-8 bytes carry five and six bits: c3 a9 gives 3 * 64 + 0x29 = 0xe9. Only the lead
    // bytes c2 and c3 reach U+0080 to U+00FF. c1 a9 would give 0x69, an 'i' that has to be written
    // as one byte, so it is refused.
    const row cases[] = {
        {"About this Computer", "About this Computer", "ASCII as it is"},
        {"", "", "empty"},
        {"caf\xc3\xa9 \xc3\xbc\xc3\xbf", "caf\xe9 \xfc\xff", "accents: one byte each"},
        {"\xc2\xa0\xc2\xbf", "\xa0\xbf", "the first two-byte characters"},
        {"\xc2\x80", "\x80", "a C1 control is in the set"},
        {"About \xe2\x80\x94 x", std::nullopt, "an em dash is not Latin-1"},
        {"\xc4\x80", std::nullopt, "U+0100, the first beyond it"},
        {"\xf0\x9f\x98\x80", std::nullopt, "an emoji"},
        {"\xc3", std::nullopt, "a lead byte cut off at the end"},
        {"\xc3x", std::nullopt, "a lead byte without its continuation"},
        {"\xc1\xa9", std::nullopt, "an overlong form of 'i'"},
        {"\xe9", std::nullopt, "Latin-1 itself is not UTF-8"},
        {"\x80", std::nullopt, "a stray continuation byte"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(latin1_from_utf8(c.utf8), c.want) << c.why;
    }
}

} // namespace
} // namespace about::quillbox
