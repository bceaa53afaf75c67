#include "window/imgui_context.h"

#include "core/scale.h"
#include "imgui_sdl/imgui_compat.h"

#include <cstdio>
#include <cstdlib>
#include <imgui.h>
#include <new>

#ifndef QUILLBOX_FONT_PATH
#define QUILLBOX_FONT_PATH "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace about::quillbox {
namespace {

// Glyphs for Latin, Greek and Cyrillic text and the common typographic marks.
const ImWchar glyph_ranges[] = {
    0x0020, 0x024f, 0x0370, 0x03ff, 0x0400, 0x04ff, 0x2000, 0x206f, 0x20a0,
    0x20cf, 0x2100, 0x214f, 0x2190, 0x21ff, 0xfffd, 0xfffd, 0,
};

void load_font(ImGuiIO& io, float size) {
    // ImGui treats a missing font file as a programming error, so look first.
    if (std::FILE* f = std::fopen(QUILLBOX_FONT_PATH, "rb")) {
        std::fclose(f);
        // Glyphs rasterised at the size they are drawn: SDL's software
        // renderer then copies each as it is instead of scaling it down from
        // three times the width (ImGui's default before 1.92), and the atlas
        // is a third as large (the dialog starts ~100 ms sooner, 6 MB
        // smaller). The advances, and so the layout, stay the same.
        ImFontConfig config;
        config.OversampleH = 1;
        config.OversampleV = 1;
        if (io.Fonts->AddFontFromFileTTF(QUILLBOX_FONT_PATH, size, &config, glyph_ranges)) {
            return;
        }
    }
    ImFontConfig config;
    config.SizePixels = size;
    io.Fonts->AddFontDefault(&config);
}

// Dear ImGui takes every allocation to succeed and writes through the null
// pointer of one that failed, which a tight address-space limit (ulimit -v)
// brings about while the font is built. Failing loudly instead, the window
// is given up and the text goes to the terminal form (run_dialog_window).
void* imgui_allocate(std::size_t size, void*) {
    if (void* memory = std::malloc(size)) {
        return memory;
    }
    throw std::bad_alloc();
}

void imgui_free(void* memory, void*) {
    std::free(memory);
}

} // namespace

// The context, look and font come before the window's size, which depends on
// them. The font is made at its size on the screen (its size at 100 % times
// the scale factor), so that its glyphs are drawn as they were made.
dialog_colours start_imgui(const dialog_settings& settings, float scale) {
    IMGUI_CHECKVERSION();
    ImGui::SetAllocatorFunctions(imgui_allocate, imgui_free);
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // a dialog has nothing to remember between runs
    io.LogFilename = nullptr;
    io.ConfigInputTextCursorBlink = false; // blinking would need a redraw twice a second
    // The keys are the dialog's own (take_keys in dialog_window.cpp): Dear
    // ImGui's navigation would move a highlight of its own and press with
    // Space.
    const dialog_colours colours = apply_theme(ImGui::GetStyle(), settings, scale);
    load_font(io, scaled_font_size(settings.font_size, scale));
#if !QUILLBOX_IMGUI_DYNAMIC_TEXTURES
    // Built now, so that text can be measured before the first frame; later
    // versions build what is measured as they go.
    io.Fonts->Build();
#endif
    return colours;
}

} // namespace about::quillbox
