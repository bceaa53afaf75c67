#include "window/theme.h"

#include <algorithm>

namespace about::quillbox {
namespace {

ImVec4 opaque(const rgb& c) {
    return {c[0], c[1], c[2], 1.0f};
}

// Moves each component towards white (amount > 0) or black (amount < 0).
ImVec4 shade(const rgb& c, float amount, float alpha = 1.0f) {
    auto move = [amount](float v) {
        return std::clamp(amount >= 0 ? v + (1.0f - v) * amount : v * (1.0f + amount), 0.0f, 1.0f);
    };
    return {move(c[0]), move(c[1]), move(c[2]), alpha};
}

ImVec4 with_alpha(const rgb& c, float alpha) {
    return {c[0], c[1], c[2], alpha};
}

// Accent colours: everything the user can press or that marks a choice. The
// buttons, the selection and the focus ring as the custom theme's source of
// the readable palette has them.
void apply_head(ImVec4* colours, const rgb& head, const palette_source& source) {
    colours[ImGuiCol_Button] = opaque(source.button);
    colours[ImGuiCol_ButtonHovered] = opaque(source.button_hovered);
    colours[ImGuiCol_ButtonActive] = opaque(source.button_pressed);
    colours[ImGuiCol_Header] = opaque(head);
    colours[ImGuiCol_HeaderHovered] = shade(head, 0.15f);
    colours[ImGuiCol_HeaderActive] = shade(head, -0.2f);
    colours[ImGuiCol_TitleBg] = shade(head, -0.3f);
    colours[ImGuiCol_TitleBgActive] = opaque(head);
    colours[ImGuiCol_TitleBgCollapsed] = shade(head, -0.3f);
    colours[ImGuiCol_CheckMark] = shade(head, 0.3f);
    colours[ImGuiCol_SliderGrab] = opaque(head);
    colours[ImGuiCol_SliderGrabActive] = shade(head, 0.15f);
    colours[ImGuiCol_ScrollbarGrab] = shade(head, -0.1f);
    colours[ImGuiCol_ScrollbarGrabHovered] = opaque(head);
    colours[ImGuiCol_ScrollbarGrabActive] = shade(head, 0.15f);
    colours[ImGuiCol_Separator] = with_alpha(head, 0.5f);
    colours[ImGuiCol_SeparatorHovered] = opaque(head);
    colours[ImGuiCol_SeparatorActive] = shade(head, 0.15f);
    colours[ImGuiCol_ResizeGrip] = with_alpha(head, 0.25f);
    colours[ImGuiCol_ResizeGripHovered] = with_alpha(head, 0.65f);
    colours[ImGuiCol_ResizeGripActive] = with_alpha(head, 0.95f);
    colours[ImGuiCol_TextSelectedBg] = opaque(source.selection);
    colours[ImGuiCol_NavHighlight] = opaque(source.ring);
    colours[ImGuiCol_Border] = with_alpha(head, 0.35f);
}

// The well the message sits in.
void apply_area(ImVec4* colours, const rgb& area) {
    colours[ImGuiCol_FrameBg] = opaque(area);
    colours[ImGuiCol_FrameBgHovered] = shade(area, 0.04f);
    colours[ImGuiCol_FrameBgActive] = shade(area, 0.08f);
    colours[ImGuiCol_ChildBg] = opaque(area);
    colours[ImGuiCol_ScrollbarBg] = shade(area, -0.25f);
}

// The dialog's backdrop and anything that pops up over it.
void apply_pops(ImVec4* colours, const rgb& pops) {
    colours[ImGuiCol_WindowBg] = opaque(pops);
    colours[ImGuiCol_PopupBg] = shade(pops, 0.05f);
    colours[ImGuiCol_MenuBarBg] = shade(pops, 0.05f);
    colours[ImGuiCol_ModalWindowDimBg] = with_alpha(pops, 0.6f);
}

void apply_text(ImVec4* colours, const rgb& text) {
    colours[ImGuiCol_Text] = opaque(text);
    colours[ImGuiCol_TextDisabled] = with_alpha(text, 0.5f);
}

rgb rgb_of(const ImVec4& c) {
    return {c.x, c.y, c.z};
}

// A style colour as it shows over `below`.
rgb over(const ImVec4& c, const rgb& below) {
    return blend(rgb_of(c), below, c.w);
}

// What the style draws, as it shows on the screen.
palette_source source_of(const ImGuiStyle& style, const rgb& message) {
    const ImVec4* colours = style.Colors;
    palette_source source{};
    source.backdrop = rgb_of(colours[ImGuiCol_WindowBg]);
    source.area = over(colours[ImGuiCol_FrameBg], over(colours[ImGuiCol_ChildBg], source.backdrop));
    source.button_text = rgb_of(colours[ImGuiCol_Text]);
    source.button = over(colours[ImGuiCol_Button], source.backdrop);
    source.button_hovered = over(colours[ImGuiCol_ButtonHovered], source.backdrop);
    source.button_pressed = over(colours[ImGuiCol_ButtonActive], source.backdrop);
    source.message = message;
    source.selection = over(colours[ImGuiCol_TextSelectedBg], source.area);
    source.ring = rgb_of(colours[ImGuiCol_NavHighlight]);
    return source;
}

// The readable faces back into the style, opaque: what is tested is drawn.
void apply_palette(ImVec4* colours, const dialog_palette& palette) {
    colours[ImGuiCol_Button] = opaque(palette.button);
    colours[ImGuiCol_ButtonHovered] = opaque(palette.button_hovered);
    colours[ImGuiCol_ButtonActive] = opaque(palette.button_pressed);
    colours[ImGuiCol_ChildBg] = opaque(palette.area);
    colours[ImGuiCol_FrameBg] = opaque(palette.area);
    colours[ImGuiCol_TextSelectedBg] = opaque(palette.selection);
    colours[ImGuiCol_NavHighlight] = opaque(palette.ring);
}

} // namespace

dialog_colours apply_theme(ImGuiStyle& style, const dialog_settings& settings, float scale) {
    switch (settings.theme) {
    case theme_kind::light:
        ImGui::StyleColorsLight(&style);
        break;
    case theme_kind::classic:
        ImGui::StyleColorsClassic(&style);
        break;
    case theme_kind::plain_dark:
    case theme_kind::custom:
        ImGui::StyleColorsDark(&style);
        break;
    }
    if (settings.theme == theme_kind::custom) {
        apply_text(style.Colors, settings.text);
        apply_head(style.Colors, settings.head,
                   custom_theme_source(settings.text, settings.head, settings.area, settings.body,
                                       settings.pops));
        apply_area(style.Colors, settings.area);
        apply_pops(style.Colors, settings.pops);
    }
    // Soft corners and a little air; sizes scale with the font up to twice
    // the usual size, past which more air would only take room from the text.
    // Both sizes are at 100 %: the desktop's scale grows them alike.
    const float unit = std::min(settings.font_size, 40.0f) / 20.0f * scale;
    style.WindowPadding = {16 * unit, 14 * unit};
    style.FramePadding = {10 * unit, 6 * unit};
    style.ItemSpacing = {10 * unit, 10 * unit};
    style.WindowRounding = 0;
    style.FrameRounding = 4 * unit;
    style.ScrollbarRounding = 4 * unit;
    style.GrabRounding = 4 * unit;
    style.ScrollbarSize = 12 * unit;
    style.WindowBorderSize = 0;
    style.FrameBorderSize = 0;
    // The custom theme's message has a colour of its own; the others', the
    // theme's text colour.
    const rgb message =
        settings.theme == theme_kind::custom ? settings.body : rgb_of(style.Colors[ImGuiCol_Text]);
    const dialog_palette palette = readable_palette(source_of(style, message));
    apply_palette(style.Colors, palette);
    style.ChildRounding = style.FrameRounding;
    return {palette, style.Colors[ImGuiCol_WindowBg]};
}

} // namespace about::quillbox
