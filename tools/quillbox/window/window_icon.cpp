/*
 * Turns a 32 by 32 character drawing into an array of ARGB pixels and gives it to SDL as a
 * window's icon. The array lives on the stack and the SDL surface only borrows it, so both are
 * needed just until SDL has taken its copy.
 */
#include "window/window_icon.h"

#include <SDL.h>
#include <array>
#include <cstdint>
#include <string_view>

namespace about::quillbox {
namespace {

// Serves as both width and height. Every row must hold this many characters, since the pixel loop
// indexes them without a length check.
constexpr int icon_size = 32;

// One character per pixel (. clear, k bezel, s screen, w letter, g stand),
// one row of the picture per line.
// clang-format off
constexpr std::array<std::string_view, icon_size> icon_rows = {
    "................................",
    "................................",
    "................................",
    "...kkkkkkkkkkkkkkkkkkkkkkkkkk...",
    "..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..",
    "..kksssssssssssssssssssssssskk..",
    "..kksssssssssssssssssssssssskk..",
    "..kkssssssssssswwssssssssssskk..",
    "..kkssssssssssswwssssssssssskk..",
    "..kksssssssssssssssssssssssskk..",
    "..kksssssssssssssssssssssssskk..",
    "..kksssssssssswwwssssssssssskk..",
    "..kkssssssssssswwssssssssssskk..",
    "..kkssssssssssswwssssssssssskk..",
    "..kkssssssssssswwssssssssssskk..",
    "..kkssssssssssswwssssssssssskk..",
    "..kkssssssssssswwssssssssssskk..",
    "..kkssssssssssswwssssssssssskk..",
    "..kkssssssssssswwssssssssssskk..",
    "..kksssssssssswwwwsssssssssskk..",
    "..kksssssssssssssssssssssssskk..",
    "..kksssssssssssssssssssssssskk..",
    "..kkkkkkkkkkkkkkkkkkkkkkkkkkkk..",
    "...kkkkkkkkkkkkkkkkkkkkkkkkkk...",
    ".............gggggg.............",
    ".............gggggg.............",
    ".............gggggg.............",
    ".........gggggggggggggg.........",
    "........gggggggggggggggg........",
    "................................",
    "................................",
    "................................",
};
// clang-format on

std::uint32_t argb(char c) {
    // Colours are 0xAARRGGBB, so k is opaque with red 2b, green 2f and blue 36.
    switch (c) {
    case 'k':
        return 0xff2b2f36;
    case 's':
        return 0xff598c8c; // the default accent colour
    case 'w':
        return 0xfff4f4f4;
    case 'g':
        return 0xff8a9099;
    // The dot lands here, as would any unlisted character, and becomes fully transparent.
    default:
        return 0x00000000;
    }
}

} // namespace

void set_window_icon(SDL_Window* window) {
    std::array<std::uint32_t, icon_size * icon_size> pixels{};
    for (int y = 0; y < icon_size; ++y) {
        for (int x = 0; x < icon_size; ++x) {
            // Rows are packed without padding: x 3, y 3 goes to index 99, the bezel's first k.
            pixels[std::size_t(y * icon_size + x)] =
                argb(icon_rows[std::size_t(y)][std::size_t(x)]);
        }
    }
    // The pitch is 128 bytes, 32 pixels of 4 bytes. The masks must match the layout argb returns,
    // or the channels would swap.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceFrom(pixels.data(), icon_size, icon_size, 32, icon_size * 4, 0x00ff0000,
                                 0x0000ff00, 0x000000ff, 0xff000000);
    if (!surface) {
        return;
    }
    SDL_SetWindowIcon(window, surface); // copies the pixels
    // Frees only the surface, as the pixels belong to the array.
    SDL_FreeSurface(surface);
}

} // namespace about::quillbox
