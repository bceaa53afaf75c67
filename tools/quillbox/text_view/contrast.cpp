/*
 * Turns a theme's colours into the ones drawn, moving text, button faces and ring towards black or
 * white where their contrast falls short. readable_palette rounds its input to 8 bits, then calls
 * readable_on and readable_faces, which look for the smallest sufficient share with least_move and
 * test candidates as they will be drawn. The order inside readable_palette matters: label and
 * selected text start from the message colour already made readable.
 */
#include "text_view/contrast.h"

#include <algorithm>
#include <cmath>

namespace about::quillbox {
namespace {

double linear(float component) {
    const double c = std::clamp(double(component), 0.0, 1.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

const rgb black{0, 0, 0};
const rgb white{1, 1, 1};

// As drawn: each component in 8 bits, rounded as Dear ImGui packs colours.
rgb drawn(const rgb& c) {
    rgb out{};
    for (std::size_t i = 0; i < 3; ++i) {
        out[i] = std::round(std::clamp(c[i], 0.0f, 1.0f) * 255.0f) / 255.0f;
    }
    return out;
}

// Whichever of black and white stands further from `behind`.
const rgb& far_end(const rgb& behind) {
    return contrast_ratio(white, behind) >= contrast_ratio(black, behind) ? white : black;
}

// The least share of the way towards `end` (in steps of 1/512) at which
// `meets` holds; 1 when only the end does.
template <typename test>
float least_move(const test& meets) {
    constexpr int steps = 512;
    // Tried in order from 0, as the ratio need not rise steadily: a colour on the other side of
    // the background passes through its luminance before it stands apart from it.
    for (int step = 0; step < steps; ++step) {
        if (meets(float(step) / steps)) {
            return float(step) / steps;
        }
    }
    return 1.0f;
}

} // namespace

double relative_luminance(const rgb& colour) {
    return 0.2126 * linear(colour[0]) + 0.7152 * linear(colour[1]) + 0.0722 * linear(colour[2]);
}

double contrast_ratio(const rgb& a, const rgb& b) {
    const double la = relative_luminance(a), lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

rgb blend(const rgb& top, const rgb& bottom, float alpha) {
    // Swapped for mix, which starts from its first colour: alpha 0 gives `bottom`, 1 gives `top`.
    return mix(bottom, top, alpha);
}

rgb mix(const rgb& from, const rgb& to, float amount) {
    rgb out{};
    for (std::size_t i = 0; i < 3; ++i) {
        out[i] = std::clamp(from[i] + (to[i] - from[i]) * amount, 0.0f, 1.0f);
    }
    return out;
}

rgb shade_rgb(const rgb& colour, float amount) {
    // An amount of 0.15 takes a component of 0.5 to 0.575, and -0.2 takes it to 0.4.
    return mix(colour, amount >= 0 ? white : black, std::abs(amount));
}

rgb readable_on(const rgb& colour, const rgb& behind, float minimum) {
    const rgb& end = far_end(behind);
    // For 0.5 grey on white at 4.5 the end is black: step 36 rounds to 119 of 255 and reaches
    // about 4.48, step 37 rounds to 118 and reaches about 4.54, so the share is 37/512.
    const float amount = least_move([&](float share) {
        return contrast_ratio(drawn(mix(colour, end, share)), behind) >= minimum;
    });
    return drawn(mix(colour, end, amount));
}

template <std::size_t n>
std::array<rgb, n> readable_faces(const std::array<rgb, n>& faces, const rgb& text, float minimum) {
    const rgb& end = far_end(text);
    const float amount = least_move([&](float share) {
        return std::all_of(faces.begin(), faces.end(), [&](const rgb& face) {
            return contrast_ratio(drawn(mix(face, end, share)), text) >= minimum;
        });
    });
    std::array<rgb, n> moved{};
    for (std::size_t i = 0; i < n; ++i) {
        moved[i] = drawn(mix(faces[i], end, amount));
    }
    return moved;
}

// The template's body is in this source file, so other sources can link only the sizes
// instantiated here; another size needs its own line.
template std::array<rgb, 3> readable_faces(const std::array<rgb, 3>&, const rgb&, float);

palette_source custom_theme_source(const rgb& text, const rgb& head, const rgb& area,
                                   const rgb& body, const rgb& pops) {
    palette_source source{};
    source.button_text = text;
    source.button = head;
    source.button_hovered = shade_rgb(head, 0.15f);
    source.button_pressed = shade_rgb(head, -0.2f);
    source.area = area;
    source.message = body;
    source.selection = blend(head, area, 0.6f);
    source.backdrop = pops;
    source.ring = shade_rgb(head, 0.3f);
    return source;
}

dialog_palette readable_palette(const palette_source& given) {
    // Worked out on the colours as they are drawn.
    palette_source source = given;
    // readable_on and readable_faces round the colour they move but not the one they compare it
    // with, so that one must be rounded beforehand. A field left out of this list would stay
    // unrounded.
    for (rgb* c :
         {&source.button_text, &source.button, &source.button_hovered, &source.button_pressed,
          &source.area, &source.message, &source.selection, &source.backdrop, &source.ring}) {
        *c = drawn(*c);
    }
    dialog_palette out;
    out.button_text = source.button_text;
    const auto faces =
        readable_faces<3>({source.button, source.button_hovered, source.button_pressed},
                          source.button_text, text_contrast);
    out.button = faces[0];
    out.button_hovered = faces[1];
    out.button_pressed = faces[2];
    out.area = source.area;
    out.message = readable_on(source.message, source.area, text_contrast);
    // Dimmer than the message, never standing out more: where the message is
    // just readable, the labels are as it is.
    out.label =
        readable_on(mix(out.message, source.area, label_dimming), source.area, text_contrast);
    // Bringing the label back goes towards black or white, not towards the message, so it can end
    // up with more contrast than the message has.
    if (contrast_ratio(out.label, source.area) > contrast_ratio(out.message, source.area)) {
        out.label = out.message;
    }
    out.selection = source.selection;
    out.selected_text = readable_on(out.message, source.selection, text_contrast);
    out.backdrop = source.backdrop;
    out.ring = readable_on(source.ring, source.backdrop, ring_contrast);
    return out;
}

} // namespace about::quillbox
