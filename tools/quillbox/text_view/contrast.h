// The colours the dialog draws its texts in, made readable: whatever colours
// the theme or the user gives, every text stands at least 4.5:1 against what
// is behind it (WCAG 2's contrast ratio, its AA level for text), and the
// focus ring 3:1 against the window. The same rule holds for every input;
// no colour is special.
//
// Colours are sRGB components from 0 to 1, opaque. The palette's are worked
// out as they are drawn, each component rounded to 8 bits, so that what a
// screenshot shows meets the ratios too.
#pragma once

#include <array>

namespace about::quillbox {

using rgb = std::array<float, 3>;

inline constexpr float text_contrast = 4.5f;
inline constexpr float ring_contrast = 3.0f;

// WCAG 2's relative luminance, and the ratio (L1 + 0.05) / (L2 + 0.05) of
// the lighter to the darker, from 1 to 21.
double relative_luminance(const rgb& colour);
double contrast_ratio(const rgb& a, const rgb& b);

// `top` drawn with opacity `alpha` over `bottom`.
rgb blend(const rgb& top, const rgb& bottom, float alpha);

// `from` moved the share `amount` (0 to 1) of the way to `to`.
rgb mix(const rgb& from, const rgb& to, float amount);

// Each component moved the share `amount` towards 1 (amount > 0) or
// towards 0 (amount < 0): a lighter or darker shade.
rgb shade_rgb(const rgb& colour, float amount);

// `colour`, or the least move of it towards black or white (whichever stands
// further from `behind`) that brings it to `minimum` against `behind`, in 8
// bits a component. Black or white always reaches 4.58:1, so any minimum up
// to that is met.
rgb readable_on(const rgb& colour, const rgb& behind, float minimum);

// The faces a text of colour `text` is drawn on, moved alike (by one amount,
// so that they stay apart as they were) away from the text, towards black or
// white, just far enough that the text stands `minimum` against each.
template <std::size_t n>
std::array<rgb, n> readable_faces(const std::array<rgb, n>& faces, const rgb& text, float minimum);

// What the theme gives, and what is drawn.
struct palette_source {
    rgb button_text;    // the buttons' labels
    rgb button;         // the buttons' face, as it is
    rgb button_hovered; // under the pointer (also when focused and pointed at)
    rgb button_pressed; // held down
    rgb area;           // behind the message
    rgb message;        // the message's text
    rgb selection;      // behind selected text, as it shows over the area
    rgb backdrop;       // the window, behind the buttons
    rgb ring;           // the focus ring
};

struct dialog_palette {
    rgb button_text;
    rgb button;
    rgb button_hovered;
    rgb button_pressed;
    rgb area;
    rgb message;
    rgb label; // the label column: the message's colour, dimmer
    rgb selection;
    rgb selected_text; // labels and values alike, on the selection
    rgb backdrop;
    rgb ring;
};

// What the custom theme (IMGUI_DIALOG_THEME 2) makes of the five colour
// groups: buttons in the head colour with the text colour's labels, lighter
// under the pointer and darker when held; the message in the body colour on
// the area; the selection the head colour at 60 % over the area; the window
// in the pops colour; the ring a light shade of the head colour.
palette_source custom_theme_source(const rgb& text, const rgb& head, const rgb& area,
                                   const rgb& body, const rgb& pops);

// How much of the way from the message's colour to the area's the labels
// go, before the contrast rule brings them back where needed (never past the
// message's own contrast: then they are in the message's colour).
inline constexpr float label_dimming = 0.35f;

// The drawn colours: the buttons' faces moved from their label's colour, the
// message and labels and selection readable on theirs, the ring visible.
dialog_palette readable_palette(const palette_source& source);

} // namespace about::quillbox
